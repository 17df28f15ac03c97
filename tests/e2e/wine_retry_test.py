#!/usr/bin/env python3
"""run_program.py --wine-retry-log with a stand-in for Wine in front of the
real analyser: a case whose program was ended before it ran (by itself, with
no output at all) runs again, at most twice, said in the output and counted
in the log; a program that wrote anything is never run again, nor is any
case without --wine-retry-log.

The environment case's locale probe, started through the same stand-in, is
started again in the same way.

wine_retry_test.py ANALYSER LOCALE_PROBE LOCALE_DIR (analyse_signal_2 and
locale_probe, built for this machine; the locales make_locales.py made)"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_PROGRAM = os.path.join(HERE, "run_program.py")
REFERENCE = os.path.join(HERE, "..", "reference", "analyse_signal_2.txt")

# What the stand-in does on its Nth start (N from 1; the last one again after
# them). "crash" is Wine ending a program before it ran: status 5, Wine's
# for an access violation (0xc0000005), and no output.
BEHAVIOURS = {
    "crash": "exit 5",
    "run": 'exec "$@"',
    "wrote-then-crash": "echo 'a line'; exit 5",
    "said-then-crash": "echo 'a word from Wine' >&2; exit 5",
    "hang": "exec sleep 60",  # a start that never gets going; ended by its PID
}

# (what, case, retry log given, the starts' behaviours, want the case to
# pass, the starts wanted, the retries wanted in the log)
CASES = [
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
    path = os.path.join(root, "stand-in")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    os.chmod(path, 0o755)
    return path


def run_case(programs, case, with_log, behaviours):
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
        with open(os.path.join(root, "starts")) as f:
            starts = int(f.read())
        retries = 0
        if os.path.exists(log):
            with open(log) as f:
                retries = sum(1 for line in f if " again, retry " in line)
        return proc.returncode == 0, starts, retries, (proc.stdout + proc.stderr).decode()


def main():
    programs = sys.argv[1:4]
    failures = 0
    for what, case, with_log, behaviours, passes, starts, retries in CASES:
        got = run_case(programs, case, with_log, behaviours)
        problems = []
        if got[:3] != (passes, starts, retries):
            problems.append(f"passed {got[0]}, {got[1]} starts, {got[2]} retries logged; "
                            f"want {passes}, {starts}, {retries}")
        if "Traceback" in got[3]:
            problems.append("run_program.py itself failed, not the case")
        if retries and f"retry {retries} of 2" not in got[3]:
            problems.append(f"the output does not say 'retry {retries} of 2'")
        if problems:
            problems.append("output:\n       " + got[3].replace("\n", "\n       "))
        failures += bool(problems)
        print(f"{'FAIL' if problems else 'ok  '} {what}" + "".join(f"\n     {p}" for p in problems))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
