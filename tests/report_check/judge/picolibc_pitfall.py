#!/usr/bin/env python3
"""The C-library pitfall of a bare-metal port, shown by a measurement: the
same board built with Debian's picolibc instead of the project's
newlib-nano, and its signal_3 console checked with report_check --run.

Usage: picolibc_pitfall.py REPORT_CHECK REFERENCE BUILD_DIR
                           --source DIR --cmake-arg=-DNAME=VALUE... --nm NM [--cmake CMAKE]
                           -- EMULATOR...

BUILD_DIR is configured afresh with the cmake arguments given (the board's
toolchain file and folder) and ANALYSER_C_LIBRARY=picolibc, and only
analyse_signal_3 is built. The image must really hold picolibc's printf
(__d_vfprintf) and none of newlib's (_vfprintf_r). Then:
  - report_check --run on it says `different` (exit status 1), with the
    samples, the bit-reversal table, the amplitudes and the TDH line
    identical, 3 spectrum lines differing from index 10 on, and the hint of
    a C library that rounds %f twice, once;
  - the console read here, apart from the checker, differs from REFERENCE
    in exactly the spectrum lines of indices 10, 18 and 102, each only by a
    result_i of 0.000000 or -0.000000 printed with a 1 in its last digit.
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from run_program import REPORT_LINES, Failure, StallWatch, end_process, read_report  # noqa: E402

SPECTRUM_START = 264  # the line of spectrum index 0, counted from 0
ROUNDED_TWICE = {10, 18, 102}
HINT = "the port's C library rounds %f wrongly for these values"
EXPECTED_SUMMARY = [
    "sample listing        identical",
    "bit-reversal listing  identical",
    "spectrum listing      3 of 128 lines differ, first at index 10,",
    "amplitude listing     identical",
    "TDH line              identical: TDH : 0.245827",
    "result: different",
]


def build(args):
    # From scratch, so that nothing a former configure left in the cache
    # decides which C library is linked.
    shutil.rmtree(args.build_dir, ignore_errors=True)
    subprocess.run([args.cmake, "-S", args.source, "-B", args.build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DANALYSER_C_LIBRARY=picolibc", "-DANALYSER_BUILD_TESTS=OFF"] + args.cmake_arg,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([args.cmake, "--build", args.build_dir, "--target", "analyse_signal_3"],
                   check=True, stdout=subprocess.DEVNULL)
    image = os.path.join(args.build_dir, "analyse_signal_3")
    symbols = subprocess.run([args.nm, image], check=True, capture_output=True, text=True).stdout.split()
    if "__d_vfprintf" not in symbols or "_vfprintf_r" in symbols:
        raise Failure(f"{image} does not hold picolibc's printf alone: the build did not link picolibc")
    return image


def check_verdict(args, image):
    run = subprocess.run([args.report_check, "--timeout", "60", "--run", "--"] + args.emulator + [image],
                         capture_output=True, text=True, timeout=120)
    print(run.stdout, end="")
    if run.returncode != 1:
        raise Failure(f"report_check exited with {run.returncode}, expected 1 (different); stderr {run.stderr!r}")
    for part in EXPECTED_SUMMARY:
        if part not in run.stdout:
            raise Failure(f"report_check's verdict lacks {part!r}")
    if run.stdout.count("hint:") != 1 or run.stdout.count(HINT) != 1:
        raise Failure("report_check did not give the double-rounding hint, and it alone")


def check_lines(args, image):
    proc = subprocess.Popen(args.emulator + [image], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    try:
        console = read_report(proc.stdout, 60, StallWatch(proc, 0.05)).decode("ascii").split("\n")
    finally:
        end_process(proc)
    with open(args.reference) as f:
        reference = f.read().split("\n")
    if len(console) != REPORT_LINES + 1:
        raise Failure(f"the console gave {len(console) - 1} lines")
    differing = {n - SPECTRUM_START for n in range(REPORT_LINES) if console[n] != reference[n]}
    if differing != ROUNDED_TWICE:
        raise Failure(f"the console differs at spectrum indices {sorted(differing)} "
                      f"(lines outside the spectrum show as negative or above 127), expected {sorted(ROUNDED_TWICE)}")
    for index in sorted(differing):
        ours, theirs = console[SPECTRUM_START + index], reference[SPECTRUM_START + index]
        head, value = ours.rsplit("result_i:", 1)
        if not theirs.startswith(head) or value.strip() not in ("0.000001", "-0.000001") or \
                theirs.rsplit("result_i:", 1)[1].strip() != value.strip().replace("1", "0"):
            raise Failure(f"spectrum index {index}: {ours!r} instead of {theirs!r}")
        print(f"index {index}: {ours.strip()!r}, exactly {theirs.rsplit(':', 1)[1].strip()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("report_check")
    parser.add_argument("reference")
    parser.add_argument("build_dir")
    parser.add_argument("--source", required=True)
    parser.add_argument("--cmake-arg", action="append", default=[])
    parser.add_argument("--nm", required=True)
    parser.add_argument("--cmake", default="cmake", help="the CMake that configures and builds BUILD_DIR")
    parser.add_argument("emulator", nargs="+")
    args = parser.parse_args()
    try:
        image = build(args)
        check_verdict(args, image)
        check_lines(args, image)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("ok: picolibc's signal_3 console is different, by its double rounding at indices 10, 18 and 102 only")
    return 0


if __name__ == "__main__":
    sys.exit(main())
