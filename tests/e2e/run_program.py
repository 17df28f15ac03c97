#!/usr/bin/env python3
"""End-to-end checks of one analyser, run as a real process.

Usage: run_program.py --list
       run_program.py CASE PROGRAM --reference FILE --tdh "TDH : 0.194376"
                      [--emulator CMD ...] [--timeout S] [--crlf] [--locale-dir DIR]
                      [--locale-probe PROBE]
       run_program.py CASE PROGRAM --samples FILE [--emulator CMD ...] ...
       run_program.py fault IMAGE --emulator CMD --objdump OBJDUMP [--timeout S]
       run_program.py startup IMAGE --emulator CMD --nm NM [--timeout S]

CASE is one of:
  report        stdout is a pipe: the report arrives whole, equals the
                reference byte for byte, follows its layout rules; then the
                process stays alive and idle
  file          stdout is a regular file: the whole report arrives in it
  environment   arguments, a comma-decimal locale (in effect where the
                program runs, as PROBE shows first: see --locale-dir and
                --locale-probe) and stdin are ignored
  nonblocking-stdout
                stdout is a small pipe in non-blocking mode whose reader starts
                late: the whole report still arrives, and the pipe is left in
                non-blocking mode once the report is out
  shared-stdout stdout is a small pipe, blocking and then non-blocking, that
                another process writes to once the program idles: a write
                larger than the pipe waits for room in blocking mode and is
                refused for the moment (EAGAIN) in non-blocking mode, as the
                pipe's owner chose, whatever the program did meanwhile
  closed-stdout stdout is closed
  dev-full      stdout is /dev/full
  broken-pipe   stdout is a pipe whose reader has gone
With --samples (a program built for a samples file), the samples listed must
be FILE's, and the reference is the report that tests/float32_oracle.py
computes for them, on this machine's CPU. With --any-nan-sign as well, a NaN
TDH (a spectrum whose bin 1 is zero like all its harmonics) may be spelled
with either sign, since the sign of the default NaN is the CPU's choice: for
a program that runs on another CPU. The spelling found is printed. In every
case nothing may appear on stderr but the lines that --allow-stderr names
(an emulator's own, each a whole line, as often as it likes) and those that
--expect-stderr names, which must come at least once, and the process must
still be running, using next to no CPU, when it is ended by its PID. A report
that stops short fails as soon as the process has gone idle, not at the time
limit, and says where it stopped. The layout is checked on the program's own
output, before it is compared with the reference byte for byte.

With --wine-retry-log FILE (a Windows build under Wine), a case that failed
because Wine ended the program before it ran is run again, at most twice,
with a line that says so in the output and in FILE: the program ended by
itself (an analyser never does) with none of its output, on stdout or
stderr. A case whose program wrote anything, or was still running when it
failed, is never run again. The rule and the retries are the Wine
launcher's, cmake/wine-run.py, imported.

  fault         (board images only) IMAGE prints "about to fault" and then
                faults: the board must print one fault line, with the address
                of the faulting instruction (the udf, on RISC-V the unimp, in
                IMAGE's main, found with --objdump), and reset, which ends the
                emulator (QEMU with -no-reboot) with status 0; with
                --after-fault idles (a board that cannot reset itself under
                the emulator), stay alive and idle after the line instead
  startup       (board images only) IMAGE (tests/e2e/board_startup.cpp) must
                print the value of last_data_word, which --nm shows to be the
                last word of .data, and the value its constructor computes;
                then idle
"""
import argparse
import array
import fcntl
import importlib.machinery
import math
import os
import re
import select
import shlex
import subprocess
import sys
import tempfile
import termios
import time
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Failure, case_options, end_process  # noqa: E402


def wine_launcher():
    """cmake/wine-run.py as a module: the one place where a start that Wine
    failed is told and tried again."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine-run.py")
    # Loaded by its path: the hyphen in its name keeps it out of `import`.
    loader = importlib.machinery.SourceFileLoader("wine_run", path)
    module = types.ModuleType(loader.name)
    loader.exec_module(module)
    return module


wine_run = wine_launcher()

REPORT_LINES = 525
IDLE_SECONDS = 1.0


# The programs a case started, and how many bytes of the last one's output
# (standard output and error) it received (see failed_start).
STARTED = []
RECEIVED = [0]


def cpu_seconds(pid):
    """User plus system CPU time of a process, from /proc."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def still_running(proc):
    return proc.poll() is None


def end(proc):
    """Ends the case's program (SIGTERM, then SIGKILL), noting first whether
    it had ended by itself."""
    if not RECEIVED[0]:
        # A program that ended with no output closed its pipes a moment
        # before it can be seen to have ended.
        try:
            proc.wait(timeout=0.2)
        except subprocess.TimeoutExpired:
            pass
    proc.ended_by_itself = not still_running(proc)
    end_process(proc)


def where_it_stopped(data):
    """The last whole line of an incomplete report, and the part line after it."""
    lines = bytes(data).split(b"\n")
    whole = len(lines) - 1
    told = f"{whole} of {REPORT_LINES} lines"
    if whole > 0:
        told += f", the last {lines[-2][:80]!r}"
    if lines[-1]:
        told += f", then {len(lines[-1])} bytes of line {whole + 1}: {lines[-1][:80]!r}"
    return told


class StallWatch:
    """Tells when a process whose report is incomplete has stopped writing
    for good: it has written some of the report, then nothing for
    IDLE_SECONDS while using next to no CPU, or it has ended. Waiting for
    the time limit would tell nothing more."""

    def __init__(self, proc, limit):
        self.proc, self.limit = proc, limit
        self.wrote(b"")

    def wrote(self, data):
        self.size, self.since, self.cpu = len(data), time.monotonic(), cpu_seconds(self.proc.pid)

    def check(self, data):
        if len(data) != self.size:
            self.wrote(data)
            return
        if not data or time.monotonic() - self.since < IDLE_SECONDS:
            return
        if not still_running(self.proc):
            raise Failure(f"process ended with status {self.proc.returncode} after {where_it_stopped(data)}")
        used = cpu_seconds(self.proc.pid) - self.cpu
        if used <= self.limit:
            raise Failure(f"the process went idle with the report incomplete: "
                          f"{IDLE_SECONDS:.0f} s without output after {where_it_stopped(data)}")
        self.wrote(data)  # still busy: a slow emulator


def read_report(stream, timeout, watch):
    """Reads until the report's last line feed; fails as soon as the process
    has gone idle short of it, or after timeout seconds."""
    data = bytearray()
    deadline = time.monotonic() + timeout
    while (lines := data.count(b"\n")) < REPORT_LINES:
        left = deadline - time.monotonic()
        if left <= 0:
            # Whether it never got going or ended: the first tells a start
            # that hangs, the second one that failed (another writer may
            # hold the pipe open, so its end is not seen as end of file).
            status = "still runs" if still_running(watch.proc) else f"ended with status {watch.proc.returncode}"
            raise Failure(f"only {where_it_stopped(data)} within {timeout} s; the process {status}")
        ready, _, _ = select.select([stream], [], [], min(left, IDLE_SECONDS / 4))
        if ready:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                raise Failure(f"output ended after {where_it_stopped(data)}")
            data += chunk
            RECEIVED[0] += len(chunk)
        watch.check(data)
    return bytes(data)


def check_idle(proc, limit):
    """The process lives on after its report and uses next to no CPU."""
    if not still_running(proc):
        raise Failure(f"process ended by itself with status {proc.returncode}")
    before = cpu_seconds(proc.pid)
    time.sleep(IDLE_SECONDS)
    if not still_running(proc):
        raise Failure(f"process ended while idling, status {proc.returncode}")
    used = cpu_seconds(proc.pid) - before
    print(f"idle CPU: {used * 1000:.0f} ms over {IDLE_SECONDS:.0f} s")
    if used > limit:
        raise Failure(f"idling used {used:.3f} s of CPU in {IDLE_SECONDS} s (limit {limit})")


def check_settles(proc, limit, timeout):
    """With nothing to read, the program is known to be done with its report
    only once it idles: it must do so within timeout seconds, and stay alive.
    Under an emulator on a busy machine, hundreds of failing writes can take
    a few seconds; a program that never idles fails at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            check_idle(proc, limit)
            return
        except Failure:
            if not still_running(proc) or time.monotonic() >= deadline:
                raise


def check_nothing_more(stream, what):
    ready, _, _ = select.select([stream], [], [], 0)
    if ready:
        extra = os.read(stream.fileno(), 4096)
        RECEIVED[0] += len(extra)
        if extra:
            raise Failure(f"{what} received {extra[:80]!r}")


def unexpected_stderr(data, allowed):
    """What of data is not a whole line named in allowed; empty if nothing."""
    lines = data.split(b"\n")
    unexpected = [line for line in lines[:-1] if line.decode(errors="replace") not in allowed]
    if lines[-1]:
        unexpected.append(lines[-1])  # an unfinished line is never one of them
    return unexpected


def check_stderr_data(data, args):
    unexpected = unexpected_stderr(data, args.allow_stderr + args.expect_stderr)
    if unexpected:
        raise Failure(f"stderr received {unexpected[0][:80]!r}, all of it {data[:200]!r}")
    seen = set(data.decode(errors="replace").split("\n"))
    missing = [line for line in args.expect_stderr if line not in seen]
    if missing:
        raise Failure(f"stderr never received {missing[0]!r} ({len(missing)} of the {len(args.expect_stderr)} "
                      f"expected lines missing), all of it {data[:200]!r}")
    if data:
        lines = data.count(b"\n")
        print(f"stderr: {lines} allowed or expected line{'s' if lines > 1 else ''}: {data[:200]!r}")


def check_stderr(stream, args):
    """Everything the process has written to stderr so far is allowed."""
    data = b""
    while select.select([stream], [], [], 0)[0]:
        chunk = os.read(stream.fileno(), 4096)
        RECEIVED[0] += len(chunk)
        if not chunk:
            break
        data += chunk
    check_stderr_data(data, args)


def rule_table(harmonics):
    table = []
    for n in range(128):
        value = 2048 + 2047 * sum(a * math.sin(2 * math.pi * h * n / 128) for h, a in harmonics)
        table.append(2048 if n in (0, 64) else int(value))  # int() truncates toward zero
    return table


TABLES = {
    "TDH : 0.194376": rule_table([(1, 1), (3, 1 / 6), (5, 1 / 10)]),
    "TDH : 0.245827": rule_table([(1, 1), (5, 1 / 5), (7, 1 / 7)]),
}


def check_layout(report, tdh, table):
    """The report's rules, independent of the reference file."""
    if not report.startswith(b"Calcul FFT 128 points!\n\n\n\n"):
        raise Failure("banner and its three empty lines missing")
    lines = report.decode("ascii").split("\n")
    if len(lines) != REPORT_LINES + 1 or lines[-1] != "":
        raise Failure(f"{len(lines) - 1} lines, expected {REPORT_LINES}")
    starts = {"samples": 4, "reversal": 134, "spectrum": 264, "amplitude": 394}
    for start in list(starts.values()) + [524]:
        if lines[start - 2] != "" or lines[start - 1] != "":
            raise Failure(f"no section break before line {start + 1}")
    for k in range(128):
        expected = f" indice {k}\t samples_r:{table[k]}\t samples_i:0 "
        if lines[starts["samples"] + k] != expected:
            raise Failure(f"sample line {k}: {lines[starts['samples'] + k]!r}, expected {expected!r}")
        reversed_k = int(f"{k:07b}"[::-1], 2)
        if lines[starts["reversal"] + k] != f" indice {k} correspond a {reversed_k}":
            raise Failure(f"bit-reversal line {k}: {lines[starts['reversal'] + k]!r}")
        if not lines[starts["spectrum"] + k].startswith(f" indice {k}\t result_r:"):
            raise Failure(f"spectrum line {k}: {lines[starts['spectrum'] + k]!r}")
        if not lines[starts["amplitude"] + k].startswith(f" indice {k}\t amplitude:"):
            raise Failure(f"amplitude line {k}: {lines[starts['amplitude'] + k]!r}")
    if lines[524] != tdh:
        raise Failure(f"last line {lines[524]!r}, expected {tdh!r}")


def start(args, stdout, stdin=subprocess.DEVNULL, extra_args=(), env=None):
    command = args.emulator + [args.program] + list(extra_args)
    return started(subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env))


def started(proc):
    STARTED.append(proc)
    RECEIVED[0] = 0
    return proc


def normalise(data, args):
    """With --crlf, every line must end in CR LF (a text stream's line end on
    Windows) and is then read as ending in LF."""
    if not args.crlf:
        return data
    lf, crlf, cr = data.count(b"\n"), data.count(b"\r\n"), data.count(b"\r")
    if not lf == crlf == cr:
        raise Failure(f"--crlf: {lf} line feeds but {crlf} CR LF pairs and {cr} carriage returns")
    return data.replace(b"\r\n", b"\n")


def compare(report, args):
    """The layout rules first, on the program's own output, so that a layout
    fault is named as one; then every byte against the reference."""
    if args.samples:
        reference = samples_reference(args.samples)
        tdh = reference.split(b"\n")[-2].decode("ascii")
        seen = report.split(b"\n")[-2] if report.endswith(b"\n") else b""
        if tdh in ("TDH : nan", "TDH : -nan"):
            print(f"TDH is not a number, printed {seen.decode('ascii', 'replace')!r}; here {tdh!r}")
        if args.any_nan_sign and tdh in ("TDH : nan", "TDH : -nan") and seen in (b"TDH : nan", b"TDH : -nan"):
            tdh = seen.decode()
            reference = reference[:reference.rindex(b"TDH")] + seen + b"\n"
        check_layout(report, tdh, samples_of(args.samples))
        where = f"the oracle's report for {args.samples}"
    else:
        check_layout(report, args.tdh, TABLES[args.tdh])
        with open(args.reference, "rb") as f:
            reference = f.read()
        where = args.reference
    if report != reference:
        ours, theirs = report.split(b"\n"), reference.split(b"\n")
        first = next(i for i in range(min(len(ours), len(theirs))) if ours[i] != theirs[i])
        raise Failure(f"differs from {where} at line {first + 1}: "
                      f"{ours[first]!r} instead of {theirs[first]!r}")


def samples_of(path):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    from samples_table import read_samples  # noqa: E402
    return read_samples(path)


def samples_reference(path):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    from float32_oracle import report_lines  # noqa: E402
    return "".join(line + "\n" for line in report_lines(samples_of(path))).encode("ascii")


def case_report(args, extra_args=(), env=None, stdin=subprocess.DEVNULL):
    began = time.monotonic()
    proc = start(args, subprocess.PIPE, stdin=stdin, extra_args=extra_args, env=env)
    try:
        report = read_report(proc.stdout, args.timeout, StallWatch(proc, args.idle_cpu))
        print(f"last line after {(time.monotonic() - began) * 1000:.1f} ms")
        check_idle(proc, args.idle_cpu)
        check_nothing_more(proc.stdout, "stdout after the report")
        check_stderr(proc.stderr, args)
        compare(normalise(report, args), args)
    finally:
        end(proc)


def file_contents(out):
    # The child writes through the same open file, so seeking it here would
    # move the child's write position too; pread leaves the position alone.
    data = os.pread(out.fileno(), os.fstat(out.fileno()).st_size, 0)
    RECEIVED[0] = max(RECEIVED[0], len(data))
    return data


def case_file(args):
    with tempfile.TemporaryFile() as out:
        proc = start(args, out)
        try:
            deadline = time.monotonic() + args.timeout
            watch = StallWatch(proc, args.idle_cpu)
            while True:
                report = file_contents(out)
                if report.count(b"\n") >= REPORT_LINES or time.monotonic() > deadline:
                    break
                watch.check(report)
                time.sleep(0.02)
            check_idle(proc, args.idle_cpu)
            check_stderr(proc.stderr, args)
            compare(normalise(file_contents(out), args), args)
        finally:
            end(proc)


# Locales whose decimal separator is a comma. They exist only where they have
# been generated: Debian's locales package and localedef build them, and
# make_locales.py does so into a private directory named by --locale-dir, in
# the byte order of the C library that loads them.
ASKED_LOCALES = {"LC_ALL": "fr_FR.UTF-8", "LANG": "de_DE.UTF-8", "LC_NUMERIC": "fr_FR.UTF-8"}
PROBE_VALUE_WITH_COMMA = "-0,500000"


def probe_locale(args, env):
    """What locale_probe prints when started like the program, through the
    same emulator with env: the locale it took and -0.5 printed with %f."""
    command = args.emulator + [args.locale_probe]

    def start():
        try:
            probe = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=args.timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{shlex.join(command)} did not end within {args.timeout} s")
        # The probe always prints: a start with no output and a failing
        # status never reached it, and is Wine's, as for the program itself.
        if not args.wine_retry_log:
            return probe, None
        return probe, wine_run.not_started(probe.returncode, bool(probe.stdout or probe.stderr), (0,))

    probe, _ = wine_run.start_with_retries(start, lambda line, probe: note_wine_retry(args, line),
                                           what=os.path.basename(args.locale_probe))
    out = probe.stdout.decode("ascii", "replace").strip()
    if probe.returncode != 0 or probe.stderr:
        out += f" (status {probe.returncode}, stderr {probe.stderr[:200]!r})"
    return out


def locale_environment(args):
    """The environment of the environment case, after making sure that each
    locale it asks for is really in effect with its comma where the program
    runs: a locale that the target's C library cannot load falls back to C in
    silence, and the case would prove nothing."""
    env = dict(os.environ, **ASKED_LOCALES)
    if args.locale_dir:
        env["LOCPATH"] = args.locale_dir
    for variable in ("LC_ALL", "LANG"):
        alone = {k: v for k, v in env.items() if not k.startswith("LC_") and k != "LANG"}
        alone[variable] = env[variable]
        got = probe_locale(args, alone)
        if not got.endswith(" " + PROBE_VALUE_WITH_COMMA):
            raise Failure(f"{variable}={env[variable]} is not in effect where the program runs: "
                          f"{os.path.basename(args.locale_probe)} printed {got!r}, expected the locale's name "
                          f"and {PROBE_VALUE_WITH_COMMA!r} (generate the locales with make_locales.py in the "
                          f"target's byte order and pass --locale-dir)")
        print(f"{variable}={env[variable]} in effect: {got}")
    return env


def case_environment(args):
    env = locale_environment(args)
    read_end, write_end = os.pipe()
    os.write(write_end, b"2\n3\nsignal_3\n")
    os.close(write_end)
    try:
        case_report(args, extra_args=["--help", "signal_1", "-o", "x"], env=env, stdin=read_end)
    finally:
        os.close(read_end)


PIPE_BYTES = 4096  # the smallest pipe Linux makes: a page
READER_DELAY = 1.0


def case_nonblocking_stdout(args):
    """A non-blocking pipe far smaller than the report, read only after a
    second: every write beyond the pipe's room is refused for the moment."""
    read_end, write_end = os.pipe()
    proc = None
    try:
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
        os.set_blocking(write_end, False)
        size = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
        if size != PIPE_BYTES or os.get_blocking(write_end):
            raise Failure(f"could not set up the pipe: {size} bytes, blocking {os.get_blocking(write_end)}")
        began = time.monotonic()
        proc = start(args, write_end)
        time.sleep(READER_DELAY)
        with os.fdopen(read_end, "rb", buffering=0) as stream:
            read_end = None
            report = read_report(stream, args.timeout, StallWatch(proc, args.idle_cpu))
            print(f"last line after {(time.monotonic() - began) * 1000:.1f} ms, the reader started after "
                  f"{READER_DELAY * 1000:.0f} ms")
            check_idle(proc, args.idle_cpu)
            check_nothing_more(stream, "stdout after the report")
        check_stderr(proc.stderr, args)
        # The open pipe is shared with this process: its mode is the one the
        # program leaves behind.
        if os.get_blocking(write_end):
            raise Failure("the program left the pipe in blocking mode after its report")
        compare(normalise(report, args), args)
    finally:
        if proc is not None:
            end(proc)
        os.close(write_end)
        if read_end is not None:
            os.close(read_end)


# Writes three pipes' worth to its standard output in one go: status 0 once
# all of it is written (a blocking output waited for room), 11 when a write
# is refused for the moment (a non-blocking one).
OTHER_WRITER = """
import os, sys
data = b"x" * (3 * int(sys.argv[1]))
written = 0
try:
    while written < len(data):
        written += os.write(1, data[written:])
except BlockingIOError:
    sys.exit(11)
"""


def wait_on_full_pipe(writer, stream, limit, then):
    """Until the pipe holds PIPE_BYTES, then up to `then` seconds more while
    the writer runs."""
    deadline = time.monotonic() + limit
    held = array.array("i", [0])
    while writer.poll() is None:
        fcntl.ioctl(stream.fileno(), termios.FIONREAD, held)
        if held[0] >= PIPE_BYTES:
            break
        if time.monotonic() > deadline:
            raise Failure(f"the other writer put only {held[0]} bytes into the pipe in {limit} s")
        time.sleep(0.01)
    until = time.monotonic() + then
    while writer.poll() is None and time.monotonic() < until:
        time.sleep(0.01)


def case_shared_stdout(args):
    for blocking in (True, False):
        read_end, write_end = os.pipe()
        proc = None
        writer = None
        try:
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
            os.set_blocking(write_end, blocking)
            if fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ) != PIPE_BYTES or os.get_blocking(write_end) != blocking:
                raise Failure("could not set up the pipe")
            proc = start(args, write_end)
            with os.fdopen(read_end, "rb", buffering=0) as stream:
                read_end = None
                report = read_report(stream, args.timeout, StallWatch(proc, args.idle_cpu))
                check_idle(proc, args.idle_cpu)
                compare(normalise(report, args), args)
                writer = subprocess.Popen([sys.executable, "-c", OTHER_WRITER, str(PIPE_BYTES)], stdout=write_end,
                                          stdin=subprocess.DEVNULL)
                # Nothing is read until the writer has filled the pipe and
                # then ended or waited: a reader that drained it meanwhile
                # would let a non-blocking writer through. A non-blocking
                # writer must end by itself, however slow the machine.
                wait_on_full_pipe(writer, stream, args.timeout, args.timeout if not blocking else 0.5)
                got = 0
                deadline = time.monotonic() + args.timeout
                while writer.poll() is None or select.select([stream], [], [], 0)[0]:
                    if time.monotonic() > deadline:
                        raise Failure(f"the other writer still running after {args.timeout} s")
                    if select.select([stream], [], [], 0.05)[0]:
                        got += len(os.read(stream.fileno(), 65536))
            want = 0 if blocking else 11
            mode = "blocking" if blocking else "non-blocking"
            if writer.returncode != want:
                raise Failure(f"{mode} pipe: the other writer ended with status {writer.returncode}, want {want} "
                              f"({'all written, waiting for room' if blocking else 'a write refused for now'}); "
                              f"it wrote {got} bytes: the program left the pipe "
                              f"{'non-blocking' if blocking else 'blocking'}")
            print(f"{mode} pipe: the other writer's status {writer.returncode}, {got} bytes")
            check_nothing_more(proc.stderr, "stderr")
        finally:
            if writer is not None and writer.poll() is None:
                writer.kill()
                writer.wait()
            if proc is not None:
                end(proc)
            os.close(write_end)
            if read_end is not None:
                os.close(read_end)


def check_unwritten(args, proc):
    """A program whose output cannot be written still settles into idling,
    and says nothing on stderr."""
    try:
        time.sleep(0.5)
        check_settles(proc, args.idle_cpu, args.timeout)
        check_stderr(proc.stderr, args)
    finally:
        end(proc)


def case_closed_stdout(args):
    # Popen cannot start a child with fd 1 closed, so close it in the child.
    command = args.emulator + [args.program]
    check_unwritten(args, started(subprocess.Popen(["sh", "-c", 'exec "$@" >&-', "sh"] + command,
                                                   stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)))


def case_dev_full(args):
    with open("/dev/full", "wb") as full:
        check_unwritten(args, start(args, full))


def case_broken_pipe(args):
    read_end, write_end = os.pipe()
    os.close(read_end)  # the reader is gone before the first write
    try:
        check_unwritten(args, start(args, write_end))
    finally:
        os.close(write_end)


# A Cortex-M board's fault line, and a RISC-V board's trap line for an
# illegal instruction (mcause 2) with the address mepc gives.
FAULT_LINE = re.compile(rb"hard fault at pc 0x([0-9a-f]{8})|trap mcause 0x00000002 mepc 0x([0-9a-f]{8})")


def faulting_instruction(args):
    """The address of the udf instruction in the image's main, from its
    disassembly: where the fault line must say the core faulted."""
    if not args.objdump:
        raise Failure("fault needs --objdump to find the faulting instruction")
    listing = subprocess.run([args.objdump, "-d", args.program], check=True, capture_output=True, text=True).stdout
    body = re.search(r"^[0-9a-f]+ <main>:\n(.*?)(?:\n\n|\Z)", listing, re.M | re.S)
    if not body:
        raise Failure(f"no main in the disassembly of {args.program}")
    found = re.findall(r"^\s*([0-9a-f]+):\s.*\b(?:udf|unimp)\b", body.group(1), re.M)
    if len(found) != 1:
        raise Failure(f"expected one udf or unimp in main, found {len(found)}")
    return int(found[0], 16)


def read_fault_output(proc, args):
    """Standard output and error of the image, until the emulator ends or,
    for a board that idles after its fault line, until that line is complete
    and the board idles."""
    if args.after_fault == "ends":
        try:
            return proc.communicate(timeout=args.timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"still running after {args.timeout} s: the fault did not end the emulation")
    out = bytearray()
    deadline = time.monotonic() + args.timeout
    while out.count(b"\n") < 2:
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f"no fault line within {args.timeout} s, got {bytes(out)[:200]!r}")
        if select.select([proc.stdout], [], [], min(left, 0.25))[0]:
            chunk = os.read(proc.stdout.fileno(), 4096)
            if not chunk:
                raise Failure(f"output ended after {bytes(out)[:200]!r}")
            out += chunk
    check_idle(proc, args.idle_cpu)
    check_nothing_more(proc.stdout, "stdout after the fault line")
    check_stderr(proc.stderr, args)
    return bytes(out), b""


def case_fault(args):
    expected_pc = faulting_instruction(args)
    proc = start(args, subprocess.PIPE)
    try:
        out, err = read_fault_output(proc, args)
    finally:
        end(proc)
    lines = out.split(b"\n")
    fault_line = FAULT_LINE.fullmatch(lines[1]) if len(lines) == 3 else None
    if len(lines) != 3 or lines[0] != b"about to fault" or not fault_line or lines[2]:
        raise Failure(f"expected the image's line and one fault line, got {out[:200]!r}")
    address = fault_line.group(1) or fault_line.group(2)
    if int(address, 16) != expected_pc:
        raise Failure(f"the fault line names pc 0x{address.decode()}, but the instruction that faults is at "
                      f"0x{expected_pc:08x}")
    check_stderr_data(err, args)
    if args.after_fault == "ends" and proc.returncode != 0:
        raise Failure(f"emulator ended with status {proc.returncode}")
    print(f"fault reported: {lines[1].decode()}")


def case_fault_again(args):
    """An image whose trap report traps again, its console locked away: the
    image's line and nothing more, then the emulation's end, or, on a board
    that sleeps after a fault, an idle core; never a report without end."""
    proc = start(args, subprocess.PIPE)
    try:
        if args.after_fault == "ends":
            try:
                out, err = proc.communicate(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                raise Failure(f"still running after {args.timeout} s: the second trap did not end the emulation")
            if proc.returncode != 0:
                raise Failure(f"emulator ended with status {proc.returncode}")
        else:
            out = bytearray()
            deadline = time.monotonic() + args.timeout
            while not out.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"no line within {args.timeout} s, got {bytes(out)[:200]!r}")
                if select.select([proc.stdout], [], [], min(left, 0.25))[0]:
                    chunk = os.read(proc.stdout.fileno(), 4096)
                    if not chunk:
                        raise Failure(f"output ended after {bytes(out)[:200]!r}")
                    out += chunk
            check_idle(proc, args.idle_cpu)
            check_nothing_more(proc.stdout, "stdout after the second trap")
            out, err = bytes(out), b""
            check_stderr(proc.stderr, args)
    finally:
        end(proc)
    if out != b"about to fault\n":
        raise Failure(f"expected the image's line alone, got {out[:200]!r}")
    check_stderr_data(err, args)
    print("the second trap stopped the board")


LAST_DATA_WORD = 0xC0FFEE42
CONSTRUCTED = 42


def symbol_addresses(args):
    if not args.nm:
        raise Failure("startup needs --nm to find the symbols of .data")
    table = {}
    for line in subprocess.run([args.nm, args.program], check=True, capture_output=True, text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def case_startup(args):
    """What the image relies on is checked first: last_data_word ends .data
    and the constructor is in .init_array, or the case would prove nothing."""
    symbols = symbol_addresses(args)
    for name in ("last_data_word", "__data_end", "__init_array_start", "__init_array_end"):
        if name not in symbols:
            raise Failure(f"no symbol {name} in {args.program}")
    if symbols["last_data_word"] + 4 != symbols["__data_end"]:
        raise Failure(f"last_data_word (0x{symbols['last_data_word']:08x}) is not the last word of .data "
                      f"(which ends at 0x{symbols['__data_end']:08x})")
    if symbols["__init_array_end"] <= symbols["__init_array_start"]:
        raise Failure(".init_array is empty: the constructor would not be run by the start-up")
    expected = (f"last word of .data: 0x{LAST_DATA_WORD:08x}\nconstructed: {CONSTRUCTED}\n").encode()
    proc = start(args, subprocess.PIPE)
    try:
        data = bytearray()
        deadline = time.monotonic() + args.timeout
        while data.count(b"\n") < 2 and time.monotonic() < deadline:
            if select.select([proc.stdout], [], [], 0.1)[0]:
                chunk = os.read(proc.stdout.fileno(), 4096)
                if not chunk:
                    break
                data += chunk
        check_idle(proc, args.idle_cpu)
        check_nothing_more(proc.stdout, "stdout after the two lines")
        check_stderr(proc.stderr, args)
    finally:
        end(proc)
    if bytes(data) != expected:
        raise Failure(f"printed {bytes(data)!r}, expected {expected!r}")
    print(data.decode(), end="")


CASES = {
    "report": case_report,
    "file": case_file,
    "environment": case_environment,
    "nonblocking-stdout": case_nonblocking_stdout,
    "shared-stdout": case_shared_stdout,
    "closed-stdout": case_closed_stdout,
    "dev-full": case_dev_full,
    "broken-pipe": case_broken_pipe,
    "fault": case_fault,
    "fault-again": case_fault_again,
    "startup": case_startup,
}


def main():
    listing, chosen, argv = case_options(sys.argv[1:])
    if listing:
        print("\n".join(CASES))
        return 0
    # A case given as --case NAME is the first argument.
    argv = chosen + argv
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("program")
    parser.add_argument("--reference", help="the report the program must print (every case but fault)")
    parser.add_argument("--tdh", choices=sorted(TABLES), help="its TDH line (every case but fault)")
    parser.add_argument("--samples",
                        help="instead of --reference and --tdh: the samples file the program was built for")
    parser.add_argument("--any-nan-sign", action="store_true", help="with --samples: nan and -nan are the same TDH")
    parser.add_argument("--emulator", type=shlex.split, default=[],
                        help="command that runs the program, e.g. --emulator='qemu-aarch64 -L /usr/aarch64-linux-gnu'")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds allowed for the whole report")
    parser.add_argument("--idle-cpu", type=float, default=0.05, help="CPU seconds allowed over one second of idling")
    parser.add_argument("--objdump", help="the target's objdump (fault: finds the faulting instruction)")
    parser.add_argument("--nm", help="the target's nm (startup: finds the symbols of .data)")
    parser.add_argument("--after-fault", choices=["ends", "idles"], default="ends",
                        help="fault: whether the emulator ends after the fault line or idles")
    parser.add_argument("--allow-stderr", action="append", default=[], metavar="LINE",
                        help="a line the emulator may write to stderr by itself (repeatable)")
    parser.add_argument("--expect-stderr", action="append", default=[], metavar="LINE",
                        help="a line that must come on stderr, once or more (repeatable)")
    parser.add_argument("--crlf", action="store_true", help="expect CR LF line ends and read them as LF")
    parser.add_argument("--locale-dir", help="LOCPATH for the environment case: where make_locales.py put the locales")
    parser.add_argument("--wine-retry-log", metavar="FILE",
                        help="run a case again when Wine ended the program before it ran, and note it in FILE")
    parser.add_argument("--locale-probe", help="locale_probe built for the program's target (environment case): "
                        "shows, run like the program, that the comma-decimal locales are in effect there")
    args = parser.parse_args(argv)
    if args.case not in ("fault", "fault-again", "startup") and not (args.reference and args.tdh) and not args.samples:
        parser.error(f"{args.case} needs --reference and --tdh, or --samples")
    if args.case == "environment" and not args.locale_probe:
        parser.error("environment needs --locale-probe")
    failure, _ = wine_run.start_with_retries(
        lambda: run_case(args), lambda line, failure: note_wine_retry(args, line, f"the case said: {failure}"),
        again="running the case again")
    if failure is not None:
        print(f"FAIL {args.case} {os.path.basename(args.program)}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {args.case} {os.path.basename(args.program)}")
    return 0


def run_case(args):
    """The case once: its failure (None if it passed), and whether Wine
    failed to start its last program (wine-run.py's not_started), which
    runs it again."""
    STARTED.clear()
    RECEIVED[0] = 0
    try:
        CASES[args.case](args)
        return None, None
    except Failure as failure:
        return failure, failed_start() if args.wine_retry_log else None


def note_wine_retry(args, line, detail=None):
    """Says a retry in the case's output and adds it to the retry log, which
    CI counts."""
    print(line + (f" ({detail})" if detail else ""), flush=True)
    wine_run.log_retry(args.wine_retry_log, f"run_program.py {args.case} {args.program}", line)


def failed_start():
    """How the case's last program ended, if Wine ended it before it ran:
    by itself (an analyser never ends by itself), before any byte of its
    standard output reached the case and with nothing on stderr. None if it
    ran, or may have."""
    if not STARTED:
        return None
    proc = STARTED[-1]
    if not getattr(proc, "ended_by_itself", False):
        return None
    output_came = RECEIVED[0] or select.select([proc.stderr], [], [], 1)[0] and proc.stderr.read(1)
    return wine_run.not_started(proc.returncode, bool(output_came))


if __name__ == "__main__":
    sys.exit(main())
