#!/usr/bin/env python3
"""report_check on what real terminal programs make of a console: tio (with
and without timestamps, its log and its screen), picocom, minicom, socat and
screen, each reading a pseudo-terminal on which this script plays the board,
writing a report as a UART would; the committed shapes of programs this
machine lacks (captures/terminals/README.md); shapes derived from these
captures (a prefix that changes shape, a board that faults or starts again
after its report); and a device that a second program reads as well.

Every terminal program runs on a pseudo-terminal of its own, as on a desk,
and is ended by this script; this process is a subreaper, so whatever any of
them leaves behind is found and fails the test.

Usage: terminal_captures.py [--case NAME]... REPORT_CHECK REFERENCE_DIR CAPTURE_DIR
       terminal_captures.py --list
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import (Cases, Failure, become_subreaper, case_name, case_options, end_children_left,  # noqa: E402
                     list_cases, run_cases)

TERMINAL_PROGRAMS = ["tio", "picocom", "minicom", "socat", "screen"]


def holders(device):
    """The processes other than this one that have `device` open."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            for fd in os.listdir(f"/proc/{name}/fd"):
                if os.readlink(f"/proc/{name}/fd/{fd}") == device:
                    found.append(int(name))
                    break
        except (FileNotFoundError, PermissionError, ProcessLookupError):
            pass
    return found


def drain(fd, seconds):
    """What a terminal program shows, read for `seconds` so that it never
    blocks on a full screen."""
    out = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.02)
        if ready:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return out


def end_group(pid):
    for number in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(pid, number)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                return
            time.sleep(0.02)
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass


def capture_with(command, data, log=None, snapshot=None, close=None):
    """Runs a terminal program on its own terminal, `@DEV@` in its command
    replaced by the board's side of a pseudo-terminal, writes `data` there
    once the program has the device open, and ends it. Returns what it
    showed on its terminal. `snapshot`: a copy of `log` taken while the
    program still runs; `close`: the command that closes the program as a
    user would, so that it writes out its log."""
    master, slave = os.openpty()
    device = os.ttyname(slave)
    # The line as a USB serial adapter leaves it: no echo back to the board.
    settings = termios.tcgetattr(slave)
    settings[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, settings)
    command = [word.replace("@DEV@", device) for word in command]
    pid, terminal = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execvp(command[0], command)
    try:
        shown = b""
        deadline = time.monotonic() + 10
        while not holders(device):
            if time.monotonic() > deadline:
                raise Failure(f"{command[0]} never opened {device}")
            shown += drain(terminal, 0.05)
        shown += drain(terminal, 0.5)
        for at in range(0, len(data), 64):
            os.write(master, data[at:at + 64])
            shown += drain(terminal, 0.002)
        shown += drain(terminal, 1.5)
        if snapshot:
            shutil.copy(log, snapshot)
        if close:
            subprocess.run(close, timeout=10, check=True)
            deadline = time.monotonic() + 10
            while holders(device):
                if time.monotonic() > deadline:
                    raise Failure(f"{command[0]} still has {device} open after {' '.join(close)}")
                shown += drain(terminal, 0.05)
        return shown
    finally:
        end_group(pid)
        for holder in holders(device):
            os.kill(holder, signal.SIGKILL)
        os.close(terminal)
        os.close(master)
        os.close(slave)


def run_checker(program, args, limit=30):
    run = subprocess.run([program] + args, capture_output=True, timeout=limit)
    return run.returncode, run.stdout.decode("utf-8", "replace") + run.stderr.decode("utf-8", "replace")


# The second reader: 16 bytes a read, a few milliseconds apart, like a
# terminal program polling the port. A reader as fast as the checker (dd)
# can take everything while the checker waits for a core on a busy machine,
# and then nothing shows that two programs read; this one leaves most bytes
# to the checker and takes a piece every few milliseconds, whatever the load.
SECOND_READER = """
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY)
while True:
    os.read(fd, 16)
    time.sleep(0.005)
"""


def shared_device(program, data):
    """report_check reading a device that a second program reads as well:
    each byte goes to one of them, so the report is split between the two."""
    master, slave = os.openpty()
    device = os.ttyname(slave)
    checker = subprocess.Popen([program, "--timeout", "3", device], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    other = None
    try:
        deadline = time.monotonic() + 10
        while termios.tcgetattr(slave)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise Failure("the checker never set the line up")
            time.sleep(0.01)
        # The banner reaches the checker alone; the second reader opens the
        # device while the report is under way.
        os.write(master, data[:200])
        time.sleep(0.3)
        other = subprocess.Popen([sys.executable, "-c", SECOND_READER, device], stdout=subprocess.DEVNULL)
        while not set(holders(device)) - {checker.pid}:
            time.sleep(0.01)
        for at in range(200, len(data), 64):
            os.write(master, data[at:at + 64])
            time.sleep(0.0005)
        out, _ = checker.communicate(timeout=20)
        return checker.returncode, out.decode("utf-8", "replace")
    finally:
        for process in (checker, other):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        os.close(master)
        os.close(slave)


def shared_device_alone(program, data):
    """The same device read by the checker alone."""
    master, slave = os.openpty()
    checker = subprocess.Popen([program, "--timeout", "3", os.ttyname(slave)], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    try:
        while termios.tcgetattr(slave)[3] & termios.ICANON:
            time.sleep(0.01)
        for at in range(0, len(data), 64):
            os.write(master, data[at:at + 64])
        out, _ = checker.communicate(timeout=20)
        return checker.returncode, out.decode("utf-8", "replace")
    finally:
        if checker.poll() is None:
            checker.kill()
            checker.wait()
        os.close(master)
        os.close(slave)




class Captures:
    """The captures the cases read, each made the first time a case asks for
    it: by a terminal program on a pseudo-terminal, derived from such a
    capture, or committed (captures/terminals/)."""

    def __init__(self, reference_dir, capture_dir, work):
        with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
            self.report = f.read()
        with open(os.path.join(capture_dir, "fma_analyse_signal_2.txt"), "rb") as f:
            self.fma_report = f.read()
        self.fixtures = os.path.join(capture_dir, "terminals")
        self.work = work
        self.made = {}

    def made_with(self, name):
        """The log of terminal program `name` (its screen: "NAME screen")."""
        program = name[:-len(" screen")] if name.endswith(" screen") else name
        if program not in self.made:
            self.make(program)
        return self.made[name]

    def make(self, name):
        # screen writes its log every 10 s, and all of it when it quits.
        session = f"report_check_test_{os.getpid()}"
        commands = {
            "tio": (["tio", "--log", "--log-file", "@LOG@", "@DEV@"], {}),
            "tio -t": (["tio", "-t", "--log", "--log-file", "@LOG@", "@DEV@"], {}),
            "tio -t fma": (["tio", "-t", "--log", "--log-file", "@LOG@", "@DEV@"], {"data": self.fma_report}),
            "picocom": (["picocom", "-q", "-b", "115200", "--logfile", "@LOG@", "@DEV@"], {}),
            "minicom": (["minicom", "-D", "@DEV@", "-b", "115200", "-o", "-C", "@LOG@"], {}),
            "socat": (["socat", "-u", "@DEV@,rawer", "OPEN:@LOG@,creat,trunc"], {}),
            "screen": (["screen", "-S", session, "-L", "-Logfile", "@LOG@", "@DEV@", "115200"],
                       {"close": ["screen", "-S", session, "-X", "quit"]}),
            "screen open": (["screen", "-S", session + "_open", "-L", "-Logfile", "@LOG@", "@DEV@", "115200"],
                            {"snapshot": True, "close": ["screen", "-S", session + "_open", "-X", "quit"]}),
        }
        command, options = commands[name]
        data = options.get("data", self.report)
        log = os.path.join(self.work, name + ".log")
        copy = os.path.join(self.work, name + ".open.log") if options.get("snapshot") else None
        shown = capture_with([word.replace("@LOG@", log) for word in command], data, log, copy, options.get("close"))
        self.made[name] = copy or log
        with open(os.path.join(self.work, name + ".screen"), "wb") as f:
            f.write(shown)
        self.made[name + " screen"] = os.path.join(self.work, name + ".screen")

    def fixture(self, name):
        return os.path.join(self.fixtures, name)

    def derived(self, name):
        """A shape made from the capture of tio -t (the prefix) or of picocom
        (the others)."""
        if name == "prefix that changes shape":
            with open(self.made_with("tio -t"), "rb") as f:
                stamped = f.read().split(b"\n")
            # A clock without leading zero that passes 10 h at line 301: from
            # there on the prefix has another shape.
            data = b"\n".join(re.sub(rb"^\[\d\d:", b"[10:" if n >= 300 else b"[9:", line)
                              for n, line in enumerate(stamped))
            return self.written(name, data)
        with open(self.made_with("picocom"), "rb") as f:
            plain = f.read()
        if name == "colours around each line":
            data = b"".join(b"\x1b[32m" + line + b"\x1b[0m\n" for line in plain.split(b"\n")[:-1])
        else:
            second = plain[:9000].replace(b"samples_r:2248", b"samples_r:2249")
            data = {
                "fault after the report": plain + b"hard fault at pc 0x00001234\n",
                "exit after the report": plain + b"program exited\r\n",
                "started again, cut short": plain + plain[:9000],
                "started again, whole": plain + b"boot\n" + plain,
                "started again, wrong": plain + second,
            }[name]
        return self.written(name, data)

    def written(self, name, data):
        path = os.path.join(self.work, case_name(name) + ".txt")
        with open(path, "wb") as f:
            f.write(data)
        return path


IDENTICAL = ["result: identical", "TDH line              identical: TDH : 0.194376"]
PREFIX = "before each line, as a terminal program's timestamp, removed from"


def made(name):
    return lambda captures: captures.made_with(name)


def fixture(name):
    return lambda captures: captures.fixture(name)


def derived(name):
    return lambda captures: captures.derived(name)


# (name, the capture, status, texts, absent texts)
CAPTURE_CASES = [
    ("tio --log", made("tio"), 0, IDENTICAL, ["prefix:", "escapes:"]),
    ("tio -t --log", made("tio -t"), 0, IDENTICAL + ["prefix: '[", PREFIX + " 513 line(s)"], []),
    ("tio -t on its terminal", made("tio -t screen"), 0, IDENTICAL + ["prefix: '", "escapes: terminal escape"], []),
    ("tio on its terminal", made("tio screen"), 0, IDENTICAL + ["escapes: terminal escape"], []),
    ("picocom --logfile", made("picocom"), 0, IDENTICAL, ["prefix:", "escapes:"]),
    ("minicom -C", made("minicom"), 0, IDENTICAL, []),
    ("socat", made("socat"), 0, IDENTICAL, []),
    ("screen -L, closed", made("screen"), 0, IDENTICAL, []),
    ("screen -L, still open", made("screen open"), 1,
     ["result: different", "a whole number of buffers", "never flushed",
      "has not written its own log buffer yet (screen -L", "'logfile flush'"], []),
    ("tio -t of an FMA build", made("tio -t fma"), 1,
     ["prefix: '[", "result: different", "fused multiply-add"], ["not identified"]),
    ("Arduino serial monitor", fixture("arduino_monitor_analyse_signal_3.txt"), 0,
     ["result: identical", "prefix: '", "CR LF"], []),
    ("moreutils ts", fixture("moreutils_ts_analyse_signal_3.txt"), 0,
     ["result: identical", PREFIX + " 524 line(s)"], []),
    ("ISO 8601 timestamps", fixture("iso8601_analyse_signal_3.txt"), 0,
     ["result: identical", "prefix: '2026-12-22T"], []),
    ("tio -t on a QEMU board", fixture("tio_timestamps_mps2_an385_analyse_signal_2.txt"), 0,
     IDENTICAL + ["prefix: '[", PREFIX + " 513 line(s)"], []),
    ("copy from a terminal window", fixture("window_copy_analyse_signal_3.txt"), 1,
     ["result: different", "all numbers are identical, but the whitespace of the capture was changed",
      "384 line(s) match their format only with their blanks collapsed", "table: signal_3"],
     ["not identified", "nothing to compare with", "malformed"]),
    ("prefix that changes shape", derived("prefix that changes shape"), 1,
     ["result: different", "prefix: '[9:", ":301: malformed line in the spectrum listing: '[1",
      "TDH line              missing"], [":300: malformed"]),
    ("fault after the report", derived("fault after the report"), 1,
     ["result: different", "after the report: line 526, 'hard fault at pc 0x00001234': the program stopped"], []),
    ("exit after the report", derived("exit after the report"), 1,
     ["result: different", "after the report: line 526, 'program exited'"], []),
    ("started again, cut short", derived("started again, cut short"), 0,
     ["result: identical", "the program started again at line 526",
      "second report: identical as far as it goes, cut short by the end of the capture"], []),
    ("started again, whole", derived("started again, whole"), 0,
     ["result: identical", "the program started again at line 527", "second report: identical"], []),
    ("started again, wrong", derived("started again, wrong"), 1,
     ["result: different", "the program started again at line 526", "second report: different"], []),
    ("colours around each line", derived("colours around each line"), 0,
     IDENTICAL + ["escapes: terminal escape sequences (colours, cursor moves) removed from 525 line(s)"], []),
]


def verdict(status, out, want, texts, absent):
    problems = [f"exit status {status}, want {want}"] if status != want else []
    problems += [f"missing {t!r}" for t in texts if t not in out]
    problems += [f"unexpected {t!r}" for t in absent if t in out]
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + line + "\n" for line in out.splitlines()[:40]))


def all_cases(program, captures):
    cases = Cases()
    for name, capture, want, texts, absent in CAPTURE_CASES:
        def capture_case(capture=capture, want=want, texts=texts, absent=absent):
            status, out = run_checker(program, [capture(captures)])
            verdict(status, out, want, texts, absent)
        cases.add(name, capture_case)

    def a_second_program_reads_the_device():
        # Which reader gets which bytes is up to the scheduler: a few tries.
        for attempt in range(3):
            status, out = shared_device(program, captures.report)
            if "same device" in out:
                break
        verdict(status, out, 1, ["result: different", "as when another program reads the same device"], [])
    cases.add("a second program reads the device", a_second_program_reads_the_device)

    def noise_on_a_device_read_alone():
        # A line of noise in a report read live is no second reader.
        noisy = captures.report.replace(b" indice 40\t samples_r", b" ind\xff\x00e 40\t samples_r")
        status, out = shared_device_alone(program, noisy)
        verdict(status, out, 1, ["result: different", "malformed line"], ["same device"])
    cases.add("noise on a device read alone", noise_on_a_device_read_alone)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("report_check", None))
    if len(rest) != 3:
        sys.exit(__doc__)
    program, reference_dir, capture_dir = rest
    missing = [name for name in TERMINAL_PROGRAMS if shutil.which(name) is None]
    if missing:
        print(f"FAIL the terminal programs {missing} are not installed: the captures cannot be made")
        return 1
    become_subreaper()
    with tempfile.TemporaryDirectory(prefix="terminal_captures.") as work:
        cases = all_cases(program, Captures(reference_dir, capture_dir, work))
        return 1 if run_cases(cases, chosen, after_each=end_children_left) else 0


if __name__ == "__main__":
    sys.exit(main())
