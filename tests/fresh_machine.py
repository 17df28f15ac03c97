#!/usr/bin/env python3
"""The README's test command as a newcomer runs it, on a machine that has
only what CI's image brings (CMake, Ninja, a compiler, GoogleTest, Python):
the test tools such a machine lacks are masked in a mount namespace of this
test's own (`unshare --mount`), each program bound over by /dev/null and
each Python package of theirs by one that fails to import. In a fresh clone
of the checkout (its uncommitted changes included):

1. masked, `cmake --workflow --preset default` ends with status 0; every
   test that needs a masked tool is reported skipped, by the configure step,
   with what it needs and the apt-get line; the configure step prints that
   line once, and the end of the test run says so again; tests that need no
   masked tool are not skipped;
2. masked, configuring with -DANALYSER_REQUIRE_TEST_TOOLS=ON fails, naming
   each missing tool, its package and the apt-get line;
3. unmasked, configured again, the tests that were skipped all run and pass,
   none skipped;
4. masked again, in that build, whose tests were configured with their tools
   here (started anyway, as by hand), each of those tests says what is
   missing and is reported skipped, none failed.

Needs root (unshare, mount) and the masked packages installed: otherwise it
says why it cannot test and exits with status 77; CI installs them, and its
step fails on that status.

Usage: fresh_machine.py [--work DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from doc_commands import make_clone  # noqa: E402
from harness import SKIPPED  # noqa: E402

# What a fresh machine of CI's kind lacks, as the Debian packages that bring
# it: chosen here, apart from the list that the build reads
# (tests/test_tools.txt), so that a tool left out of that list shows.
MASKED_PACKAGES = ["tio", "picocom", "minicom", "socat", "screen", "ser2net", "chromium", "chromium-driver",
                   "gnuplot-nox", "libxml2-utils", "python3-selenium", "python3-jsonschema", "python3-junitparser",
                   "systemd-journal-remote"]
# The packages of programs, which no Python of the machine can bring back
# and which the default build's tests all need.
PROGRAM_PACKAGES = ["tio", "picocom", "minicom", "socat", "screen", "ser2net", "chromium", "chromium-driver",
                    "gnuplot-nox", "libxml2-utils", "systemd-journal-remote"]
# Tests that must be skipped with those packages masked, and tests that must
# not be (they read committed captures or the reference report only).
MUST_SKIP = ["report_check.render.page.identical", "report_check.render.junit.identical",
             "report_check.capture.terminal_captures.socat", "report_check.capture.terminal_captures.tio-log",
             "report_check.capture.terminal_captures.screen-l-closed", "report_check.render.plot_spectrum.capture-drawn",
             "report_check.capture.whole_captures.journalctl-all",
             "report_check.live.socket.ser2net.telnet-mode-on-a-pseudo-terminal", "docs.commands"]
MUST_RUN = ["report_check.capture.whole_captures.three-reports-the-second-different",
            "report_check.capture.terminal_captures.moreutils-ts",
            "report_check.capture.terminal_captures.no-second-reader.a-line-added",
            "report_check.capture.terminal_captures.one-digit-changed-after-a-break",
            "report_check.program.cli.identical-file", "e2e.analyse_signal_2.report"]
MISSING_TOOLS = ["tio", "picocom", "minicom", "socat", "screen", "ser2net", "chromium", "chromedriver", "gnuplot",
                 "xmllint", "systemd-journal-remote"]
WORKFLOW_LIMIT = 3600
STUB = 'raise ImportError("masked: as on a machine without this package")\n'


class Failure(Exception):
    pass


def cannot_test(why):
    print(f"skipped: {why}")
    sys.exit(SKIPPED)


def preconditions():
    if os.geteuid() != 0:
        cannot_test("masking tools needs root (unshare --mount, mount --bind)")
    if shutil.which("unshare") is None:
        cannot_test("unshare is not installed: apt-get install util-linux")
    tried = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"], capture_output=True, text=True)
    if tried.returncode != 0:
        cannot_test(f"unshare --mount does not work here: {tried.stderr.strip()}")
    absent = [p for p in MASKED_PACKAGES if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p],
                                                          capture_output=True, text=True).stdout
              != "install ok installed"]
    if absent:
        cannot_test("the tests cannot be shown to run without the mask, for want of: apt-get install " + " ".join(absent))


# --------------------------------------------------------------------------
# The mask

def package_files(package):
    return subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True, check=True).stdout.split("\n")


def masked_paths():
    """(programs, module folders, module files) that the masked packages
    install: what is bound over."""
    programs, folders, files = [], [], []
    for package in MASKED_PACKAGES:
        for path in package_files(package):
            if re.match(r"^/(usr/)?(s?bin|lib/systemd)/[^/]+$", path) and os.path.isfile(path) and \
                    os.access(path, os.X_OK):
                programs.append(path)
            elif re.match(r"^/usr/lib/python3[^/]*/(dist|site)-packages/[A-Za-z_]\w*$", path):
                if os.path.isfile(os.path.join(path, "__init__.py")):
                    folders.append(path)
            elif re.match(r"^/usr/lib/python3[^/]*/(dist|site)-packages/[A-Za-z_]\w*\.py$", path):
                files.append(path)
    return programs, folders, files


def mask_script(work):
    """A bash script that binds the mask over the machine's files in the
    mount namespace it runs in, then runs its arguments."""
    programs, folders, files = masked_paths()
    stub_folder = os.path.join(work, "stub-package")
    os.makedirs(stub_folder, exist_ok=True)
    with open(os.path.join(stub_folder, "__init__.py"), "w") as f:
        f.write(STUB)
    stub_file = os.path.join(work, "stub-module.py")
    with open(stub_file, "w") as f:
        f.write(STUB)
    binds = [("/dev/null", p) for p in programs] + [(stub_folder, d) for d in folders] + \
        [(stub_file, f) for f in files]
    if not programs or not folders + files:
        raise Failure(f"found {len(programs)} programs and {len(folders + files)} Python modules to mask")
    lines = ["set -e"] + [f"mount --bind '{source}' '{target}'" for source, target in binds] + ['exec "$@"']
    return "\n".join(lines), binds


def environment():
    env = dict(os.environ)
    # A newcomer's machine, not CI's; and no byte-code of the stubs written
    # beside the real modules.
    env.pop("ANALYSER_REQUIRE_TEST_TOOLS", None)
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    return env


def run(command, cwd, log, mask=None, limit=WORKFLOW_LIMIT):
    """COMMAND in `cwd`, masked if `mask` is a mask script; (status, output),
    the output also written to `log`, which names it."""
    if mask is not None:
        command = ["unshare", "--mount", "--propagation", "private", "bash", "-c", mask, "masked"] + command
    began = time.monotonic()
    done = subprocess.run(command, cwd=cwd, env=environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=limit)
    output = done.stdout.decode(errors="replace")
    with open(log, "w") as f:
        f.write(output)
    print(f"     {os.path.basename(log)}: status {done.returncode}, {time.monotonic() - began:.0f} s", flush=True)
    return done.returncode, output


# --------------------------------------------------------------------------
# What CTest said

def not_run(output):
    """{name: why} of the tests CTest lists as not run, 'Skipped' and the like."""
    section = output.split("The following tests did not run:", 1)
    found = {}
    if len(section) == 2:
        for line in section[1].splitlines()[1:]:
            m = re.match(r"^\s+\d+ - (\S+) \((.*)\)$", line)
            if not m:
                break
            found[m.group(1)] = m.group(2)
    return found


def failed(output):
    section = output.split("The following tests FAILED:", 1)
    return re.findall(r"^\s+\d+ - (\S+) ", section[1], re.M) if len(section) == 2 else []


def test_outputs(build):
    """{name: output} of the last test run in `build`, from its LastTest.log."""
    with open(os.path.join(build, "Testing", "Temporary", "LastTest.log"), errors="replace") as f:
        log = f.read()
    found = {}
    for m in re.finditer(r"^\d+/\d+ Test: (\S+)\n.*?^Output:\n-+\n(.*?)<end of output>", log, re.M | re.S):
        found[m.group(1)] = m.group(2)
    return found


def total_tests(output):
    m = re.search(r"tests passed, (\d+) tests failed out of (\d+)", output)
    return int(m.group(2)) if m else None


def install_line(text):
    """The packages of every 'apt-get install ...' in `text`, line by line."""
    return [set(m.group(1).split()) for m in re.finditer(r"apt-get install ([a-z0-9.+ -]+?)(?:,|$)", text, re.M)]


# --------------------------------------------------------------------------
# The four runs

def check(condition, what, problems):
    print(f"{'ok  ' if condition else 'FAIL'} {what}", flush=True)
    if not condition:
        problems.append(what)


def skipped_when_configured(output):
    """A stand-in's output: what the test needs, found missing by the
    configure step, and the masked packages that bring it."""
    packages = install_line(output)
    return (output.startswith("skipped: needs ") and "not found when the build was configured" in output
            and packages and all(p <= set(MASKED_PACKAGES) for p in packages))


def masked_workflow(clone, mask, logs, problems):
    status, output = run(["cmake", "--workflow", "--preset", "default"], clone, os.path.join(logs, "1-masked.log"),
                         mask)
    check(status == 0, f"masked: the workflow ends with status 0 (failed: {failed(output)})", problems)
    configure = output.split("Configuring done", 1)[0]
    summaries = [line for line in configure.splitlines() if "apt-get install" in line]
    lines = install_line("\n".join(summaries))
    check(len(summaries) == 1 and lines and set(PROGRAM_PACKAGES) <= lines[0] <= set(MASKED_PACKAGES),
          f"masked: the configure step prints one apt-get line, of the masked packages: {summaries}", problems)
    skipped = not_run(output)
    check(skipped and set(skipped.values()) == {"Skipped"}, f"masked: {len(skipped)} tests reported skipped", problems)
    check(set(MUST_SKIP) <= set(skipped), f"masked: skipped among them {', '.join(MUST_SKIP)}", problems)
    check(not set(MUST_RUN) & set(skipped), f"masked: not skipped {', '.join(MUST_RUN)}", problems)
    outputs = test_outputs(os.path.join(clone, "build", "default"))
    unexplained = [name for name in skipped if not skipped_when_configured(outputs.get(name, ""))]
    check(not unexplained, f"masked: each skipped by the configure step, naming what it needs and the masked "
          f"packages to install (not so: {unexplained[:5]})", problems)
    end = output.rsplit("The following tests did not run:", 1)[-1]
    check(re.search(rf"^{len(skipped)} tests were skipped: they need .*\nTo run them: apt-get install ", end, re.M),
          "masked: the run ends saying how many were skipped, why, and the apt-get line", problems)
    return skipped, total_tests(output)


def required_configure(clone, mask, logs, problems):
    build = os.path.join(clone, "build", "required")
    status, output = run(["cmake", "-S", ".", "-B", build, "-G", "Ninja", "-DANALYSER_REQUIRE_TEST_TOOLS=ON"], clone,
                         os.path.join(logs, "2-required.log"), mask, limit=600)
    check(status != 0, "masked, ANALYSER_REQUIRE_TEST_TOOLS=ON: the configure step fails", problems)
    named = [tool for tool in MISSING_TOOLS if not re.search(rf"^ +{re.escape(tool)} \((program|module), Debian "
                                                             r"package [a-z0-9.+-]+\)$", output, re.M)]
    check(not named, f"masked, ANALYSER_REQUIRE_TEST_TOOLS=ON: each missing tool named with its package "
          f"(not: {named})", problems)
    lines = install_line(output)
    check(lines and set(PROGRAM_PACKAGES) <= lines[-1] <= set(MASKED_PACKAGES),
          "masked, ANALYSER_REQUIRE_TEST_TOOLS=ON: the apt-get line that installs them", problems)


def names_pattern(names):
    return "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")$"


def unmasked_run(clone, skipped, total, logs, problems):
    status, output = run(["cmake", "--preset", "default"], clone, os.path.join(logs, "3-configure.log"), limit=600)
    check(status == 0 and "Test tools: the " in output and "are all here" in output,
          "unmasked: configured again, every test tool here", problems)
    status, output = run(["cmake", "--build", "--preset", "default"], clone, os.path.join(logs, "3-build.log"))
    check(status == 0, "unmasked: built", problems)
    build = os.path.join(clone, "build", "default")
    listed = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True, text=True).stdout
    m = re.search(r"^Total Tests: (\d+)$", listed, re.M)
    check(m and int(m.group(1)) == total, f"unmasked: the same {total} tests as masked", problems)
    status, output = run(["ctest", "--test-dir", build, "-j", "8", "-R", names_pattern(skipped), "--output-on-failure"],
                         clone,
                         os.path.join(logs, "3-unmasked-tests.log"))
    ran = re.findall(r"Test +#\d+: (\S+) \.+ +Passed", output)
    check(status == 0 and not not_run(output) and set(ran) == set(skipped),
          f"unmasked: the {len(skipped)} tests skipped before all pass, none skipped "
          f"(not passed: {sorted(set(skipped) - set(ran))[:5]})", problems)


def started_anyway(clone, skipped, mask, logs, problems):
    build = os.path.join(clone, "build", "default")
    status, output = run(["ctest", "--test-dir", build, "-j", "8", "-R", names_pattern(skipped)], clone,
                         os.path.join(logs, "4-started-anyway.log"), mask)
    again = not_run(output)
    check(status == 0 and set(again) == set(skipped) and set(again.values()) == {"Skipped"},
          f"masked, configured with the tools: the {len(skipped)} tests reported skipped by their scripts "
          f"(failed: {failed(output)[:5]})", problems)
    outputs = test_outputs(build)
    silent = [name for name in skipped if not re.search(r"^(skipped|skip \S+): needs .*not installed here.*; to run "
                                                        r"it: apt-get install ", outputs.get(name, ""), re.M)]
    check(not silent, f"masked, configured with the tools: each says what it needs and the apt-get line "
          f"(not so: {silent[:5]})", problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "fresh-machine"))
    args = parser.parse_args()
    preconditions()
    if os.path.exists(args.work):
        shutil.rmtree(args.work)
    logs = os.path.join(args.work, "logs")
    os.makedirs(logs)
    clone = os.path.join(args.work, "clone")
    make_clone(ROOT, clone)
    mask, binds = mask_script(args.work)
    print(f"fresh machine: {len(binds)} files masked, clone in {clone}", flush=True)

    problems = []
    skipped, total = masked_workflow(clone, mask, logs, problems)
    required_configure(clone, mask, logs, problems)
    if skipped:
        unmasked_run(clone, skipped, total, logs, problems)
        started_anyway(clone, skipped, mask, logs, problems)
    print(f"fresh machine: {len(problems)} problem(s)" if problems else "fresh machine: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
