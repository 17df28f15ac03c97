#!/usr/bin/env python3
"""report_check.exe under Wine and the build machine's report_check, built
from the same sources, on the same captures: the same exit status, standard
output and standard error, byte for byte. The captures: the references, the
committed captures of wrong builds and of terminal programs, LAVA's job logs
(as files, and one on standard input), the Windows programs' shapes
(windows_captures.py makes them), edits of the reference (cut short, a digit
changed, CR LF), standard input, and files that are not there; and the
--json, --junit and --html files of three of them. --help is left out: it
names COM ports on Windows alone.

Usage: same_output.py [--case NAME]... HOST_CHECKER WINDOWS_CHECKER REFERENCE_DIR CAPTURE_DIR
       same_output.py --list
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "capture"))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402
import windows_captures  # noqa: E402


def run(command, stdin):
    done = subprocess.run(command, input=stdin, capture_output=True, timeout=60)
    return done.returncode, without_times(done.stdout), done.stderr


def without_times(text):
    """The live read's times are measurements, of this run: their digits left
    out, the rest of their line kept."""
    return b"\n".join(re.sub(rb"[0-9.]+ ms", b"# ms", line) if line.startswith(b"live: ") else line
                      for line in text.split(b"\n"))


def first_difference(a, b):
    for n, (x, y) in enumerate(zip(a.split(b"\n"), b.split(b"\n"))):
        if x != y:
            return f"line {n + 1}: {x!r} / {y!r}"
    return f"one is longer: {len(a)} / {len(b)} bytes"


def require_same(whats, on_host, on_windows):
    """The status and the bytes of each output, named by `whats`, equal."""
    problems = [f"{what} differs: {first_difference(a, b) if what != 'status' else (a, b)}"
                for what, a, b in zip(whats, on_host, on_windows) if a != b]
    if problems:
        raise Failure("; ".join(problems))


def all_cases(host, windows, reference_dir, capture_dir, work):
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
    report = open(ref2, "rb").read() if os.path.exists(ref2) else b""
    job_log = os.path.join(capture_dir, "lava", "job_cortex-m3_analyse_signal_2.log")
    lava_log = open(job_log, "rb").read() if os.path.exists(job_log) else b""
    files = {
        "cut short": report[:9000],
        "a digit changed": report.replace(b"samples_r:2248", b"samples_r:2249", 1),
        "CR LF and boot lines": b"boot\r\n" + report.replace(b"\n", b"\r\n"),
        "empty": b"",
    }
    for title, data, _, _ in windows_captures.shapes(windows_captures.lines_of(report)):
        files[title] = data
    paths = {}
    for name, data in files.items():
        paths[name] = os.path.join(work, name.replace(" ", "_").replace(",", "") + ".txt")
        with open(paths[name], "wb") as f:
            f.write(data)
    # (title, arguments, standard input)
    table = [("reference signal_2", [ref2], None), ("reference signal_3", [ref3], None),
             ("other program's reference", ["--reference", ref2, ref3], None),
             ("standard input", ["-"], files["CR LF and boot lines"]),
             ("a LAVA job log on standard input", ["-"], lava_log),
             ("a file that is not there", [os.path.join(work, "absent.txt")], None),
             ("several captures", [ref2, paths["cut short"], paths["empty"]], None),
             ("print the expected report", ["--table", "signal_3", "--print"], None),
             ("print a samples file's report", ["--samples", os.path.join(HERE, "..", "..", "samples", "noisy_capture.csv"),
                                                "--print"], None)]
    table += [(name, [path], None) for name, path in paths.items()]
    for path in sorted(glob.glob(os.path.join(capture_dir, "*.txt")) +
                       glob.glob(os.path.join(capture_dir, "terminals", "*.txt")) +
                       glob.glob(os.path.join(capture_dir, "lava", "*.log"))):
        table.append((os.path.relpath(path, capture_dir), [path], None))
    cases = Cases()
    for title, args, stdin in table:
        def same(args=args, stdin=stdin):
            require_same(("status", "standard output", "standard error"), run([host] + args, stdin or b""),
                         run([windows] + args, stdin or b""))
        cases.add("same: " + title, same)

    def same_files():
        # The files are written where standard output is not: a file opened
        # in text mode on Windows would end its lines in CR LF, which neither
        # a JSON nor an XML reader tells from LF.
        captures = [ref3, os.path.join(capture_dir, "fma_analyse_signal_2.txt"), job_log]
        written = []
        for side, checker in (("host", host), ("windows", windows)):
            names = [os.path.join(work, f"{side}.{form}") for form in ("json", "xml", "html")]
            status, out, err = run([checker, "--json", names[0], "--junit", names[1], "--html", names[2]] + captures,
                                   b"")
            written.append([status, out, err] + [open(name, "rb").read() for name in names])
        require_same(("status", "standard output", "standard error", "--json file", "--junit file", "--html file"),
                     *written)
    cases.add("same: the --json, --junit and --html files", same_files)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="same_output.") as work:
        if listing:
            return list_cases(all_cases("", "", os.path.join(HERE, "..", "..", "reference"),
                                        os.path.join(HERE, "..", "captures"), work))
        if len(rest) != 4:
            sys.exit(__doc__)
        return 1 if run_cases(all_cases(*rest, work), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
