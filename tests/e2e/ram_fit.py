#!/usr/bin/env python3
"""The link of a board image fails, with a message that says why, when the
board's RAM cannot hold .data, .bss, the heap the C library needs and the
stack; and succeeds when they just fit.

Usage: ram_fit.py IMAGE --nm NM --cxx CXX --sections-dir DIR [--flag F]...

IMAGE is a board image built by the project: its __heap_needed (the heap
that standard output's buffer and printf take, which the link reserves) is
the value used here. A small probe with 16 bytes of .data and 32 of .bss is
linked by CXX (with each --flag, the board's core flags) against the
board's sections.ld in DIR, in a RAM of exactly the size it needs, then of
4 bytes less. Without the reserve in the check, newlib would take what
heap is left, find too little for standard output's buffer, and run it
unbuffered without a word.
"""
import argparse
import os
import subprocess
import sys
import tempfile

PROBE = """\
.section .data.probe,"aw"
.space 16, 1
.section .bss.probe,"aw",%nobits
.space 32
"""
DATA, BSS, STACK = 16, 32, 2048
MESSAGE = "RAM too small"


def heap_needed(nm, image):
    for line in subprocess.run([nm, image], check=True, capture_output=True, text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == "__heap_needed":
            return int(parts[0], 16)
    raise SystemExit(f"FAIL: no __heap_needed in {image}: the link reserves no heap")


def link(args, work, ram):
    with open(os.path.join(work, "memory.ld"), "w") as f:
        f.write("MEMORY\n{\n  CODE (rx) : ORIGIN = 0, LENGTH = 64K\n"
                f"  DATA (rwx) : ORIGIN = 0x20000000, LENGTH = {ram}\n}}\n"
                f"__stack_size = {STACK};\nINCLUDE sections.ld\n")
    command = [args.cxx] + args.flag + ["-nostdlib", "-nostartfiles", "-T", os.path.join(work, "memory.ld"),
                                        "-L", args.sections_dir, f"-Wl,--defsym=__heap_needed={args.heap}",
                                        os.path.join(work, "probe.s"), "-o", os.path.join(work, "probe.elf")]
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("image")
    parser.add_argument("--nm", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--sections-dir", required=True)
    parser.add_argument("--flag", action="append", default=[])
    args = parser.parse_args()
    args.heap = heap_needed(args.nm, args.image)
    if args.heap < 1024:
        print(f"FAIL: __heap_needed is {args.heap} bytes: less than standard output's buffer alone")
        return 1
    exact = DATA + BSS + args.heap + STACK
    failures = 0
    with tempfile.TemporaryDirectory(prefix="ram_fit.") as work:
        with open(os.path.join(work, "probe.s"), "w") as f:
            f.write(PROBE)
        for ram, should_link in ((exact, True), (exact - 4, False)):
            status, errors = link(args, work, ram)
            told = MESSAGE in errors
            if should_link and status != 0:
                print(f"FAIL: {ram} bytes of RAM hold {DATA} + {BSS} + {args.heap} + {STACK}, but the link failed:\n{errors}")
                failures += 1
            elif not should_link and (status == 0 or not told):
                print(f"FAIL: {ram} bytes of RAM are 4 too few, but the link "
                      f"{'succeeded' if status == 0 else 'failed without saying ' + repr(MESSAGE)}:\n{errors}")
                failures += 1
            else:
                print(f"ok   {ram} bytes of RAM: {'linked' if should_link else 'refused: ' + MESSAGE}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
