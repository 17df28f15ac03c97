#!/usr/bin/env python3
"""The whole analysis run computed again in Python, as an oracle for the
reference reports and for the exact floats that the unit tests pin.

Usage: float32_oracle.py [--case NAME]... REFERENCE_DIR [--values]
       float32_oracle.py --list
       float32_oracle.py --report SAMPLES_FILE

Every float operation of the run is rounded to single precision on its own
through struct (Python's own arithmetic is double), cos, sin and sqrt are
taken in double and rounded: the rounding rules the programs follow, written
without their code. Checks that the spectrum, amplitude and TDH lines of
analyse_signal_2.txt and analyse_signal_3.txt in REFERENCE_DIR are exactly
the lines this computation prints. With --values, also prints, to the nine
significant digits that name one float, the twiddles, bin 1 and the stored
TDH that the unit tests compare exactly. With --report, prints the whole
525-line report, as glibc's printf writes it, for the 128 samples of
SAMPLES_FILE (read by tools/samples_table.py): any samples, a zero bin 1
included.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from run_program import rule_table  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from samples_table import SamplesError, read_samples  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402

PROGRAMS = {
    "analyse_signal_2": [(1, 1), (3, 1 / 6), (5, 1 / 10)],
    "analyse_signal_3": [(1, 1), (5, 1 / 5), (7, 1 / 7)],
}


def f32(value):
    """value rounded to the nearest single-precision float."""
    return struct.unpack("f", struct.pack("f", value))[0]


def reverse_bits(value, bits):
    return int(f"{value:0{bits}b}"[::-1], 2)


def fft(n, m, x, y):
    n2 = 1
    for _ in range(m):
        n1, n2 = n2, n2 + n2
        e = f32(-6.283185307179586 / n2)
        a = 0.0
        for j in range(n1):
            c, s = f32(math.cos(a)), f32(math.sin(a))
            a = f32(a + e)
            for k in range(j, n, n2):
                t1 = f32(f32(x[k + n1] * c) - f32(y[k + n1] * s))
                t2 = f32(f32(x[k + n1] * s) + f32(y[k + n1] * c))
                x[k + n1], y[k + n1] = f32(x[k] - t1), f32(y[k] - t2)
                x[k], y[k] = f32(x[k] + t1), f32(y[k] + t2)


def divided(root, bin_1):
    """root / bin_1 in double, as the hardware divides: bin 1 zero gives an
    infinity, or with root zero too the CPU's default NaN, whose sign is the
    CPU's (made here by an invalid operation of the CPU this runs on, since
    Python refuses 0/0)."""
    if bin_1 != 0:
        return root / bin_1
    if root == 0:
        return math.inf - math.inf
    return math.copysign(math.inf, root) * math.copysign(1.0, bin_1)


def run(harmonics):
    """Spectrum, amplitudes and TDH of one test table."""
    return run_samples(rule_table(harmonics))


def run_samples(table):
    """Spectrum, amplitudes and TDH of any 128 samples."""
    x, y = [0.0] * 128, [0.0] * 128
    for t in range(128):
        x[reverse_bits(t, 7)] = float(table[t])
    fft(128, 7, x, y)
    amplitude = [f32(math.sqrt(f32(f32(x[k] * x[k]) + f32(y[k] * y[k])))) for k in range(128)]
    accumulator = 0.0
    for k in range(2, 26):
        accumulator = f32(accumulator + f32(amplitude[k] * amplitude[k]))
    tdh = f32(divided(math.sqrt(accumulator), amplitude[1]))
    return x, y, amplitude, tdh


def fixed(value):
    """printf's %f as glibc writes it: Python's own rounding of the exact
    value is the same, but Python drops the sign of a NaN, glibc prints it."""
    if math.isnan(value):
        return "-nan" if math.copysign(1.0, value) < 0 else "nan"
    return f"{value:f}"


def report_lines(table):
    """The whole report for the samples in table, without line ends."""
    x, y, amplitude, tdh = run_samples(table)
    lines = ["Calcul FFT 128 points!", "", "", ""]
    lines += [f" indice {t}\t samples_r:{table[t]}\t samples_i:0 " for t in range(128)] + ["", ""]
    lines += [f" indice {t} correspond a {reverse_bits(t, 7)}" for t in range(128)] + ["", ""]
    lines += [f" indice {k}\t result_r:{fixed(x[k])}\t result_i:{fixed(y[k])} " for k in range(128)] + ["", ""]
    lines += [f" indice {k}\t amplitude:{fixed(amplitude[k])} " for k in range(128)] + ["", ""]
    return lines + [f"TDH : {fixed(tdh)}"]


def computed_lines(x, y, amplitude, tdh):
    spectrum = [f" indice {k}\t result_r:{x[k]:f}\t result_i:{y[k]:f} " for k in range(128)]
    amplitudes = [f" indice {k}\t amplitude:{amplitude[k]:f} " for k in range(128)]
    return spectrum + ["", ""] + amplitudes + ["", "", f"TDH : {tdh:f}"]


def twiddle(n2, j):
    """Bin j of an n2-point transform of an impulse at natural index 1: the
    twiddle of index j in the last pass."""
    m = n2.bit_length() - 1
    x, y = [0.0] * n2, [0.0] * n2
    x[reverse_bits(1, m)] = 1.0
    fft(n2, m, x, y)
    return x[j], y[j]


def reference_case(reference_dir, program, values):
    """The spectrum, amplitude and TDH lines of PROGRAM's reference report,
    exactly the lines this computation prints."""
    x, y, amplitude, tdh = run(PROGRAMS[program])
    with open(os.path.join(reference_dir, program + ".txt"), encoding="ascii") as f:
        reference = f.read().split("\n")[264:525]  # from the first spectrum line to the TDH line
    ours = computed_lines(x, y, amplitude, tdh)
    if values:
        print(f"  bin 1 {x[1]:.9g} {y[1]:.9g}, stored TDH {tdh:.9g}")
    differing = [k for k in range(len(ours)) if k >= len(reference) or ours[k] != reference[k]]
    if differing:
        k = differing[0]
        raise Failure(f"{len(differing)} lines differ, first line {265 + k}: "
                      f"{ours[k]!r}, the reference has {reference[k] if k < len(reference) else None!r}")
    print(f"  all {len(ours)} lines from the first spectrum line to TDH")


def reference_cases(reference_dir, values):
    cases = Cases()
    for program in PROGRAMS:
        cases.add(program, lambda program=program: reference_case(reference_dir, program, values))
    return cases


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--report":
        try:
            table = read_samples(sys.argv[2])
        except SamplesError as error:
            print(error, file=sys.stderr)
            return 2
        sys.stdout.write("".join(line + "\n" for line in report_lines(table)))
        return 0
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(reference_cases(None, False))
    if len(rest) not in (1, 2) or (len(rest) == 2 and rest[1] != "--values"):
        sys.exit(__doc__)
    failed = run_cases(reference_cases(rest[0], len(rest) == 2), chosen)
    if len(rest) == 2:
        for n2, j in [(4, 1), (8, 2), (16, 4), (32, 8), (64, 16), (128, 32), (128, 63),
                      (64, 3), (128, 11), (128, 33), (128, 37)]:
            c, s = twiddle(n2, j)
            print(f"  twiddle n2 {n2} j {j}: {c:.9g} {s:.9g}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
