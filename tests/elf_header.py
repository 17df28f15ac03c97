#!/usr/bin/env python3
"""Checks that a cross-built program is for the CPU its toolchain file names.

Usage: elf_header.py PROGRAM CLASS BYTE_ORDER MACHINE
       e.g. elf_header.py build/s390x/analyse_signal_2 64-bit big-endian EM_S390

Reads the ELF header itself (no binutils): a configuration whose compiler
silently built for another CPU, or another byte order, would otherwise still
pass every other test as long as some emulator could run it.
"""
import sys

CLASSES = {"32-bit": 1, "64-bit": 2}
BYTE_ORDERS = {"little-endian": 1, "big-endian": 2}
# e_machine values from the System V ABI's registry (elf.h).
MACHINES = {
    "EM_386": 3,
    "EM_PPC64": 21,
    "EM_S390": 22,
    "EM_ARM": 40,
    "EM_X86_64": 62,
    "EM_AARCH64": 183,
    "EM_RISCV": 243,
}


def name_of(table, value):
    return next((name for name, number in table.items() if number == value), f"unknown ({value})")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    program, want_class, want_order, want_machine = sys.argv[1:]
    for table, value in ((CLASSES, want_class), (BYTE_ORDERS, want_order), (MACHINES, want_machine)):
        if value not in table:
            sys.exit(f"unknown value {value!r}; known: {', '.join(table)}")

    with open(program, "rb") as f:
        header = f.read(20)
    if len(header) < 20 or header[:4] != b"\x7fELF":
        sys.exit(f"{program}: not an ELF file")
    # e_machine (offset 18) is stored in the file's own byte order.
    order = "big" if header[5] == BYTE_ORDERS["big-endian"] else "little"
    found = (name_of(CLASSES, header[4]), name_of(BYTE_ORDERS, header[5]),
             name_of(MACHINES, int.from_bytes(header[18:20], order)))
    wanted = (want_class, want_order, want_machine)
    if found != wanted:
        sys.exit(f"{program}: ELF header says {' '.join(found)}, the configuration names {' '.join(wanted)}")
    print(f"{program}: {' '.join(found)}")


if __name__ == "__main__":
    main()
