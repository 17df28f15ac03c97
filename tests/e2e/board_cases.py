#!/usr/bin/env python3
"""A board build runs the end-to-end cases of its board and no other: each
case the board runs has its tests in the build (e2e.<image>.<case>), each
case it leaves out has none, and the reason the board gives is printed.
The tests are the ones CTest really has, as `ctest --show-only` lists them.

Usage: board_cases.py --ctest CTEST --build-dir DIR --board BOARD
           [--runs CASE]... [--left-out CASE --why REASON]...
"""
import argparse
import json
import re
import subprocess
import sys


def test_names(ctest, build_dir):
    listed = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        raise SystemExit(f"board_cases: {ctest} --show-only failed: {listed.stderr.strip()}")
    return [test["name"] for test in json.loads(listed.stdout)["tests"]]


def tests_of(names, case):
    return [n for n in names if re.fullmatch(rf"e2e\.[^.]+\.{re.escape(case)}", n)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--board", required=True)
    parser.add_argument("--runs", action="append", default=[])
    parser.add_argument("--left-out", action="append", default=[])
    parser.add_argument("--why", action="append", default=[])
    args = parser.parse_args()
    if len(args.why) != len(args.left_out):
        parser.error("one --why for each --left-out")
    names = test_names(args.ctest, args.build_dir)
    problems = []
    for case in args.runs:
        found = tests_of(names, case)
        if not found:
            problems.append(f"{case}: the board runs it, but the build has no test e2e.*.{case}")
        else:
            print(f"runs {case}: {', '.join(found)}")
    for case, why in zip(args.left_out, args.why):
        found = tests_of(names, case)
        if found:
            problems.append(f"{case}: boards/{args.board}/board.cmake leaves it out, but the build runs "
                            f"{', '.join(found)}")
        elif not why.strip():
            problems.append(f"{case}: left out without a reason")
        else:
            print(f"leaves out {case}, as boards/{args.board}/board.cmake says: {why}")
    for problem in problems:
        print(f"FAIL {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
