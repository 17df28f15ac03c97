#!/usr/bin/env python3
"""report_check on LAVA job logs (tests/report_check/captures/lava/, whose
README says where each came from): a real log of this project's job, the
same console with the escapes LAVA's dumper writes, a console that sends LF
only, whose empty lines LAVA joined, a server's output.yaml, and logs cut,
broken or without a console.

Usage: lava_logs.py [--list | --case NAME] REPORT_CHECK CAPTURE_DIR
"""
import os
import subprocess
import sys
import tempfile

JOB_LOG = "job_cortex-m3_analyse_signal_2.log"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402

JOB_LOG = "job_cortex-m3_analyse_signal_2.log"
# Set by main(): the checker and the folder of the LAVA logs.
PLACES = {}


def check(path, status, wanted, unwanted=(), wanted_err=()):
    run = subprocess.run([PLACES["checker"], path], capture_output=True, text=True, timeout=60)
    failures = []
    if run.returncode != status:
        failures.append(f"exit status {run.returncode}, expected {status}")
    failures += [f"no line {w!r} in the summary" for w in wanted if w not in run.stdout.splitlines()]
    failures += [f"{u!r} in the summary" for u in unwanted if u in run.stdout]
    failures += [f"no {w!r} on standard error" for w in wanted_err if w not in run.stderr]
    if failures:
        raise Failure(f"{os.path.basename(path)}: " + "; ".join(failures) + "\n" + run.stdout + run.stderr)


def decoded_line(records, of, output_yaml=False):
    return (f"decoded: a LAVA job log{' (a server' + chr(39) + 's output.yaml)' if output_yaml else ''}: the "
            f"{records} console record(s) (lvl target) of its {of} read as the console's lines, the rest skipped; "
            "LAVA dropped every CR and joined two line feeds in a row into one before it logged the console, so "
            "line numbers count console records")


def logged(name):
    return os.path.join(PLACES["lava"], name)


def log_lines(name):
    with open(logged(name)) as f:
        return f.read().splitlines(keepends=True)


def written(name, lines):
    """A derived log in the case's own temporary folder."""
    path = os.path.join(PLACES["scratch"], name)
    with open(path, "w") as f:
        f.writelines(lines)
    return path


cases = Cases()


@cases
def job_log():
    """The job's log as lava-run wrote it: the board's console between
    console_check.py's lines and report_check's own summary."""
    check(logged(JOB_LOG), 0,
          [decoded_line(542, 612), "report: lines 2 to 526; 1 line(s) before it ignored; 16 line(s) after the "
           "TDH line ignored", "result: identical"], ["LAVA joins", "decoded: 0"])


@cases
def escapes():
    """Every console line behind '[café "q" <BEL>] ', logged by LAVA's own code."""
    check(logged("escapes_analyse_signal_2.log"), 0,
          [decoded_line(525, 578), "decoded: 1050 '\"' that LAVA had logged as '\\\"' restored",
           "prefix: '[caf\\xc3\\xa9 \"q\" \\x07] ' before each line, as a terminal program's timestamp, removed "
           "from 524 line(s) after the banner's (its digits may change from line to line)",
           "result: identical"])


@cases
def lf_only():
    """A console that ends its lines in LF alone: LAVA joined its empty lines."""
    check(logged("lf_only_analyse_signal_2.log"), 1,
          [decoded_line(520, 576),
           "hint: 5 section break(s) with fewer empty lines than the report's, and nothing else differs: LAVA "
           "joins two line feeds in a row into one, so a console that ends its lines in LF alone (no CR) loses "
           "empty lines in LAVA's log; that is LAVA's doing, not the port's: have the console send CR LF, or "
           "check the board's console itself.", "spectrum listing      identical", "result: different"],
          wanted_err=["3 empty lines expected before the sample listing, found 1"])


@cases
def output_yaml():
    check(logged("output_yaml_analyse_signal_2.log"), 0,
          [decoded_line(542, 612, output_yaml=True), "result: identical"])


@cases
def read_live_from_a_pipe():
    """Read live from a pipe, as `lava-run ... 2>&1 | report_check -` does: up
    to the TDH line, the record where the reading stopped not counted."""
    with open(logged(JOB_LOG)) as log:
        live = subprocess.run([PLACES["checker"], "-"], input=log.read(), capture_output=True, text=True, timeout=60)
    live.stdout += "" if "(read live, up to the TDH line)" in live.stdout else "(not read live)\n"
    if live.returncode != 0 or "result: identical" not in live.stdout or "not LAVA records" in live.stdout or \
            "decoded: a LAVA job log: " not in live.stdout or "(not read live)" in live.stdout:
        raise Failure(f"{JOB_LOG} read live from a pipe:\n{live.stdout}{live.stderr}")


@cases
def cut():
    """Cut in the middle of the spectrum listing: a report cut short, not a
    fault of LAVA's, so no hint of LAVA's joined line feeds."""
    job_lines = log_lines(JOB_LOG)
    cut_at = next(i for i, line in enumerate(job_lines) if "indice 60\\t result_r" in line)
    check(written("cut.log", job_lines[:cut_at]), 1,
          ["amplitude listing     missing", "result: different"], ["LAVA joins"])


@cases
def broken():
    """A line that is no record, and a record with an escape YAML lacks,
    amid the report: both skipped and counted, the report intact."""
    job_lines = log_lines(JOB_LOG)
    sample_5 = next(i for i, line in enumerate(job_lines) if "indice 5\\t samples_r" in line)
    broken = job_lines[:sample_5] + ["garbage that is no record\n",
                                     '{"dt": "x", "lvl": "target", "msg": "bad \\q escape"}\n'] + job_lines[sample_5:]
    check(written("broken.log", broken), 0,
          [f"decoded: 2 line(s) of the log are not LAVA records and were skipped, the first at line "
           f"{sample_5 + 1} of the log", "result: identical"])


@cases
def lf_only_and_more():
    """LF only, and an empty line inside the sample listing that LAVA did
    not cause: the joined empty lines are still named, but not as the only
    difference."""
    lf_lines = log_lines("lf_only_analyse_signal_2.log")
    sample_9 = next(i for i, line in enumerate(lf_lines) if "indice 9\\t samples_r" in line)
    extra = lf_lines[:sample_9] + ['{"dt": "x", "lvl": "target", "msg": ""}\n'] + lf_lines[sample_9:]
    check(written("lf_only_and_more.log", extra), 1,
          ["hint: 5 section break(s) with fewer empty lines than the report's: LAVA joins two line feeds "
           "in a row into one, so a console that ends its lines in LF alone (no CR) loses empty lines in "
           "LAVA's log; that is LAVA's doing, not the port's: have the console send CR LF, or check the "
           "board's console itself.", "result: different"], ["nothing else differs"],
          wanted_err=["1 empty line(s) inside the sample listing"])


@cases
def quiet():
    """A log without a console: no report, and it says it read a LAVA log."""
    quiet = [line for line in log_lines(JOB_LOG) if '"lvl": "target"' not in line]
    check(written("quiet.log", quiet), 2, [],
          wanted_err=["a LAVA job log, whose 0 console record(s) (lvl target) hold no banner"])


def in_scratch(function):
    with tempfile.TemporaryDirectory() as scratch:
        PLACES["scratch"] = scratch
        function()


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(cases)
    if len(rest) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    PLACES["checker"], PLACES["lava"] = rest[0], os.path.join(rest[1], "lava")
    return 1 if run_cases(cases, chosen, in_scratch) else 0


if __name__ == "__main__":
    sys.exit(main())
