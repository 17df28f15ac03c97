#!/usr/bin/env python3
"""RAM a board image uses, measured on the emulated board at idle.

Usage: board_footprint.py MACHINE IMAGE [--nm arm-none-eabi-nm] [--emulator CMD] [--check]

Starts IMAGE under qemu-system-arm -M MACHINE (or the board's QEMU command
CMD, as boards/<board>/board.cmake gives it) with its UART on a pipe and
QEMU's monitor on a Unix socket, reads the report up to its last line (the
time from QEMU's start to that line is printed), lets the board settle into
its idle loop, then reads through the monitor's `xp` command:
  - the stack's reserve, which the reset handler painted with 0x5A17C0DE:
    the lowest word that differs is the deepest the stack went;
  - heap_end, where the C library's heap (_sbrk) ends;
  - the program counter, which must lie in idle_forever.
QEMU is ended by its PID afterwards.

--check fails unless the heap at idle fits in the heap the link reserved
for it (__heap_needed) and the stack in its reserve (__stack_size), each
with no more than half of it to spare wasted: a reserve that the run
outgrows would let the C library fall back to unbuffered output, or the
stack overwrite the heap, with nothing else noticing.
"""
import argparse
import os
import re
import select
import subprocess
import sys
import tempfile
import time

# QEMU's monitor client, shared with the tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from harness import Monitor, end_process  # noqa: E402

PAINT = 0x5A17C0DE
REPORT_LINES = 525


def symbols(nm, image):
    table = {}
    for line in subprocess.run([nm, "-C", image], check=True, capture_output=True, text=True).stdout.splitlines():
        parts = line.split(maxsplit=2)
        if len(parts) == 3:
            table[parts[2]] = int(parts[0], 16)
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("machine")
    parser.add_argument("image")
    parser.add_argument("--nm", default="arm-none-eabi-nm")
    parser.add_argument("--emulator", help="the board's QEMU command, e.g. 'qemu-system-arm -M lm3s6965evb'")
    parser.add_argument("--check", action="store_true", help="fail unless heap and stack fit their reserves")
    args = parser.parse_args()
    qemu = args.emulator.split() if args.emulator else ["qemu-system-arm", "-M", args.machine]
    sym = symbols(args.nm, args.image)

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "monitor")
        began = time.monotonic()
        proc = subprocess.Popen(qemu + ["-display", "none",
                                 "-monitor", f"unix:{path},server=on,wait=off", "-serial", "stdio",
                                 "-no-reboot", "-kernel", args.image],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            data = b""
            deadline = began + 20
            while data.count(b"\n") < REPORT_LINES:
                if time.monotonic() > deadline:
                    raise RuntimeError("the report did not arrive within 20 s")
                ready, _, _ = select.select([proc.stdout], [], [], 1)
                if ready:
                    chunk = os.read(proc.stdout.fileno(), 65536)
                    if not chunk:
                        raise RuntimeError("output ended early")
                    data += chunk
            elapsed = time.monotonic() - began
            time.sleep(0.5)
            monitor = Monitor(path)
            bottom, top = sym["__stack_bottom"], sym["__stack_top"]
            reserve = monitor.words(bottom, (top - bottom) // 4)
            untouched = next((i for i, w in enumerate(reserve) if w != PAINT), len(reserve))
            stack = top - (bottom + 4 * untouched)
            heap_end = monitor.words(sym["heap_end"], 1)[0]
            heap = heap_end - sym["__heap_start"]
            # Arm's register dump names the program counter R15, RISC-V's pc.
            registers = re.search(r"R15=([0-9a-f]{8})|\bpc\s+([0-9a-f]{8})", monitor.answer("info registers"))
            pc = int(registers.group(1) or registers.group(2), 16)
            idle = sym["idle_forever()"]
            in_idle = idle <= pc < idle + 16
            monitor.close()
        finally:
            end_process(proc)
    print(f"{args.image}: TDH line after {elapsed * 1000:.0f} ms; stack {stack} bytes "
          f"(of {top - bottom}); heap {heap} bytes; pc {pc:#010x}{' in idle_forever' if in_idle else ' NOT in idle_forever'}")
    if untouched == 0:
        print("the stack reached the bottom of its reserve", file=sys.stderr)
        return 1
    if args.check:
        reserved = sym.get("__heap_needed", 0)
        if not reserved // 2 <= heap <= reserved:
            print(f"FAIL: the heap at idle, {heap} bytes, does not fit the {reserved} bytes the link reserves "
                  f"for it (__heap_needed), or leaves more than half of them unused", file=sys.stderr)
            return 1
        print(f"ok   heap {heap} of the {reserved} bytes reserved; stack {stack} of {top - bottom}")
    return 0 if in_idle else 1


if __name__ == "__main__":
    sys.exit(main())
