#!/usr/bin/env python3
"""The time and peak memory of report_check next to cmp of the same bytes.

Usage: checker_bench.py REPORT_CHECK REFERENCE_DIR [--repeat N] [--quick]

For each capture: the exact report; a wrapped log (the report folded at 40
columns: its lines are at most 65 wide, so a fold at 80 breaks none); the
worst shape of each reading stage (tests/report_check/program/capture_shapes.py) at
1, 2 and 4 MiB, so that the growth shows; --html of 4 MiB of bytes that are
not text; and 100 captures of 4 MiB in one run (hard links of one file: the
checker judges each name it is given). Each is checked N times, each run
paired with `cmp` of the same file and a copy of it (100 cmp for the 100
captures), and the table gives the medians, their ratio, the checker's peak
RSS and, for a page, its bytes per byte of capture.

--quick: 1 MiB only, 10 captures instead of 100, one run each: a check that
the benchmark works, in seconds, not a measurement.

Both programs are started the same way, from a fresh interpreter that
times its child from its start to its end and reports its peak RSS
(tests/report_check/program/large_captures.py): a peak includes the pages the
interpreter had (some 8 MiB, the floor of the column).

Prints a Markdown table. Every process is waited for before the next starts.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "report_check", "program"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import capture_shapes  # noqa: E402
from large_captures import run_checker  # noqa: E402

LIMIT = 600  # seconds for any one run: a guard against a hang, not a target
SHAPES = ["wrapped-80", "wrapped-20", "hex-dump-after-banner", "long-lines-inside", "reset-loop",
          "many-differing-lines", "escapes", "cr-progress", "timestamped", "tagged-8", "binary-inside", "lava-log",
          "utf-16"]


class Bench:
    def __init__(self, program, reference_dir, work, repeat):
        self.program = program
        self.work = work
        self.repeat = repeat
        with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
            self.report = f.read()
        self.rows = []

    def file(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        shutil.copyfile(path, path + ".copy")
        return path

    def measure(self, title, paths, options=(), page=None):
        """N paired runs: the checker on `paths`, then cmp of each with its copy."""
        checks, cmps, peak, status = [], [], 0, None
        for _ in range(self.repeat):
            status, _, seconds, rss = run_checker([self.program] + list(options) + paths, LIMIT)
            checks.append(seconds)
            peak = max(peak, rss)
            cmps.append(sum(run_checker(["cmp", path, path + ".copy"], LIMIT)[2] for path in paths))
        size = sum(os.path.getsize(p) for p in paths)
        note = f"exit {status}"
        if page:
            note += f", page {os.path.getsize(page) / size:.1f} B/byte"
        check, base = statistics.median(checks), statistics.median(cmps)
        self.rows.append((title, size, check, base, peak, note))
        print(f"{title}: {check:.3f} s", file=sys.stderr)

    def table(self):
        lines = ["| capture | bytes | report_check (s) | cmp (s) | ratio | peak RSS (MiB) | notes |",
                 "|---|---:|---:|---:|---:|---:|---|"]
        for title, size, check, base, peak, note in self.rows:
            ratio = f"{check / base:.0f}" if base > 0 else "-"
            lines.append(f"| {title} | {size} | {check:.3f} | {base:.4f} | {ratio} | {peak / 1024:.1f} | {note} |")
        return "\n".join(lines)


def run(bench, quick):
    mib = capture_shapes.MIB
    sizes = [1] if quick else [1, 2, 4]
    bench.measure("the exact report", [bench.file("exact.txt", bench.report)])
    bench.measure("wrapped log (folded at 40 columns)",
                  [bench.file("folded.txt", capture_shapes.folded(bench.report, 40))])
    for name in SHAPES:
        for n in sizes:
            path = bench.file(f"{name}.{n}.txt", capture_shapes.make(name, bench.report, n * mib))
            bench.measure(f"{name}, {n} MiB", [path])
    n = sizes[-1]
    path = bench.file(f"not-text.{n}.txt", capture_shapes.make("not-text", bench.report, n * mib))
    page = os.path.join(bench.work, "page.html")
    bench.measure(f"--html of {n} MiB not text", [path], ["--html", page], page)
    count = 10 if quick else 100
    one = bench.file("many.txt", capture_shapes.make("timestamped", bench.report, n * mib))
    paths = []
    for k in range(count):
        path = os.path.join(bench.work, f"many{k}.txt")
        os.link(one, path)
        os.link(one + ".copy", path + ".copy")
        paths.append(path)
    bench.measure(f"{count} captures of {n} MiB in one run", paths)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("reference_dir")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="checker_bench.") as work:
        bench = Bench(os.path.abspath(args.program), args.reference_dir, work, 1 if args.quick else args.repeat)
        run(bench, args.quick)
        print(bench.table())
    return 0


if __name__ == "__main__":
    sys.exit(main())
