#!/usr/bin/env python3
"""report_check on what real terminal programs make of a console: tio (with
and without timestamps, its log and its screen), picocom, minicom, socat and
screen, each reading a pseudo-terminal on which this script plays the board,
writing a report as a UART would; the committed shapes of programs this
machine lacks (captures/terminals/README.md); shapes derived from these
captures (a prefix that changes shape, a board that faults or starts again
after its report, lines broken at one column); the prefixes that loggers and
programs put before each line of a committed report, their numbers growing
wider (an ESP-IDF-style logger, printk's seconds, cat -n, Tera Term); and a
device that a second program reads as well.

Every terminal program runs on a pseudo-terminal of its own, as on a desk,
and is ended by this script; this process is a subreaper, so whatever any of
them leaves behind is found and fails the test.

The captures that several cases read are made once: each by the case
make.RUN, which writes it into MADE_DIR, a folder of the build tree, where
the cases that read it find it. CTest runs make.RUN before them (it is a
fixture that they require); by hand, run it first, or run every case.

Usage: terminal_captures.py [files] [--case NAME]... REPORT_CHECK REFERENCE_DIR CAPTURE_DIR MADE_DIR
       terminal_captures.py [files] --list
  files  only the cases in which the checker reads a file or its standard
         input, not a pseudo-terminal itself (report_check.exe under Wine):
         the terminal programs still make their captures on this machine's
         pseudo-terminals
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import (Cases, Failure, become_subreaper, case_name, case_options, end_children_left,  # noqa: E402
                     expect_output, list_cases, run_cases)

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
    while True:
        # Never past the deadline: the caller's wait between two writes is
        # a few milliseconds, and 300 of them add up.
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return out
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return out
        if not chunk:
            return out
        out += chunk


def a_wait_on_a_terminal_ends_at_its_deadline():
    """drain with nothing to read: reads as long as asked, and no longer. A
    capture waits 2 ms after each of 300 writes: a wait that overshot each
    by 20 ms would make every capture seconds longer, and nothing else fail."""
    master, slave = os.openpty()
    try:
        began = time.monotonic()
        drain(master, 0.2)
        whole = time.monotonic() - began
        began = time.monotonic()
        for _ in range(100):
            drain(master, 0.001)
        short = time.monotonic() - began
    finally:
        os.close(master)
        os.close(slave)
    # 9 ms of slack for each short wait, for a busy machine.
    if whole < 0.2 or short > 1.0:
        raise Failure(f"a wait of 0.2 s took {whole:.3f} s, 100 waits of 1 ms took {short:.3f} s")


def end_group(pid):
    """Ends a terminal program's process group, the program reaped: by
    SIGTERM, or by SIGKILL if it has not ended 2 s later; a program already
    reaped is left as it is."""
    for number in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(pid, number)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    return
            except ChildProcessError:
                return
            time.sleep(0.02)
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass


def quit_with_keys(pid, terminal, keys, limit=10):
    """Ends a program as a user does on its terminal: for each (text, typed)
    of `keys`, types `typed` once the program shows `text` (None: at once),
    then waits until it has ended, and reaps it. What it showed meanwhile."""
    shown = b""
    deadline = time.monotonic() + limit
    for text, typed in keys:
        while text is not None and text not in shown:
            if time.monotonic() > deadline:
                raise Failure(f"the program never showed {text!r} while it was quit")
            shown += drain(terminal, 0.02)
        os.write(terminal, typed)
    while os.waitpid(pid, os.WNOHANG)[0] != pid:
        if time.monotonic() > deadline:
            raise Failure(f"the program still runs {limit} s after {[typed for _, typed in keys]!r} was typed")
        shown += drain(terminal, 0.02)
    return shown


def capture_with(command, data, log=None, snapshot=None, close=None, keys=None):
    """Runs a terminal program on its own terminal, `@DEV@` in its command
    replaced by the board's side of a pseudo-terminal, writes `data` there
    once the program has the device open, and ends it. Returns what it
    showed on its terminal. `snapshot`: a copy of `log` taken while the
    program still runs; `close`: the command that closes the program as a
    user would, so that it writes out its log; `keys`: the keys that quit it
    on its terminal (quit_with_keys), for a program that takes seconds to
    end on SIGTERM."""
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
        if keys:
            shown += quit_with_keys(pid, terminal, keys)
        return shown
    finally:
        end_group(pid)
        for holder in holders(device):
            os.kill(holder, signal.SIGKILL)
        os.close(terminal)
        os.close(master)
        os.close(slave)


def folded(data, width, window_copy=False):
    """The capture with its lines broken at `width` columns by coreutils fold,
    which counts a tab to the next multiple of 8, as a log that wraps breaks
    them; with window_copy, its tabs turned into spaces and trailing blanks
    dropped first (expand), as a terminal window shows and copies them."""
    if window_copy:
        data = subprocess.run(["expand"], input=data, capture_output=True, check=True).stdout
        data = b"\n".join(line.rstrip(b" \t") for line in data.split(b"\n"))
    return subprocess.run(["fold", "-w", str(width)], input=data, capture_output=True, check=True).stdout


def wider_than(data, width):
    """How many lines of the capture are wider than `width` columns, tabs to
    the next multiple of 8: the lines a wrap at that column breaks."""
    return sum(len(line.rstrip(b"\r").decode("latin-1").expandtabs(8)) > width for line in data.split(b"\n"))


def with_one_digit_changed_after_a_break(folded_data, prefix, skipped=20):
    """A folded capture with the last digit of a spectrum line's second
    piece changed, after `skipped` broken lines (so that a line of the
    joined text is not at the same line of the capture); the line number of
    its first piece and its index."""
    lines = folded_data.split(b"\n")
    for n, line in enumerate(lines[1:], 1):
        first = lines[n - 1]
        broken = b"result_r:" in first and not line.startswith(prefix) and re.search(rb"[0-9]", line)
        skipped -= 1 if broken else 0
        if broken and skipped < 0:
            at = max(m.start() for m in re.finditer(rb"[0-9]", line))
            lines[n] = line[:at] + (b"1" if line[at:at + 1] != b"1" else b"2") + line[at + 1:]
            index = int(re.search(rb"indice (\d+)", first).group(1))
            return b"\n".join(lines), n, index
    raise Failure("no broken spectrum line with a digit in its second piece")


def run_checker_on_input(program, data, limit=30):
    """The checker reading `data` live from a pipe on its standard input."""
    run = subprocess.run([program, "--timeout", "3", "-"], input=data, capture_output=True, timeout=limit)
    return run.returncode, run.stdout.decode("utf-8", "replace") + run.stderr.decode("utf-8", "replace")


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


def wait_for_raw_line(slave, checker, limit=10):
    """Until the checker has taken the line out of canonical mode, and so
    reads it; a checker that ended first, or never set the line up within
    `limit` seconds, fails the case."""
    deadline = time.monotonic() + limit
    while termios.tcgetattr(slave)[3] & termios.ICANON:
        if checker.poll() is not None:
            raise Failure(f"the checker ended (status {checker.returncode}) before it set the line up:\n"
                          + checker.stdout.read().decode("utf-8", "replace"))
        if time.monotonic() > deadline:
            raise Failure("the checker never set the line up")
        time.sleep(0.01)


def shared_device(program, data):
    """report_check reading a device that a second program reads as well:
    each byte goes to one of them, so the report is split between the two."""
    master, slave = os.openpty()
    device = os.ttyname(slave)
    checker = subprocess.Popen([program, "--timeout", "3", device], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    other = None
    try:
        wait_for_raw_line(slave, checker)
        # The banner reaches the checker alone; the second reader opens the
        # device while the report is under way.
        os.write(master, data[:200])
        time.sleep(0.3)
        other = subprocess.Popen([sys.executable, "-c", SECOND_READER, device], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not set(holders(device)) - {checker.pid}:
            if time.monotonic() > deadline:
                raise Failure(f"the second reader never opened {device}")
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
        wait_for_raw_line(slave, checker)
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




def drawn_numbers(seed):
    """A reproducible stream of 31-bit numbers (a 64-bit LCG's high bits),
    the same on every machine and Python."""
    x = seed
    while True:
        x = (x * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        yield x >> 33


def without_line_ends(data):
    return data.replace(b"\n", b"").replace(b"\r", b"")


def split_between_readers(report, seed, piece, lost, every):
    """What one of two readers of a device receives of the report: its
    banner line, then pieces of `piece` bytes (lowest, highest), and after
    about one piece in `every` a stretch of `lost` bytes that the other
    reader took. Also the places where something is missing, as the split
    made them, less those that a piece hides: a piece between two losses
    that is also the text just before the next piece (or just after the
    one before) reads as part of its neighbour, one place fewer."""
    draw = drawn_numbers(seed)
    between = lambda low, high: low + next(draw) % (high - low + 1)  # noqa: E731
    at = report.index(b"\n") + 1
    pieces = [(0, at)]
    while at < len(report):
        size = min(between(*piece), len(report) - at)
        pieces.append((at, size))
        at += size
        if next(draw) % every == 0:
            skip = between(*lost)
            if at + skip < len(report):
                at += skip
    received = b"".join(report[start:start + size] for start, size in pieces)
    places = 0
    for (start, size), (after, _) in zip(pieces, pieces[1:]):
        places += 1 if without_line_ends(report[start + size:after]) else 0
    for (start, size), (middle, length), (after, _) in zip(pieces, pieces[1:], pieces[2:]):
        text = without_line_ends(report[middle:middle + length])
        if middle > start + size and after > middle + length and (
                without_line_ends(report[:after]).endswith(text) or
                without_line_ends(report[start + size:]).startswith(text)):
            places -= 1
    return received, places


# Splits of analyse_signal_2's report between two readers, made by
# split_between_readers: (name, seed, piece sizes, lost sizes, a loss after
# one piece in EVERY, places). The places are the split's own count; each
# case checks that the split still makes it, then that the checker, reading
# the split live, names it. Seeds 14 and 40, 12 and 23, 2, 6 and 9 are
# splits on which a checker that placed each piece by itself, where its
# match ran furthest, gave no hint: it took a piece for one at a later line
# and found none of the pieces after it.
SHARED_SPLITS = [
    ("16 bytes lost after half the pieces, seed 1", 1, (8, 200), (16, 16), 2, 82),
    ("16 bytes lost after half the pieces, seed 2", 2, (8, 200), (16, 16), 2, 101),
    ("16 bytes lost after half the pieces, seed 3", 3, (8, 200), (16, 16), 2, 76),
    ("16 bytes lost after half the pieces, seed 14", 14, (8, 200), (16, 16), 2, 75),
    ("16 bytes lost after half the pieces, seed 40", 40, (8, 200), (16, 16), 2, 84),
    # One piece reads as the end of the next loss.
    ("16 bytes lost after half the pieces, seed 65", 65, (8, 200), (16, 16), 2, 75),
    ("half the report lost, seed 1", 1, (8, 200), (8, 200), 1, 90),
    ("half the report lost, seed 2", 2, (8, 200), (8, 200), 1, 102),
    ("half the report lost, seed 3", 3, (8, 200), (8, 200), 1, 92),
    ("half the report lost, seed 12", 12, (8, 200), (8, 200), 1, 93),
    ("half the report lost, seed 23", 23, (8, 200), (8, 200), 1, 91),
    ("short pieces and losses, seed 1", 1, (8, 40), (1, 40), 3, 211),
    ("short pieces and losses, seed 2", 2, (8, 40), (1, 40), 3, 216),
    ("short pieces and losses, seed 6", 6, (8, 40), (1, 40), 3, 231),
    ("short pieces and losses, seed 7", 7, (8, 40), (1, 40), 3, 203),
    ("short pieces and losses, seed 9", 9, (8, 40), (1, 40), 3, 211),
]


def one_piece_lost(report):
    piece = report.index(b" indice 5\t result_r") + 10
    return report[:piece] + report[piece + 16:]


def changed(report, changes):
    for digits, other in changes:
        report = report.replace(digits, other)
    return report


def lines_changed(report, change):
    return b"\n".join(change(report.split(b"\n")))


# Captures that are no split between two readers: (name, the capture made
# from the report).
NOT_SPLIT = [
    ("one piece lost", one_piece_lost),
    ("one line lost", lambda report: lines_changed(report, lambda lines: lines[:300] + lines[301:])),
    ("a line added", lambda report: lines_changed(report, lambda lines: lines[:300] + [b"uart: overrun"] + lines[300:])),
    ("cut at the end", lambda report: report[:9000]),
    ("cut at the end in the middle of a line", lambda report: report[:9001]),
    ("a digit changed", lambda report: changed(report, [(b"result_i:-13103.667969", b"result_i:-13103.667968")])),
    ("digits changed in three lines",
     lambda report: changed(report, [(b"samples_r:2248", b"samples_r:2249"),
                                     (b"result_i:-13103.667969", b"result_i:-13103.667968"),
                                     (b"TDH : 0.194376", b"TDH : 0.194377")])),
    # Scraps of three bytes, each found somewhere in the rest of the
    # report: too short to tell from noise.
    ("cut short, then scraps of its own text",
     lambda report: report[:report.index(b" indice 100\t samples_r")] + b"ice" * 200 + b"\n"),
    ("two lines swapped",
     lambda report: lines_changed(report, lambda lines: lines[:300] + [lines[301], lines[300]] + lines[302:])),
]


# The runs of terminal programs whose captures cases read: each run's name is
# its program and how it differs, and its command. `@DEV@` stands for the
# board's device and `@LOG@` for the log; screen writes its log every 10 s,
# and all of it when it quits.
def terminal_runs(session):
    return {
        "tio": (["tio", "--log", "--log-file", "@LOG@", "@DEV@"], {}),
        "tio -t": (["tio", "-t", "--log", "--log-file", "@LOG@", "@DEV@"], {}),
        "tio -t fma": (["tio", "-t", "--log", "--log-file", "@LOG@", "@DEV@"], {"report": "fma"}),
        "picocom": (["picocom", "-q", "-b", "115200", "--logfile", "@LOG@", "@DEV@"], {}),
        # minicom shows a box for 2 s before it ends on SIGTERM.
        "minicom": (["minicom", "-D", "@DEV@", "-b", "115200", "-o", "-C", "@LOG@"],
                    {"keys": [(None, b"\x01q"), (b"Leave without reset?", b"\r")]}),
        "socat": (["socat", "-u", "@DEV@,rawer", "OPEN:@LOG@,creat,trunc"], {}),
        "screen": (["screen", "-S", session, "-L", "-Logfile", "@LOG@", "@DEV@", "115200"],
                   {"close": ["screen", "-S", session, "-X", "quit"]}),
        "screen open": (["screen", "-S", session + "_open", "-L", "-Logfile", "@LOG@", "@DEV@", "115200"],
                        {"snapshot": True, "close": ["screen", "-S", session + "_open", "-X", "quit"]}),
    }


# The runs made once, each by the case make.RUN, for every case that reads it.
# The case that reads the log of a screen still open makes its own: it alone
# reads that log.
SHARED_RUNS = ["tio", "tio -t", "tio -t fma", "picocom", "minicom", "socat", "screen"]


def make_case_name(run):
    return case_name(f"make: {run}")


def run_and_part(name):
    """The run that a capture's name names, and which part of it: "tio -t
    screen" is what tio -t showed on its terminal, "tio -t" its log."""
    return (name[:-len(" screen")], "screen") if name.endswith(" screen") else (name, "log")


def made_path(folder, run, part):
    """Where run `run`'s log or screen (`part`) is made."""
    return os.path.join(folder, f"{case_name(run)}.{part}")


class Captures:
    """The captures the cases read: made by a terminal program on a
    pseudo-terminal (a shared run by its make case, into `made_dir`),
    derived from such a capture, or committed (captures/terminals/)."""

    def __init__(self, reference_dir, capture_dir, made_dir, work):
        with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
            self.report = f.read()
        with open(os.path.join(capture_dir, "fma_analyse_signal_2.txt"), "rb") as f:
            self.fma_report = f.read()
        self.fixtures = os.path.join(capture_dir, "terminals")
        self.reference_dir = reference_dir
        self.made_dir = made_dir
        self.work = work

    def made_with(self, name):
        """The log of run `name` (its screen: "NAME screen")."""
        run, part = run_and_part(name)
        if run not in SHARED_RUNS:
            return self.make(run, self.work)[part]
        path = made_path(self.made_dir, run, part)
        if not os.path.exists(path):
            raise Failure(f"no capture {path}: the case {make_case_name(run)} makes it, and has not run before this "
                          "one (ctest runs it first) or failed")
        return path

    def make(self, run, into):
        """Runs `run` on the board's device; its log and its screen, each
        written into `into` once the run has ended, so that a run that fails
        leaves neither."""
        paths = {part: made_path(into, run, part) for part in ("log", "screen")}
        for path in paths.values():
            if os.path.exists(path):
                os.remove(path)
        command, options = terminal_runs(f"report_check_test_{os.getpid()}")[run]
        log = os.path.join(self.work, case_name(run) + ".running.log")
        copy = log + ".open" if options.get("snapshot") else None
        data = self.fma_report if options.get("report") == "fma" else self.report
        shown = capture_with([word.replace("@LOG@", log) for word in command], data, log, copy, options.get("close"),
                             options.get("keys"))
        if not os.path.exists(copy or log):
            raise Failure(f"{command[0]} wrote no log")
        os.makedirs(into, exist_ok=True)
        shutil.copyfile(copy or log, paths["log"] + ".part")
        with open(paths["screen"] + ".part", "wb") as f:
            f.write(shown)
        for path in paths.values():
            os.replace(path + ".part", path)
        return paths

    def reference(self, name):
        with open(os.path.join(self.reference_dir, name), "rb") as f:
            return f.read()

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
        if name == "copy from a terminal window, a number changed":
            with open(self.fixture("window_copy_analyse_signal_3.txt"), "rb") as f:
                copied = f.read()
            return self.written(name, copied.replace(b"result_i:-26199.791016", b"result_i:-26199.791017"))
        with open(self.made_with("picocom"), "rb") as f:
            plain = f.read()
        if name == "colours around each line":
            data = b"".join(b"\x1b[32m" + line + b"\x1b[0m\n" for line in plain.split(b"\n")[:-1])
        else:
            second = plain[:9000].replace(b"samples_r:2248", b"samples_r:2249")
            data = {
                "fault after the report": plain + b"hard fault at pc 0x00001234\n",
                "exit after the report": plain + b"program exited\r\n",
                "fault, then exit, after the report": plain + b"hard fault at pc 0x00001234\nprogram exited\n",
                "text before the banner": b"boot> " + plain,
                "started again, cut short": plain + plain[:9000],
                "started again, whole": plain + b"boot\n" + plain,
                "started again, wrong": plain + second,
            }[name]
        return self.written(name, data)

    def wrap_source(self, name):
        """What a wrapped capture is made from: the committed log with ISO
        8601 timestamps, picocom's capture, or picocom's with a long
        syslog-style prefix before each line."""
        if name == "iso":
            with open(self.fixture("iso8601_analyse_signal_3.txt"), "rb") as f:
                return f.read()
        with open(self.made_with("picocom"), "rb") as f:
            plain = f.read()
        if name == "plain":
            return plain
        # 95 columns of prefix ("tab crossing") put the tab after each real
        # part at column 129 or later: fold breaks before the tab, which
        # would cross column 132.
        prefix = {
            "syslog": b"2026-12-25T09:12:45.%06d+00:00 lab-host-07 ser2net[2211]: ttyUSB0 (mps2-an385): ",
            "tab crossing": b"2026-12-25T09:12:45.%06d+00:00 lab-host-07 ser2net[2211]: ttyUSB0 (mps2-an385 @ 115200 "
                            b"8N1): ",
        }[name]
        logged = b"".join(prefix % n + line + b"\n" for n, line in enumerate(plain.split(b"\n")[:-1]))
        if name == "tab crossing" and not any(line.startswith(b"\t") for line in folded(logged, 132).split(b"\n")):
            raise Failure("the 95-column prefix breaks no line before a tab at column 132")
        return logged

    def written(self, name, data):
        path = os.path.join(self.work, case_name(name) + ".txt")
        with open(path, "wb") as f:
            f.write(data)
        return path


IDENTICAL = ["result: identical", "TDH line              identical: TDH : 0.194376"]
BEFORE_BANNER = "text before the banner on its line ignored"
PREFIX = "before each line, as a terminal program's timestamp, removed from"


def reading(runs, capture):
    """A capture, as a function of Captures, made from the captures of the
    terminal runs `runs`."""
    capture.runs = runs
    return capture


def reading_runs(runs):
    """What a case that reads the captures of the terminal runs `runs`
    needs, as Cases.add takes it: their programs, and the make cases of those
    that are shared."""
    return {"needs": [run.split()[0] for run in runs],
            "after": [make_case_name(run) for run in runs if run in SHARED_RUNS]}


def made(name):
    """The capture of a terminal run (its screen: "NAME screen")."""
    return reading([run_and_part(name)[0]], lambda captures: captures.made_with(name))


def fixture(name):
    return reading([], lambda captures: captures.fixture(name))


# The runs whose captures Captures.derived makes another from, where that is
# not picocom's.
DERIVED_FROM = {"prefix that changes shape": ["tio -t"], "copy from a terminal window, a number changed": []}


def derived(name):
    return reading(DERIVED_FROM.get(name, ["picocom"]), lambda captures: captures.derived(name))


def wrap_source_runs(source):
    """The terminal runs that Captures.wrap_source reads for `source`."""
    return [] if source == "iso" else ["picocom"]


# (name, the capture, status, texts, absent texts)
CAPTURE_CASES = [
    ("tio --log", made("tio"), 0, IDENTICAL, ["prefix:", "escapes:"]),
    # The banner's prefix is the timestamp removed from the lines after it,
    # not text of its own to mention.
    ("tio -t --log", made("tio -t"), 0, IDENTICAL + ["prefix: '[", PREFIX + " 513 line(s)"], [BEFORE_BANNER]),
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
     ["result: identical", PREFIX + " 524 line(s)"], [BEFORE_BANNER]),
    ("ISO 8601 timestamps", fixture("iso8601_analyse_signal_3.txt"), 0,
     ["result: identical", "prefix: '2026-12-22T"], [BEFORE_BANNER]),
    ("tio -t on a QEMU board", fixture("tio_timestamps_mps2_an385_analyse_signal_2.txt"), 0,
     IDENTICAL + ["prefix: '[", PREFIX + " 513 line(s)"], [BEFORE_BANNER]),
    ("copy from a terminal window", fixture("window_copy_analyse_signal_3.txt"), 1,
     ["result: different", "all numbers are identical, but the whitespace of the capture was changed",
      "384 line(s) match their format only with their blanks collapsed", "table: signal_3"],
     ["not identified", "nothing to compare with", "malformed"]),
    # Whitespace changed and a number too: the number is what differs.
    ("copy from a terminal window, a number changed", derived("copy from a terminal window, a number changed"), 1,
     ["result: different", "spectrum listing      1 of 128 lines differ, first at index 5"],
     ["all numbers are identical"]),
    # Its hours gain a digit at line 301: the same prefix, one digit wider.
    ("prefix that changes shape", derived("prefix that changes shape"), 0,
     IDENTICAL + ["prefix: '[9:", PREFIX + " 513 line(s)"], ["malformed"]),
    ("fault after the report", derived("fault after the report"), 1,
     ["result: different", "after the report: line 526, 'hard fault at pc 0x00001234': the program stopped"], []),
    ("exit after the report", derived("exit after the report"), 1,
     ["result: different", "after the report: line 526, 'program exited'"], []),
    ("fault, then exit, after the report", derived("fault, then exit, after the report"), 1,
     ["result: different", "after the report: line 526, 'hard fault at pc 0x00001234': the program stopped"],
     ["'program exited'"]),
    ("text before the banner", derived("text before the banner"), 0,
     ["result: identical", "report: lines 1 to 525; text before the banner on its line ignored"], ["prefix:"]),
    ("started again, cut short", derived("started again, cut short"), 0,
     ["result: identical", "reports: 2 in the capture, each compared: the program started 1 more time(s)",
      "report 2: lines 526 to 795, cut short by the end of the capture: identical as far as it goes"], []),
    ("started again, whole", derived("started again, whole"), 0,
     ["result: identical", "report 2: lines 527 to 1051, complete: identical"], []),
    ("started again, wrong", derived("started again, wrong"), 1,
     ["result: different", "report 2: lines 526 to 795, cut short by the end of the capture: different, 2 listing "
      "line(s) differ"], []),
    ("colours around each line", derived("colours around each line"), 0,
     IDENTICAL + ["escapes: terminal escape sequences (colours, cursor moves) removed from 525 line(s)"], []),
]


def milliseconds(n, count):
    """An ESP-IDF-style logger's clock at line n of count: 1 ms at the
    banner, 999999 ms at the last line, each width from 1 to 6 digits."""
    return round(999999 ** (n / (count - 1)))


def seconds(n):
    """A kernel's clock: 0.008610 s at the banner, some 12000 s at line 525,
    its whole seconds 1 to 5 digits wide."""
    return 0.00861 * 1.0274 ** n


def tera_term_stamp(n):
    ms = 123 + 7 * n
    return b"[2017-06-04 21:12:%02d.%03d]" % (40 + ms // 1000, ms % 1000)


def numbered_by_cat(lines):
    numbered = subprocess.run(["cat", "-n"], input=b"".join(line + b"\n" for line in lines), capture_output=True,
                              check=True).stdout
    return numbered.split(b"\n")[:-1]


# What a logger or a terminal program puts before each line, its numbers
# growing wider as the report goes: each a function of the report's lines
# that gives the capture's, and the widths its numbers must take there, as
# (a pattern of the prefix's number, the widths of its matches).
PREFIX_SHAPES = {
    "ESP-IDF": (lambda lines: [b"\x1b[0;32mI (%d) adc: " % milliseconds(n, len(lines)) + line + b"\x1b[0m"
                               for n, line in enumerate(lines)], (rb"^\x1b\[0;32mI \((\d+)\)", {1, 2, 3, 4, 5, 6})),
    "printk": (lambda lines: [b"[%12.6f] " % seconds(n) + line for n, line in enumerate(lines)],
               (rb"^\[( *)\d", {0, 1, 2, 3, 4})),
    "seconds": (lambda lines: [b"[%.6f] " % seconds(n) + line for n, line in enumerate(lines)],
                (rb"^\[(\d+)\.", {1, 2, 3, 4, 5})),
    "cat -n": (numbered_by_cat, (rb"^ *(\d+)\t", {1, 2, 3})),
    # A window's copy drops the trailing blank of an empty line's stamp.
    "Tera Term": (lambda lines: [tera_term_stamp(n) + (b" " + line if line else b"") for n, line in enumerate(lines)],
                  (rb"^(\[[^]]*\] ?)", {len(tera_term_stamp(0)), len(tera_term_stamp(0)) + 1})),
}

# The line whose last digit the cases with a number changed change: an
# amplitude line, where every prefix has reached its widest.
CHANGED_LINE = 520

# (name, reference report, shape, texts of its identical verdict)
PREFIX_CASES = [
    ("ESP-IDF logger, colours and growing milliseconds", "analyse_signal_2.txt", "ESP-IDF",
     ["prefix: 'I (1) adc: '", PREFIX + " 524 line(s)", "escapes: terminal escape sequences (colours, cursor moves) "
      "removed from 525 line(s)"]),
    ("printk's padded seconds", "analyse_signal_3.txt", "printk", ["prefix: '[    0.008610] '", PREFIX + " 524 line(s)"]),
    ("growing seconds without padding", "analyse_signal_2.txt", "seconds",
     ["prefix: '[0.008610] '", PREFIX + " 524 line(s)"]),
    ("cat -n", "analyse_signal_2.txt", "cat -n", ["prefix: '     1<TAB>'", PREFIX + " 524 line(s)"]),
    ("Tera Term window copy, bare stamps on empty lines", "analyse_signal_3.txt", "Tera Term",
     ["as Tera Term's timestamp, removed from 524 line(s)"]),
]


def with_last_digit_changed(line):
    at = max(m.start() for m in re.finditer(rb"[0-9]", line))
    return line[:at] + b"%d" % ((int(line[at:at + 1]) + 1) % 10) + line[at + 1:]


def prefixed_capture(report, shape, changed_line=None):
    """The report with the shape's prefix before each line, and the widths
    the shape's numbers must take checked; with `changed_line`, the last
    digit of that line (from 1) changed first."""
    lines = report.split(b"\n")[:-1]
    if changed_line is not None:
        lines[changed_line - 1] = with_last_digit_changed(lines[changed_line - 1])
    make, (pattern, widths) = PREFIX_SHAPES[shape]
    made = make(lines)
    found = {len(re.match(pattern, line).group(1)) for line in made}
    if found != widths:
        raise Failure(f"the {shape} prefix takes the widths {sorted(found)}, the case wants {sorted(widths)}")
    return b"".join(line + b"\n" for line in made)


JOINED = "line(s) of the capture were broken at column {} (tabs counted to the next multiple of 8{}); joined " \
         "back, every number of the report is identical to the expected one"
PREFIXED = ", the prefix before each line included"
ADVICE = "terminal window {} columns wide, or a log that wraps its lines at column {}: capture with a logging program"

# Captures whose lines were broken at one column, made from real ones: a log
# with ISO 8601 timestamps wrapped at 80 columns (with its tabs, and as a
# terminal window copies it), a long syslog-style prefix wrapped at 132
# (inside a number, and before a tab), a capture without a prefix at 80 (no
# line is that wide) and at 40.
# (name, source, width, copied from a window, status, texts, absent texts);
# "{wider}" in a text stands for how many lines of the source are wider than
# the width, the lines that the wrap breaks.
WRAPPED_CASES = [
    ("ISO 8601 log wrapped at 80", "iso", 80, False, 1,
     ["result: different", "{wider} " + JOINED.format(80, PREFIXED), ADVICE.format(80, 80),
      "spectrum listing      same numbers, but 128 of 128 lines broken at column 80\n", "layout: correct once joined"],
     []),
    ("ISO 8601 log copied from an 80-column window", "iso", 80, True, 1,
     ["result: different", "{wider} " + JOINED.format(80, PREFIXED),
      "spectrum listing      same numbers, but 128 of 128 lines with their whitespace changed, 128 broken at column 80"],
     []),
    ("syslog prefix wrapped at 132", "syslog", 132, False, 1,
     ["result: different", "{wider} " + JOINED.format(132, PREFIXED), ADVICE.format(132, 132)], []),
    ("a tab that would cross column 132", "tab crossing", 132, False, 1,
     ["result: different", "{wider} " + JOINED.format(132, PREFIXED)], []),
    ("no prefix, folded at 80", "plain", 80, False, 0, ["result: identical"], ["broken at column"]),
    ("no prefix, wrapped at 40", "plain", 40, False, 1, ["result: different", "{wider} " + JOINED.format(40, "")],
     [PREFIXED]),
]


# What a verdict on lines joined back says first, after the capture's name;
# and what it never shows then: a piece read as a line of its own.
JOINED_FIRST = "joined: {} line(s) of the capture broken at column {} joined back: the report is read from the joined lines"
PIECES = ["malformed line", "\n  line "]


def joined_first(out, joined, width):
    """The verdict's findings begin with the join."""
    lines = out.split("\n")
    if len(lines) < 2 or not lines[1].startswith(JOINED_FIRST.format(joined, width)):
        raise Failure(f"the join is not said first, {JOINED_FIRST.format(joined, width)!r}:\n" + "\n".join(lines[:3]))


# A prefix that is not learnt from the banner's line, its word changing from
# line to line; the user's own pattern of it, for --strip.
LEVELS = [b"debug", b"info", b"notice"]
USER_STRIP = "<[a-z]+> "
STRIPPED = f"prefix: what --strip '{USER_STRIP}' matches at the start of a line removed from "


def user_prefixed(report, changed_line=None):
    lines = report.split(b"\n")[:-1]
    if changed_line is not None:
        lines[changed_line - 1] = with_last_digit_changed(lines[changed_line - 1])
    return b"".join(b"<%s> " % LEVELS[n % len(LEVELS)] + line + b"\n" for n, line in enumerate(lines))


def changed_index(report):
    """The index of the line that the cases with a number changed change."""
    return int(re.search(rb"indice (\d+)", report.split(b"\n")[CHANGED_LINE - 1]).group(1))


# (name, the capture made from analyse_signal_2's report, options, read from
# a pipe, status, texts, absent texts); "{wider}" and "{index}" in a text
# stand for the lines wider than 60 columns and for the changed line's index.
STRIP_CASES = [
    # What the cases with --strip rely on: without it, the prefix stays.
    ("a prefix of words that change, without --strip", lambda report: user_prefixed(report), [], False, 1,
     ["result: different", "malformed line"], ["--strip"]),
    ("--strip: a prefix of words that change", lambda report: user_prefixed(report), ["--strip", USER_STRIP], False,
     0, IDENTICAL + ["layout: correct", STRIPPED + "525 line(s)"], ["malformed", BEFORE_BANNER]),
    ("--strip: a prefix of words that change, a number changed",
     lambda report: user_prefixed(report, CHANGED_LINE), ["--strip", USER_STRIP], False, 1,
     ["result: different", f"line {CHANGED_LINE}, index {{index}}: amplitude:", STRIPPED + "525 line(s)"],
     ["malformed"]),
    ("--strip: read live from a pipe", lambda report: user_prefixed(report), ["--strip", USER_STRIP], True, 0,
     IDENTICAL + [STRIPPED + "525 line(s)"], ["malformed"]),
    ("--strip: lines broken at column 60", lambda report: folded(user_prefixed(report), 60), ["--strip", USER_STRIP],
     False, 1, ["result: different", "{wider} " + JOINED.format(60, PREFIXED)], []),
    ("--strip: a malformed pattern", lambda report: user_prefixed(report), ["--strip", "<[a-z+> "], False, 2,
     ["report_check: --strip wants an ECMAScript regular expression: <[a-z+> \nusage:"], ["result:"]),
]


def all_cases(program, captures, devices=True):
    cases = Cases()
    cases.add("a wait on a terminal ends at its deadline", a_wait_on_a_terminal_ends_at_its_deadline)
    for run in SHARED_RUNS:
        cases.add(f"make: {run}", lambda run=run: captures.make(run, captures.made_dir), needs=[run.split()[0]],
                  setup=True)

    for name, capture, want, texts, absent in CAPTURE_CASES:
        def capture_case(capture=capture, want=want, texts=texts, absent=absent):
            status, out = run_checker(program, [capture(captures)])
            expect_output(status, out, want, texts, absent)
        cases.add(name, capture_case, **reading_runs(capture.runs))

    for name, source, width, window_copy, want, texts, absent in WRAPPED_CASES:
        def wrapped_case(name=name, source=source, width=width, window_copy=window_copy, want=want, texts=texts,
                         absent=absent):
            data = captures.wrap_source(source)
            path = captures.written(name, folded(data, width, window_copy))
            wider = str(wider_than(data, width))
            status, out = run_checker(program, [path])
            expect_output(status, out, want, [text.replace("{wider}", wider) for text in texts], absent)
            if want == 1:
                joined_first(out, wider, width)
                expect_output(status, out, want, [], PIECES)
        cases.add(name, wrapped_case, **reading_runs(wrap_source_runs(source)))

    def one_digit_changed_after_a_break():
        changed, line, index = with_one_digit_changed_after_a_break(folded(captures.wrap_source("iso"), 80), b"2026-")
        status, out = run_checker(program, [captures.written("one digit changed after a break", changed)])
        expect_output(status, out, 1, ["result: different", "broken at column 80", "the numbers of 1 listing line(s) still "
                                 f"differ: spectrum listing index {index} (line {line})",
                                 "spectrum listing      1 of 128 lines differ", f"\n  line {line}, index {index}: "],
                ["every number of the report is identical", "malformed line"])
        joined_first(out, wider_than(captures.wrap_source("iso"), 80), 80)
    cases.add("one digit changed after a break", one_digit_changed_after_a_break)

    for name, report, shape, texts in PREFIX_CASES:
        def prefixed_case(name=name, report=report, shape=shape, texts=texts):
            capture = prefixed_capture(captures.reference(report), shape)
            status, out = run_checker(program, [captures.written(name, capture)])
            expect_output(status, out, 0, ["result: identical", "layout: correct", "TDH line              identical: TDH : 0."] + texts,
                    ["malformed"])
        cases.add(f"prefix: {name}", prefixed_case)

        def prefixed_changed_case(name=name, report=report, shape=shape, texts=texts):
            line = captures.reference(report).split(b"\n")[CHANGED_LINE - 1]
            index = int(re.search(rb"indice (\d+)", line).group(1))
            capture = prefixed_capture(captures.reference(report), shape, CHANGED_LINE)
            status, out = run_checker(program, [captures.written(name + ", a number changed", capture)])
            expect_output(status, out, 1, ["result: different", "amplitude listing     1 of 128 lines differ",
                                     f"line {CHANGED_LINE}, index {index}: amplitude:", "layout: correct"] + texts,
                    ["malformed"])
        cases.add(f"prefix: {name}, a number changed", prefixed_changed_case)

    for name, make, options, live, want, texts, absent in STRIP_CASES:
        def strip_case(name=name, make=make, options=options, live=live, want=want, texts=texts, absent=absent):
            capture = make(captures.report)
            wider = str(wider_than(user_prefixed(captures.report), 60))
            index = str(changed_index(captures.report))
            if live:
                run = subprocess.run([program, "--timeout", "3"] + options + ["-"], input=capture,
                                     capture_output=True, timeout=30)
                status, out = run.returncode, (run.stdout + run.stderr).decode("utf-8", "replace")
            else:
                status, out = run_checker(program, options + [captures.written(name, capture)])
            expect_output(status, out, want, [t.replace("{wider}", wider).replace("{index}", index) for t in texts], absent)
        cases.add(name, strip_case)

    # The splits, read live from a pipe: the checker's verdict on them does
    # not depend on how the scheduler cut them.
    for name, seed, piece, lost, every, places in SHARED_SPLITS:
        def split_case(seed=seed, piece=piece, lost=lost, every=every, places=places):
            received, made = split_between_readers(captures.report, seed, piece, lost, every)
            if made != places:
                raise Failure(f"the split makes {made} places, the table says {places}")
            status, out = run_checker_on_input(program, received)
            expect_output(status, out, 1, ["result: different", f"with pieces missing in {places} places, as when "
                                     "another program reads the same device"], [])
        cases.add(f"split between two readers: {name}", split_case)

    for name, capture in NOT_SPLIT:
        def not_split_case(capture=capture):
            made = capture(captures.report)
            if made == captures.report:
                raise Failure("the capture is the report itself")
            status, out = run_checker_on_input(program, made)
            expect_output(status, out, 1, ["result: different"], ["same device"])
        cases.add(f"no second reader: {name}", not_split_case)

    # The checker on a pseudo-terminal of its own: a POSIX device, which
    # report_check.exe under Wine opens as a plain file, not as a line.
    if devices:
        def a_second_program_reads_the_device():
            # Which reader gets which bytes is up to the scheduler; whatever
            # the split, the hint is there.
            status, out = shared_device(program, captures.report)
            expect_output(status, out, 1, ["result: different", "as when another program reads the same device"], [])
            found = re.search(r"pieces missing in (\d+) places", out)
            if not found or int(found.group(1)) < 2:
                raise Failure("the hint names fewer than two places:\n" + out)
        cases.add("a second program reads the device", a_second_program_reads_the_device)

        def one_piece_lost_on_a_device_read_alone():
            status, out = shared_device_alone(program, one_piece_lost(captures.report))
            expect_output(status, out, 1, ["result: different", "spectrum listing"], ["same device"])
        cases.add("one piece lost on a device read alone", one_piece_lost_on_a_device_read_alone)

        def noise_on_a_device_read_alone():
            # A line of noise in a report read live is no second reader.
            noisy = captures.report.replace(b" indice 40\t samples_r", b" ind\xff\x00e 40\t samples_r")
            status, out = shared_device_alone(program, noisy)
            expect_output(status, out, 1, ["result: different", "malformed line"], ["same device"])
        cases.add("noise on a device read alone", noise_on_a_device_read_alone)
    return cases


def main():
    devices = sys.argv[1:2] != ["files"]
    listing, chosen, rest = case_options(sys.argv[1 if devices else 2:])
    if listing:
        return list_cases(all_cases("report_check", None, devices))
    if len(rest) != 4:
        sys.exit(__doc__)
    program, reference_dir, capture_dir, made_dir = rest
    become_subreaper()
    with tempfile.TemporaryDirectory(prefix="terminal_captures.") as work:
        cases = all_cases(program, Captures(reference_dir, capture_dir, made_dir, work), devices)
        return 1 if run_cases(cases, chosen, after_each=end_children_left) else 0


if __name__ == "__main__":
    sys.exit(main())
