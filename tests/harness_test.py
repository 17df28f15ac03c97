#!/usr/bin/env python3
"""tests/harness.py, on which every test script lists and runs its cases: a
small made-up script run as CTest runs one, with --list, with --case NAME
and with nothing, and the names a title makes. A case that a test runs by
name must be the one that runs, alone, and its failure must carry its name;
a name that no case has must fail, not pass by running nothing. A case
whose tool is missing must be skipped, with status 77 and the apt-get line,
never passed; one whose tools are here must run."""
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

# Cases that need tools of a made-up list: a program that is on PATH, one
# that is not, a module that no Python has. With --require TOOL..., the
# script is one test that needs them.
NEEDS_SCRIPT = """
import os, sys
sys.path.insert(0, sys.argv.pop(1))
import harness

harness.TEST_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools.txt")
if sys.argv[1:2] == ["--require"]:
    harness.require_tools(*sys.argv[2:])
    sys.exit(print("every tool here"))

cases = harness.Cases(needs=["present-tool"])
cases.add("present only", lambda: print("ran present only"))
cases.add("absent program", lambda: print("ran absent program"), needs=["absent-tool"])
cases.add("absent module", lambda: print("ran absent module"), needs=["absent_module", "absent-tool"])

def fails():
    raise harness.Failure("what was found")
cases.add("fails", fails)

made = os.path.join(os.path.dirname(os.path.abspath(__file__)), "made")
cases.add("make: absent", lambda: open(made, "w").close(), needs=["absent-tool"], setup=True)
cases.add("make: present", lambda: open(made, "w").close(), setup=True)

def reads():
    if not os.path.exists(made):
        raise harness.Failure("nothing made")
    print("read what was made")
cases.add("reads both", reads, needs=["absent_module"], after=["make.absent", "make.present"])
cases.add("reads present", reads, after=["make.present"])

if __name__ == "__main__":
    sys.exit(harness.main(cases, sys.argv[1:]))
"""
NEEDS_LIST = """# name  kind  package
present-tool   program  present-package
absent-tool    program  absent-package
absent_module  module   python3-absent-module
"""
ABSENT_PROGRAM = "needs absent-tool, not installed here; to run it: apt-get install absent-package"


def run_script(*args, script_text=SCRIPT):
    with tempfile.TemporaryDirectory(prefix="harness_test.") as work:
        path = os.path.join(work, "script.py")
        with open(path, "w") as f:
            f.write(script_text)
        with open(os.path.join(work, "tools.txt"), "w") as f:
            f.write(NEEDS_LIST)
        present = os.path.join(work, "bin", "present-tool")
        os.makedirs(os.path.dirname(present))
        with open(present, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(present, 0o755)
        env = dict(os.environ, PATH=os.path.dirname(present) + os.pathsep + os.environ["PATH"])
        # In a process group of its own, which is ended afterwards: what the
        # script failed to end is gone too.
        script = subprocess.Popen([sys.executable, path, os.path.dirname(os.path.abspath(__file__))] + list(args),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True,
                                  env=env)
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


@cases
def lists_each_case_with_the_tools_it_needs():
    expect(run_script("--list", script_text=NEEDS_SCRIPT), 0,
           ["present-only  (needs: present-tool)", "absent-program  (needs: present-tool, absent-tool)",
            "absent-module  (needs: present-tool, absent_module, absent-tool)", "fails  (needs: present-tool)",
            "make.absent  (needs: present-tool, absent-tool)  (setup)", "make.present  (needs: present-tool)  (setup)",
            "reads-both  (needs: present-tool, absent_module, absent-tool)  (after: make.absent, make.present)",
            "reads-present  (needs: present-tool)  (after: make.present)"])


@cases
def a_case_run_after_set_up_cases_needs_their_tools():
    expect(run_script("--case", "reads-both", script_text=NEEDS_SCRIPT), harness.SKIPPED,
           [f"skip reads-both: needs absent_module, absent-tool, not installed here (for {sys.executable}); to run "
            "it: apt-get install python3-absent-module absent-package"])


@cases
def a_case_run_after_no_set_up_case_refused():
    table = [("after a case that sets nothing up", {"after": ["plain"]}, "plain"),
             ("after a case not added yet", {"after": ["make.later"]}, "make.later"),
             ("a set-up case after another", {"setup": True, "after": ["make.first"]}, "make.first")]
    for title, options, named in table:
        chosen = Cases()
        chosen.add("plain", lambda: None)
        chosen.add("make: first", lambda: None, setup=True)
        try:
            chosen.add(title, lambda: None, **options)
        except ValueError as error:
            if named not in str(error):
                raise Failure(f"{title}: refused, but with {error}")
            continue
        raise Failure(f"{title}: accepted, listed {chosen.after}")


@cases
def a_case_whose_tools_are_here_runs():
    expect(run_script("--case", "present-only", script_text=NEEDS_SCRIPT), 0,
           ["ran present only", "ok   present-only"])


@cases
def a_case_whose_tool_is_missing_is_skipped_with_the_package_line():
    expect(run_script("--case", "absent-program", script_text=NEEDS_SCRIPT), harness.SKIPPED,
           ["skip absent-program: " + ABSENT_PROGRAM])
    status, out, err = run_script("--case", "absent-module", script_text=NEEDS_SCRIPT)
    want = (f"skip absent-module: needs absent_module, absent-tool, not installed here (for {sys.executable}); "
            "to run it: apt-get install python3-absent-module absent-package")
    if status != harness.SKIPPED or out.splitlines() != [want]:
        raise Failure(f"exit status {status}, output {out.splitlines()}, want {want!r}")


# By hand, every case in order: each set-up case before the cases that read
# what it made.
@cases
def a_failure_beside_a_skip_fails_the_script():
    status, out, err = run_script(script_text=NEEDS_SCRIPT)
    verdicts = [line.split(":")[0] for line in out.splitlines() if line.startswith(("ok", "FAIL", "skip"))]
    want = ["ok   present-only", "skip absent-program", "skip absent-module", "FAIL fails", "skip make.absent",
            "ok   make.present", "skip reads-both", "ok   reads-present"]
    if status != 1 or verdicts != want:
        raise Failure(f"exit status {status}, verdicts {verdicts}, want {want}")


@cases
def a_script_that_is_one_test_stops_skipped_without_its_tool():
    expect(run_script("--require", "present-tool", script_text=NEEDS_SCRIPT), 0, ["every tool here"])
    expect(run_script("--require", "present-tool", "absent-tool", script_text=NEEDS_SCRIPT), harness.SKIPPED,
           ["skipped: " + ABSENT_PROGRAM])


@cases
def a_tool_the_list_does_not_name_refused():
    try:
        Cases().add("needs what", lambda: None, needs=["no-such-tool"])
    except ValueError as error:
        if "no-such-tool" not in str(error):
            raise Failure(f"refused, but with {error}")
        return
    raise Failure("a case needing a tool of no list accepted")


if __name__ == "__main__":
    sys.exit(harness.main(cases, sys.argv[1:]))
