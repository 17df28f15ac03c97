#!/usr/bin/env python3
"""Builds the comma-decimal locales of the environment case into DIR.

Usage: make_locales.py DIR

Each locale that run_program.py's environment case asks for is compiled by
localedef from the sources of Debian's locales package into DIR, which then
serves as LOCPATH; nothing outside DIR changes. Fails, saying why, unless
every one of them is then in effect with its comma.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_program import ASKED_LOCALES, Failure, locale_environment  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    directory = os.path.abspath(sys.argv[1])
    os.makedirs(directory, exist_ok=True)
    for name in sorted(set(ASKED_LOCALES.values())):
        source, charmap = name.split(".")
        # Warnings about the locale sources make localedef exit with 1 but
        # still write the locale; whether it works is checked below.
        made = subprocess.run(["localedef", "-c", "-i", source, "-f", charmap, os.path.join(directory, name)],
                              capture_output=True, text=True)
        if made.returncode not in (0, 1):
            print(f"FAIL: localedef for {name} exited with {made.returncode}: {made.stderr.strip()}\n"
                  f"(Debian's locales package holds the locale sources it needs)", file=sys.stderr)
            return 1
    try:
        locale_environment(directory)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print(f"ok: {', '.join(sorted(set(ASKED_LOCALES.values())))} in {directory}, each with a decimal comma")
    return 0


if __name__ == "__main__":
    sys.exit(main())
