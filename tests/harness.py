"""What the project's Python test scripts share: the failure a check raises,
cases listed and run by name (--list, --case NAME), the tools a case needs,
processes started and ended with their PIDs checked, the settings a checker
must give a line, and QEMU's monitor.

A script registers each case under its title; the name the case is listed
and run by is that title in lower case, its words joined by '-', a group
before ': ' set off by '.': "run: setsid -f" is run.setsid-f. CMake makes
one test of each (cmake/PythonCases.cmake), so that `ctest -R NAME` runs one
behaviour and a failure names it. Without --case a script runs all of its
cases, as a user may run it by hand.

A case may need tools that a machine can lack, named as in
tests/test_tools.txt: --list shows them after its name, `NAME  (needs: a,
b)`, which is how the configure step learns them. A case whose tool is
missing when it is run is skipped, saying what is missing and the apt-get
line that installs it; a script in which nothing failed but something was
skipped exits with status SKIPPED, which CTest is told means skipped.

A case may make something that later cases only read (a capture that takes
seconds to make): it is a set-up case, listed `NAME  (setup)`, and each case
that reads what it makes runs after it, listed `NAME  (after: SETUP, ...)`.
CMake makes the first a CTest fixture and the others require it, so that
CTest runs it once for all of them, and first, even for `ctest -R` of one of
them. A case that runs after set-up cases needs their tools too; set-up
cases come first, so that a script run by hand runs them first.
"""
import ctypes
import functools
import importlib
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import termios
import time


class Failure(Exception):
    """A check that did not hold; its text says what was found."""


# --------------------------------------------------------------------------
# Cases by name.

def case_name(title):
    group, _, rest = title.rpartition(": ")
    words = [re.sub(r"[^a-z0-9]+", "-", part.lower()).strip("-") for part in (group, rest) if part]
    return ".".join(words)


class Cases:
    """A script's cases in the order they run, each a name and a function,
    and the tools it needs: those given here, which every case needs, and
    its own."""

    def __init__(self, needs=()):
        self.functions = {}
        self.tools = {}
        self.needs = tuple(needs)
        self.setups = set()
        self.after = {}

    def add(self, title, function, needs=(), setup=False, after=()):
        """`setup`: a set-up case; `after`: the names of the set-up cases,
        added before, whose work this case reads."""
        name = case_name(title)
        if not name or name in self.functions:
            raise ValueError(f"case {title!r}: its name {name!r} is empty or taken")
        unknown = [tool for tool in needs if tool not in test_tools()]
        if unknown:
            raise ValueError(f"case {title!r} needs {unknown}, which tests/test_tools.txt does not name")
        if setup and after or set(after) - self.setups:
            raise ValueError(f"case {title!r}: runs after {list(after)}, of which only {sorted(self.setups)} are "
                             "set-up cases so far; a set-up case runs after none")
        self.functions[name] = function
        tools = self.needs + tuple(needs) + tuple(tool for setup_name in after for tool in self.tools[setup_name])
        self.tools[name] = tuple(dict.fromkeys(tools))
        self.after[name] = tuple(after)
        if setup:
            self.setups.add(name)
        return function

    def __call__(self, function):
        """As a decorator: the function's own name is the title."""
        return self.add(function.__name__.replace("_", "-"), function)

    def names(self):
        return list(self.functions)


def case_options(argv):
    """Takes --list and each --case NAME (or --case=NAME) out of argv, before
    any '--'; returns (list wanted, names chosen, the rest of argv)."""
    end = argv.index("--") if "--" in argv else len(argv)
    listing, chosen, rest = False, [], []
    i = 0
    while i < end:
        word = argv[i]
        if word == "--list":
            listing = True
        elif word == "--case" and i + 1 < end:
            chosen.append(argv[i + 1])
            i += 1
        elif word.startswith("--case="):
            chosen.append(word.split("=", 1)[1])
        else:
            rest.append(word)
        i += 1
    return listing, chosen, rest + argv[end:]


def chosen_names(cases, chosen):
    """The names to run: those chosen, every case if none was. An unknown
    name ends the script with status 2, so that a test whose case was renamed
    or dropped cannot pass by running nothing."""
    unknown = [name for name in chosen if name not in cases.functions]
    if unknown:
        print(f"no case named {', '.join(unknown)}; the cases: {' '.join(cases.names())}", file=sys.stderr)
        sys.exit(2)
    return chosen or cases.names()


def list_cases(cases):
    for name in cases.names():
        tools = cases.tools[name]
        line = f"{name}  (needs: {', '.join(tools)})" if tools else name
        if name in cases.setups:
            line += "  (setup)"
        elif cases.after[name]:
            line += f"  (after: {', '.join(cases.after[name])})"
        print(line)
    return 0


def run_cases(cases, chosen, call=lambda function: function(), after_each=None):
    """Runs the chosen cases in order, each as call(function), and prints
    'ok   NAME', 'FAIL NAME: what' or, for a case whose tools are missing,
    'skip NAME: what'; after_each() runs after every case that ran, whatever
    happened, and returns problems that fail it too (a process left
    running). The number of cases that failed; if none failed but some were
    skipped, the script ends here with status SKIPPED."""
    failures = skipped = 0
    for name in chosen_names(cases, chosen):
        missing = missing_tools(cases.tools[name])
        if missing:
            print(f"skip {name}: {missing}")
            sys.stdout.flush()
            skipped += 1
            continue
        problems = []
        try:
            call(cases.functions[name])
        except Failure as failure:
            problems.append(str(failure))
        finally:
            if after_each:
                problems += after_each()
        print("\n".join(f"FAIL {name}: {problem}" for problem in problems) if problems else f"ok   {name}")
        sys.stdout.flush()
        failures += bool(problems)
    if skipped and not failures:
        sys.exit(SKIPPED)
    return failures


def main(cases, argv, call=lambda function: function(), after_each=None):
    """The whole of a script whose cases need nothing but their functions:
    --list, or the chosen cases run; the exit status."""
    listing, chosen, rest = case_options(argv)
    if rest:
        print(f"unexpected arguments {rest}; options: --list, --case NAME", file=sys.stderr)
        return 2
    if listing:
        return list_cases(cases)
    return 1 if run_cases(cases, chosen, call, after_each) else 0


def unittest_cases(*classes):
    """The tests of unittest.TestCase classes as cases: ReturnPoints's
    test_refused is return-points.refused."""
    import unittest
    cases = Cases()
    for test_class in classes:
        group = re.sub(r"(?<=[a-z])(?=[A-Z])", " ", test_class.__name__).lower()
        for method in unittest.TestLoader().getTestCaseNames(test_class):
            def run_test(test_class=test_class, method=method):
                result = unittest.TestResult()
                test_class(method).run(result)
                problems = result.failures + result.errors
                if problems or not result.testsRun:
                    raise Failure("".join(text for _, text in problems) or "the test did not run")
            cases.add(f"{group}: {method[len('test_'):].replace('_', ' ')}", run_test)
    return cases


# --------------------------------------------------------------------------
# The tools a case needs.

SKIPPED = 77
TEST_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_tools.txt")


def test_tools():
    """{name: (kind, Debian package)} of tests/test_tools.txt."""
    return read_tools(TEST_TOOLS)


@functools.lru_cache(maxsize=None)
def read_tools(path):
    tools = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, kind, package = line.split()
                tools[name] = (kind, package)
    return tools


# Where programs are looked for besides PATH: Debian puts some of systemd's
# there (systemd-journal-remote), and its daemons (ser2net) where a user's
# PATH may not reach.
PROGRAM_FOLDERS = ("/usr/lib/systemd", "/lib/systemd", "/usr/sbin")


def program_path(name):
    """The program `name` on PATH or in PROGRAM_FOLDERS, or None."""
    return shutil.which(name) or next((os.path.join(d, name) for d in PROGRAM_FOLDERS
                                       if os.access(os.path.join(d, name), os.X_OK)), None)


def tool_here(name, kind):
    if kind == "program":
        return program_path(name) is not None
    try:
        importlib.import_module(name)
        return True
    except ImportError:
        return False


def missing_tools(names):
    """What is missing of the tools `names`, in words with the apt-get line
    that installs it; empty if all are here."""
    tools = test_tools()
    missing = [name for name in names if not tool_here(name, tools[name][0])]
    if not missing:
        return ""
    packages = " ".join(dict.fromkeys(tools[name][1] for name in missing))
    where = "" if all(tools[name][0] == "program" for name in missing) else f" (for {sys.executable})"
    return f"needs {', '.join(missing)}, not installed here{where}; to run it: apt-get install {packages}"


def require_tools(*names):
    """For a script that is one test: ends it with status SKIPPED, saying
    what is missing, unless every one of the tools `names` is here."""
    missing = missing_tools(names)
    if missing:
        print(f"skipped: {missing}")
        sys.exit(SKIPPED)


# --------------------------------------------------------------------------
# Processes.

def running(pid):
    """Alive and not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def require_gone(pid, what, limit=1.0):
    """A process that its parent must have ended by now: gone within `limit`
    seconds, or killed and a failure."""
    deadline = time.monotonic() + limit
    while running(pid):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            raise Failure(f"{what} (pid {pid}) still running after report_check ended")
        time.sleep(0.01)


def end_process(proc, grace=5):
    """SIGTERM, then SIGKILL if the process has not ended within `grace`
    seconds; reaped either way. True if SIGTERM was enough (or it had ended)."""
    if proc.poll() is not None:
        return True
    proc.terminate()
    try:
        proc.wait(timeout=grace)
        return True
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return False


def with_pid_file(path, *command):
    """COMMAND as its own process, which first writes its PID to `path`: the
    shell execs it, so the PID stays the command's."""
    return ["sh", "-c", 'echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"', path] + list(command)


def read_pid_file(path, limit=10):
    deadline = time.monotonic() + limit
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise Failure(f"{path} never written")
        time.sleep(0.01)
    with open(path) as f:
        return int(f.read())


def expect_output(status, out, want, texts, absent=()):
    """A program's exit status `want`, each of `texts` in its output `out`
    and none of `absent`; else a failure that names each miss and shows the
    output's first lines."""
    problems = [f"exit status {status}, want {want}"] if status != want else []
    problems += [f"missing {t!r}" for t in texts if t not in out]
    problems += [f"unexpected {t!r}" for t in absent if t in out]
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + line + "\n" for line in out.splitlines()[:40]))


def read_back(file):
    """The whole of a temporary file that a process wrote, as text."""
    file.seek(0)
    return file.read().decode("utf-8", "replace")


PR_SET_CHILD_SUBREAPER = 36
PR_GET_CHILD_SUBREAPER = 37


def become_subreaper():
    """Makes this process the one that every orphan below it is re-parented
    to, so that whatever a checker leaves behind shows up as our child."""
    libc = ctypes.CDLL(None, use_errno=True)
    flag = ctypes.c_int(0)
    if (libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0
            or libc.prctl(PR_GET_CHILD_SUBREAPER, ctypes.byref(flag), 0, 0, 0) != 0 or flag.value != 1):
        raise OSError(ctypes.get_errno(), "cannot become a child subreaper: the leak check would prove nothing")


def adopt_orphans():
    """become_subreaper, so that end_descendants still finds a command's
    child whose parent has gone; and SIGTERM and SIGHUP (a test runner's
    time limit) turned into an exit that runs every clean-up."""
    become_subreaper()

    def leave(number, frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, leave)


def process_table():
    """{parent pid: [(pid, state)]} of every process, from /proc."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except (FileNotFoundError, ProcessLookupError):
                continue
            children.setdefault(int(fields[1]), []).append((int(name), fields[0]))
    return children


def children_left(wait=1.0):
    """The living processes whose parent is this one, after giving them
    `wait` seconds to go; those that went are reaped."""
    deadline = time.monotonic() + wait
    while True:
        left = []
        for pid, state in process_table().get(os.getpid(), []):
            if state == "Z":
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
            else:
                left.append(pid)
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.02)


def end_children_left(wait=1.0):
    """children_left, each then killed; a problem naming them, if any."""
    left = children_left(wait)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    children_left(wait=0.5)
    return [f"left {len(left)} process(es) running: {left}"] if left else []


def descendants(pid=None):
    """Every live process below `pid` (default: this one), from /proc."""
    pid = os.getpid() if pid is None else pid
    children = process_table()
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


# --------------------------------------------------------------------------
# A line as the checker sets it.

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


# --------------------------------------------------------------------------
# QEMU's monitor, on a Unix socket (-monitor unix:PATH,server=on,wait=off).

class Monitor:
    def __init__(self, path, limit=10.0):
        """Connects, waiting up to `limit` seconds for QEMU to listen, and
        reads the greeting."""
        self.sock = socket.socket(socket.AF_UNIX)
        deadline = time.monotonic() + limit
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline:
                    self.sock.close()
                    raise Failure(f"QEMU's monitor socket {path} never accepted a connection")
                time.sleep(0.01)
        self.answer()

    def answer(self, command=None, limit=5.0):
        """Sends a command (none: reads the greeting); the answer up to the next prompt."""
        if command is not None:
            self.sock.sendall(command.encode() + b"\n")
        data = b""
        deadline = time.monotonic() + limit
        while not data.endswith(b"(qemu) "):
            ready, _, _ = select.select([self.sock], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise Failure(f"QEMU's monitor did not answer {command!r}; so far {data!r}")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure(f"QEMU's monitor closed while answering {command!r}")
            data += chunk
        return data.decode(errors="replace")

    def status(self):
        found = re.search(r"VM status: (\w+)", self.answer("info status"))
        if not found:
            raise Failure("QEMU's monitor gave no VM status")
        return found.group(1)

    def words(self, address, count):
        """`count` 32-bit words of physical memory from `address` (xp)."""
        values = []
        for line in self.answer(f"xp /{count}wx {address:#x}").splitlines():
            if re.match(r"^[0-9a-f]+:", line):
                values += [int(v, 16) for v in line.split(":", 1)[1].split()]
        return values

    def close(self):
        self.sock.close()
