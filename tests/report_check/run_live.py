#!/usr/bin/env python3
"""report_check on live inputs: commands it starts with --run, a
pseudo-terminal, a FIFO and a pipe that stay open, fed a whole report or
half of one, and a regular file for contrast. Real processes throughout;
every process that a case starts must be gone when it ends.

Usage:
  run_live.py host REPORT_CHECK REFERENCE_DIR ANALYSER_DIR
      every case, with the host's two analysers under --run
  run_live.py command REPORT_CHECK PROGRAM [--allow-stderr LINE]... [--] COMMAND...
      report_check --run -- COMMAND... must find PROGRAM's report identical
      (a cross build under its emulator, a board image under QEMU); each
      LINE, one the emulator writes to stderr by itself, is passed on as
      report_check's --allow-stderr
  run_live.py feed REFERENCE [options]
      the stand-in program that the host cases start: prints the report or
      part of it, then idles, stalls, exits or dies as told
"""
import argparse
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import termios
import time

from live_helpers import raw_8n1_at_115200, read_back, running

# Seconds a finished report may take to give its verdict; the analysers
# themselves deliver theirs in about a millisecond.
PROMPT = 2.0
HALF = 270  # lines of a report cut in its spectrum listing


class Failure(Exception):
    pass


# --------------------------------------------------------------------------
# The stand-in program.

def feed(argv):
    parser = argparse.ArgumentParser(prog="run_live.py feed")
    parser.add_argument("reference")
    parser.add_argument("--lines", type=int, help="print only the first LINES lines")
    parser.add_argument("--then", choices=["idle", "segv", "exit3"], default="idle")
    parser.add_argument("--stderr-first", action="store_true", help="write a line to stderr before the report")
    parser.add_argument("--stderr-on-term", action="store_true", help="say so on stderr when SIGTERM comes")
    parser.add_argument("--child-pid-file", help="leave a sleeping child, its PID in this file")
    parser.add_argument("--pid-file", help="write this process's PID here")
    parser.add_argument("--ignore-term", action="store_true", help="ignore SIGTERM")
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
    if args.ignore_term:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if args.stderr_on_term:
        def on_term(number, frame):
            os.write(2, b"terminating on signal 15\n")
            os._exit(0)
        signal.signal(signal.SIGTERM, on_term)
    if args.stderr_first:
        os.write(2, b"warming up\n")
    os.write(1, data)
    if args.then == "segv":
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.kill(os.getpid(), signal.SIGSEGV)
    if args.then == "exit3":
        os._exit(3)
    while True:
        signal.pause()


def write_file(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


# --------------------------------------------------------------------------
# Helpers of the cases.

def require_gone(pid, what):
    deadline = time.monotonic() + 1.0
    while running(pid):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            raise Failure(f"{what} (pid {pid}) still running after report_check ended")
        time.sleep(0.01)


def run_pid(out):
    found = re.search(r"^run: pid (\d+) ", out, re.M)
    if not found:
        raise Failure("no 'run: pid' line in the verdict")
    return int(found.group(1))


def pid_file(work, name):
    path = os.path.join(work, name)
    Checker.pid_files.append(path)
    return path


def read_pid_file(path):
    deadline = time.monotonic() + 10
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise Failure(f"{path} never written")
        time.sleep(0.01)
    with open(path) as f:
        return int(f.read())


class Checker:
    """report_check as a process, its output in files so that its standard
    input stays as the case left it; every case waits for it with a limit."""

    def __init__(self, args, stdin=subprocess.DEVNULL):
        self.out_file = tempfile.TemporaryFile()
        self.err_file = tempfile.TemporaryFile()
        self.began = time.monotonic()
        self.proc = subprocess.Popen(args, stdin=stdin, stdout=self.out_file, stderr=self.err_file)
        Checker.started.append(self)

    started = []

    def stop(self):
        """SIGTERM first, so that the checker still ends what it started."""
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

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


def write_in_chunks(fd, data, size=64, pause=0.002):
    for at in range(0, len(data), size):
        os.write(fd, data[at:at + size])
        time.sleep(pause)


# --------------------------------------------------------------------------
# The cases.

def run_cases(program, reference_dir, analyser_dir, work):
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
    stand_in = [sys.executable, os.path.abspath(__file__), "feed", ref2]
    cases = []

    def case(function):
        cases.append(function)
        return function

    @case
    def analysers_under_run():
        for name in ("analyse_signal_2", "analyse_signal_3"):
            c = Checker([program, "--run", "--", os.path.join(analyser_dir, name)]).finish()
            expect(c, 0, ["result: identical", "live: TDH line ", "was still running and was ended with SIGTERM"])
            require_gone(run_pid(c.out), name)
            if c.seconds() > 2 * PROMPT:
                raise Failure(f"{name}: verdict after {c.seconds():.2f} s")

    # (name, stand-in options, time limit, status, texts, absent texts)
    run_table = [
        ("dies by a signal after part of the report", ["--lines", str(HALF), "--then", "segv"], 20, 1,
         ["ended by itself, killed by signal 11", f"after line {HALF}, before the report was complete",
          f"cut short: it stops at line {HALF}, in the spectrum listing, where the command ended by itself"],
         ["time limit"]),
        ("exits after part of the report", ["--lines", str(HALF), "--then", "exit3"], 20, 1,
         ["ended by itself, with exit status 3", f"after line {HALF}"], []),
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
        ("says on standard error that it was ended", ["--stderr-on-term"], 20, 0, ["result: identical"],
         ["standard error"]),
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
            if limit <= 2 and not limit <= c.seconds() < limit + PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of {limit} s")
            if limit > 2 and c.seconds() > 3 * PROMPT:
                raise Failure(f"verdict after {c.seconds():.2f} s, though nothing more was coming")
        run_case.__name__ = name
        cases.append(run_case)

    @case
    def wrapper_child_ended_too():
        parent_file = pid_file(work, "feeder.pid")
        child_file = pid_file(work, "child.pid")
        c = Checker([program, "--run", "--"] + stand_in + ["--pid-file", parent_file,
                                                           "--child-pid-file", child_file]).finish()
        expect(c, 0, ["result: identical"])
        require_gone(read_pid_file(parent_file), "the stand-in")
        require_gone(read_pid_file(child_file), "the stand-in's child")

    @case
    def interrupted_checker_ends_the_command():
        pid_path = pid_file(work, "feeder.pid")
        c = Checker([program, "--run", "--"] + stand_in + ["--lines", str(HALF), "--pid-file", pid_path])
        pid = read_pid_file(pid_path)
        time.sleep(0.3)
        c.proc.send_signal(signal.SIGINT)
        c.finish()
        expect(c, 2, ["interrupted by signal 2 before the report was complete; the command was ended"])
        require_gone(pid, "the stand-in")

    @case
    def command_that_cannot_start():
        c = Checker([program, "--run", "--", os.path.join(work, "no-such-program")]).finish()
        expect(c, 2, ["cannot start", "No such file or directory"])

    @case
    def live_options_in_help_and_refused_when_wrong():
        c = Checker([program, "--help"]).finish()
        expect(c, 0, ["--run [--] COMMAND", "--timeout SECONDS", "(default 60;", "--baud RATE",
                      "a regular file (a captured console log) is read to its end",
                      "up to the end of its first complete report"])
        # (arguments, text on stderr)
        refused = [
            (["--timeout", "-1", ref2], "--timeout wants seconds"),
            (["--timeout", "1e9", ref2], "--timeout wants seconds"),
            (["--timeout", "soon", ref2], "--timeout wants seconds"),
            (["--baud", "fast", "-"], "--baud wants a line speed"),
            (["--baud", "115200", ref2], "--baud applies to a terminal or serial device only"),
            (["--baud", "12345", "/dev/null"], "--baud applies to a terminal or serial device only"),
            (["--run"], "usage:"),
            (["--run", "--"], "usage:"),
            (["--baud", "9600", "--run", "--", "true"], "--baud applies to a device, not to --run"),
        ]
        for args, text in refused:
            c = Checker([program] + args).finish()
            expect(c, 2, [text])

    with open(ref2, "rb") as f:
        report = f.read()
    half = b"".join(report.splitlines(keepends=True)[:HALF])

    def pseudo_terminal(data, limit, status, texts):
        master, slave = os.openpty()
        try:
            found = termios.tcgetattr(slave)
            if found[3] & termios.ICANON == 0 or found[4] == termios.B115200:
                raise Failure("a new pseudo-terminal is already raw or at 115200 baud: the case would prove nothing")
            c = Checker([program, "--baud", "115200", "--timeout", str(limit), os.ttyname(slave)])
            # Written only once the checker has set the line up, as a board
            # is reset only once the console is open.
            deadline = time.monotonic() + 10
            while True:
                now = termios.tcgetattr(slave)
                if now[3] & termios.ICANON == 0:
                    break
                if time.monotonic() > deadline or c.proc.poll() is not None:
                    c.finish()
                    raise Failure("the checker never put the line in raw mode:\n" + c.out + c.err)
                time.sleep(0.005)
            if not raw_8n1_at_115200(now):
                raise Failure(f"line settings while reading: {now}, not raw 8N1 at 115200 baud")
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

    @case
    def pseudo_terminal_fed_a_whole_report():
        c, after = pseudo_terminal(report, 20, 0, ["result: identical", "(read live, up to the TDH line)"])
        if after > PROMPT:
            raise Failure(f"verdict {after:.2f} s after the TDH line was written")

    @case
    def pseudo_terminal_fed_half_a_report():
        c, after = pseudo_terminal(half, 2, 1, [f"cut short: it stops at line {HALF}, in the spectrum listing",
                                                "time limit of 2 s"])
        if not 2 <= c.seconds() < 2 + PROMPT:
            raise Failure(f"verdict after {c.seconds():.2f} s with a time limit of 2 s")

    @case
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

    @case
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

    @case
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

    @case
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

    @case
    def regular_file_is_read_to_its_end():
        path = os.path.join(work, "capture.txt")
        with open(path, "wb") as f:
            f.write(report + b"$ \n" * 100)
        c = Checker([program, path]).finish()
        expect(c, 0, ["result: identical", "100 line(s) after the TDH line ignored"], ["live:", "read live"])
        os.remove(path)

    failures = 0
    for function in cases:
        try:
            function()
            print(f"ok   {function.__name__}")
        except Failure as failure:
            print(f"FAIL {function.__name__}: {failure}")
            failures += 1
        finally:
            Checker.end_all()
    return failures


def run_command(program, expected, allowed, command):
    """allowed: the lines the command's emulator writes to stderr by itself,
    passed on as --allow-stderr; without them nothing may come there."""
    options = [option for line in allowed for option in ("--allow-stderr", line)]
    c = Checker([program, "--timeout", "60"] + options + ["--run", "--"] + command).finish(limit=90)
    with open(expected, "rb") as f:
        tdh = f.read().splitlines()[-1].decode()
    expect(c, 0, ["result: identical", f"TDH line              identical: {tdh}", "live: TDH line ",
                  "was still running and was ended with SIGTERM"], [] if allowed else ["standard error"])
    require_gone(run_pid(c.out), command[0])
    print(c.out, end="")
    print(f"ok   {' '.join(command)}: verdict after {c.seconds():.2f} s")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "feed":
        return feed(sys.argv[2:])
    if len(sys.argv) == 5 and sys.argv[1] == "host":
        with tempfile.TemporaryDirectory(prefix="report_check_live.") as work:
            return 1 if run_cases(sys.argv[2], sys.argv[3], sys.argv[4], work) else 0
    if len(sys.argv) > 4 and sys.argv[1] == "command":
        command, allowed = sys.argv[4:], []
        while len(command) > 1 and command[0] == "--allow-stderr":
            allowed.append(command[1])
            command = command[2:]
        if command and command[0] == "--":
            command = command[1:]
        try:
            run_command(sys.argv[2], sys.argv[3], allowed, command)
        except Failure as failure:
            print(f"FAIL {' '.join(command)}: {failure}")
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
