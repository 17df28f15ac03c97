#!/usr/bin/env python3
"""The Wine launcher, cmake/wine-run.py, with stand-ins for Wine, each case a
test (wine_run.*):

- gtest.*: the launcher of a Windows build's unit tests: a start that failed
  before the program ran (no output, a status of Wine's) is started again, at
  most twice, said in the output and counted in the retry log; a program
  that ran (its first output came, or it ended with a status of its own) is
  never started again, and its output and status pass through unchanged;
- any-output.*: with --any-output (the checker, which always writes
  something) any byte on either stream shows that the program ran, and a
  retry is counted in the log only, its output untouched;
- e2e.*: the same retry as the end-to-end cases take it (run_program.py
  --wine-retry-log), with the stand-in in front of the real analyser: a case
  whose program was ended before it ran (by itself, with no output at all)
  runs again, at most twice, said in the output and counted in the log; a
  program that wrote anything is never run again, nor is any case without
  --wine-retry-log. The environment case's locale probe, started through the
  same stand-in, is started again in the same way.

Usage: wine_run_test.py [--case NAME]... ANALYSER LOCALE_PROBE LOCALE_DIR
       wine_run_test.py --list
(analyse_signal_2 and locale_probe, built for this machine; the locales
make_locales.py made: the e2e cases run them)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402

LAUNCHER = os.path.join(HERE, "..", "cmake", "wine-run.py")
RUN_PROGRAM = os.path.join(HERE, "e2e", "run_program.py")
REFERENCE = os.path.join(HERE, "reference", "analyse_signal_2.txt")
FIRST = "Running main() from gtest_main.cc"

# A stand-in for Wine and its program: the shell script's Nth start (N from
# 1, counted in the file "starts") runs the Nth of the given behaviours, the
# last one again after them. "crash" is Wine ending a program before it ran
# (status 5: Wine's exit status for an access violation, 0xc0000005, and no
# output). "run" starts the real program given to the stand-in.
BEHAVIOURS = {
    "crash": "exit 5",
    "crash-signal": "kill -SEGV $$",
    "pass": f"echo '{FIRST}'; echo '[  PASSED  ] 1 test.'; echo 'on stderr' >&2; exit 0",
    "fail": f"echo '{FIRST}'; echo '[  FAILED  ] 1 test.'; exit 1",
    "ran-then-crash": f"echo '{FIRST}'; exit 5",
    "silent-fail": "exit 1",
    "echo-input": f"echo '{FIRST}'; cat; exit 0",
    "verdict-different": "echo 'result: different'; exit 1",
    "error-on-stderr": "echo 'capture.txt: cannot open' >&2; exit 2",
    "run": 'exec "$@"',
    "wrote-then-crash": "echo 'a line'; exit 5",
    "said-then-crash": "echo 'a word from Wine' >&2; exit 5",
    "hang": "exec sleep 60",  # a start that never gets going; ended by its PID
}

# (what, the starts' behaviours, the status wanted, the starts wanted, the
# retries wanted in the log, text the output must hold)
GTEST_CASES = [
    ("a program that passes is started once", ["pass"], 0, 1, 0, [FIRST, "[  PASSED  ]", "on stderr"]),
    ("a failed start, then a good one: started again, said and counted",
     ["crash", "pass"], 0, 2, 1, ["retry 1 of 2", "status 5", "[  PASSED  ]"]),
    ("a start ended by a signal before the program ran: started again",
     ["crash-signal", "pass"], 0, 2, 1, ["retry 1 of 2", "signal 11"]),
    ("two failed starts, then a good one", ["crash", "crash", "pass"], 0, 3, 2, ["retry 2 of 2"]),
    ("three failed starts: no fourth, Wine's status, said",
     ["crash", "crash", "crash", "pass"], 5, 3, 2, ["did not start the program in 3 attempts"]),
    ("a test that fails is not started again", ["fail", "pass"], 1, 1, 0, ["[  FAILED  ]"]),
    ("a program that ran, then ended with a status of Wine's, is not started again",
     ["ran-then-crash", "pass"], 5, 1, 0, [FIRST]),
    ("a status of the program's own without output is not started again", ["silent-fail", "pass"], 1, 1, 0, []),
    ("standard input reaches the program", ["echo-input"], 0, 1, 0, ["from the test's input"]),
]

# The same, with --any-output: (what, behaviours, status, starts, retries,
# the whole output wanted: byte for byte, so that no note is added to it)
ANY_OUTPUT_CASES = [
    ("any output: a verdict with status 1 is not started again",
     ["verdict-different", "pass"], 1, 1, 0, "result: different\n"),
    ("any output: an error on standard error alone is not started again",
     ["error-on-stderr", "pass"], 2, 1, 0, "capture.txt: cannot open\n"),
    ("any output: no byte and status 1, then a good start: started again, counted, output untouched",
     ["silent-fail", "verdict-different"], 1, 2, 1, "result: different\n"),
    ("any output: three silent starts: no fourth, the status of the last",
     ["silent-fail", "crash", "crash", "pass"], 5, 3, 2, ""),
]

# The end-to-end cases' retry (run_program.py --wine-retry-log): (what, case, retry log given, the starts' behaviours, want the case to
# pass, the starts wanted, the retries wanted in the log)
E2E_CASES = [
    ("a failed start, then the program: run again, said and counted", "report", True, ["crash", "run"],
     True, 2, 1),
    ("two failed starts, then the program", "report", True, ["crash", "crash", "run"], True, 3, 2),
    ("three failed starts: no fourth, the case fails", "report", True, ["crash", "crash", "crash", "run"],
     False, 3, 2),
    ("a failed start where stdout is closed: run again", "closed-stdout", True, ["crash", "run"], True, 2, 1),
    ("a failed start where the output is a file: run again", "file", True, ["crash", "run"], True, 2, 1),
    ("a failed start of the case's second program: the case runs again", "shared-stdout", True,
     ["run", "crash", "run"], True, 4, 1),
    ("a program that wrote on stdout and ended is not run again", "report", True, ["wrote-then-crash", "run"],
     False, 1, 0),
    ("a program that wrote on stderr and ended is not run again", "report", True, ["said-then-crash", "run"],
     False, 1, 0),
    ("a start still running when its case failed is not run again", "shared-stdout", True, ["hang", "run"],
     False, 1, 0),
    ("without --wine-retry-log a failed start fails the case", "report", False, ["crash", "run"], False, 1, 0),
    ("a program that runs is started once", "report", True, ["run"], True, 1, 0),
    # The environment case starts the locale probe twice (LC_ALL, LANG), then
    # the program.
    ("a failed start of the locale probe: started again, said and counted", "environment", True,
     ["crash", "run"], True, 4, 1),
    ("a locale probe that wrote and ended is not started again", "environment", True,
     ["wrote-then-crash", "run"], False, 1, 0),
    ("without --wine-retry-log a failed start of the probe fails the case", "environment", False,
     ["crash", "run"], False, 1, 0),
]



def stand_in(root, behaviours):
    lines = ["#!/bin/sh", f'count=$(cat "{root}/starts" 2>/dev/null || echo 0)', "count=$((count + 1))",
             f'echo "$count" > "{root}/starts"', "case $count in"]
    for number, name in enumerate(behaviours[:-1], start=1):
        lines.append(f"{number}) {BEHAVIOURS[name]} ;;")
    lines += [f"*) {BEHAVIOURS[behaviours[-1]]} ;;", "esac", ""]
    path = os.path.join(root, "wine")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    os.chmod(path, 0o755)
    return path


def starts_and_retries(root, log, marker):
    """The stand-in's starts, and the retries in the log (its lines that
    hold `marker`)."""
    with open(os.path.join(root, "starts")) as f:
        starts = int(f.read())
    retries = 0
    if os.path.exists(log):
        with open(log) as f:
            retries = sum(1 for line in f if marker in line)
    return starts, retries


def run_launcher(behaviours, rule=(f"--first-output={FIRST}", "--status=0", "--status=1")):
    with tempfile.TemporaryDirectory(prefix="wine_run.") as root:
        log = os.path.join(root, "retries.log")
        proc = subprocess.run([sys.executable, LAUNCHER, *rule,
                               f"--retry-log={log}", "--", stand_in(root, behaviours), "program.exe"],
                              input=b"from the test's input\n", capture_output=True, timeout=60)
        starts, retries = starts_and_retries(root, log, "starting it again")
        return proc.returncode, starts, retries, (proc.stdout + proc.stderr).decode()


def run_e2e(programs, case, with_log, behaviours):
    analyser, locale_probe, locale_dir = programs
    with tempfile.TemporaryDirectory(prefix="wine_retry.") as root:
        log = os.path.join(root, "retries.log")
        command = [sys.executable, RUN_PROGRAM, case, analyser, "--reference", REFERENCE, "--tdh", "TDH : 0.194376",
                   "--timeout", "2" if "hang" in behaviours else "10", f"--emulator={stand_in(root, behaviours)}"]
        if case == "environment":
            command += ["--locale-probe", locale_probe, "--locale-dir", locale_dir]
        if with_log:
            command.append(f"--wine-retry-log={log}")
        proc = subprocess.run(command, capture_output=True, timeout=120)
        starts, retries = starts_and_retries(root, log, " again, retry ")
        return proc.returncode == 0, starts, retries, (proc.stdout + proc.stderr).decode()


def failed(problems, output):
    if problems:
        raise Failure("\n     ".join(problems + ["output:\n       " + output.replace("\n", "\n       ")]))


def gtest_case(behaviours, status, starts, retries, texts):
    got_status, got_starts, got_retries, output = run_launcher(behaviours)
    problems = []
    if (got_status, got_starts, got_retries) != (status, starts, retries):
        problems.append(f"status {got_status}, {got_starts} starts, {got_retries} retries logged; "
                        f"want {status}, {starts}, {retries}")
    problems += [f"no {text!r} in the output" for text in texts if text not in output]
    failed(problems, output)


def any_output_case(behaviours, status, starts, retries, whole):
    got = run_launcher(behaviours, ("--any-output",))
    if got != (status, starts, retries, whole):
        raise Failure(f"status {got[0]}, {got[1]} starts, {got[2]} retries logged, output {got[3]!r}; "
                      f"want {status}, {starts}, {retries}, {whole!r}")


def e2e_case(case, with_log, behaviours, passes, starts, retries):
    if len(PROGRAMS) != 3:
        raise Failure("the e2e cases run the analyser: give ANALYSER LOCALE_PROBE LOCALE_DIR")
    got = run_e2e(PROGRAMS, case, with_log, behaviours)
    problems = []
    if got[:3] != (passes, starts, retries):
        problems.append(f"passed {got[0]}, {got[1]} starts, {got[2]} retries logged; "
                        f"want {passes}, {starts}, {retries}")
    if "Traceback" in got[3]:
        problems.append("run_program.py itself failed, not the case")
    if retries and f"retry {retries} of 2" not in got[3]:
        problems.append(f"the output does not say 'retry {retries} of 2'")
    failed(problems, got[3])


def titled(group, what):
    """A case's title: its group, and what it checks (whose own ': ' would
    be taken for a group's)."""
    return f"{group}: {what.removeprefix('any output: ').replace(': ', ', ')}"


PROGRAMS = []
TESTS = Cases()
for what, *row in GTEST_CASES:
    TESTS.add(titled("gtest", what), lambda row=row: gtest_case(*row))
for what, *row in ANY_OUTPUT_CASES:
    TESTS.add(titled("any output", what), lambda row=row: any_output_case(*row))
for what, *row in E2E_CASES:
    TESTS.add(titled("e2e", what), lambda row=row: e2e_case(*row))


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(TESTS)
    PROGRAMS[:] = rest
    return 1 if run_cases(TESTS, chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
