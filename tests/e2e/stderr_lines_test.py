#!/usr/bin/env python3
"""How run_program.py judges what a program or its emulator wrote to stderr:
a table of cases, each the bytes written, the lines allowed and expected,
and whether the check must pass. Every end-to-end case relies on it to tell
a board's known emulator lines from anything else."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from harness import Cases, Failure  # noqa: E402
from run_program import check_stderr_data  # noqa: E402

TIMER = "Timer with period zero, disabling"
READ = "Invalid read at addr 0x4, size 4, region '(null)', reason: rejected"

CASES = [
    # (what, data, allowed, expected, passes)
    ("nothing at all", b"", [], [], True),
    ("an allowed line", f"{TIMER}\n".encode(), [TIMER], [], True),
    ("an allowed line twice", f"{TIMER}\n{TIMER}\n".encode(), [TIMER], [], True),
    ("an allowed line that never comes", b"", [TIMER], [], True),
    ("a line nobody allowed", b"qemu: something else\n", [TIMER], [], False),
    ("an allowed line and another", f"{TIMER}\nanother\n".encode(), [TIMER], [], False),
    ("an allowed line without its line feed", TIMER.encode(), [TIMER], [], False),
    ("an allowed line cut short", TIMER[:-1].encode() + b"\n", [TIMER], [], False),
    ("an allowed line with more after it", f"{TIMER}.\n".encode(), [TIMER], [], False),
    ("an expected line", f"{READ}\n".encode(), [], [READ], True),
    ("an expected line that never comes", b"", [], [READ], False),
    ("an expected line among allowed ones", f"{TIMER}\n{READ}\n".encode(), [TIMER], [READ], True),
    ("a line only expected elsewhere", f"{READ}\nother\n".encode(), [], [READ], False),
]


def stderr_case(data, allowed, expected, passes):
    args = argparse.Namespace(allow_stderr=allowed, expect_stderr=expected)
    try:
        check_stderr_data(data, args)
        passed = True
    except Failure:
        passed = False
    if passed != passes:
        raise Failure(f"{'passed' if passed else 'failed'}, which it must not")


cases = Cases()
for what, data, allowed, expected, passes in CASES:
    cases.add(what, lambda row=(data, allowed, expected, passes): stderr_case(*row))


if __name__ == "__main__":
    sys.exit(harness.main(cases, sys.argv[1:]))
