"""What the live tests of report_check share: whether a process still runs,
whether a line is set up as the checker sets it, a captured output read
back, and an end to every process a test started, whatever failed."""
import ctypes
import os
import signal
import termios
import time

PR_SET_CHILD_SUBREAPER = 36
PR_GET_CHILD_SUBREAPER = 37


def running(pid):
    """Alive and not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def line_faults(settings, speed):
    """How termios settings differ from raw 8N1 at `speed` (a termios.B...
    code), as report_check must hold a line while it reads: the input taken
    byte for byte (no CR to LF, no flow control, no stripped bit), the output
    unprocessed, 8 data bits, no parity, one stop bit."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = settings
    faults = []
    if ispeed != speed or ospeed != speed:
        faults.append(f"speed codes {ispeed}/{ospeed}, want {speed}")
    named = [(iflag, "ICRNL INLCR IGNCR IXON IXOFF ISTRIP INPCK BRKINT PARMRK IGNBRK"), (oflag, "OPOST"),
             (cflag, "PARENB CSTOPB"), (lflag, "ICANON ECHO ECHONL ISIG IEXTEN")]
    for flags, names in named:
        faults += [f"{name} on" for name in names.split() if flags & getattr(termios, name)]
    if cflag & termios.CSIZE != termios.CS8:
        faults.append("not 8 data bits")
    if not cflag & termios.CREAD:
        faults.append("CREAD off")
    return faults


def raw_8n1_at_115200(settings):
    """termios settings as report_check --baud 115200 leaves them while it reads."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = settings
    return (ispeed == termios.B115200 and ospeed == termios.B115200 and cflag & termios.CSIZE == termios.CS8
            and not cflag & (termios.PARENB | termios.CSTOPB) and not lflag & (termios.ICANON | termios.ECHO))


def read_back(file):
    """The whole of a temporary file that a process wrote, as text."""
    file.seek(0)
    return file.read().decode("utf-8", "replace")


def become_subreaper():
    """Makes this process the one that every orphan below it is re-parented
    to, so that whatever a checker leaves behind shows up as our child."""
    libc = ctypes.CDLL(None, use_errno=True)
    flag = ctypes.c_int(0)
    if (libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0
            or libc.prctl(PR_GET_CHILD_SUBREAPER, ctypes.byref(flag), 0, 0, 0) != 0 or flag.value != 1):
        raise OSError(ctypes.get_errno(), "cannot become a child subreaper: the leak check would prove nothing")


def children_left(wait=1.0):
    """The living processes whose parent is this one, after giving them
    `wait` seconds to go; those that went are reaped."""
    deadline = time.monotonic() + wait
    while True:
        left = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open(f"/proc/{name}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue
            if int(fields[1]) != os.getpid():
                continue
            if fields[0] == "Z":
                try:
                    os.waitpid(int(name), os.WNOHANG)
                except ChildProcessError:
                    pass
            else:
                left.append(int(name))
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.02)


def adopt_orphans():
    """become_subreaper, so that end_descendants still finds a command's
    child whose parent has gone; and SIGTERM and SIGHUP (a test runner's
    time limit) turned into an exit that runs every clean-up."""
    become_subreaper()

    def leave(number, frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, leave)


def descendants(pid=None):
    """Every live process below `pid` (default: this one), from /proc."""
    pid = os.getpid() if pid is None else pid
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue
            children.setdefault(int(fields[1]), []).append((int(name), fields[0]))
    found, queue = [], [pid]
    while queue:
        for child, state in children.get(queue.pop(), []):
            queue.append(child)
            if state != "Z":
                found.append(child)
    return found


def end_descendants():
    """SIGKILL to every process still below this one, then reaps them; the
    PIDs it had to end, so that a caller can count them as a failure."""
    ended = descendants()
    for pid in ended:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        try:
            if os.waitpid(-1, os.WNOHANG) == (0, 0) and not descendants():
                break
        except ChildProcessError:
            break
        time.sleep(0.01)
    return ended
