#!/usr/bin/env python3
"""report_check on live inputs: commands it starts with --run, a
pseudo-terminal, a FIFO and a pipe that stay open, fed a whole report or
half of one, and a regular file for contrast. Real processes throughout;
every process that a case starts must be gone when it ends.

Usage:
  run_live.py host [--case NAME]... REPORT_CHECK REFERENCE_DIR ANALYSER_DIR
      every case (or those named), with the host's two analysers under --run
  run_live.py host --list
      the names of the cases, one a line
  run_live.py command REPORT_CHECK PROGRAM [--allow-stderr LINE]... [--expect-different TEXT]...
                     [--] COMMAND...
      report_check --run -- COMMAND... must find PROGRAM's report identical
      (a cross build under its emulator, a board image under QEMU); each
      LINE, one the emulator writes to stderr by itself, is passed on as
      report_check's --allow-stderr. With --expect-different, the report
      must be found different instead, and each TEXT be in the verdict
      (a program made to lose a line)
  run_live.py notice REPORT_CHECK PROGRAM [--allow-stderr LINE]... [--] COMMAND...
      without --allow-stderr, the verdict on COMMAND must offer each LINE as
      an --allow-stderr option to copy; with the options copied, identical
  run_live.py feed REFERENCE [options]
      the stand-in program that the host cases start: prints the report or
      part of it, then idles, stalls, exits or dies as told
"""
import argparse
import json
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import (Cases, Failure, adopt_orphans, case_options, children_left, end_descendants,  # noqa: E402
                     end_process, line_faults, list_cases, read_back, read_pid_file, require_gone, run_cases,
                     running, with_pid_file)

# Seconds a finished report may take to give its verdict; the analysers
# themselves deliver theirs in about a millisecond.
PROMPT = 2.0
HALF = 270  # lines of a report cut in its spectrum listing
REFERENCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reference")


# --------------------------------------------------------------------------
# The stand-in program.

def feed(argv):
    parser = argparse.ArgumentParser(prog="run_live.py feed")
    parser.add_argument("reference")
    parser.add_argument("--lines", type=int, help="print only the first LINES lines")
    parser.add_argument("--then", choices=["idle", "segv", "exit3", "close-exit3"], default="idle")
    parser.add_argument("--stderr-first", action="store_true", help="write a line to stderr before the report")
    parser.add_argument("--stderr-line", action="append", default=[], help="write this line to stderr first")
    parser.add_argument("--stderr-unended", help="write this to stderr first, without a line feed")
    parser.add_argument("--stderr-on-term", action="store_true", help="say so on stderr when SIGTERM comes")
    parser.add_argument("--child-pid-file", help="leave a sleeping child, its PID in this file")
    parser.add_argument("--pid-file", help="write this process's PID here")
    parser.add_argument("--ignore-term", action="store_true", help="ignore SIGTERM")
    parser.add_argument("--stderr-twice", action="store_true",
                        help="write two lines to stderr, 0.2 s apart, before the report")
    parser.add_argument("--stderr-bytes", type=int, default=0,
                        help="write this many bytes to stderr, in lines, before the report")
    parser.add_argument("--stderr-after", type=float, metavar="SECONDS",
                        help="write a line to stderr this long after the report")
    parser.add_argument("--delay", type=float, default=0, help="seconds to wait before the report")
    parser.add_argument("--banner-pause", type=float, default=0, help="seconds between the banner's line and the rest")
    parser.add_argument("--go-file", help="wait for this file to exist before the report")
    parser.add_argument("--term-child", metavar="DIR",
                        help="leave a child that, asked by SIGTERM to end, says so in DIR/asked and ends; "
                        "its PID in DIR/child.pid")
    args = parser.parse_args(argv)
    with open(args.reference, "rb") as f:
        data = f.read()
    if args.lines is not None:
        data = b"".join(data.splitlines(keepends=True)[:args.lines])
    if args.pid_file:
        write_file(args.pid_file, str(os.getpid()))
    if args.child_pid_file:
        # Holds the same stdout and stderr, as a wrapper's children do, and
        # outlives SIGTERM: only SIGKILL to the process group ends it.
        child = subprocess.Popen(["sleep", "3600"], preexec_fn=lambda: signal.signal(signal.SIGTERM, signal.SIG_IGN))
        write_file(args.child_pid_file, str(child.pid))
    if args.term_child:
        # Ready only once its handler is in place, so that the report waits for it.
        ready = os.path.join(args.term_child, "ready")
        code = ("import os, signal, sys, time\n"
                "def on_term(n, f):\n"
                "    open(os.path.join(sys.argv[1], 'asked'), 'w').close()\n"
                "    os._exit(0)\n"
                "signal.signal(signal.SIGTERM, on_term)\n"
                "open(os.path.join(sys.argv[1], 'ready'), 'w').close()\n"
                "while True: time.sleep(60)\n")
        child = subprocess.Popen([sys.executable, "-c", code, args.term_child])
        write_file(os.path.join(args.term_child, "child.pid"), str(child.pid))
        while not os.path.exists(ready):
            time.sleep(0.005)

        # A wrapper that ends when its child has: asked by SIGTERM to end, it
        # waits for the child, which gets the same request from the group.
        # A second request while it waits is ignored, not handled again.
        def wait_for_child(number, frame):
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            os.waitpid(child.pid, 0)
            os._exit(0)
        signal.signal(signal.SIGTERM, wait_for_child)
    if args.ignore_term:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if args.stderr_on_term:
        def on_term(number, frame):
            os.write(2, b"terminating on signal 15\n")
            os._exit(0)
        signal.signal(signal.SIGTERM, on_term)
    if args.stderr_first:
        os.write(2, b"warming up\n")
    for line in args.stderr_line:
        os.write(2, line.encode() + b"\n")
    if args.stderr_unended:
        os.write(2, args.stderr_unended.encode())
    if args.stderr_twice:
        os.write(2, b"warming up\n")
        time.sleep(0.2)
        os.write(2, b"still warming up\n")
    if args.stderr_bytes:
        # Lines of 100 bytes; more than a pipe holds stalls the stand-in
        # until the checker reads them.
        noise = (b"x" * 99 + b"\n") * (args.stderr_bytes // 100)
        written = 0
        while written < len(noise):
            written += os.write(2, noise[written:])
    if args.go_file:
        while not os.path.exists(args.go_file):
            time.sleep(0.005)
    time.sleep(args.delay)
    if args.banner_pause:
        banner, rest = data.split(b"\n", 1)
        os.write(1, banner + b"\n")
        time.sleep(args.banner_pause)
        data = rest
    os.write(1, data)
    if args.stderr_after is not None:
        time.sleep(args.stderr_after)
        os.write(2, b"after the report\n")
    if args.then == "segv":
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.kill(os.getpid(), signal.SIGSEGV)
    if args.then == "close-exit3":
        # Its output closed a moment before it exits, as a crashing
        # program's may be.
        os.close(1)
        time.sleep(0.3)
    if args.then in ("exit3", "close-exit3"):
        os._exit(3)
    while True:
        signal.pause()


def write_file(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


# --------------------------------------------------------------------------
# Helpers of the cases.

def run_pid(out):
    found = re.search(r"^run: pid (\d+) ", out, re.M)
    if not found:
        raise Failure("no 'run: pid' line in the verdict")
    return int(found.group(1))


def pid_file(work, name):
    path = os.path.join(work, name)
    Checker.pid_files.append(path)
    return path


class Checker:
    """report_check as a process, its output in files so that its standard
    input stays as the case left it; every case waits for it with a limit."""

    def __init__(self, args, stdin=subprocess.DEVNULL, env=None):
        self.out_file = tempfile.TemporaryFile()
        self.err_file = tempfile.TemporaryFile()
        self.began = time.monotonic()
        self.proc = subprocess.Popen(args, stdin=stdin, stdout=self.out_file, stderr=self.err_file, env=env)
        Checker.started.append(self)

    started = []

    def stop(self):
        """SIGTERM first, so that the checker still ends what it started."""
        end_process(self.proc)

    @classmethod
    def end_all(cls):
        """A case that failed half-way leaves no checker behind..."""
        for checker in cls.started:
            checker.stop()
        cls.started = []
        # ... and no stand-in, even if the checker failed to end it.
        for path in cls.pid_files:
            if os.path.exists(path):
                with open(path) as f:
                    pid = int(f.read())
                if running(pid):
                    os.kill(pid, signal.SIGKILL)
                os.remove(path)
        cls.pid_files = []
        # ... nor anything re-parented to this process, a subreaper.
        for pid in children_left(wait=0):
            os.kill(pid, signal.SIGKILL)
        children_left(wait=0.5)

    pid_files = []

    def finish(self, limit=30):
        try:
            self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.stop()
            raise Failure(f"report_check still running after {limit} s")
        self.ended = time.monotonic()
        self.status = self.proc.returncode
        self.out, self.err = (read_back(f) for f in (self.out_file, self.err_file))
        self.out_file.close()
        self.err_file.close()
        return self

    def seconds(self):
        return self.ended - self.began


def expect(checker, status, texts=(), absent=()):
    problems = []
    if checker.status != status:
        problems.append(f"exit status {checker.status}, want {status}")
    both = checker.out + checker.err
    problems += [f"missing {t!r}" for t in texts if t not in both]
    problems += [f"unexpected {t!r}" for t in absent if t in both]
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + l + "\n" for l in both.splitlines()))


def open_writer(path, checker):
    """The FIFO's writing end, once the checker has opened the other."""
    deadline = time.monotonic() + 10
    while True:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            os.set_blocking(fd, True)
            return fd
        except OSError:
            if time.monotonic() > deadline or checker.proc.poll() is not None:
                raise Failure("the checker never opened the FIFO")
            time.sleep(0.005)


def wait_until(condition, what, limit=10):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"waited {limit} s for {what}")
        time.sleep(0.005)


def process_state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def set_line(fd, iflag=0, oflag=0, cflag=0, speed=None):
    """Turns the given flags on, and sets the speed: a line as another
    program left it. The settings then in effect."""
    settings = termios.tcgetattr(fd)
    settings[0] |= iflag
    settings[1] |= oflag
    settings[2] |= cflag
    if speed is not None:
        settings[4] = settings[5] = speed
    termios.tcsetattr(fd, termios.TCSANOW, settings)
    found = termios.tcgetattr(fd)
    for name, flags, field in (("input", iflag, 0), ("output", oflag, 1), ("control", cflag, 2)):
        if found[field] & flags != flags:
            raise Failure(f"the pseudo-terminal refused {name} flags {flags:#o}: the case would prove nothing")
    if speed is not None and found[4] != speed:
        raise Failure(f"the pseudo-terminal refused speed code {speed}: the case would prove nothing")
    return found


def wait_for_raw(checker, slave):
    """Waits until the checker has taken the line out of canonical mode, as
    a board is reset only once the console is open; the settings then."""
    deadline = time.monotonic() + 10
    while True:
        now = termios.tcgetattr(slave)
        if now[3] & termios.ICANON == 0:
            return now
        if time.monotonic() > deadline or checker.proc.poll() is not None:
            checker.finish()
            raise Failure("the checker never put the line in raw mode:\n" + checker.out + checker.err)
        time.sleep(0.005)


def write_in_chunks(fd, data, size=64, pause=0.002):
    for at in range(0, len(data), size):
        os.write(fd, data[at:at + size])
        time.sleep(pause)


# --------------------------------------------------------------------------
# The cases.

def shell_quoted(line):
    """A line as one word of a POSIX shell, in single quotes."""
    return "'" + line.replace("'", "'\\''") + "'"


def copied_options(verdict):
    """The --allow-stderr options that the verdict offers to copy, as a shell
    reads them."""
    found = re.search(r"^hint: the report itself is identical, but the command wrote on standard error, which the "
                      r"analysers never do: add (.*) \(before --run\)", verdict, re.MULTILINE)
    if found is None:
        raise Failure("no --allow-stderr option offered in:\n" + verdict)
    return shlex.split(found.group(1))


def notice_is_offered_then_allowed(program, command, lines, limit=20):
    """The command writes `lines` on standard error beside an identical
    report: the verdict offers each, once, as an --allow-stderr option; run
    again with the options copied from it, the result is identical."""
    distinct = list(dict.fromkeys(lines))
    c = Checker([program, "--timeout", str(limit), "--run", "--"] + command).finish(limit=limit + 30)
    expect(c, 1, ["result: different", "the report itself is identical"] +
           [f"--allow-stderr {shell_quoted(line)}" for line in distinct])
    options = copied_options(c.out)
    if options != [word for line in distinct for word in ("--allow-stderr", line)]:
        raise Failure(f"the options offered are {options}, for the lines {lines}")
    Checker.end_all()
    c = Checker([program, "--timeout", str(limit)] + options + ["--run", "--"] + command).finish(limit=limit + 30)
    expect(c, 0, ["result: identical", f"run: {len(lines)} line(s) on standard error seen and allowed"],
           ["the report itself is identical"])


def host_cases(program, reference_dir, analyser_dir, work):
    """The cases, each a function of no arguments; the names they are
    listed and run by do not depend on these arguments."""
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
    stand_in = [sys.executable, os.path.abspath(__file__), "feed", ref2]
    cases = Cases()

    @cases
    def analysers_under_run():
        for name in ("analyse_signal_2", "analyse_signal_3"):
            pid_path = pid_file(work, "analyser.pid")
            c = Checker([program, "--run", "--"] + with_pid_file(pid_path, os.path.join(analyser_dir, name))).finish()
            pid = read_pid_file(pid_path)
            require_gone(pid, name)
            expect(c, 0, ["result: identical", "live: TDH line ", "was still running and was ended with SIGTERM"])
            if run_pid(c.out) != pid:
                raise Failure(f"the verdict names pid {run_pid(c.out)}, the analyser was {pid}")
            Checker.end_all()
            if c.seconds() > 2 * PROMPT:
                raise Failure(f"{name}: verdict after {c.seconds():.2f} s")

    # (name, stand-in options, time limit, status, texts, absent texts)
    run_table = [
        ("dies by a signal after part of the report", ["--lines", str(HALF), "--then", "segv"], 20, 1,
         ["ended by itself, killed by signal 11", f"after line {HALF}, before the report was complete",
          f"cut short: it stops at line {HALF}, in the spectrum listing, where the command ended by itself"],
         ["time limit", "the input ended before the TDH line"]),
        ("exits after part of the report", ["--lines", str(HALF), "--then", "exit3"], 20, 1,
         ["ended by itself, with exit status 3", f"after line {HALF}"], ["the input ended before the TDH line"]),
        ("closes its output after part of the report, exits a moment later",
         ["--lines", str(HALF), "--then", "close-exit3"], 20, 1,
         ["ended by itself, with exit status 3", f"after line {HALF}, before the report was complete",
          f"cut short: it stops at line {HALF}, in the spectrum listing, where the command ended by itself"],
         ["still running", "SIGTERM", "the input ended before the TDH line"]),
        ("exits right after its report", ["--then", "exit3"], 20, 1,
         ["ended by itself, with exit status 3", "after the TDH line: the program should stay alive",
          "result: different"], ["result: identical"]),
        ("stalls after half of the report", ["--lines", str(HALF)], 2, 1,
         ["the time limit of 2 s passed before the TDH line came",
          f"cut short: it stops at line {HALF}, in the spectrum listing, and nothing more came within the time "
          "limit (2 s)", "was still running and was ended with SIGTERM"], ["ended by itself"]),
        ("writes to standard error", ["--stderr-first"], 20, 1,
         ["run: 11 byte(s) on standard error before it was ended, the first line 'warming up'",
          "result: different", "TDH line              identical"], []),
        ("writes to standard error twice", ["--stderr-twice"], 20, 1,
         ["run: 28 byte(s) on standard error before it was ended, the first line 'warming up'",
          "result: different"], []),
        ("writes more to standard error than its pipe holds", ["--stderr-bytes", "200000"], 5, 1,
         ["run: 200000 byte(s) on standard error before it was ended, the first line 'xxxxx",
          "TDH line              identical", "result: different"], ["time limit"]),
        ("writes to standard error right after its report", ["--stderr-after", "0.1"], 20, 1,
         ["run: 17 byte(s) on standard error before it was ended, the first line 'after the report'",
          "TDH line              identical", "result: different"], []),
        ("says on standard error that it was ended", ["--stderr-on-term"], 20, 0, ["result: identical"],
         ["standard error"]),
        ("reports after a pause, with no time limit", ["--delay", "0.5"], 0, 0,
         ["result: identical", "live: TDH line "], ["time limit", "nothing readable"]),
        ("ignores SIGTERM", ["--ignore-term"], 20, 0,
         ["result: identical", "was ended with SIGKILL (SIGTERM did not end it within 1 s)"], []),
        ("prints nothing", ["--lines", "0"], 1, 2, ["nothing readable arrived in 1 s: not a single byte"], []),
    ]
    for name, options, limit, status, texts, absent in run_table:
        def run_case(options=options, limit=limit, status=status, texts=texts, absent=absent):
            pid_path = pid_file(work, "feeder.pid")
            c = Checker([program, "--timeout", str(limit), "--run", "--"] + stand_in +
                        options + ["--pid-file", pid_path]).finish()
            expect(c, status, texts, absent)
            require_gone(read_pid_file(pid_path), "the stand-in")
            if 0 < limit <= 2 and not limit <= c.seconds() < limit + PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of {limit} s")
            if limit > 2 and c.seconds() > 3 * PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s, though nothing more was coming")
        cases.add(name, run_case)

    # Lines an emulator writes by itself, allowed with --allow-stderr:
    # (name, checker options, stand-in options, status, texts, absent texts).
    timer = "Timer with period zero, disabling"
    allow_table = [
        ("the allowed line alone", ["--allow-stderr", timer], ["--stderr-line", timer], 0,
         ["result: identical", f"1 line(s) on standard error seen and allowed (--allow-stderr), the first '{timer}'"],
         ["byte(s) on standard error"]),
        ("two allowed lines", ["--allow-stderr", "one", "--allow-stderr", "two"],
         ["--stderr-line", "two", "--stderr-line", "one", "--stderr-line", "two"], 0,
         ["result: identical", "3 line(s) on standard error seen and allowed", "the first 'two'"], []),
        ("an allowed line and another", ["--allow-stderr", timer], ["--stderr-line", timer, "--stderr-first"], 1,
         ["result: different", "1 line(s) on standard error seen and allowed",
          "run: 11 byte(s) on standard error before it was ended, the first line 'warming up'"], []),
        ("the allowed line ending in CR LF", ["--allow-stderr", timer], ["--stderr-line", timer + "\r"], 0,
         ["result: identical", f"1 line(s) on standard error seen and allowed (--allow-stderr), the first '{timer}'"],
         ["byte(s) on standard error"]),
        ("the allowed text inside a longer line", ["--allow-stderr", timer], ["--stderr-line", "qemu: " + timer], 1,
         ["result: different", f"run: {len(timer) + 7} byte(s) on standard error"], ["seen and allowed"]),
        ("the allowed text without its line feed", ["--allow-stderr", timer], ["--stderr-unended", timer], 1,
         ["result: different", f"run: {len(timer)} byte(s) on standard error"], ["seen and allowed"]),
        ("no line allowed", [], ["--stderr-line", timer], 1,
         ["result: different", f"the first line '{timer}'"], ["seen and allowed"]),
    ]
    for name, checker_options, options, status, texts, absent in allow_table:
        def allow_case(checker_options=checker_options, options=options, status=status, texts=texts, absent=absent):
            pid_path = pid_file(work, "feeder.pid")
            c = Checker([program] + checker_options + ["--run", "--"] + stand_in + options +
                        ["--pid-file", pid_path]).finish()
            expect(c, status, texts, absent)
            require_gone(read_pid_file(pid_path), "the stand-in")
        cases.add("stderr: " + name, allow_case)

    @cases
    def live_times_follow_the_output():
        pause = 1.0
        pid_path = pid_file(work, "feeder.pid")
        c = Checker([program, "--run", "--"] + stand_in + ["--banner-pause", str(pause), "--pid-file", pid_path]).finish()
        require_gone(read_pid_file(pid_path), "the stand-in")
        expect(c, 0, ["result: identical"])
        found = re.search(r"^live: TDH line ([\d.]+) (ms|s) after the start of the command \(banner after ([\d.]+) (ms|s)\)$",
                          c.out, re.M)
        if not found:
            raise Failure("no 'live: TDH line' line with both times:\n" + c.out)
        tdh, banner = (float(found.group(i)) / (1000 if found.group(i + 1) == "ms" else 1) for i in (1, 3))
        # The checker's clock starts before the stand-in does: the banner
        # comes after its start-up, the rest a whole pause later.
        if not (0 < banner < pause and pause * 0.95 < tdh - banner < pause + PROMPT and tdh < c.seconds()):
            raise Failure(f"banner after {banner:.4f} s and TDH line after {tdh:.4f} s, with {pause} s between "
                          f"them and the verdict after {c.seconds():.2f} s")

    @cases
    def wrapper_child_ended_too():
        parent_file = pid_file(work, "feeder.pid")
        child_file = pid_file(work, "child.pid")
        c = Checker([program, "--run", "--"] + stand_in + ["--pid-file", parent_file,
                                                           "--child-pid-file", child_file]).finish()
        expect(c, 0, ["result: identical"])
        require_gone(read_pid_file(parent_file), "the stand-in")
        require_gone(read_pid_file(child_file), "the stand-in's child")

    # Commands whose program leaves the checker's process group or session,
    # or outlives the command itself: (name, command, status, texts). This
    # process is a subreaper, so whatever the checker leaves behind becomes
    # its child and is found in /proc.
    analyser = os.path.join(analyser_dir, "analyse_signal_2")
    quoted_stand_in = " ".join(f"'{word}'" for word in stand_in)
    escape_table = [
        ("setsid", ["setsid", analyser], 0, ["result: identical", "left 1 process(es) running"]),
        ("setsid -f", ["setsid", "-f", analyser], 0, ["result: identical", "left 1 process(es) running"]),
        ("shell that exits at once", ["sh", "-c", f"'{analyser}' & exit 0"], 0,
         ["result: identical", "ended with exit status 0 and left 1 process(es) running"]),
        ("double fork into a new session", ["sh", "-c", f"(setsid '{analyser}' &); exit 0"], 0,
         ["result: identical"]),
        ("report begun after the shell exited", ["sh", "-c", f"(sleep 0.5; exec {quoted_stand_in} --pid-file "
                                                 "\"$PID_FILE\") & exit 0"], 0, ["result: identical"]),
        ("two processes in sessions of their own",
         ["sh", "-c", f"setsid -f sleep 3600 > /dev/null; setsid -f '{analyser}'; exit 0"], 0,
         ["result: identical", "left 2 process(es) running"]),
        ("own session, ignores SIGTERM", ["setsid", "-f"] + stand_in + ["--ignore-term", "--pid-file", "$PID_FILE"],
         0, ["result: identical", "ended with SIGKILL (SIGTERM did not end it within 1 s)"]),
        ("faults after the shell exited", ["sh", "-c", f"{quoted_stand_in} --lines {HALF} --then segv & exit 0"], 1,
         ["ended by itself, killed by signal 11", "the last of its processes", f"after line {HALF}"]),
        ("own session, its child ignores SIGTERM", ["setsid", "-f"] + stand_in +
         ["--child-pid-file", "$PID_FILE"], 0, ["result: identical"]),
        # The name in /proc/PID/stat stands between parentheses; one that holds
        # ") S 1" looks, read to its first ')', like a child of init.
        ("own session, a parenthesis in its name", ["setsid", "-f", "$ODD_NAME"], 0,
         ["result: identical", "left 1 process(es) running"]),
    ]
    for name, command, status, texts in escape_table:
        def escape_case(command=command, status=status, texts=texts):
            pid_path = pid_file(work, "escaped.pid")
            env = dict(os.environ, PID_FILE=pid_path)
            odd_name = os.path.join(work, "analyse) S 1")
            if "$ODD_NAME" in command:
                shutil.copy(analyser, odd_name)
            command = [{"$PID_FILE": pid_path, "$ODD_NAME": odd_name}.get(word, word) for word in command]
            c = Checker([program, "--timeout", "20", "--run", "--"] + command, env=env).finish()
            expect(c, status, texts)
            left = children_left()
            for pid in left:
                os.kill(pid, signal.SIGKILL)
            if left:
                raise Failure(f"left running after report_check ended: pid {left}")
            if os.path.exists(pid_path):
                require_gone(read_pid_file(pid_path), "the stand-in")
            if c.seconds() > 3 * PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s")
        cases.add("run: " + name, escape_case)

    @cases
    def wrapper_child_asked_to_end():
        # Asked by SIGTERM, the wrapper waits for its child: only a request
        # to the whole group ends both within the grace time.
        parent_file = pid_file(work, "feeder.pid")
        child_dir = os.path.join(work, "term-child")
        os.mkdir(child_dir)
        child_file = os.path.join(child_dir, "child.pid")
        Checker.pid_files.append(child_file)
        c = Checker([program, "--run", "--"] + stand_in + ["--pid-file", parent_file, "--term-child", child_dir])
        parent, child = read_pid_file(parent_file), read_pid_file(child_file)
        c.finish()
        require_gone(parent, "the stand-in")
        require_gone(child, "the stand-in's child")
        expect(c, 0, ["result: identical", "was still running and was ended with SIGTERM\n"], ["SIGKILL"])
        if not os.path.exists(os.path.join(child_dir, "asked")):
            raise Failure("the stand-in's child was never sent SIGTERM")

    @cases
    def output_still_in_the_pipe_when_the_command_ends():
        # The checker is stopped while the command writes its whole report
        # and exits; resumed, it finds the end and all the output at once.
        go = os.path.join(work, "go")
        pid_path = pid_file(work, "feeder.pid")
        c = Checker([program, "--run", "--"] + stand_in + ["--go-file", go, "--then", "exit3", "--pid-file", pid_path])
        pid = read_pid_file(pid_path)
        os.kill(c.proc.pid, signal.SIGSTOP)
        try:
            wait_until(lambda: process_state(c.proc.pid) == "T", "the checker to stop")
            open(go, "w").close()
            wait_until(lambda: not running(pid), "the stand-in to write its report and exit")
        finally:
            os.kill(c.proc.pid, signal.SIGCONT)
        c.finish()
        require_gone(pid, "the stand-in")
        expect(c, 1, ["ended by itself, with exit status 3, after line 525, after the TDH line",
                      "TDH line              identical"], ["cut short"])

    # The checker asked to stop while it reads: it ends the command, gives a
    # device its settings back, says why it stopped, and judges the HALF
    # lines read as a report cut short there.
    signal_words = {signal.SIGINT: "SIGINT (Ctrl-C)", signal.SIGTERM: "SIGTERM",
                    signal.SIGHUP: "SIGHUP (the terminal closed)"}

    def interrupted_verdict(number):
        words = signal_words[number]
        return ["sample listing        identical", "bit-reversal listing  identical",
                "spectrum listing      122 of 128 lines differ (122 missing), first at index 6",
                f"live: interrupted by {words} before the TDH line came",
                f"hint: the report is cut short: it stops at line {HALF}, in the spectrum listing, where the read "
                f"was interrupted by {words}; the lines read up to there are compared", "result: different"]

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        def interrupted_while_running(number=number):
            pid_path = pid_file(work, "feeder.pid")
            c = Checker([program, "--run", "--"] + stand_in + ["--lines", str(HALF), "--pid-file", pid_path])
            pid = read_pid_file(pid_path)
            time.sleep(0.3)
            c.proc.send_signal(number)
            c.finish()
            require_gone(pid, "the stand-in")
            expect(c, 1, interrupted_verdict(number) + ["was still running and was ended with"])

        def interrupted_while_reading_a_device(number=number):
            master, slave = os.openpty()
            try:
                found = set_line(slave, iflag=termios.ICRNL, cflag=termios.CSTOPB)
                c = Checker([program, "--baud", "115200", os.ttyname(slave)])
                wait_for_raw(c, slave)
                write_in_chunks(master, half)
                time.sleep(0.2)
                c.proc.send_signal(number)
                c.finish()
                expect(c, 1, interrupted_verdict(number))
                if termios.tcgetattr(slave) != found:
                    raise Failure("the line settings were not given back as found")
            finally:
                os.close(master)
                os.close(slave)
        cases.add(f"interrupted by {number.name} while running a command", interrupted_while_running)
        cases.add(f"interrupted by {number.name} while reading a device", interrupted_while_reading_a_device)

    @cases
    def interrupted_checker_ends_what_left_the_session():
        pid_path = pid_file(work, "feeder.pid")
        c = Checker([program, "--run", "--", "setsid", "-f"] + stand_in + ["--lines", str(HALF), "--pid-file",
                                                                           pid_path])
        pid = read_pid_file(pid_path)
        time.sleep(0.3)
        c.proc.send_signal(signal.SIGTERM)
        c.finish()
        expect(c, 1, interrupted_verdict(signal.SIGTERM))
        require_gone(pid, "the stand-in in its own session")

    @cases
    def interrupted_before_the_banner():
        master, slave = os.openpty()
        try:
            c = Checker([program, os.ttyname(slave)])
            wait_for_raw(c, slave)
            os.write(master, b"U-Boot 2023.01\r\n")
            time.sleep(0.2)
            c.proc.send_signal(signal.SIGINT)
            c.finish()
            expect(c, 2, ["interrupted by SIGINT (Ctrl-C) before any banner came",
                          "live: interrupted by SIGINT (Ctrl-C) before the TDH line came"], ["result:"])
        finally:
            os.close(master)
            os.close(slave)

    @cases
    def notice_on_standard_error_gets_the_option_to_copy():
        # As QEMU's lm3s6965evb writes one; a line with a quote and a repeated
        # one as well. The shell then becomes the analyser.
        lines = ["Timer with period zero, disabling", "it's the emulator's", "Timer with period zero, disabling"]
        script = "".join(f"echo {shell_quoted(line)} >&2; " for line in lines) + 'exec "$0"'
        analyser = os.path.join(analyser_dir, "analyse_signal_2")
        notice_is_offered_then_allowed(program, ["sh", "-c", script, analyser], lines)
        # A report that differs gets no such offer: standard error is not all.
        c = Checker([program, "--timeout", "20", "--table", "signal_3", "--run", "--", "sh", "-c", script,
                     analyser]).finish()
        expect(c, 1, ["result: different", "byte(s) on standard error before it was ended"], ["--allow-stderr '"])

    @cases
    def command_that_cannot_start():
        c = Checker([program, "--run", "--", os.path.join(work, "no-such-program")]).finish()
        expect(c, 2, ["cannot start", "No such file or directory"])

    @cases
    def live_options_in_help_and_refused_when_wrong():
        c = Checker([program, "--help"]).finish()
        expect(c, 0, ["--run [--] COMMAND", "--timeout SECONDS", "--allow-stderr LINE", "(default 60;",
                      "--quiet-after SECONDS", "(default 5; 0: never)", "--baud RATE",
                      "a regular file (a captured console log) is read to its end",
                      "up to the end of its first complete report", "lines broken at one display column",
                      "offers the option to copy for each line"])
        # (arguments, text on stderr)
        refused = [
            (["--timeout", "-1", ref2], "--timeout wants seconds"),
            (["--timeout", "1e9", ref2], "--timeout wants seconds"),
            (["--timeout", "soon", ref2], "--timeout wants seconds"),
            (["--quiet-after", "-1", ref2], "--quiet-after wants seconds"),
            (["--quiet-after", "soon", ref2], "--quiet-after wants seconds"),
            (["--baud", "fast", "-"], "--baud wants a line speed"),
            (["--baud", "0", "-"], "--baud wants a line speed"),
            (["--baud", "115200.5", "-"], "--baud wants a line speed"),
            (["--baud", "-9600", "-"], "--baud wants a line speed"),
            (["--baud", "1e12", "-"], "--baud wants a line speed"),
            (["--baud", "115200", ref2], "--baud applies to a terminal or serial device only"),
            (["--baud", "12345", "/dev/null"], "--baud applies to a terminal or serial device only"),
            (["--run"], "usage:"),
            (["--run", "--"], "usage:"),
            (["--baud", "9600", "--run", "--", "true"], "--baud applies to a device, not to --run"),
            (["--allow-stderr", "x", ref2], "--allow-stderr applies to --run only"),
            (["--allow-stderr"], "--allow-stderr wants a value"),
        ]
        for args, text in refused:
            c = Checker([program] + args).finish()
            expect(c, 2, [text])

    with open(ref2, "rb") as f:
        report = f.read()
    half = b"".join(report.splitlines(keepends=True)[:HALF])

    def pseudo_terminal(data, limit, status, texts, baud="115200", speed=termios.B115200, prior=None, options=()):
        """The checker reading a pseudo-terminal with --baud BAUD (None:
        without), found as `prior` (set_line's arguments) left it: while it
        reads, the line must be raw 8N1 at `speed`, and afterwards as found.
        Returns the checker and the seconds from the last write to its end."""
        master, slave = os.openpty()
        try:
            found = set_line(slave, **(prior or {}))
            if not line_faults(found, speed):
                raise Failure("the pseudo-terminal is already raw 8N1 at that speed: the case would prove nothing")
            c = Checker([program] + (["--baud", baud] if baud else []) + ["--timeout", str(limit)] + list(options) +
                        [os.ttyname(slave)])
            now = wait_for_raw(c, slave)
            faults = line_faults(now, speed)
            if faults:
                c.stop()
                raise Failure(f"line settings while reading: {', '.join(faults)}")
            write_in_chunks(master, data)
            last_write = time.monotonic()
            c.finish()
            expect(c, status, texts)
            if termios.tcgetattr(slave) != found:
                raise Failure("the line settings were not given back as found")
            return c, c.ended - last_write
        finally:
            os.close(master)
            os.close(slave)

    @cases
    def pseudo_terminal_fed_a_whole_report():
        c, after = pseudo_terminal(report, 20, 0, ["result: identical", "(read live, up to the TDH line)"])
        if after > PROMPT:
            raise Failure(f"verdict {after:.2f} s after the TDH line was written")

    @cases
    def pseudo_terminal_fed_half_a_report():
        c, after = pseudo_terminal(half, 2, 1, [f"cut short: it stops at line {HALF}, in the spectrum listing",
                                                "time limit of 2 s"])
        if not 2 <= c.seconds() < 2 + PROMPT:
            raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of 2 s")

    # A board that stops printing in mid-report: the read ends once nothing
    # has come for the quiet time, long before the time limit. Before the
    # banner, silence is a board still waiting to be reset: only the time
    # limit ends that read.
    @cases
    def pseudo_terminal_falls_quiet_in_mid_report():
        json_path = os.path.join(work, "quiet.json")
        c, after = pseudo_terminal(half, 20, 1, [
            f"cut short: it stops at line {HALF}, in the spectrum listing, and nothing more came for 1 s "
            "(--quiet-after)", "live: nothing came for 1 s before the TDH line"],
            options=["--quiet-after", "1", "--json", json_path])
        if not 1 <= after < 1 + PROMPT:
            raise Failure(f"verdict {after:.2f} s after the last byte, with a quiet time of 1 s")
        live = json.load(open(json_path))["live"]
        if (live["quiet_after"], live["fell_quiet"], live["timed_out"]) != (1, True, False):
            raise Failure(f"the JSON's live read: {live}")

    @cases
    def pseudo_terminal_quiet_before_the_banner():
        c, after = pseudo_terminal(b"boot: waiting for a reset\r\n", 2, 2,
                                   ["nothing readable arrived in 2 s"], options=["--quiet-after", "0.5"])
        if not 2 <= c.seconds() < 2 + PROMPT:
            raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of 2 s and nothing after the boot line")

    # A console that sends CR LF, read over lines that other programs left
    # with their own settings: 2 stop bits, CR turned into LF, flow control,
    # stripped bits, another speed. The kernel keeps a pseudo-terminal at 8
    # data bits without parity whatever is asked, so those two cannot be
    # left set here. (name, --baud, speed code, settings found)
    crlf_report = report.replace(b"\n", b"\r\n")
    line_table = [
        ("9600 baud over 2 stop bits at 1200", "9600", termios.B9600,
         dict(cflag=termios.CSTOPB, speed=termios.B1200)),
        ("115200 baud over CR turned into LF", "115200", termios.B115200, dict(iflag=termios.ICRNL)),
        ("57600 baud over every translation on", "57600", termios.B57600,
         dict(iflag=termios.ICRNL | termios.INLCR | termios.ISTRIP | termios.IXON | termios.IXOFF,
              oflag=termios.OPOST, cflag=termios.CSTOPB, speed=termios.B19200)),
        ("230400 baud over 9600", "230400", termios.B230400, dict(speed=termios.B9600)),
        ("the speed kept when none is asked", None, termios.B1200,
         dict(iflag=termios.ICRNL, cflag=termios.CSTOPB, speed=termios.B1200)),
    ]
    for name, baud, speed, prior in line_table:
        def line_case(baud=baud, speed=speed, prior=prior):
            pseudo_terminal(crlf_report, 20, 0, ["result: identical", "CR LF line ends"], baud, speed, prior)
        cases.add(f"pseudo-terminal: {name}", line_case)

    @cases
    def pseudo_terminal_at_an_unknown_speed():
        master, slave = os.openpty()
        try:
            found = termios.tcgetattr(slave)
            c = Checker([program, "--baud", "12345", os.ttyname(slave)]).finish()
            expect(c, 2, ["unsupported speed 12345 baud"])
            if termios.tcgetattr(slave) != found:
                raise Failure("the line settings changed, though the speed was refused")
        finally:
            os.close(master)
            os.close(slave)

    @cases
    def fifo_that_stays_open():
        path = os.path.join(work, "console.fifo")
        os.mkfifo(path)
        try:
            c = Checker([program, "--timeout", "20", path])
            fd = open_writer(path, c)
            try:
                write_in_chunks(fd, report)
                last_write = time.monotonic()
                c.finish()
            finally:
                os.close(fd)
            expect(c, 0, ["result: identical", "(read live, up to the TDH line)"])
            if c.ended - last_write > PROMPT:
                raise Failure(f"verdict {c.ended - last_write:.2f} s after the TDH line was written")
        finally:
            os.remove(path)

    @cases
    def fifo_without_a_writer():
        path = os.path.join(work, "silent.fifo")
        os.mkfifo(path)
        try:
            c = Checker([program, "--timeout", "1", path]).finish()
            expect(c, 2, ["nothing readable arrived in 1 s"])
            if not 1 <= c.seconds() < 1 + PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of 1 s")
            c = Checker([program, "--baud", "9600", path]).finish()
            expect(c, 2, ["--baud applies to a terminal or serial device only"])
        finally:
            os.remove(path)

    @cases
    def pipe_that_stays_open():
        c = Checker([program, "--timeout", "20", "-"], stdin=subprocess.PIPE)
        write_in_chunks(c.proc.stdin.fileno(), report)
        last_write = time.monotonic()
        try:
            c.finish()  # with the pipe still open: the checker must not wait for its end
        finally:
            c.proc.stdin.close()
        expect(c, 0, ["result: identical", "capture: <stdin> (read live"])
        if c.ended - last_write > PROMPT:
            raise Failure(f"verdict {c.ended - last_write:.2f} s after the TDH line was written")

    @cases
    def regular_file_is_read_to_its_end():
        path = os.path.join(work, "capture.txt")
        with open(path, "wb") as f:
            f.write(report + b"$ \n" * 100)
        c = Checker([program, path]).finish()
        expect(c, 0, ["result: identical", "100 line(s) after the TDH line ignored"], ["live:", "read live"])
        os.remove(path)

    return cases


def after_case():
    """Whatever a case leaves running is ended, and fails it."""
    Checker.end_all()
    left = end_descendants()
    return [f"left {len(left)} process(es) running: {left}"] if left else []


def run_command(program, expected, allowed, command, work, different=()):
    """allowed: the lines the command's emulator writes to stderr by itself,
    passed on as --allow-stderr; without them nothing may come there.
    different: texts of the verdict on a report that must differ."""
    options = [option for line in allowed for option in ("--allow-stderr", line)]
    pid_path = pid_file(work, "command.pid")
    try:
        c = Checker([program, "--timeout", "60"] + options + ["--run", "--"] +
                    with_pid_file(pid_path, *command)).finish(limit=90)
        # Gone first, whatever the verdict says.
        pid = read_pid_file(pid_path)
        require_gone(pid, command[0])
    finally:
        Checker.end_all()
        left = end_descendants()
    if left:
        raise Failure(f"left {len(left)} process(es) running: {left}")
    with open(expected, "rb") as f:
        tdh = f.read().splitlines()[-1].decode()
    if different:
        expect(c, 1, ["result: different", *different, "was still running and was ended with SIGTERM"],
               # The layout problems are listed on report_check's own standard error.
               ["result: identical"] + ([] if allowed else ["byte(s) on standard error"]))
    else:
        expect(c, 0, ["result: identical", f"TDH line              identical: {tdh}", "live: TDH line ",
                      "was still running and was ended with SIGTERM"], [] if allowed else ["standard error"])
    if run_pid(c.out) != pid:
        raise Failure(f"the verdict names pid {run_pid(c.out)}, the command was {pid}")
    print(c.out, end="")
    print(f"ok   {' '.join(command)}: verdict after {c.seconds():.2f} s")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "feed":
        return feed(sys.argv[2:])
    if len(sys.argv) > 1 and sys.argv[1] == "host":
        listing, chosen, rest = case_options(sys.argv[2:])
        if listing:
            return list_cases(host_cases("report_check", REFERENCE_DIR, "analysers", "work"))
        if len(rest) == 3:
            adopt_orphans()
            with tempfile.TemporaryDirectory(prefix="report_check_live.") as work:
                return 1 if run_cases(host_cases(*rest, work), chosen, after_each=after_case) else 0
    if len(sys.argv) > 4 and sys.argv[1] in ("command", "notice"):
        adopt_orphans()
        command, allowed, different = sys.argv[4:], [], []
        while len(command) > 1 and command[0] in ("--allow-stderr", "--expect-different"):
            (allowed if command[0] == "--allow-stderr" else different).append(command[1])
            command = command[2:]
        if command and command[0] == "--":
            command = command[1:]
        try:
            with tempfile.TemporaryDirectory(prefix="report_check_run.") as work:
                if sys.argv[1] == "notice":
                    notice_is_offered_then_allowed(sys.argv[2], command, allowed, limit=60)
                else:
                    run_command(sys.argv[2], sys.argv[3], allowed, command, work, different)
            if sys.argv[1] == "notice":
                print(f"ok   {' '.join(command)}: the --allow-stderr options offered, copied, allowed")
        except Failure as failure:
            print(f"FAIL {' '.join(command)}: {failure}")
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
