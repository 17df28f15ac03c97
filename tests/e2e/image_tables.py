#!/usr/bin/env python3
"""Checks that a built analyser carries all four test tables.

Usage: image_tables.py PROGRAM --nm NM

Each program analyses one table but carries signal_1 to signal_4, and a
link that drops unreferenced data (as the boards' links do) must not lose
the other three. In the program file, for each table:
  - the target's nm lists its name as a global symbol in a read-only
    section: type R (constant data), or T where a board's link places the
    constants in its code section. A hosted system maps both without write
    access, so nothing the program does can change the tables;
  - its 128 entries, rebuilt here from the rule that defines them, stand in
    the file as 256 bytes of 16-bit two's complement, in either byte order.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_program import rule_table  # noqa: E402

HARMONICS = {
    "signal_1": [(1, 1), (3, 1 / 3), (5, 1 / 5)],
    "signal_2": [(1, 1), (3, 1 / 6), (5, 1 / 10)],
    "signal_3": [(1, 1), (5, 1 / 5), (7, 1 / 7)],
    "signal_4": [(1, 1), (7, 1 / 7), (11, 1 / 11)],
}


def symbols(nm, program):
    """Name -> type letters, from nm's 'address type name' lines."""
    listed = subprocess.run([nm, program], capture_output=True, text=True)
    if listed.returncode != 0:
        sys.exit(f"FAIL: {nm} {program} exited with {listed.returncode}: {listed.stderr.strip()}")
    found = {}
    for line in listed.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            found.setdefault(fields[-1], set()).add(fields[-2])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--nm", required=True, help="the nm of the program's toolchain")
    args = parser.parse_args()

    with open(args.program, "rb") as f:
        image = f.read()
    found = symbols(args.nm, args.program)
    failures = []
    for name, harmonics in HARMONICS.items():
        kinds = found.get(name)
        if kinds is None:
            failures.append(f"{name}: no such symbol")
        elif not kinds <= {"R", "T"}:
            failures.append(f"{name}: symbol type {''.join(sorted(kinds))}, not a global symbol of read-only data")
        table = rule_table(harmonics)
        little = b"".join(v.to_bytes(2, "little", signed=True) for v in table)
        big = b"".join(v.to_bytes(2, "big", signed=True) for v in table)
        if little not in image and big not in image:
            failures.append(f"{name}: its 128 entries are not in the file")
    program = os.path.basename(args.program)
    if failures:
        for failure in failures:
            print(f"FAIL {program}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {program}: {', '.join(HARMONICS)} present as read-only data, every entry as the rule gives it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
