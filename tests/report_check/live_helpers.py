"""What the live tests of report_check share: whether a process still runs,
whether a line is set up as the checker sets it, and a captured output read
back."""
import ctypes
import os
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
