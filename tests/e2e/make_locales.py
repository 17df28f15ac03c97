#!/usr/bin/env python3
"""Builds the comma-decimal locales of the environment case into DIR.

Usage: make_locales.py DIR --byte-order big|little

Each locale that run_program.py's environment case asks for is compiled by
localedef from the sources of Debian's locales package into DIR, which then
serves as LOCPATH; nothing outside DIR changes. The files are written in the
byte order of the C library that will load them, the target's: a C library
refuses locale files of the other byte order without a word. Fails, saying
why, unless every locale's numeric part is then in DIR. Whether the locales
are really in effect can only be seen where the program runs: the
environment case checks that itself, with locale_probe.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_program import ASKED_LOCALES  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory")
    parser.add_argument("--byte-order", choices=["big", "little"], required=True,
                        help="byte order of the target's C library")
    args = parser.parse_args()
    directory = os.path.abspath(args.directory)
    os.makedirs(directory, exist_ok=True)
    names = sorted(set(ASKED_LOCALES.values()))
    for name in names:
        source, charmap = name.split(".")
        # Warnings about the locale sources make localedef exit with 1 but
        # still write the locale; whether it was written is checked below.
        made = subprocess.run(["localedef", f"--{args.byte_order}-endian", "-c", "-i", source, "-f", charmap,
                               os.path.join(directory, name)], capture_output=True, text=True)
        if made.returncode not in (0, 1):
            print(f"FAIL: localedef for {name} exited with {made.returncode}: {made.stderr.strip()}\n"
                  f"(Debian's locales package holds the locale sources it needs)", file=sys.stderr)
            return 1
        numeric = os.path.join(directory, name, "LC_NUMERIC")
        if not os.path.isfile(numeric):
            print(f"FAIL: localedef for {name} wrote no {numeric}: {made.stderr.strip()}", file=sys.stderr)
            return 1
    print(f"ok: {', '.join(names)} in {directory}, {args.byte_order}-endian")
    return 0


if __name__ == "__main__":
    sys.exit(main())
