#!/usr/bin/env python3
"""report_check as a command: arguments, standard input, files that cannot
be read, and the exit status of each outcome.

Usage: run_cli.py [--case NAME]... REPORT_CHECK REFERENCE_DIR
       run_cli.py --list
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402


HERE = os.path.dirname(os.path.abspath(__file__))


def listed_samples(report, indices, change):
    """The report with the sample lines of the given indices changed."""
    lines = report.split(b"\n")
    for n in indices:
        lines[4 + n] = re.sub(rb"samples_r:(-?[0-9]+)", lambda m: b"samples_r:%d" % change(int(m.group(1))),
                              lines[4 + n])
    return b"\n".join(lines)


def cli_cases(program, reference_dir, work):
    """A case for each row of the table; the files it reads are written
    into `work` first."""
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
    with open(ref2, "rb") as f:
        report2 = f.read()
    files = {
        "crlf": b"boot: ok\r\n" + report2.replace(b"\n", b"\r\n") + b"$ ",
        "empty": b"",
        "truncated": report2[:9000],
        "cut in samples": report2[:2000],
        # Cut where a stream or a log buffer of 512 bytes ends, or just before.
        "512 bytes": report2[:512],
        "1024 bytes": report2[:1024],
        "1536 bytes": report2[:1536],
        "1535 bytes": report2[:1535],
        # The first 64 (or 65) sample lines one more than signal_2's.
        "64 of 128 samples": listed_samples(report2, range(64), lambda v: v + 1),
        "63 of 128 samples": listed_samples(report2, range(65), lambda v: v + 1),
    }
    # Every sample one more than signal_2's, so that no table matches, and
    # sample 5 set to the value named: the report is computed from the listed
    # samples only if they fit a 16-bit sample.
    off_table = listed_samples(report2, range(128), lambda v: v + 1)
    for value in (32768, -32769, 32767, -32768):
        files[f"sample {value}"] = listed_samples(off_table, [5], lambda v, value=value: value)
    paths = {}
    for name, data in files.items():
        paths[name] = os.path.join(work, name + ".txt")
        with open(paths[name], "wb") as f:
            f.write(data)

    # (name, arguments, standard input, status, text expected on stdout or stderr)
    table = [
        ("identical file", [ref3], None, 0, "result: identical"),
        ("CR LF capture on stdin", ["-"], files["crlf"], 0, "capture: <stdin>"),
        ("other program's reference", ["--reference", ref2, ref3], None, 1, "the reference those of signal_2"),
        ("own reference", ["--reference", ref2, paths["crlf"]], None, 0, "the reference report given"),
        ("reference from stdin", ["--reference", "-", ref2], report2, 0, "result: identical"),
        ("truncated capture", [paths["truncated"]], None, 1, "cut short"),
        # Too few sample lines to compute from: the table they come closest to.
        ("capture cut short in the samples", [paths["cut in samples"]], None, 1,
         "compared with: the report this project computes for signal_2, the table closest"),
        # Half the samples are a table's: compared with that table; one fewer
        # is none of the four.
        ("64 of 128 samples a table's", [paths["64 of 128 samples"]], None, 1,
         "(64 of 128 samples match)\ncompared with: the report this project computes for signal_2\n"),
        ("63 of 128 samples a table's", [paths["63 of 128 samples"]], None, 1,
         "compared with: the report this project computes for the samples the capture lists;"),
        ("listed sample one above the range, 32768", [paths["sample 32768"]], None, 1,
         "compared with: nothing: the sample line for index 5 lists 32768, outside -32768 to 32767"),
        ("listed sample one below the range, -32769", [paths["sample -32769"]], None, 1,
         "compared with: nothing: the sample line for index 5 lists -32769, outside -32768 to 32767"),
        ("listed sample the highest, 32767", [paths["sample 32767"]], None, 1,
         "compared with: the report this project computes for the samples the capture lists;"),
        ("listed sample the lowest, -32768", [paths["sample -32768"]], None, 1,
         "compared with: the report this project computes for the samples the capture lists;"),
        ("capture file of 512 bytes", [paths["512 bytes"]], None, 1,
         "the capture file is exactly 512 bytes, a whole number of buffers"),
        ("capture file of 1024 bytes", [paths["1024 bytes"]], None, 1,
         "the capture file is exactly 1024 bytes, a whole number of buffers"),
        ("capture file of 1536 bytes", [paths["1536 bytes"]], None, 1,
         "the capture file is exactly 1536 bytes, a whole number of buffers"),
        ("capture file of 1535 bytes", [paths["1535 bytes"]], None, 1,
         "in the middle of a line, where the capture ended, at byte 1535, in line 42: "),
        ("empty capture", [paths["empty"]], None, 2, "not a report"),
        ("missing capture", [os.path.join(work, "absent.txt")], None, 2, "cannot open"),
        ("directory as capture", [work], None, 2, ": it is a directory, not a capture"),
        ("directory as command", ["--run", "--", work], None, 2, f"cannot start {work}: it is a directory"),
        ("cut-short reference", ["--reference", paths["truncated"], ref2], None, 2, "cannot serve as reference"),
        ("no capture", [], None, 2, "usage:"),
        ("two captures", [ref2, ref3], None, 0, "result: identical\nchecked 2 captures: 2 identical, 0 different, 0 not a report\n"),
        ("three captures, the worst status", [ref2, paths["truncated"], paths["empty"]], None, 2,
         "checked 3 captures: 1 identical, 1 different, 1 not a report\n"),
        ("the worst status first", [paths["truncated"], ref2], None, 1,
         "checked 2 captures: 1 identical, 1 different, 0 not a report\n"),
        ("two captures and --run", [ref2, "--run", ref3], None, 2, "--run reads the command's output, not"),
        ("two forms on standard output", ["--json", "-", "--junit", "-", ref2], None, 2,
         "only one form of the verdict can go to standard output"),
        ("--print and a verdict file", ["--table", "signal_2", "--print", "--json", "v.json"], None, 2,
         "--print writes the expected report, not --json"),
        ("unknown option", ["--quiet", ref2], None, 2, "unknown option --quiet"),
        ("help", ["--help"], None, 0, "exit status: 0 identical"),
        # Each form of the verdict, its value named as the options table names it.
        ("help names --json", ["--help"], None, 0, "\n  --json FILE  also write the verdict to FILE as JSON"),
        ("help names --junit", ["--help"], None, 0, "\n  --junit FILE  also write the verdict to FILE as JUnit"),
        ("help names --html", ["--help"], None, 0, "\n  --html FILE  also write the verdict as one HTML page"),
    ]
    cases = Cases()
    for name, args, stdin, status, text in table:
        def cli_case(args=args, stdin=stdin, status=status, text=text):
            run = subprocess.run([program] + args, input=stdin if stdin is not None else b"",
                                 capture_output=True, timeout=30)
            out = run.stdout.decode("utf-8", "replace") + run.stderr.decode("utf-8", "replace")
            if run.returncode != status or text not in out:
                raise Failure(f"status {run.returncode} (want {status}), wanted text: {text!r}\n" +
                              "".join("     | " + line + "\n" for line in out.splitlines()))
        cases.add(name, cli_case)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="report_check_cli.") as work:
        if listing:
            return list_cases(cli_cases("report_check", os.path.join(HERE, "..", "..", "reference"), work))
        if len(rest) != 2:
            sys.exit(__doc__)
        return 1 if run_cases(cli_cases(rest[0], rest[1], work), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
