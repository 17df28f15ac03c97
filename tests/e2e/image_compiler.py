#!/usr/bin/env python3
"""The compiler that a preset names is the one that built its image.

Usage: image_compiler.py IMAGE --readelf READELF --compiler Clang|GNU

Every compiler leaves its name in the .comment section of each object it
builds, and the link keeps them: a Clang image lists "clang version"
(beside GCC's line, from the C library), a GCC image only "GCC:". A preset
that inherits its toolchain file from the wrong base would otherwise build
and pass every test with the other compiler, under the name of this one.
"""
import argparse
import subprocess
import sys

MARKS = {"Clang": "clang version", "GNU": "GCC: "}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("image")
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--compiler", required=True, choices=sorted(MARKS))
    args = parser.parse_args()
    dump = subprocess.run([args.readelf, "-p", ".comment", args.image], capture_output=True, text=True, check=True)
    producers = [line.split("]", 1)[1].strip() for line in dump.stdout.splitlines() if "]" in line]
    if not producers:
        print(f"FAIL: {args.image} has no .comment section to tell its compiler", file=sys.stderr)
        return 1
    built_by = [p for p in producers if MARKS[args.compiler] in p]
    others = [p for p in producers if p not in built_by]
    if not built_by or (args.compiler == "GNU" and any("clang" in p for p in producers)):
        print(f"FAIL: {args.image} was not built by {args.compiler}: its objects name {producers}", file=sys.stderr)
        return 1
    print(f"{args.image}: built by {built_by[0]}" + (f" (and from {', '.join(others)})" if others else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
