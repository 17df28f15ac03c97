#!/usr/bin/env python3
"""Instructions a board executes for each analyser, counted under QEMU by the
instruction_count plugin, and the table of them in docs/cortex-m.md.

Usage:
  board_counts.py measure BUILD_INFO [--plugin SO]
      count both images of one board build and print the counts
  board_counts.py check BUILD_INFO [--plugin SO] [--table FILE]
      count them and compare with the board's rows of the table: exit 1 and
      show both when they differ, or when a Clang board's whole run costs
      more than 2 % over the same board's with GCC
  board_counts.py fill [--table FILE] [--plugin SO] [PRESET...]
      configure and build every board preset (or those named), count each
      and write both tables

BUILD_INFO is the instruction_count.json that a board build writes into its
build tree: the emulator command, the images, the toolchain's tools and flags.
Counted: every instruction from reset up to the first wfi, the wfi included,
and spans from a function's entry to the instruction its call returns to
(callees included), summed over the calls.
"""
import argparse
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_TABLE = os.path.join(ROOT, "docs", "cortex-m.md")
PROGRAMS = ("analyse_signal_2", "analyse_signal_3")

# The spans counted: a name, and the function whose calls bracket it.
SPANS = (
    ("fft", "fft"),
    ("samples", "print_sample_line"),
    ("bit_reversal", "list_bit_reversal"),
    ("spectrum", "list_spectrum"),
    ("amplitude", "amplitude_step"),
    ("tdh", "distortion_step"),
)
LISTINGS = ("samples", "bit_reversal", "spectrum", "amplitude", "tdh")

# Seconds a board may take from QEMU's start to its first wfi with the
# plugin loaded (about 0.2 s measured; a busy machine is slower).
RUN_LIMIT = 60.0

CALLS = {"bl", "blx", "jal", "jalr", "call"}
JUMPS = {"b", "b.n", "b.w", "j", "jr", "c.j", "tail"}

TABLE_BEGIN = "<!-- instruction counts: written by tools/instruction_count/board_counts.py fill -->"
TABLE_END = "<!-- end of instruction counts -->"


class Failure(Exception):
    pass


def run(cmd, **kw):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if done.returncode != 0:
        raise Failure(f"{shlex.join(cmd)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


# --------------------------------------------------------------------------
# Where the spans are in an image

def find_symbol(info, image, function):
    """The mangled name and address of the one function called FUNCTION."""
    mangled = run([info["nm"], "--defined-only", image]).splitlines()
    plain = run([info["nm"], "--defined-only", "-C", image]).splitlines()
    found = []
    for raw, readable in zip(mangled, plain):
        parts, names = raw.split(maxsplit=2), readable.split(maxsplit=2)
        if len(parts) == 3 and parts[1] in "Tt" and (names[2] == function or names[2].startswith(function + "(")):
            found.append((parts[2], int(parts[0], 16) & ~1))  # bit 0: Thumb state, not an address
    if len(found) != 1:
        raise Failure(f"{image}: {len(found)} functions named {function}, need exactly one")
    return found[0]


def instructions(disassembly):
    """(address, mnemonic, symbol it targets or None, function it lies in),
    once per address: objdump may show an instruction twice."""
    heading = re.compile(r"^[0-9a-f]+ <(.+)>:$")
    line_re = re.compile(r"^\s*([0-9a-f]+):\s*(\S+)(.*)$")
    # The first <symbol> of the operands is the target (GNU's RISC-V objdump
    # writes it in a comment; LLVM's adds a comment after it); one with an
    # offset, a place inside a function, never equals a function's name.
    target_re = re.compile(r"<([^<>]+)>")
    found, seen, function = [], set(), None
    for line in disassembly:
        h = heading.match(line)
        if h:
            function = h.group(1)
            continue
        m = line_re.match(line)
        if not m or int(m.group(1), 16) in seen:
            continue
        seen.add(int(m.group(1), 16))
        t = target_re.search(m.group(3))
        found.append((int(m.group(1), 16), m.group(2), t.group(1) if t else None, function))
    return found


def return_points(code, mangled, image, seen=()):
    """Where each call of MANGLED returns to: the instruction after each call,
    and for a tail jump to it, wherever the function that jumps returns to."""
    if mangled in seen:
        raise Failure(f"{image}: {mangled} is reached by a loop of tail jumps")
    returns = []
    for i, (address, mnemonic, target, function) in enumerate(code):
        if target != mangled:
            continue
        if mnemonic in CALLS:
            if function == mangled:
                # Its inner call would return inside it and close the span
                # early: the plugin brackets the outermost call only.
                raise Failure(f"{image}: {mangled} calls itself (at {address:x}): it cannot be bracketed")
            if i + 1 == len(code):
                raise Failure(f"{image}: the call of {mangled} at {address:x} is the last instruction")
            returns.append(code[i + 1][0])
        elif mnemonic in JUMPS and function != mangled:
            returns += return_points(code, function, image, seen + (mangled,))
    if not returns:
        raise Failure(f"{image}: no call of {mangled} found (inlined?)")
    return sorted(set(returns))


def span_arguments(info, image, spans=SPANS):
    """The plugin's span= arguments for SPANS, (name, function) pairs."""
    code = instructions(run([info["objdump"], "-d", "--no-show-raw-insn", image]).splitlines())
    args = []
    for name, function in spans:
        mangled, entry = find_symbol(info, image, function)
        points = ":".join(f"{r:x}" for r in return_points(code, mangled, image))
        args.append(f"span={name}:{entry:x}:{points}")
    return args


# --------------------------------------------------------------------------
# Counting one image

def read_counts(text):
    """The plugin's counts: {"whole": N, span: N, ...} and {span: calls}."""
    lines = text.splitlines()
    if not lines or lines[0] != "stop wfi":
        raise Failure(f"the board never reached a wfi: the plugin says {lines[:1]}")
    counts, calls = {}, {}
    for line in lines[1:]:
        f = line.split()
        if f[0] == "instructions":
            counts["whole"] = int(f[1])
        elif f[0] == "span":
            if f[3] == "open":
                raise Failure(f"span {f[1]} was still open at the wfi")
            counts[f[1]] = int(f[2])
            calls[f[1]] = int(f[3])
    if "whole" not in counts:
        raise Failure(f"no instruction count in: {text!r}")
    return counts, calls


def run_plugin(emulator, plugin, image, arguments):
    """Runs IMAGE under EMULATOR (its command, the image last) with the
    plugin given ARGUMENTS until the plugin has written its counts or QEMU
    has ended, then ends QEMU; the counts as the plugin wrote them."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "counts")
        option = ",".join([plugin, f"out={out}"] + arguments)
        cmd = [emulator[0], "-plugin", option] + emulator[1:] + [image]
        with open(os.path.join(work, "stderr"), "w+") as err:
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
            try:
                deadline = time.monotonic() + RUN_LIMIT
                while not os.path.exists(out):
                    if proc.poll() is not None or time.monotonic() > deadline:
                        break
                    time.sleep(0.02)
            finally:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
            if not os.path.exists(out):
                err.seek(0)
                if proc.returncode == -signal.SIGTERM:
                    why = f"gave no counts within {RUN_LIMIT:.0f} s"
                else:
                    why = f"ended (status {proc.returncode}) without counts"
                raise Failure(f"{shlex.join(cmd)} {why}: {err.read().strip()}")
        with open(out) as f:
            return f.read()


def startup_argument(info, image):
    """The span of the start-up: from the image's entry point (the reset
    handler) to the first instruction of main."""
    header = run([info["objdump"], "-f", image])
    m = re.search(r"start address 0x([0-9a-f]+)", header)
    if not m:
        raise Failure(f"{image}: objdump names no entry point")
    _, main = find_symbol(info, image, "main")
    return f"span=startup:{int(m.group(1), 16) & ~1:x}:{main:x}"  # bit 0: Thumb state


def count_image(info, plugin, image):
    arguments = span_arguments(info, image) + [startup_argument(info, image)]
    return read_counts(run_plugin(info["emulator"], plugin, image, arguments))[0]


# --------------------------------------------------------------------------
# The versions a row names

def compiler_version(info):
    return f"{info['compiler_id'].replace('GNU', 'GCC')} {info['compiler_version']}"


def program_compile_command(info):
    """The compiler command of analyse_signal_2's main.cpp, made to print
    the macros that <cstdio> defines, and the folder to run it in."""
    with open(info["compile_commands"]) as f:
        entries = json.load(f)
    for e in entries:
        if e["file"].endswith(os.path.join("src", "main.cpp")) and "ANALYSED_SIGNAL=signal_2" in e["command"]:
            words, kept = shlex.split(e["command"]), []
            skip = False
            for w in words:
                if skip:
                    skip = False
                elif w in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                elif w not in ("-MD", "-MMD"):
                    kept.append(w)
            return kept + ["-E", "-dM", "-x", "c++", "-"], e["directory"]
    raise Failure(f"{info['compile_commands']} has no compile command of analyse_signal_2's main.cpp")


def c_library(info):
    """The C library and its version, from the macros of its headers as the
    program is compiled. GCC's newlib-nano specs, a link option, also pick
    its headers; another compiler names them in the compile command."""
    command, folder = program_compile_command(info)
    if info["newlib_nano"] and info["compiler_id"] == "GNU":
        command.insert(1, "--specs=nano.specs")
    macros = run(command, input="#include <cstdio>\n", cwd=folder)
    picolibc = re.search(r'#define __PICOLIBC_VERSION__ "([^"]+)"', macros)
    newlib = re.search(r'#define _NEWLIB_VERSION "([^"]+)"', macros)
    if picolibc:
        return f"picolibc {picolibc.group(1)}"
    if newlib:
        nano = re.search(r"#define _NANO_FORMATTED_IO 1", macros)
        return f"{'newlib-nano' if nano else 'newlib'} {newlib.group(1)}"
    raise Failure("the C library names no version (neither picolibc nor newlib)")


def qemu_version(info):
    first = run([info["emulator"][0], "--version"]).splitlines()[0]
    m = re.search(r"version (\d+\.\d+(\.\d+)?)", first)
    if not m:
        raise Failure(f"no version in '{first}'")
    return m.group(1)


def core(info):
    """The core as the flags name it, with its FPU where one is named."""
    cpu = re.search(r"-m(?:cpu|arch)=(\S+)", info["cxx_flags"])
    fpu = re.search(r"-mfpu=(\S+)", info["cxx_flags"])
    return (cpu.group(1) if cpu else "?") + (f", {fpu.group(1)}" if fpu else "")


def measure(info, plugin):
    counts = {p: count_image(info, plugin, info["images"][p]) for p in PROGRAMS}
    return {
        "preset": info["preset"],
        "board": info["board"],
        "core": core(info),
        "compiler": compiler_version(info),
        "c_library": c_library(info),
        "qemu": qemu_version(info),
        "counts": counts,
    }


# --------------------------------------------------------------------------
# The tables

def figure(n):
    return f"{n:,}"


def rows(m):
    """The board's row in the totals table and its two in the listings'.
    The preset is not in backticks: a row that begins with one is a row of
    the board tables, which tools/board_presets.py --check looks for."""
    c2, c3 = m["counts"]["analyse_signal_2"], m["counts"]["analyse_signal_3"]
    total = (f"| {m['preset']} | `{m['board']}` | {m['core']} | {m['compiler']} | {m['c_library']} | {m['qemu']} | "
             f"{figure(c2['whole'])} | {figure(c3['whole'])} | {figure(c2['fft'])} | {figure(c3['fft'])} | "
             f"{figure(c2['startup'])} |")
    listings = [f"| {m['preset']} | `{p}` | " + " | ".join(figure(m["counts"][p][s]) for s in LISTINGS) + " |"
                for p in PROGRAMS]
    return [total], listings


TOTALS_HEAD = [
    "| Preset | Board | Core | Compiler | C library | QEMU | whole run, `signal_2` | whole run, `signal_3` "
    "| in `fft`, `signal_2` | in `fft`, `signal_3` | reset to `main` |",
    "|---|---|---|---|---|---|---|---|---|---|---|",
]
LISTINGS_HEAD = [
    "| Preset | Program | samples | bit reversal | spectrum | amplitudes | `TDH` |",
    "|---|---|---|---|---|---|---|",
]


def table_block(totals, listings):
    return [TABLE_BEGIN, ""] + TOTALS_HEAD + totals + ["", "Within the report's listings:", ""] + \
        LISTINGS_HEAD + listings + ["", TABLE_END]


def preset_of(line):
    return line.split("|")[1].strip()


# Clang's counts next to GCC's, under "Instructions next to GCC's": made from
# the table's rows, so that they say what it says.
COMPARISON_HEAD = "| Board | whole run `signal_2`, GCC / Clang | in `fft`, GCC / Clang |"


def comparison_rows(block):
    """One row per GCC preset that has a clang- twin: whole run and fft of
    signal_2 with both compilers, and how much more the whole run costs."""
    totals = {preset_of(l): l.split("|") for l in block
              if l.startswith("| ") and len(l.split("|")) == len(TOTALS_HEAD[0].split("|"))
              and not l.startswith("| Preset")}
    found = []
    for preset, gcc in totals.items():
        clang = totals.get("clang-" + preset)
        if clang:
            whole = [int(c[7].replace(",", "")) for c in (gcc, clang)]
            fft = [int(c[9].replace(",", "")) for c in (gcc, clang)]
            found.append(f"| `{preset}` | {figure(whole[0])} / {figure(whole[1])} "
                         f"({100 * (whole[1] / whole[0] - 1):+.1f} %) | {figure(fft[0])} / {figure(fft[1])} |")
    return found


def with_comparison(lines):
    """LINES with the comparison table's rows made again from the counts."""
    _, begin, end = table_lines_of(lines)
    at = lines.index(COMPARISON_HEAD) + 2
    stop = at
    while stop < len(lines) and lines[stop].startswith("| `"):
        stop += 1
    return lines[:at] + comparison_rows(lines[begin:end]) + lines[stop:]


def table_lines(path):
    return table_lines_of(open(path).read().splitlines(), path)


def table_lines_of(lines, path="the document"):
    try:
        return lines, lines.index(TABLE_BEGIN), lines.index(TABLE_END)
    except ValueError:
        raise Failure(f"{path} has no instruction table (the lines '{TABLE_BEGIN}' ... '{TABLE_END}')")


def version_key(line):
    """A row with QEMU's version cut to major.minor: Debian's point releases
    of one QEMU version run the same instructions."""
    cells = line.split("|")
    qemu = TOTALS_HEAD[0].split("|").index(" QEMU ")
    if len(cells) == len(TOTALS_HEAD[0].split("|")):
        cells[qemu] = " " + ".".join(cells[qemu].strip().split(".")[:2]) + " "
    return "|".join(cells)


def rows_of(block, preset):
    """The rows of PRESET among the lines of the table's block."""
    return [l for l in block if l.startswith(f"| {preset} |")]


def rows_differ(committed, counted):
    return [version_key(l) for l in committed] != [version_key(l) for l in counted]


def same_board_preset(block, m):
    """The preset whose row names the board and compiler of measurement M: a
    build made without a preset (its folder is no preset's name) is compared
    with it."""
    found = [preset_of(l) for l in block if l.startswith("| ") and len(l.split("|")) == len(TOTALS_HEAD[0].split("|"))
             and l.split("|")[2].strip() == f"`{m['board']}`" and l.split("|")[4].strip() == m["compiler"]]
    return found[0] if len(found) == 1 else None


# The most that Clang's whole run may cost over GCC's on the same board and
# C library: Clang's code for a board is as fast as GCC's, so a gap is a
# fault of the code's shape that one compiler hides (such as a small
# function on the path of every byte that Clang keeps out of line).
CLANG_OVER_GCC = 0.02


def compiler_pairs(block):
    """Each Clang row of the totals among the table's lines with the GCC row
    of the same board, core and C library, as dicts by column; a Clang row
    without one has None."""
    head = [c.strip() for c in TOTALS_HEAD[0].split("|")]
    totals = [dict(zip(head, (c.strip() for c in l.split("|")))) for l in block
              if l.startswith("| ") and not l.startswith("| Preset") and len(l.split("|")) == len(head)]
    pairs = []
    for clang in (r for r in totals if r["Compiler"].startswith("Clang ")):
        twins = [r for r in totals if r["Compiler"].startswith("GCC ") and
                 all(r[k] == clang[k] for k in ("Board", "Core", "C library"))]
        pairs.append((clang, twins[0] if twins else None))
    return pairs


def compiler_gaps(block):
    """Each Clang row whose whole run costs more than CLANG_OVER_GCC over
    its GCC row's: (Clang's preset, GCC's preset, what is wrong)."""
    gaps = []
    for clang, gcc in compiler_pairs(block):
        for column in ("whole run, `signal_2`", "whole run, `signal_3`"):
            if gcc is None:
                continue
            ours, theirs = (int(r[column].replace(",", "")) for r in (clang, gcc))
            if ours > theirs * (1 + CLANG_OVER_GCC):
                gaps.append((clang["Preset"], gcc["Preset"],
                             f"{clang['Preset']}: {column} {figure(ours)}, {100 * (ours / theirs - 1):.1f} % "
                             f"over {gcc['Preset']}'s {figure(theirs)} (at most {100 * CLANG_OVER_GCC:.0f} %)"))
    return gaps


def check(info, plugin, table):
    lines, begin, end = table_lines(table)
    block = lines[begin:end]
    committed = rows_of(block, info["preset"])
    m = measure(info, plugin)
    if not committed:
        preset = same_board_preset(block, m)
        if preset:
            print(f"no rows of a preset {info['preset']}: compared with those of {preset}, "
                  f"the same board and compiler")
            m["preset"] = preset
            committed = rows_of(block, preset)
    totals, listings = rows(m)
    counted = totals + listings
    if rows_differ(committed, counted):
        print(f"{table}: the rows of {m['preset']} differ from what its images count now.", file=sys.stderr)
        print("committed:", *committed or ["(none)"], sep="\n  ", file=sys.stderr)
        print("counted:", *counted, sep="\n  ", file=sys.stderr)
        print("If the change is meant, run tools/instruction_count/board_counts.py fill", file=sys.stderr)
        return 1
    print("\n".join(counted))
    gaps = [what for clang, gcc, what in compiler_gaps(lines[begin:end]) if info["preset"] in (clang, gcc)]
    for what in gaps:
        print(f"{table}: {what}", file=sys.stderr)
    return 1 if gaps else 0


def board_presets():
    """Every board preset, as CI finds them (tools/board_presets.py)."""
    listed = run([sys.executable, os.path.join(ROOT, "tools", "board_presets.py"), "--check"])
    return listed.split()


def merged_block(block, order, counted):
    """The table's block with the rows of the presets in COUNTED (preset:
    rows) replaced, the others' kept, all in the order of ORDER; a preset
    not in ORDER (one that is gone) loses its rows."""
    by_preset = {}
    for line in block:
        if line.startswith("| ") and not line.startswith("| Preset"):
            by_preset.setdefault(preset_of(line), []).append(line)
    by_preset.update(counted)
    totals, listings = [], []
    for name in order:
        board = by_preset.get(name, [])
        totals += board[:1]
        listings += board[1:]
    return table_block(totals, listings)


def fill(table, plugin, names):
    """Counts the boards named (every board preset if none) and writes their
    rows; the rows of boards not named stay as they are."""
    order = board_presets()
    unknown = [n for n in names if n not in order]
    if unknown:
        raise Failure(f"not board presets: {', '.join(unknown)} (they are: {', '.join(order)})")
    lines, begin, end = table_lines(table)
    counted = {}
    for name in names or order:
        print(f"--- {name}", flush=True)
        run(["cmake", "--preset", name], cwd=ROOT)
        run(["cmake", "--build", "--preset", name, "--target", "analyse_signal_2", "analyse_signal_3"], cwd=ROOT)
        info = load_info(os.path.join(ROOT, "build", name, "instruction_count.json"))
        counted[name] = sum(rows(measure(info, plugin)), [])
        print("\n".join(counted[name]), flush=True)
    lines[begin:end + 1] = merged_block(lines[begin:end], order, counted)
    lines = with_comparison(lines)
    with open(table, "w") as f:
        f.write("\n".join(lines) + "\n")
    gaps = compiler_gaps(lines)
    for _, _, what in gaps:
        print(f"{table}: {what}", file=sys.stderr)
    return 1 if gaps else 0


def load_info(path):
    try:
        return json.load(open(path))
    except OSError as e:
        raise Failure(f"no build description {path}: {e.strerror}")


def default_plugin():
    return os.path.join(ROOT, "build", "instruction-count-plugin", "libinstruction_count.so")


def build_default_plugin():
    binary = os.path.dirname(default_plugin())
    subprocess.run(["cmake", "-S", os.path.join(ROOT, "tools", "instruction_count"), "-B", binary,
                    "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", binary, "--parallel", "4"], check=True, stdout=subprocess.DEVNULL)
    return default_plugin()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("measure", "check", "fill"))
    parser.add_argument("targets", nargs="*", help="BUILD_INFO for measure and check, PRESET... for fill")
    parser.add_argument("--plugin", help="the plugin (default: built into build/instruction-count-plugin)")
    parser.add_argument("--table", default=DEFAULT_TABLE)
    args = parser.parse_args()
    try:
        plugin = os.path.abspath(args.plugin) if args.plugin else build_default_plugin()
        if not os.path.exists(plugin):
            raise Failure(f"no plugin at {plugin}")
        if args.action == "fill":
            return fill(args.table, plugin, args.targets)
        if len(args.targets) != 1:
            parser.error(f"{args.action} takes one BUILD_INFO")
        info = load_info(args.targets[0])
        if args.action == "measure":
            print(json.dumps(measure(info, plugin), indent=2))
            return 0
        return check(info, plugin, args.table)
    except Failure as e:
        print(f"board_counts: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
