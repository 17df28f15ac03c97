#!/usr/bin/env python3
"""Board presets as LAVA jobs under Debian's lava-run (tools/lava/farm.py),
each case a CTest test (tests/lava/CMakeLists.txt, with
-DANALYSER_LAVA_TESTS=ON):

- board-emulators: every board's QEMU command is read from its settings for
  its job (the boards that leave cases out as well);
- images-built, the set-up case of the farm's cases: this machine's
  report_check and the images of the three presets below are built, and no
  LAVA service runs;
- passing-boards: three presets of different families (a Cortex-M on an
  MPS2, an STM32, a RISC-V), both images each: every job's report_check test
  case is pass, its log read by report_check is identical, and the farm
  exits 0;
- failing-jobs: a set with an image built for the wrong table and a job
  whose console is cut (its QEMU's output through `head -c`): both test
  cases fail, the right job beside them passes, and the farm exits 1;
- after every job no process names its work folder (its QEMU), the work
  folders are gone, and no LAVA service runs; leaving-job: a job that leaves
  a process behind fails the farm;
- the farm's JUnit file: a test suite per board, each job's checks and the
  job itself as test cases, the failed ones failed;
- without-lava-run: without lava-run the farm refuses to run (exit status 2).

A case whose tools are missing (lava-run, the cross compilers, QEMU,
python3-yaml: tests/test_tools.txt) is skipped, saying what to install;
install lava-dispatcher with its services kept from starting, as
.ci/steps/32-lava.sh does. Each case says how many checks it made.

Usage: farm_test.py [--case NAME]...
       farm_test.py --list
"""
import os
import re
import shlex
import subprocess
import sys

from xml.etree import ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FARM = os.path.join(ROOT, "tools", "lava", "farm.py")
OUT = os.path.join(ROOT, "build", "lava", "test")
WORK = "/var/lib/lava/dispatcher/tmp"
PRESETS = ["cortex-m3", "netduino2", "hifive1"]
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "tools", "lava"))
from harness import Cases, Failure, main as run_script  # noqa: E402

failures = []
checks = [0]


def import_modules():
    """yaml and the farm's modules, imported once a case runs: --list must
    work on a machine without python3-yaml, whose cases are then skipped."""
    global yaml, farm, board_job
    import yaml
    import farm
    import board_job


def expect(condition, message):
    checks[0] += 1
    if not condition:
        failures.append(message)
        print(f"FAIL {message}")


def run_farm(*args):
    run = subprocess.run([sys.executable, FARM, *args], capture_output=True, text=True, timeout=900)
    print(run.stdout + run.stderr)
    return run


def job_lines(output):
    """The farm's line for each job: test case, verdict, job id."""
    return {m.group(2): (m.group(1), m.group(3))
            for m in re.finditer(r"^(PASS|FAIL) (\S+) \([\d.]+ s, job (\S+)\)", output, re.M)}


def test_case_result(log_path, case):
    lava_case = re.sub(r"\W+", "_", case.lower())
    with open(log_path) as f:
        for line in f:
            if '"lvl": "results"' in line:
                record = yaml.safe_load(line)["msg"]
                if record.get("definition") == "report_check" and record.get("case") == lava_case:
                    return record["result"]
    return None


def nothing_left(jobs):
    for case, (_, job_id) in jobs.items():
        folder = os.path.join(WORK, job_id)
        left = farm.left_in(folder + "/")
        expect(not left, f"{case}: processes left in {folder}: {left}")
        expect(not os.path.exists(folder), f"{case}: the dispatcher's work folder {folder} is still there")
    expect(not farm.lava_services(), f"a LAVA service runs: {farm.lava_services()}")


def junit_suites(path):
    """The farm's JUnit file: per test suite, its counts and its test cases'
    (classname, name, failed)."""
    root = ElementTree.parse(path).getroot()
    expect(root.tag == "testsuites", f"{path}: its root is {root.tag}")
    suites = {}
    for suite in root.findall("testsuite"):
        cases = [(c.get("classname"), c.get("name"), c.find("failure") is not None) for c in suite.findall("testcase")]
        expect(int(suite.get("tests")) == len(cases) and int(suite.get("failures")) == sum(f for _, _, f in cases),
               f"{path}: suite {suite.get('name')}'s counts do not match its test cases")
        suites[suite.get("name")] = cases
    expect(int(root.get("failures")) == sum(f for cases in suites.values() for _, _, f in cases),
           f"{path}: the failures of all suites do not add up")
    return suites


def passing_boards(checker):
    presets = PRESETS
    junit = os.path.join(OUT, "pass.xml")
    run = run_farm("--out", os.path.join(OUT, "pass"), "--report-check", checker, "--junit", junit, *presets)
    expect(run.returncode == 0, f"the farm of {presets} exits {run.returncode}, not 0")
    jobs = job_lines(run.stdout)
    cases = {f"{program}.{preset}" for preset in presets for program in farm.PROGRAMS}
    expect(set(jobs) == cases, f"jobs {sorted(jobs)}, expected {sorted(cases)}")
    expect(len({job_id for _, job_id in jobs.values()}) == len(jobs), "two jobs with one job id")
    for case, (verdict, _) in jobs.items():
        expect(verdict == "PASS", f"{case}: {verdict}")
        log = os.path.join(OUT, "pass", case, "job.log")
        expect(test_case_result(log, case) == "pass", f"{case}: its test case is not pass in {log}")
        again = subprocess.run([checker, log], capture_output=True, text=True)
        expect(again.returncode == 0 and "result: identical" in again.stdout.splitlines()
               and "decoded: a LAVA job log: " in again.stdout, f"{case}: report_check on its log: {again.stdout}")
    nothing_left(jobs)
    # One suite per board, each job's checks and the job itself in it, none failed.
    suites = junit_suites(junit)
    expect(sorted(suites) == sorted(presets), f"JUnit suites {sorted(suites)}, expected {sorted(presets)}")
    for preset, cases in suites.items():
        expect(not any(failed for _, _, failed in cases), f"JUnit: a failed test case in {preset}'s suite")
        for program in farm.PROGRAMS:
            names = {name for classname, name, _ in cases if classname == f"{program}.{preset}"}
            expect({"LAVA job", "layout", "spectrum listing", "TDH line"} <= names,
                   f"JUnit: {program}.{preset} has test cases {sorted(names)}")


def cut_job(checker):
    """A job of board_job.py whose QEMU's output is cut after 12000 bytes, in
    the middle of the spectrum listing; report_check waits 5 s for more."""
    folder = os.path.join(OUT, "cut")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "lava", "board_job.py"), "cortex-m3",
                    os.path.join(ROOT, "build", "cortex-m3", "analyse_signal_2"), "--report-check", checker,
                    "--out", folder, "--timeout", "5"], check=True, stdout=subprocess.DEVNULL)
    path = os.path.join(folder, "device.yaml")
    with open(path) as f:
        device = yaml.safe_load(f)
    options = device["actions"]["boot"]["methods"]["qemu"]["parameters"]["options"]
    qemu = options.index("--") + 1
    options[qemu:qemu] = ["sh", "-c", "'\"$@\" | head -c 12000'", "sh"]
    with open(path, "w") as f:
        yaml.safe_dump(device, f)
    return folder


def failing_jobs(checker):
    cut = cut_job(checker)
    junit = os.path.join(OUT, "fail.xml")
    run = run_farm("--out", os.path.join(OUT, "fail"), "--report-check", checker, "--no-build", "--table", "signal_2",
                   "--junit", junit, "cortex-m3/analyse_signal_3", "netduino2/analyse_signal_2", "--job", cut)
    expect(run.returncode == 1, f"the farm with failing jobs exits {run.returncode}, not 1")
    jobs = job_lines(run.stdout)
    wrong, right = "analyse_signal_3.cortex-m3", "analyse_signal_2.netduino2"
    expect(jobs.get(right, ("",))[0] == "PASS", f"{right}: {jobs.get(right)}")
    expect(jobs.get(wrong, ("",))[0] == "FAIL", f"{wrong}: {jobs.get(wrong)}")
    expect("the console shows signal_3's report, signal_2's was expected" in run.stdout,
           "the wrong table is not named")
    expect(test_case_result(os.path.join(OUT, "fail", wrong, "job.log"), wrong) == "fail",
           f"{wrong}: its test case is not fail")
    with open(os.path.join(OUT, "fail", wrong, "job.log")) as f:
        result, reason = farm.verdict_of(f.read(), wrong)
    expect(result == "fail" and reason.startswith("the console shows signal_3's report"),
           f"{wrong}: the farm reads its record as {result!r}, {reason!r}")
    cut_line = [line for line in run.stdout.splitlines() if line.startswith("FAIL") and " job " in line and
                "time limit" in line]
    expect(len(cut_line) == 1, "the cut job is not failed for its report cut short at the time limit")
    expect(test_case_result(os.path.join(cut, "job.log"), "analyse_signal_2.cortex-m3") == "fail",
           "the cut job's test case is not fail")
    nothing_left(jobs)
    expect(len(jobs) == 3, f"{len(jobs)} jobs, not 3")
    # The failed jobs in cortex-m3's suite (both its jobs, and what failed
    # in each), the one that passed alone and clean in netduino2's.
    suites = junit_suites(junit)
    failed = {(classname, name) for classname, name, f in suites.get("cortex-m3", []) if f}
    expect({("analyse_signal_3.cortex-m3", "LAVA job"), ("analyse_signal_3.cortex-m3", "sample listing"),
            ("analyse_signal_2.cortex-m3", "LAVA job"), ("analyse_signal_2.cortex-m3", "amplitude listing")} <= failed,
           f"JUnit: cortex-m3's failed test cases {sorted(failed)}")
    expect(suites.get("netduino2") and not any(f for _, _, f in suites["netduino2"]),
           f"JUnit: netduino2's suite {suites.get('netduino2')}")


def leaving_job(checker):
    """A job whose boot command leaves processes behind (outside
    report_check, which would end them): the farm must find them, end them
    and fail the job."""
    folder = os.path.join(OUT, "leaving")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "lava", "board_job.py"), "cortex-m3",
                    os.path.join(ROOT, "build", "cortex-m3", "analyse_signal_2"), "--report-check", checker,
                    "--out", folder], check=True, stdout=subprocess.DEVNULL)
    path = os.path.join(folder, "device.yaml")
    with open(path) as f:
        device = yaml.safe_load(f)
    parameters = device["actions"]["boot"]["methods"]["qemu"]["parameters"]
    # One that names the image (in a session of its own), one that does not
    # and outlives the end of LAVA's terminal (SIGHUP ignored).
    script = 'for last; do :; done; setsid sh -c "sleep 60" "$last" & (trap "" HUP; exec sleep 61) & exec "$@"'
    parameters["options"] = ["-c", shlex.quote(script), "sh", shlex.quote(parameters["command"]), *parameters["options"]]
    parameters["command"] = "sh"
    with open(path, "w") as f:
        yaml.safe_dump(device, f)
    run = run_farm("--out", os.path.join(OUT, "leaving-farm"), "--report-check", checker, "--job", folder)
    jobs = job_lines(run.stdout)
    # The farm ended them; anything still there is ended here.
    for case, (_, job_id) in jobs.items():
        still = farm.left_in(os.path.join(WORK, job_id) + "/", job_id)
        expect(not still, f"{case}: the farm did not end what the job left: {still}")
        farm.end_left(still)
    expect(run.returncode == 1, f"the farm with a job that leaves a process exits {run.returncode}, not 1")
    expect(re.search(r"; left running \(ended by the farm\): .*pid \d+ \(sh -c sleep 60 /var/lib/lava", run.stdout),
           "the process that names the job's work folder is not named")
    expect(re.search(r"pid \d+ \(sleep 61\)", run.stdout), "the process that names nothing of the job is not found by its mark")
    expect(len(jobs) == 1 and all(verdict == "FAIL" for verdict, _ in jobs.values()),
           f"the job that leaves a process: {jobs}")


def without_lava_run():
    path = os.pathsep.join(d for d in os.environ["PATH"].split(os.pathsep)
                           if not os.path.exists(os.path.join(d, "lava-run")))
    run = subprocess.run([sys.executable, FARM, "cortex-m3"], capture_output=True, text=True,
                         env={**os.environ, "PATH": path})
    expect(run.returncode == 2 and "lava-run is missing" in run.stderr,
           f"without lava-run the farm exits {run.returncode}: {run.stderr}")


def every_board_emulator():
    boards = sorted(b for b in os.listdir(os.path.join(ROOT, "boards"))
                    if os.path.exists(os.path.join(ROOT, "boards", b, "board.cmake")))
    expect(len(boards) >= 12, f"the boards with settings: {boards}")
    for board in boards:
        try:
            qemu, _ = board_job.board_emulator(board)
            expect(qemu[0].startswith("qemu-system-"), f"{board}: not a QEMU command: {qemu}")
        except (subprocess.CalledProcessError, SystemExit) as e:
            expect(False, f"{board}: its QEMU command cannot be read from its settings: {e}")


def checker():
    """The report_check that images-built made (farm.host_checker's): built
    once, not again by each case at once."""
    path = os.path.join(ROOT, "build", "lava", "host-report-check", "report_check")
    if not os.access(path, os.X_OK):
        raise Failure(f"{path} is missing: the set-up case images-built builds it")
    return path


def images_built():
    """What the farm's cases share, made once: this machine's report_check
    and the presets' images (failing-jobs and leaving-job use them as they
    are); and no LAVA service runs before any job."""
    running = farm.lava_services()
    if running:
        raise Failure(f"a LAVA service runs, which nothing here may start: {running}")
    if farm.host_checker(None) is None:
        raise Failure("report_check for this machine could not be built")
    checker()
    for preset in PRESETS:
        if not farm.build(preset, farm.PROGRAMS):
            raise Failure(f"the images of {preset} could not be built")


def checked(function):
    """Runs a case; its checks that did not hold (each said in a FAIL line
    as it was made) fail it, and their count is said."""
    import_modules()
    failures.clear()
    checks[0] = 0
    try:
        function()
    finally:
        print(f"{checks[0]} checks, {len(failures)} failed", flush=True)
    if failures:
        raise Failure(f"{len(failures)} of {checks[0]} checks failed: {'; '.join(failures)}")


ON_QEMU = ["qemu-system-arm"]
CASES = Cases(needs=["yaml"])
CASES.add("board emulators", every_board_emulator)
CASES.add("images built", images_built, needs=["lava-run", "arm-none-eabi-gcc", "riscv64-unknown-elf-gcc"],
          setup=True)
CASES.add("passing boards", lambda: passing_boards(checker()), needs=ON_QEMU + ["qemu-system-riscv32"],
          after=["images-built"])
CASES.add("failing jobs", lambda: failing_jobs(checker()), needs=ON_QEMU, after=["images-built"])
CASES.add("leaving job", lambda: leaving_job(checker()), needs=ON_QEMU, after=["images-built"])
CASES.add("without lava-run", without_lava_run)


if __name__ == "__main__":
    sys.exit(run_script(CASES, sys.argv[1:], call=checked))
