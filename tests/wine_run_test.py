#!/usr/bin/env python3
"""cmake/wine-run.py, the launcher of the Windows build's unit tests under
Wine, with stand-ins for Wine: a start that failed before the program ran
(no output, a status of Wine's) is started again, at most twice, said in the
output and counted in the retry log; a program that ran (its first output
came, or it ended with a status of its own) is never started again, and its
output and status pass through unchanged. With --any-output (the checker,
which always writes something) any byte on either stream shows that the
program ran, and a retry is counted in the log only, its output untouched."""
import os
import subprocess
import sys
import tempfile

LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "wine-run.py")
FIRST = "Running main() from gtest_main.cc"

# A stand-in for Wine and its program: the shell script's Nth start (N from
# 1, counted in the file "starts") runs the Nth of the given behaviours, the
# last one again after them. "crash" is Wine ending a program before it ran
# (status 5: Wine's exit status for an access violation, 0xc0000005).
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
}

# (what, the starts' behaviours, the status wanted, the starts wanted, the
# retries wanted in the log, text the output must hold)
CASES = [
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


def stand_in(root, behaviours):
    lines = ["#!/bin/sh", f'count=$(cat "{root}/starts" 2>/dev/null || echo 0)', "count=$((count + 1))",
             f'echo "$count" > "{root}/starts"', 'case $count in']
    for number, name in enumerate(behaviours[:-1], start=1):
        lines.append(f"{number}) {BEHAVIOURS[name]} ;;")
    lines += [f"*) {BEHAVIOURS[behaviours[-1]]} ;;", "esac", ""]
    path = os.path.join(root, "wine")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    os.chmod(path, 0o755)
    return path


def run_case(behaviours, rule=(f"--first-output={FIRST}", "--status=0", "--status=1")):
    with tempfile.TemporaryDirectory(prefix="wine_run.") as root:
        log = os.path.join(root, "retries.log")
        proc = subprocess.run([sys.executable, LAUNCHER, *rule,
                               f"--retry-log={log}", "--", stand_in(root, behaviours), "program.exe"],
                              input=b"from the test's input\n", capture_output=True, timeout=60)
        with open(os.path.join(root, "starts")) as f:
            starts = int(f.read())
        retries = 0
        if os.path.exists(log):
            with open(log) as f:
                retries = sum(1 for line in f if "starting it again" in line)
        return proc.returncode, starts, retries, (proc.stdout + proc.stderr).decode()


def main():
    failures = 0
    for what, behaviours, status, starts, retries, texts in CASES:
        got_status, got_starts, got_retries, output = run_case(behaviours)
        problems = []
        if (got_status, got_starts, got_retries) != (status, starts, retries):
            problems.append(f"status {got_status}, {got_starts} starts, {got_retries} retries logged; "
                            f"want {status}, {starts}, {retries}")
        problems += [f"no {text!r} in the output" for text in texts if text not in output]
        if problems:
            problems.append("output:\n       " + output.replace("\n", "\n       "))
        failures += bool(problems)
        print(f"{'FAIL' if problems else 'ok  '} {what}" + "".join(f"\n     {p}" for p in problems))
    for what, behaviours, status, starts, retries, whole in ANY_OUTPUT_CASES:
        got = run_case(behaviours, ("--any-output",))
        problems = []
        if got != (status, starts, retries, whole):
            problems.append(f"status {got[0]}, {got[1]} starts, {got[2]} retries logged, output {got[3]!r}; "
                            f"want {status}, {starts}, {retries}, {whole!r}")
        failures += bool(problems)
        print(f"{'FAIL' if problems else 'ok  '} {what}" + "".join(f"\n     {p}" for p in problems))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
