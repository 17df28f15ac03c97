#!/usr/bin/env python3
"""Board presets run as LAVA jobs, in parallel, with one verdict for all.

Usage: farm.py [OPTION...] [PRESET[/PROGRAM]...] [--job DIR...]

For every PRESET (a board preset: tools/board_presets.py; all of them with
--all), both images, analyse_signal_2 and analyse_signal_3, or the one
PROGRAM named, are built (cmake --preset, cmake --build; --no-build uses
them as they are), written as a LAVA job by board_job.py and run by
lava-run, each with its own job id and work folders. --job DIR adds a job
written already (DIR/device.yaml and DIR/job.yaml, as board_job.py writes
them, edited or not).

Each job's verdict is read from its log: the results record of its
report_check test case (lava-run exits 0 even when a test case failed), and
the log's console checked again by report_check, which must agree. After
each job no process that it started may be left: neither its QEMU nor
anything else in its work folder or with the job's mark in its environment
(ANALYSER_FARM_JOB=<job id>, which all that lava-run starts inherits). No
LAVA service is started; one that runs when the farm ends and did not
before fails the farm.

Exit status: 0 when every job's test case passed, 1 when one failed or
left a process behind, 2 when the farm could not run (no lava-run, no such
preset, a build that failed).

Options:
  --all              every board preset
  --table signal_N   the table every job expects (default: the image's)
  --jobs N           jobs at once (default 4)
  --timeout SECONDS  report_check's time limit in a job (default 60)
  --out DIR          the farm's folder (default build/lava/farm): one
                     folder per job with its device.yaml, job.yaml, log
  --report-check F   report_check built for this machine (default: the one
                     the environment's ANALYSER_HOST_REPORT_CHECK names, else
                     one built into build/lava/host-report-check)
  --no-build         use the images as they are
  --junit FILE       also one JUnit file, a test suite per board: for each
                     job, report_check's test cases on its log (one per
                     check) and one for the job itself
"""
import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
from xml.etree import ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import board_job  # noqa: E402
import board_presets  # noqa: E402
import yaml  # noqa: E402  (python3-yaml, which lava-dispatcher depends on)

Loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)

PROGRAMS = ("analyse_signal_2", "analyse_signal_3")
# The dispatcher's work folder: lava-run makes <this>/<job id> for each job.
DISPATCHER_WORK = "/var/lib/lava/dispatcher/tmp"
# Set in lava-run's environment, and so in that of every process of its job:
# what the job leaves behind is found by it.
JOB_MARK = "ANALYSER_FARM_JOB"
# Programs of the LAVA packages that run as services; lava-run is not one.
SERVICES = ("lava-worker", "lava-server", "lava-coordinator", "lava-dispatcher-host", "lava-docker-worker",
            "lava-publisher", "lava-scheduler", "lava-celery-worker")


class Job:
    def __init__(self, folder, case, board, table):
        self.folder = folder
        self.case = case          # the test case's name, PROGRAM.PRESET
        self.board = board        # the JUnit test suite's name
        self.table = table
        self.job_id = None
        self.passed = False
        self.reason = ""
        self.seconds = 0.0
        self.left = []            # processes left behind: (pid, command line)


def fail(message):
    print(f"farm.py: {message}", file=sys.stderr)
    return 2


def processes():
    """Every process of the machine: pid, command line words."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    words = [w.decode(errors="replace") for w in f.read().split(b"\0") if w]
            except OSError:
                continue
            if words:
                found[int(entry)] = words
    return found


def lava_services():
    return {pid: words for pid, words in processes().items()
            if any(os.path.basename(w).startswith(SERVICES) for w in words[:2])}


def marked(pid, marker):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return marker in f.read().split(b"\0")
    except OSError:
        return False


def left_in(work, job_id=None):
    """Processes whose command line names the job's work folder (its QEMU
    boots the image from there), that still run in it, or that carry the
    job's mark in their environment (everything lava-run started does)."""
    marker = f"{JOB_MARK}={job_id}".encode() if job_id else None
    left = []
    for pid, words in processes().items():
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:
            cwd = ""
        if any(work in w for w in words) or cwd.startswith(work) or (marker and marked(pid, marker)):
            left.append((pid, " ".join(words)))
    return left


def verdict_of(log_text, case):
    """The report_check test case's result and reason, from its results
    record; without one, nothing and the job's error, if LAVA gave one."""
    lava_case = re.sub(r"\W+", "_", case.lower())
    job_error = ""
    for line in log_text.splitlines():
        if '"lvl": "results"' not in line:
            continue
        try:
            record = yaml.load(line, Loader=Loader)["msg"]
        except (yaml.YAMLError, TypeError, KeyError):
            continue
        if record.get("definition") == "report_check" and record.get("case") == lava_case:
            return record.get("result"), str(record.get("units", ""))
        job_error = job_error or str(record.get("error_msg", ""))
    return None, job_error


def run_job(job, args, number):
    """lava-run on one job; the verdict and what was left behind."""
    job.job_id = f"{re.sub(r'[^A-Za-z0-9_.-]', '-', job.case)}-{os.getpid()}-{number}"
    work = os.path.join(DISPATCHER_WORK, job.job_id)
    if os.path.exists(work):
        job.reason = f"the dispatcher's work folder {work} exists already"
        return job
    log_path = os.path.join(job.folder, "job.log")
    began = time.monotonic()
    with open(log_path, "wb") as log, open(os.path.join(job.folder, "lava-run.out"), "wb") as out:
        run = subprocess.Popen(["lava-run", "--job-id", job.job_id, "--output-dir",
                                os.path.join(job.folder, "output"), "--device", os.path.join(job.folder, "device.yaml"),
                                os.path.join(job.folder, "job.yaml")],
                               stdout=out, stderr=log, stdin=subprocess.DEVNULL, start_new_session=True,
                               env={**os.environ, JOB_MARK: job.job_id})
        try:
            run.wait(timeout=args.timeout * 3 + 120)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            job.reason = "lava-run did not end in time and was killed"
    job.seconds = time.monotonic() - began
    job.left = left_in(work + "/", job.job_id)
    end_left(job.left)
    with open(log_path, errors="replace") as f:
        log_text = f.read()
    result, reason = verdict_of(log_text, job.case)
    junit = ["--junit", os.path.join(job.folder, "junit.xml")] if args.junit else []
    again = subprocess.run([args.report_check, "--table", job.table, *junit, log_path], capture_output=True,
                           text=True)
    if result is None:
        job.reason = job.reason or f"no verdict in the log: the job ended before report_check's ({reason or 'no error given'})"
    else:
        job.passed = result == "pass" and again.returncode == 0 and not job.left
        job.reason = reason
        if (result == "pass") != (again.returncode == 0):
            job.passed = False
            job.reason += f"; but the log's console, checked again, gives exit status {again.returncode}"
    if job.left:
        job.passed = False
        job.reason += "; left running (ended by the farm): " + \
            ", ".join(f"pid {pid} ({words[:80]})" for pid, words in job.left)
    return job


def end_left(left):
    """Ends what a job left behind (all of it the job's own, by its mark or
    its work folder): SIGTERM, then SIGKILL to what is still there."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid, _ in left:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") and not zombie(pid)
                                                  for pid, _ in left):
            time.sleep(0.05)


def zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def build(preset, programs):
    for command in (["cmake", "--preset", preset], ["cmake", "--build", "--preset", preset, "--target", *programs]):
        if subprocess.run(command, cwd=ROOT, stdout=subprocess.DEVNULL).returncode != 0:
            return False
    return True


def host_checker(out):
    """This machine's report_check: the one ANALYSER_HOST_REPORT_CHECK names
    (checked to be newer than its sources), else one built here."""
    checker_dir = os.path.join(ROOT, "build", "lava", "host-report-check")
    shared = os.environ.get("ANALYSER_HOST_REPORT_CHECK", "")
    built = subprocess.run(["cmake", f"-DSOURCE_DIR={ROOT}", f"-DBINARY_DIR={checker_dir}",
                            f"-DHOST_REPORT_CHECK={shared}", "-P",
                            os.path.join(ROOT, "tests", "report_check", "program", "build_host_checker.cmake")],
                           stdout=subprocess.DEVNULL)
    return os.path.join(checker_dir, "report_check") if built.returncode == 0 else None


def planned(args):
    """The jobs to write: (preset, program) pairs."""
    kinds = board_presets.load(os.path.join(ROOT, "CMakePresets.json"))
    boards = dict(board_presets.board_presets(kinds))
    names = list(boards) if args.all else args.presets
    pairs = []
    for name in names:
        preset, _, program = name.partition("/")
        if preset not in boards:
            raise SystemExit(fail(f"{preset} is not a board preset (tools/board_presets.py lists them)"))
        if program and program not in PROGRAMS:
            raise SystemExit(fail(f"{program}: the images are {', '.join(PROGRAMS)}"))
        pairs += [(preset, p) for p in ([program] if program else PROGRAMS)]
    return pairs


def written_job(folder):
    """A job folder given with --job: its test case, board and table, read
    from the boot command that board_job.py wrote."""
    with open(os.path.join(folder, "device.yaml")) as f:
        device = yaml.load(f, Loader=Loader)
    try:
        options = device["actions"]["boot"]["methods"]["qemu"]["parameters"]["options"]
        words = [word for option in options for word in shlex.split(option)]
        checker = next(i for i, word in enumerate(words) if os.path.basename(word) == "console_check.py")
        case, table = words[checker + 1], words[words.index("--table") + 1]
    except (KeyError, TypeError, ValueError, IndexError, StopIteration):
        raise SystemExit(fail(f"{folder}/device.yaml: not a job of board_job.py (no test case and table in its command)"))
    return Job(folder, case, case.partition(".")[2] or case, table)


def junit(jobs, path):
    """One JUnit file, a test suite per board: the test cases report_check
    wrote for each job's log (one per check), and one for the job itself,
    which fails with the farm's reason when the job failed for any cause
    (its test case, no verdict, a process left behind)."""
    root = ElementTree.Element("testsuites", name="lava farm")
    suites = {}
    outputs = {}  # report_check's summaries, by board
    for job in jobs:
        suite = suites.get(job.board)
        if suite is None:
            suite = suites[job.board] = ElementTree.SubElement(root, "testsuite", name=job.board)
        case = ElementTree.SubElement(suite, "testcase", classname=job.case, name="LAVA job",
                                      time=f"{job.seconds:.3f}")
        if not job.passed:
            ElementTree.SubElement(case, "failure", message=job.reason, type="lava job").text = \
                f"job {job.job_id}: {job.reason}\n"
        try:
            checked = ElementTree.parse(os.path.join(job.folder, "junit.xml")).getroot()
        except (OSError, ElementTree.ParseError):
            continue
        for written in checked.iter("testcase"):
            written.set("classname", job.case)
            suite.append(written)
        outputs.setdefault(job.board, []).extend(o.text or "" for o in checked.iter("system-out"))
    total = failures = 0
    for board, suite in suites.items():
        if outputs.get(board):
            ElementTree.SubElement(suite, "system-out").text = "\n".join(outputs[board])
        cases = suite.findall("testcase")
        failed = sum(1 for c in cases if c.find("failure") is not None or c.find("error") is not None)
        suite.set("tests", str(len(cases)))
        suite.set("failures", str(failed))
        suite.set("errors", "0")
        total, failures = total + len(cases), failures + failed
    root.set("tests", str(total))
    root.set("failures", str(failures))
    ElementTree.indent(root)
    ElementTree.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].replace("Usage: ", ""))
    parser.add_argument("presets", nargs="*")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--job", action="append", default=[])
    parser.add_argument("--table")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "lava", "farm"))
    parser.add_argument("--report-check")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--junit")
    args = parser.parse_args()
    if not args.presets and not args.all and not args.job:
        parser.error("no preset and no job given")
    if shutil.which("lava-run") is None:
        return fail("lava-run is missing: install Debian's lava-dispatcher (without starting its services)")
    existing = DISPATCHER_WORK
    while not os.path.exists(existing):
        existing = os.path.dirname(existing)
    if not os.access(existing, os.W_OK):
        return fail(f"lava-run makes each job's work folder in {DISPATCHER_WORK}, and {existing} is not writable here")
    services_before = lava_services()
    pairs = planned(args)
    args.report_check = args.report_check or host_checker(args.out)
    if not args.report_check or not os.path.isfile(args.report_check):
        return fail("no report_check for this machine")
    if args.junit and "--junit" not in subprocess.run([args.report_check, "--help"], capture_output=True,
                                                      text=True).stdout:
        return fail(f"--junit {args.junit}: {args.report_check} has no --junit, which the JUnit file is made from")
    jobs = []
    for preset in dict.fromkeys(p for p, _ in pairs):
        programs = [p for q, p in pairs if q == preset]
        if not args.no_build:
            print(f"farm: building {preset}", flush=True)
        if not args.no_build and not build(preset, programs):
            return fail(f"building {preset} failed")
        for program in programs:
            image = os.path.join(ROOT, "build", preset, program)
            if not os.path.isfile(image):
                return fail(f"{image}: no such image (build the preset, or leave out --no-build)")
            folder = os.path.join(args.out, f"{program}.{preset}")
            case = board_job.write_job(preset, image, args.report_check, folder, args.table, args.timeout)
            jobs.append(Job(folder, case, preset, args.table or re.search(r"signal_\d", program).group(0)))
    jobs += [written_job(folder) for folder in args.job]
    for job in jobs:
        for name in ("job.log", "lava-run.out", "junit.xml"):
            if os.path.exists(os.path.join(job.folder, name)):
                os.remove(os.path.join(job.folder, name))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        done = list(pool.map(lambda pair: run_job(pair[1], args, pair[0]), enumerate(jobs)))
    for job in done:
        print(f"{'PASS' if job.passed else 'FAIL'} {job.case} ({job.seconds:.1f} s, job {job.job_id}): {job.reason}")
    status = 0 if all(job.passed for job in done) else 1
    started = {pid: words for pid, words in lava_services().items() if pid not in services_before}
    for pid, words in started.items():
        print(f"FAIL a LAVA service runs that did not before: pid {pid} ({' '.join(words)})")
        status = 1
    print(f"farm: {sum(job.passed for job in done)} of {len(done)} job(s) passed")
    if args.junit:
        junit(done, args.junit)
        print(f"farm: JUnit in {args.junit}")
    return status


if __name__ == "__main__":
    sys.exit(main())
