#!/usr/bin/env python3
"""The instruction_count plugin on small guests whose counts are known by
construction (guest_thumb.S, guest_riscv.S: each file derives its figures),
under the real QEMU. The whole count is also checked against a second,
independent method: QEMU's own trace of every executed instruction
(-singlestep -d exec,nochain), counted up to the first wfi.

Usage: plugin_test.py [--case] CASE --plugin SO --work DIR
       plugin_test.py --list
  thumb        Cortex-M3, 16-bit wfi
  thumb-wide   Cortex-M3, 32-bit wfi.w
  riscv        RV32I on QEMU's virt board
  no-wfi       a guest that ends QEMU (a system reset with -no-reboot)
               before any wfi: the plugin says so
  arguments    arguments the plugin must refuse, each stopping QEMU
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "instruction_count"))
import board_counts  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import Failure, case_options  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# By construction (see the guests' comments): instructions from the entry
# to the wfi, and each span's count and calls.
FROM_ENTRY = {"arm": 54, "riscv": 61}
SPANS = {"work": (16, 2), "outer": (10, 1), "spin": (7, 1)}

GUESTS = {
    "arm": {
        "source": "guest_thumb.S",
        "tools": "arm-none-eabi-",
        "as": ["-mcpu=cortex-m3"],
        "ld": ["-Ttext=0x100", "--section-start=.vectors=0", "-e", "reset"],
        "emulator": ["qemu-system-arm", "-M", "mps2-an385", "-display", "none", "-monitor", "none",
                     "-serial", "null", "-no-reboot", "-kernel"],
        "entry": "reset",
    },
    "riscv": {
        "source": "guest_riscv.S",
        "tools": "riscv64-unknown-elf-",
        "as": ["-march=rv32i", "-mabi=ilp32"],
        "ld": ["-m", "elf32lriscv", "-Ttext=0x80000000", "-e", "_start"],
        "emulator": ["qemu-system-riscv32", "-M", "virt", "-bios", "none", "-display", "none", "-monitor",
                     "none", "-serial", "null", "-kernel"],
        "entry": "_start",
    },
}


def require(program):
    path = shutil.which(program)
    if not path:
        raise Failure(f"{program} is not installed: this test cannot run without it")
    return path


def build(guest, work, symbols):
    """Assembles and links the guest; its ELF file."""
    g = GUESTS[guest]
    obj, elf = os.path.join(work, guest + ".o"), os.path.join(work, guest + ".elf")
    defines = [arg for name, value in symbols.items() for arg in ("--defsym", f"{name}={value}")]
    board_counts.run([require(g["tools"] + "as")] + g["as"] + defines + ["-o", obj, os.path.join(HERE, g["source"])])
    board_counts.run([require(g["tools"] + "ld")] + g["ld"] + ["-o", elf, obj])
    return elf


def tools_of(guest):
    prefix = GUESTS[guest]["tools"]
    return {"nm": require(prefix + "nm"), "objdump": require(prefix + "objdump")}


def traced_count(guest, elf, work):
    """QEMU's trace, one block per instruction: the instructions up to and
    including the first wfi, and those of them from the guest's entry on."""
    tools = tools_of(guest)
    code = board_counts.instructions(board_counts.run([tools["objdump"], "-d", "--no-show-raw-insn", elf]).splitlines())
    wfi = [address for address, mnemonic, _, _ in code if mnemonic.startswith("wfi")]
    _, entry = board_counts.find_symbol(tools, elf, GUESTS[guest]["entry"])
    log = os.path.join(work, guest + ".trace")
    if os.path.exists(log):
        os.remove(log)  # what is read must be this run's
    emulator = GUESTS[guest]["emulator"]
    cmd = [emulator[0], "-singlestep", "-d", "exec,nochain", "-D", log] + emulator[1:] + [elf]
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 20
        while True:
            pcs = []
            if os.path.exists(log):
                with open(log) as f:
                    pcs = [int(m.group(1), 16) for m in re.finditer(r"^Trace \d+: \S+ \[[0-9a-f]+/([0-9a-f]+)/",
                                                                    f.read(), re.M)]
            if wfi[0] in pcs:
                break
            if proc.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"the trace never reached the wfi at {wfi[0]:x}")
            time.sleep(0.05)
    finally:
        proc.terminate()
        proc.wait(10)
    upto = pcs[:pcs.index(wfi[0]) + 1]
    return len(upto), len(upto) - upto.index(entry)


def counting_case(guest, plugin, work, symbols):
    elf = build(guest, work, symbols)
    tools = tools_of(guest)
    spans = [(name, name) for name in SPANS]
    arguments = board_counts.span_arguments(tools, elf, spans)
    text = board_counts.run_plugin(GUESTS[guest]["emulator"], plugin, elf, arguments)
    print(text, end="")
    counts, calls = board_counts.read_counts(text)

    traced, traced_from_entry = traced_count(guest, elf, work)
    print(f"trace: {traced} instructions up to the wfi, {traced_from_entry} from the entry")
    failures = []
    if traced_from_entry != FROM_ENTRY[guest]:
        failures.append(f"the trace has {traced_from_entry} instructions from the entry, "
                        f"the guest {FROM_ENTRY[guest]}")
    if counts["whole"] != traced:
        failures.append(f"the plugin counted {counts['whole']} up to the wfi, the trace {traced}")
    if guest == "arm" and counts["whole"] != FROM_ENTRY[guest]:
        # Nothing runs before the reset handler on an M-profile core.
        failures.append(f"the plugin counted {counts['whole']}, the guest executes {FROM_ENTRY[guest]}")
    for name, (expected, expected_calls) in SPANS.items():
        if (counts.get(name), calls.get(name)) != (expected, expected_calls):
            failures.append(f"span {name}: {counts.get(name)} over {calls.get(name)} calls, "
                            f"expected {expected} over {expected_calls}")
    try:
        board_counts.span_arguments(tools, elf, [("nest", "nest")])
        failures.append("board_counts bracketed nest, whose inner call returns inside it")
    except board_counts.Failure as e:
        print(f"refused as it should be: {e}")
    if failures:
        raise Failure("; ".join(failures))


def no_wfi_case(plugin, work):
    elf = build("arm", work, {"WIDE": 0, "RESET": 1})
    text = board_counts.run_plugin(GUESTS["arm"]["emulator"], plugin, elf, [])
    print(text, end="")
    if text.splitlines()[:1] != ["stop exit"]:
        raise Failure("QEMU ended before any wfi, yet the plugin does not say 'stop exit'")
    try:
        board_counts.read_counts(text)
    except board_counts.Failure as e:
        print(f"refused as it should be: {e}")
    else:
        raise Failure("board_counts took counts without a wfi")


def arguments_case(plugin, work):
    elf = build("arm", work, {"WIDE": 0})
    emulator = GUESTS["arm"]["emulator"]
    refused = [
        ("no output file", f"{plugin}", "out=FILE is required"),
        ("an unknown argument", f"{plugin},out={work}/c,colour=blue", "unknown argument 'colour=blue'"),
        ("a span without its return", f"{plugin},out={work}/c,span=work:116", "is not span="),
        ("a span's address not in hex", f"{plugin},out={work}/c,span=work:116:10g", "is not span="),
        # strtoull takes a sign and negates the value: a sign is no address.
        ("a span's return with a minus sign", f"{plugin},out={work}/c,span=work:116:-10", "is not span="),
        ("a span's return with a plus sign", f"{plugin},out={work}/c,span=work:116:+10", "is not span="),
        ("a span's entry with a minus sign", f"{plugin},out={work}/c,span=work:-116:10a", "is not span="),
        ("a span's entry with a plus sign", f"{plugin},out={work}/c,span=work:+116:10a", "is not span="),
        ("a span with nine returns", f"{plugin},out={work}/c,span=work:116" + ":10a" * 9, "is not span="),
        ("seventeen spans", f"{plugin},out={work}/c" + "".join(f",span=s{i}:116:10a" for i in range(17)),
         "'span=s16:116:10a' is not span="),
    ]
    for what, option, message in refused:
        done = subprocess.run([emulator[0], "-plugin", option] + emulator[1:] + [elf], stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=20)
        print(f"{what}: exit {done.returncode}, {done.stderr.strip()}")
        if done.returncode == 0 or message not in done.stderr:
            raise Failure(f"{what}: QEMU went on or the plugin did not say '{message}'")


CASES = {
    "thumb": lambda plugin, work: counting_case("arm", plugin, work, {"WIDE": 0}),
    "thumb-wide": lambda plugin, work: counting_case("arm", plugin, work, {"WIDE": 1}),
    "riscv": lambda plugin, work: counting_case("riscv", plugin, work, {}),
    "no-wfi": no_wfi_case,
    "arguments": arguments_case,
}


def main():
    listing, chosen, argv = case_options(sys.argv[1:])
    if listing:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", nargs="?", choices=tuple(CASES), help="the case (or --case NAME)")
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args(argv)
    chosen += [args.case] if args.case else []
    if len(chosen) != 1 or chosen[0] not in CASES:
        parser.error(f"name one case of {', '.join(CASES)}")
    case = chosen[0]
    work = os.path.join(os.path.abspath(args.work), case)
    os.makedirs(work, exist_ok=True)
    plugin = os.path.abspath(args.plugin)
    try:
        if not os.path.exists(plugin):
            raise Failure(f"no plugin at {plugin}")
        CASES[case](plugin, work)
    except (Failure, board_counts.Failure) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
