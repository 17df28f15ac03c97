#!/usr/bin/env python3
"""The boot command of a board's LAVA job: the board's console checked by
report_check, and shown to LAVA as it comes.

Usage: console_check.py NAME REPORT_CHECK [CHECK_OPTION...] -- COMMAND...
       console_check.py --copy FD -- COMMAND...

Runs `REPORT_CHECK CHECK_OPTION... --run -- COMMAND...` (the board's QEMU,
its image last), with the command's output copied to this program's own
standard output, which is LAVA's console: LAVA logs the board's console
whole, one target record a line, and a LAVA log can be checked again later.
Then it writes report_check's summary and these lines, which the job's
monitor reads:

    report_check start: NAME                    (before the board starts)
    report_check exit status N (VERDICT) NAME: REASON
    report_check done

VERDICT is identical, different or not a report (exit status 0, 1, 2);
REASON is what report_check found wrong (at most 100 characters), or
"identical". Exits with report_check's exit status.

--copy FD runs COMMAND with its output copied to standard output and to
the descriptor FD; it ends as COMMAND ends, with its exit status (what
report_check --run starts in the first form).
"""
import os
import re
import signal
import subprocess
import sys

MAX_REASON = 100
VERDICTS = {0: "identical", 1: "different", 2: "not a report"}

LISTING_LINES = ("sample listing", "bit-reversal listing", "spectrum listing", "amplitude listing", "TDH line")
# The lines of report_check's summary that say what is wrong, by their
# start, the most telling first: how the run went, then the listings.
FAULT_STARTS = ("live:", "run:", "after the report:", "second report: different", "hint:", "result: different (")


def as_it_should_be(line):
    """The lines of a good run: how long the report took, the command ended
    by report_check, an emulator's notice allowed."""
    return (line.startswith("live: TDH line ") or "seen and allowed (--allow-stderr)" in line or
            (line.startswith("run: pid ") and " was still running and was ended with " in line))


def fault_rank(line):
    """Where a line of report_check's summary ranks among the faults it
    names, or None when it names none."""
    if as_it_should_be(line):
        return None
    if line.startswith(FAULT_STARTS):
        return next(i for i, start in enumerate(FAULT_STARTS) if line.startswith(start))
    if line.startswith(LISTING_LINES):
        name = next(n for n in LISTING_LINES if line.startswith(n))
        return None if line[len(name):].strip().startswith("identical") else len(FAULT_STARTS)
    if line.startswith("layout:") and line != "layout: correct":
        return len(FAULT_STARTS) + 1
    return None


def reason(status, out, err):
    """What report_check found wrong, in one line: its two most telling
    findings."""
    if status == 0:
        return "identical"
    ranked = [(fault_rank(line), " ".join(line.split())) for line in out.splitlines()]
    found = [line for _, line in sorted(((r, line) for r, line in ranked if r is not None), key=lambda f: f[0])]
    shown = re.search(r"^table: (signal_\d) ", out, re.M)
    expected = re.search(r"^compared with: .*\b(signal_\d)\b", out, re.M)
    if shown and expected and shown.group(1) != expected.group(1):
        found.insert(0, f"the console shows {shown.group(1)}'s report, {expected.group(1)}'s was expected")
    if not found:
        found = [line.strip() for line in err.splitlines() if line.strip()][:1]
    text = "; ".join(found[:2]) or f"exit status {status}"
    # The reason becomes the test case's units, which a LAVA server keeps
    # in at most 100 characters.
    return text if len(text) <= MAX_REASON else text[:MAX_REASON - 3] + "..."


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def copy(console, command):
    """COMMAND's output to standard output and to the console, as it comes."""
    started = subprocess.Popen(command, stdout=subprocess.PIPE)
    while data := os.read(started.stdout.fileno(), 65536):
        write_all(sys.stdout.fileno(), data)
        if console is not None:
            try:
                write_all(console, data)
            except OSError:
                console = None  # the console went away: report_check still gets it all
    status = started.wait()
    if status < 0:
        # Ended by a signal: so is this copy, for report_check to tell.
        signal.signal(-status, signal.SIG_DFL)
        os.kill(os.getpid(), -status)
    return status


def main():
    args = sys.argv[1:]
    if len(args) >= 3 and args[0] == "--copy" and args[2] == "--":
        return copy(int(args[1]), args[3:])
    if len(args) < 4 or "--" not in args[2:]:
        print(__doc__, file=sys.stderr)
        return 2
    name, checker = args[0], args[1]
    split = args.index("--", 2)
    options, command = args[2:split], args[split + 1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    print(f"report_check start: {name}", flush=True)
    # The console: a copy of this standard output that the command's shell
    # inherits through report_check, which leaves open descriptors alone.
    console = os.dup(sys.stdout.fileno())
    copied = [sys.executable, os.path.abspath(__file__), "--copy", str(console), "--", *command]
    checked = subprocess.run([checker, *options, "--run", "--", *copied], pass_fds=(console,),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace")
    os.close(console)
    sys.stdout.write(checked.stdout)
    sys.stdout.write(checked.stderr)
    status = checked.returncode
    verdict = VERDICTS.get(status, "not a report")
    print(f"report_check exit status {status} ({verdict}) {name}: {reason(status, checked.stdout, checked.stderr)}")
    print("report_check done", flush=True)
    return status if status in VERDICTS else 2


if __name__ == "__main__":
    sys.exit(main())
