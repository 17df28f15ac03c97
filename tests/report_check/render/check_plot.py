#!/usr/bin/env python3
"""The spectrum picture: tools/plot_spectrum.sh on a console capture of a
report (CR LF, text around it) must write a PNG of the stated size and an
SVG that parses, both titled with the report's TDH; on a report without its
amplitude listing it must fail and write nothing.

A report whose bin 1 is zero (samples whose period is 64, TDH inf) has no
fundamental to refer to: the levels are then relative to the largest bin,
as the title says, and nothing is divided by zero.

Usage: check_plot.py [--case NAME]... PLOT_SCRIPT REFERENCE_REPORT NO_FUNDAMENTAL_SAMPLES
       check_plot.py --list
Every case needs gnuplot: without it, the script says so and exits 77
(skipped).
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path}: no PNG signature and IHDR chunk")
    return struct.unpack(">II", head[16:24])


def svg_texts(path):
    root = ElementTree.parse(path).getroot()
    assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
    return "  ".join("".join(t.itertext()) for t in root.iter("{http://www.w3.org/2000/svg}text"))


def capture_drawn(script, reference, samples, work):
    """A console capture of a report (CR LF, text around it) drawn: the PNG
    of the stated size, the SVG titled with the report's TDH, the harmonics
    labelled."""
    with open(reference, "rb") as f:
        report = f.read()
    tdh = report.rstrip(b"\n").rsplit(b"\n", 1)[1].decode().split(" : ")[1]
    capture = os.path.join(work, "capture.txt")
    with open(capture, "wb") as f:
        f.write(b"boot: ok\r\n" + report.replace(b"\n", b"\r\n") + b"$ \r\n")
    out = os.path.join(work, "out", "spectrum")
    subprocess.run(["bash", script, capture, out, "board A"], check=True, timeout=60)
    width, height = png_size(out + ".png")
    assert (width, height) == (1000, 560), (width, height)
    assert os.path.getsize(out + ".png") > 10000, "PNG too small to hold the plot"
    texts = svg_texts(out + ".svg")
    title = f"Amplitude spectrum of board A:  TDH {tdh}"
    assert title in texts, f"title {title!r} not among the SVG's texts"
    # signal_3 holds harmonics 5 and 7 at 1/5 and 1/7 of the fundamental;
    # these two, and no other bin of 2 to 25, are labelled.
    labels = sorted(t for t in texts.split("  ") if t.startswith("h") and t.endswith("dB"))
    wanted = [f"h5 {20 * math.log10(1 / 5):.1f} dB", f"h7 {20 * math.log10(1 / 7):.1f} dB"]
    assert labels == wanted, f"harmonic labels {labels}, expected {wanted}"
    print(f"PNG {width}x{height}, SVG titled with TDH {tdh}, labels {labels}")


def cut_report_refused(script, reference, samples, work):
    """A report without its whole amplitude listing: a failure, and nothing
    written."""
    with open(reference, "rb") as f:
        report = f.read()
    cut = os.path.join(work, "cut.txt")
    with open(cut, "wb") as f:
        f.write(report[: report.index(b" indice 100\t amplitude")])
    failed = subprocess.run(["bash", script, cut, os.path.join(work, "cut")], capture_output=True, timeout=60)
    assert failed.returncode != 0, "a report without its whole amplitude listing was drawn"
    assert b"amplitude line for bin 100 missing" in failed.stderr, failed.stderr
    assert not os.path.exists(os.path.join(work, "cut.png"))


def zero_bin_1_drawn(script, reference, samples, work):
    """The oracle's report of samples with no fundamental, drawn."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    from float32_oracle import report_lines  # noqa: E402
    from samples_table import read_samples  # noqa: E402
    lines = report_lines(read_samples(samples))
    assert lines[-1] == "TDH : inf", lines[-1]
    report = os.path.join(work, "no_fundamental.txt")
    with open(report, "w", encoding="ascii") as f:
        f.write("".join(line + "\n" for line in lines))
    out = os.path.join(work, "zero")
    subprocess.run(["bash", script, report, out, "none"], check=True, timeout=60)
    texts = svg_texts(out + ".svg")
    title = "Amplitude spectrum of none:  TDH inf (bin 1 is zero: levels relative to bin 2)"
    assert title in texts, f"title {title!r} not among the SVG's texts"
    assert "level relative to the largest bin (dB)" in texts, texts
    assert "fundamental" not in texts.replace("harmonic", ""), "a zero bin 1 labelled as the fundamental"
    labels = sorted(t for t in texts.split("  ") if t.startswith("h") and t.endswith("dB"))
    assert labels[0] == "h2 0.0 dB", labels
    print(f"zero bin 1 drawn, titled {title!r}")


cases = Cases(needs=["gnuplot"])
for function in (capture_drawn, cut_report_refused, zero_bin_1_drawn):
    cases(function)


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(cases)
    if len(rest) != 3:
        sys.exit(__doc__)
    script, reference, samples = rest

    def in_own_folder(function):
        with tempfile.TemporaryDirectory() as work:
            try:
                function(script, reference, samples, work)
            except (AssertionError, subprocess.CalledProcessError) as error:
                raise Failure(f"{type(error).__name__}: {error}")
    return 1 if run_cases(cases, chosen, in_own_folder) else 0


if __name__ == "__main__":
    sys.exit(main())
