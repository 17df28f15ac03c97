#!/usr/bin/env python3
"""The footprint tables of docs/cortex-m.md, docs/clang.md and docs/riscv.md:
text, data and bss of each board preset's image, and the stack and heap it
uses at idle.

Usage:
  footprint_table.py fill [PRESET...]
      configure and build every board preset (or those named), measure each
      and write its figures into the tables; the other rows stay
  footprint_table.py check [PRESET...]
      the same without writing: exit 1, showing both, where a table's row
      differs from what the images measure now
  footprint_table.py check --build-info FILE
      check one board build as it is (its instruction_count.json), built
      by its workflow; exit 77 (skipped) if its folder names no board
      preset

Measured: text, data and bss with the toolchain's `size` on analyse_signal_2
(analyse_signal_3 must have the same sizes, as the tables say), the stack
and heap at idle with tools/board_footprint.py on the emulated board. The
rows are those whose first cell is a preset in backticks, in a table with
one of the headers below; the column of the time to the TDH line is one
measurement on a shared machine, and stays as written.
"""
import argparse
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCUMENTS = ("docs/cortex-m.md", "docs/clang.md", "docs/riscv.md")
PROGRAMS = ("analyse_signal_2", "analyse_signal_3")

# A preset's own row: | `preset` | text | data | bss | stack | heap | TDH line after |
BOARD_HEAD = "| Preset | text | data | bss | stack at idle | heap at idle | TDH line after |"
# GCC's preset's row next to its Clang preset's (clang-<preset>).
CLANG_HEAD = re.compile(r"^\| Board \| text, GCC [\d.]+ \| text, Clang [\d.]+ \| data \| bss \| "
                        r"stack at idle, GCC / Clang \| heap at idle \|$")


class Failure(Exception):
    pass


def run(cmd, **kw):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if done.returncode != 0:
        raise Failure(f"{' '.join(cmd)} failed ({done.returncode}): {done.stderr.strip()[-2000:]}")
    return done.stdout


def board_presets():
    return run([sys.executable, os.path.join(ROOT, "tools", "board_presets.py"), "--check"]).split()


def build(preset):
    run(["cmake", "--preset", preset], cwd=ROOT)
    run(["cmake", "--build", "--preset", preset, "--target", *PROGRAMS], cwd=ROOT)


def sizes(size_tool, image):
    """text, data, bss as the toolchain's size prints them (Berkeley format)."""
    lines = run([size_tool, image]).splitlines()
    text, data, bss = (int(v) for v in lines[1].split()[:3])
    return text, data, bss


def measure(preset, info_path=None):
    info_path = info_path or os.path.join(ROOT, "build", preset, "instruction_count.json")
    try:
        info = json.load(open(info_path))
    except OSError as e:
        raise Failure(f"no build description {info_path}: {e.strerror}")
    size_tool = re.sub(r"nm$", "size", info["nm"])
    images = info["images"]
    found = {p: sizes(size_tool, images[p]) for p in PROGRAMS}
    if found[PROGRAMS[0]] != found[PROGRAMS[1]]:
        raise Failure(f"{preset}: the two programs' sizes differ ({found}); the tables give one row for both")
    qemu = info["emulator"][:info["emulator"].index("-display")]
    said = run([sys.executable, os.path.join(ROOT, "tools", "board_footprint.py"), "-", images[PROGRAMS[0]],
                "--nm", info["nm"], "--emulator=" + " ".join(qemu)])
    m = re.search(r"stack (\d+) bytes .*; heap (\d+) bytes", said)
    if not m:
        raise Failure(f"{preset}: board_footprint.py said: {said.strip()}")
    text, data, bss = found[PROGRAMS[0]]
    return {"text": text, "data": data, "bss": bss, "stack": int(m.group(1)), "heap": int(m.group(2))}


# --------------------------------------------------------------------------
# The tables

def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def row(values):
    return "| " + " | ".join(values) + " |"


def board_row(line, m):
    c = cells(line)
    return row([c[0], str(m["text"]), str(m["data"]), str(m["bss"]), str(m["stack"]), str(m["heap"]), c[6]])


def clang_row(line, gcc, clang):
    """GCC's figures from GCC (None: as written), Clang's from CLANG."""
    c = cells(line)
    text_gcc = gcc["text"] if gcc else int(c[1])
    stack_gcc = gcc["stack"] if gcc else int(c[5].split("/")[0])
    text_clang = clang["text"] if clang else int(c[2].split()[0])
    stack_clang = clang["stack"] if clang else int(c[5].split("/")[1])
    data, bss, heap = (gcc["data"], gcc["bss"], gcc["heap"]) if gcc else (int(c[3]), int(c[4]), int(c[6]))
    if gcc and clang and (gcc["data"], gcc["bss"], gcc["heap"]) != (clang["data"], clang["bss"], clang["heap"]):
        raise Failure(f"{c[0]}: data, bss and heap differ between GCC {gcc} and Clang {clang}; "
                      "the table gives them once")
    return row([c[0], str(text_gcc), f"{text_clang} ({text_clang - text_gcc:+d})", str(data), str(bss),
                f"{stack_gcc} / {stack_clang}", str(heap)])


def rewritten(lines, measured):
    """LINES with the rows of the measured presets written anew."""
    out, head = [], None
    for line in lines:
        if line.startswith("| ") and not line.startswith("| `"):
            head = line if line == BOARD_HEAD or CLANG_HEAD.match(line) else None
        elif not line.startswith("|"):
            head = None
        preset = re.match(r"^\| `([^`]+)` \|", line)
        if head and preset:
            name = preset.group(1)
            if head == BOARD_HEAD and name in measured:
                line = board_row(line, measured[name])
            elif head != BOARD_HEAD and (name in measured or "clang-" + name in measured):
                line = clang_row(line, measured.get(name), measured.get("clang-" + name))
        out.append(line)
    return out


def rows_named(lines):
    """Every preset that a footprint table has a row for."""
    found, head = set(), None
    for line in lines:
        if line.startswith("| ") and not line.startswith("| `"):
            head = line if line == BOARD_HEAD or CLANG_HEAD.match(line) else None
        preset = re.match(r"^\| `([^`]+)` \|", line)
        if head and preset:
            found.add(preset.group(1))
            if head != BOARD_HEAD:
                found.add("clang-" + preset.group(1))
    return found


def check_build(info_path):
    """One board build's rows against what its images measure."""
    preset = json.load(open(info_path))["preset"]
    documents = {d: open(os.path.join(ROOT, d)).read().split("\n") for d in DOCUMENTS}
    if not any(preset in rows_named(lines) for lines in documents.values()):
        if preset in board_presets():
            raise Failure(f"the board preset {preset} has no row in the footprint tables of {', '.join(DOCUMENTS)}: "
                          "add one, then run tools/footprint_table.py fill " + preset)
        print(f"no board preset {preset} (a build made without one): not checked, only presets have rows")
        return 77
    measured = {preset: measure(preset, info_path)}
    print(f"--- {preset}: {measured[preset]}")
    differ = 0
    for document, lines in documents.items():
        for a, b in zip(lines, rewritten(lines, measured)):
            if a != b:
                differ += 1
                print(f"{document}:\n  written:  {a}\n  measured: {b}", file=sys.stderr)
    if differ:
        print("If the change is meant, run tools/footprint_table.py fill", file=sys.stderr)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("fill", "check"))
    parser.add_argument("presets", nargs="*")
    parser.add_argument("--build-info", help="with check: the one board build to check, not built again")
    args = parser.parse_args()
    try:
        if args.build_info:
            return check_build(args.build_info)
        every = board_presets()
        unknown = [p for p in args.presets if p not in every]
        if unknown:
            raise Failure(f"not board presets: {', '.join(unknown)} (they are: {', '.join(every)})")
        documents = {d: open(os.path.join(ROOT, d)).read().split("\n") for d in DOCUMENTS}
        in_tables = set().union(*(rows_named(lines) for lines in documents.values()))
        measured = {}
        for preset in args.presets or every:
            if preset not in in_tables:
                raise Failure(f"{preset} has no row in the footprint tables of {', '.join(DOCUMENTS)}")
            build(preset)
            measured[preset] = measure(preset)
            print(f"--- {preset}: {measured[preset]}", flush=True)
        differ = 0
        for document, lines in documents.items():
            new = rewritten(lines, measured)
            changed = [(a, b) for a, b in zip(lines, new) if a != b]
            if not changed:
                continue
            if args.action == "fill":
                with open(os.path.join(ROOT, document), "w") as f:
                    f.write("\n".join(new))
                print(f"{document}: {len(changed)} rows written")
            else:
                differ += len(changed)
                for a, b in changed:
                    print(f"{document}:\n  written:  {a}\n  measured: {b}", file=sys.stderr)
        if differ:
            print("If the change is meant, run tools/footprint_table.py fill", file=sys.stderr)
            return 1
        return 0
    except Failure as e:
        print(f"footprint_table: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
