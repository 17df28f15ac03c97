#!/usr/bin/env python3
"""report_check --samples FILE --run on a program built for FILE's samples:
a cross build under its emulator, a board image under QEMU. The verdict must
be identical, the command still running at its end and ended by the
checker, and gone afterwards.

Usage: run_samples_command.py REPORT_CHECK SAMPLES_FILE [--allow-stderr LINE ...] [--] COMMAND...
"""
import os
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program, samples = sys.argv[1], sys.argv[2]
    command = sys.argv[3:]
    allowed = []
    while command[0] == "--allow-stderr":
        allowed += command[:2]
        command = command[2:]
    if command[0] == "--":
        command = command[1:]
    run = subprocess.run([program, "--samples", samples, "--timeout", "60"] + allowed + ["--run", "--"] + command,
                         capture_output=True, text=True, timeout=120)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    wanted = ["result: identical", "the samples in " + samples, "was still running and was ended with"]
    missing = [text for text in wanted if text not in run.stdout]
    pid = re.search(r"^run: pid (\d+) ", run.stdout, re.MULTILINE)
    if run.returncode != 0 or missing or pid is None:
        print(f"FAIL: status {run.returncode}, missing {missing}")
        return 1
    try:
        os.kill(int(pid.group(1)), 0)
        print(f"FAIL: pid {pid.group(1)} is still running after the check")
        return 1
    except ProcessLookupError:
        pass
    print(f"ok   {' '.join(command)}: identical for {samples}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
