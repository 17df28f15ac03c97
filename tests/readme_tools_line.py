#!/usr/bin/env python3
"""The README's line under its two opening commands, the one apt-get line
that every test needs, against what the configure step found that this
build's tests need (BUILD/test-tools.txt, cmake/TestTools.cmake): the same
packages, no more and no fewer.

Usage: readme_tools_line.py README BUILD_DIR
"""
import re
import sys


def opening_line(readme):
    """The packages of the apt-get line between the opening block and the
    first heading."""
    text = open(readme).read()
    head = text.split("\n## ", 1)[0]
    after = head.split("```", 2)[-1]
    lines = re.findall(r"apt-get install ([a-z0-9.+ -]+)`", after)
    if len(lines) != 1:
        sys.exit(f"FAIL {readme}: {len(lines)} apt-get lines under the opening commands, want 1")
    return lines[0].split()


def main():
    readme, build = sys.argv[1:3]
    with open(f"{build}/test-tools.txt") as f:
        needed = [line.split()[2] for line in f if line.strip() and not line.startswith("#")]
    named = opening_line(readme)
    if len(named) != len(set(named)):
        sys.exit(f"FAIL the README's line names a package twice: {' '.join(named)}")
    unnamed, unneeded = sorted(set(needed) - set(named)), sorted(set(named) - set(needed))
    if unnamed or unneeded:
        sys.exit(f"FAIL the README's apt-get line lacks {unnamed or 'nothing'} and names {unneeded or 'nothing'} "
                 "that no test of this build needs")
    print(f"ok   the README's apt-get line names the {len(named)} packages that the tests need")


if __name__ == "__main__":
    main()
