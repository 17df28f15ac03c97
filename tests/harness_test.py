#!/usr/bin/env python3
"""tests/harness.py, on which every test script lists and runs its cases: a
small made-up script run as CTest runs one, with --list, with --case NAME
and with nothing, and the names a title makes. A case that a test runs by
name must be the one that runs, alone, and its failure must carry its name;
a name that no case has must fail, not pass by running nothing."""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Cases, Failure  # noqa: E402

# Three cases: one passes, one fails, one leaves a process running.
SCRIPT = """
import os, subprocess, sys
sys.path.insert(0, sys.argv.pop(1))
import harness

cases = harness.Cases()
cases.add("group: passes", lambda: print("ran passes"))

def fails():
    print("ran fails")
    raise harness.Failure("what was found")
cases.add("fails, with a comma", fails)

def leaves_a_process():
    print("ran leaves")
    subprocess.Popen(["sleep", "60"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
cases(leaves_a_process)

if __name__ == "__main__":
    harness.become_subreaper()
    sys.exit(harness.main(cases, sys.argv[1:], after_each=harness.end_children_left))
"""
NAMES = ["group.passes", "fails-with-a-comma", "leaves-a-process"]


def run_script(*args):
    with tempfile.TemporaryDirectory(prefix="harness_test.") as work:
        path = os.path.join(work, "script.py")
        with open(path, "w") as f:
            f.write(SCRIPT)
        # In a process group of its own, which is ended afterwards: what the
        # script failed to end is gone too.
        script = subprocess.Popen([sys.executable, path, os.path.dirname(os.path.abspath(__file__))] + list(args),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            out, err = script.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure(f"the script {' '.join(args)} still running after 60 s")
        finally:
            try:
                os.killpg(script.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            script.wait()
    return script.returncode, out, err


def expect(found, status, out_lines=None, err_text=None):
    got_status, out, err = found
    problems = []
    if got_status != status:
        problems.append(f"exit status {got_status}, want {status}")
    if out_lines is not None and out.splitlines() != out_lines:
        problems.append(f"output {out.splitlines()}, want {out_lines}")
    if err_text is not None and err_text not in err:
        problems.append(f"stderr lacks {err_text!r}: {err!r}")
    if problems:
        raise Failure("; ".join(problems))


cases = Cases()


@cases
def lists_every_case_by_name():
    expect(run_script("--list"), 0, NAMES)


@cases
def runs_the_case_named_and_no_other():
    expect(run_script("--case", "group.passes"), 0, ["ran passes", "ok   group.passes"])
    expect(run_script("--case=group.passes"), 0, ["ran passes", "ok   group.passes"])


@cases
def a_failure_carries_the_case_name():
    expect(run_script("--case", "fails-with-a-comma"), 1,
           ["ran fails", "FAIL fails-with-a-comma: what was found"])


@cases
def a_process_left_running_fails_its_case():
    status, out, err = run_script("--case", "leaves-a-process")
    lines = out.splitlines()
    if status != 1 or len(lines) != 2 or not lines[1].startswith("FAIL leaves-a-process: left 1 process(es) running"):
        raise Failure(f"exit status {status}, output {lines}")


@cases
def without_a_case_runs_them_all_in_order():
    status, out, err = run_script()
    verdicts = [line.split()[0] + " " + line.split()[1].rstrip(":") for line in out.splitlines()
                if line.startswith(("ok", "FAIL"))]
    want = ["ok group.passes", "FAIL fails-with-a-comma", "FAIL leaves-a-process"]
    if status != 1 or verdicts != want:
        raise Failure(f"exit status {status}, verdicts {verdicts}, want {want}")


@cases
def an_unknown_name_fails():
    expect(run_script("--case", "group.passes", "--case", "no-such-case"), 2, [], "no case named no-such-case")


@cases
def names_made_from_titles():
    table = [("run: setsid -f", "run.setsid-f"), ("tio -t --log", "tio-t-log"),
             ("pseudo-terminal: 9600 baud over 2 stop bits at 1200", "pseudo-terminal.9600-baud-over-2-stop-bits-at-1200"),
             ("other program's reference", "other-program-s-reference"), ("analysers_under_run", "analysers-under-run"),
             ("accepted: C++ initialiser, one line", "accepted.c-initialiser-one-line")]
    wrong = [(title, harness.case_name(title), name) for title, name in table if harness.case_name(title) != name]
    if wrong:
        raise Failure("; ".join(f"{title!r} named {got!r}, want {want!r}" for title, got, want in wrong))


@cases
def two_cases_of_one_name_refused():
    taken = Cases()
    taken.add("tio -t", lambda: None)
    try:
        taken.add("tio-t", lambda: None)
    except ValueError as error:
        if "taken" not in str(error):
            raise Failure(f"refused, but with {error}")
        return
    raise Failure(f"two cases named tio-t accepted: {taken.names()}")


if __name__ == "__main__":
    sys.exit(harness.main(cases, sys.argv[1:]))
