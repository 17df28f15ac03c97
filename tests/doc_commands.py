#!/usr/bin/env python3
"""The shell commands of README.md and docs/*.md, run as a reader runs them.

Usage:
  doc_commands.py list [--fast]
      every command found, with its place, and whether it is fast, slow or
      not run (and why)
  doc_commands.py run --fast --build-default DIR [--scratch DIR]
      the fast commands: those that only use the host build (DIR, the
      build tree of the default preset, is build/default of the clone)
  doc_commands.py run --all [--scratch DIR]
      every command that can run, in the documents' order (README.md first),
      from a fresh clone: the commands themselves configure and build
  doc_commands.py run --all --in-checkout --record FILE
      the same in this checkout itself (CI's docs step: the build trees
      that the earlier steps made, built again only where a source changed),
      counting as run the commands that FILE records as run by the step
      that WHERE_RUN names, and running the others

A command is a line of a ```sh block (with its backslash-continued lines);
lines that are only a comment are not commands. The commands run in a
scratch clone of the checkout (with the checkout's uncommitted changes
copied over), each with bash from the clone's root. A command passes when it
ends with status 0 (or with N, where its comment says `exit status N`: a
command shown failing on purpose), or when it stays running idle after a
report's last line (`TDH : ...`) as the analysers and the boards' consoles
do; the test then ends it and everything it started. After the last command no tracked file
of the clone may have changed (a figure that a documented tool writes, or a
picture, came out different) and no new file may be left that .gitignore
does not cover, but what a command writes with `>` and the stand-ins below.

A command the test cannot run is marked in its document by a comment that
says why, `# not run: WHY`, after the command (or at the end of the comment
it has); as the only content of a block's first line, it marks the whole
block. For example:

    ./build/default/report_check /dev/ttyUSB0 --baud 115200   # not run: needs a board on a USB serial adapter

Fast commands are those that build nothing: no cmake or ctest, nothing under
build/ but build/default/, no tool that builds (BUILDERS). The rest are
slow and run only with --all (CI's docs step). `apt-get install` lines are
not run: each package they name must be installed (slow), and every
package CI installs must be named by one of them (fast). `cmake --install`
runs with DESTDIR in the clone.

Where CI runs each command (WHERE_RUN below): a command of its table by the
step named there, as written, which records it in the file that
ANALYSER_CI_RECORD names (.ci/run's ci_record: a line of step, test, exit
status and command, tab-separated); the fast commands by the default
workflow's test docs.commands (run --fast), which records each of them in
that file when all passed; every other command by the docs step itself, in
CI's checkout. A command that the table gives to a step but that no record
of that step shows run is run here, and said so; one recorded as failed
fails here. `list` shows which applies to each command.

In the checkout, the stand-ins below must not exist already (they would be
a reader's own files) and are removed afterwards, with what the commands
write with `>`; the files that git reports changed or new must be the same,
with the same contents, after the commands as before.

The README draws the spectrum with gnuplot: without it, `run` says so and
exits with status 77 (skipped).

Stand-ins for a reader's own files, made before the commands run: capture.txt
(a console log: a boot line and analyse_signal_2's report in CR LF),
adc.csv (the samples of signal_2, as CSV with a comment) and scope.csv (the
same as a scope's export: a header, a column of times and one of values).
"""
import argparse
import glob
import hashlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import require_tools  # noqa: E402

SHELL_LANGUAGES = {"sh", "bash", "shell"}
# The reason runs to the end of the line, or to the parenthesis that opened
# before "not run:".
NOT_RUN = re.compile(r"(?:^|\s)#.*?(?:\(not run:([^)]*)\)|\bnot run:(.*)$)")
# A command shown failing on purpose says so: `# ... exit status 1`.
EXIT_STATUS = re.compile(r"(?:^|\s)#.*?\bexit status (\d+)\b")
# Programs that configure or build, whatever their arguments.
BUILDERS = ("cmake", "ctest", ".ci/run", "board_counts.py", "footprint_table.py", "farm.py")
# The commands that an earlier step of CI runs as written (the text without
# its comment), and that step: the workflows, whose tests would otherwise
# run twice. The fast commands are run by the default step's docs.commands
# (FAST_STEP); every other command by the docs step, on the trees the steps
# before it built.
WHERE_RUN = {
    "cmake --workflow --preset default": "default",
    "cmake --workflow --preset aarch64": "20-portability",
    "cmake --workflow --preset mingw64 && (cd build/mingw64 && cpack -G ZIP)": "20-portability",
    "cmake --workflow --preset hifive1": "30-cortex-m",
    "cmake --workflow --preset riscv32-virt": "30-cortex-m",
    "cmake --workflow --preset cortex-m0": "30-cortex-m",
    "cmake --workflow --preset stm32vldiscovery": "30-cortex-m",
    "cmake --workflow --preset cortex-m3-semihosting": "30-cortex-m",
    "cmake --workflow --preset clang-cortex-m4f": "30-cortex-m",
}
FAST_STEP, FAST_TEST = "default", "docs.commands"
FAST_LIMIT = 120.0
SLOW_LIMIT = 1800.0
# How long a command must stay quiet after a report's last line to count as
# idling (the analysers and a board's QEMU never end by themselves).
IDLE_QUIET = 2.0
REPORT_END = re.compile(r"^TDH : \S+\s*$")


class Failure(Exception):
    pass


# --------------------------------------------------------------------------
# Finding the commands

class Command:
    def __init__(self, document, line, text, not_run):
        self.document, self.line, self.text, self.not_run = document, line, text, not_run

    @property
    def expected_status(self):
        """0, or the status the command's comment says it ends with."""
        said = EXIT_STATUS.search(self.text.split("\n")[-1])
        return int(said.group(1)) if said else 0

    @property
    def place(self):
        return f"{self.document}:{self.line}"

    def is_apt(self):
        return re.match(r"^(sudo\s+)?apt(-get)?\s+install\b", self.text) is not None

    def is_fast(self):
        if self.is_apt():
            return False
        words = re.findall(r"[^\s;&|()]+", self.text)
        if any(os.path.basename(w) in BUILDERS or w in BUILDERS for w in words):
            return False
        return all(p == "default" for p in re.findall(r"(?:^|[\s=/.])build/([^/\s]+)", self.text))

    def kind(self):
        if self.not_run is not None:
            return "not run"
        return "fast" if self.is_fast() else "slow"

    @property
    def key(self):
        """The command without its comment, its spaces made single: how a
        record names it."""
        return " ".join(re.sub(r"(?:^|\s)#.*$", "", self.text, flags=re.M).split())

    def run_by(self, table):
        """(step, test) that CI runs it in, or None: the docs step."""
        if self.not_run is not None or self.is_apt():
            return None
        if self.key in table:
            return table[self.key], ""
        return (FAST_STEP, FAST_TEST) if self.is_fast() else None


def documents(root):
    found = ["README.md"] + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    return [d for d in found if os.path.exists(os.path.join(root, d))]


def blocks(path):
    """(first line number, lines) of each shell block of a Markdown file."""
    found, current, start, shell = [], None, 0, False
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        fence = re.match(r"^\s*```(.*)$", line)
        if fence and current is None:
            language = fence.group(1).strip().split()[:1]
            current, start, shell = [], number + 1, bool(language) and language[0] in SHELL_LANGUAGES
        elif fence:
            if shell:
                found.append((start, current))
            current = None
        elif current is not None:
            current.append(line)
    if current is not None:
        raise Failure(f"{path}: a code block opened at line {start - 1} is not closed")
    return found


def commands_of(root, document):
    found = []
    for start, lines in blocks(os.path.join(root, document)):
        block_reason = None
        first = next((l.strip() for l in lines if l.strip()), "")
        marked = NOT_RUN.match(first)
        if marked:
            block_reason = (marked.group(1) or marked.group(2) or "").strip()
            if not block_reason:
                raise Failure(f"{document}:{start}: '# not run:' without the reason")
        i = 0
        while i < len(lines):
            number, text = start + i, lines[i]
            while text.endswith("\\") and i + 1 < len(lines):
                i += 1
                text = text + "\n" + lines[i]
            i += 1
            if not text.strip() or text.strip().startswith("#"):
                continue
            reason = block_reason
            marked = NOT_RUN.search(text)
            if marked:
                reason = (marked.group(1) or marked.group(2) or "").strip()
                if not reason:
                    raise Failure(f"{document}:{number}: '# not run:' without the reason")
            found.append(Command(document, number, text.strip(), reason))
    return found


def all_commands(root):
    return [c for d in documents(root) for c in commands_of(root, d)]


# --------------------------------------------------------------------------
# The packages the documents tell a reader to install

def documented_packages(commands):
    named = set()
    for c in commands:
        if c.is_apt():
            words = re.sub(r"(?:^|\s)#.*$", "", c.text).split()
            named.update(w for w in words[words.index("install") + 1:] if not w.startswith("-"))
    return named


def ci_packages(root):
    """Every package an `ensure_packages` line of .ci/ installs."""
    found = set()
    for path in [os.path.join(root, ".ci", "run")] + sorted(glob.glob(os.path.join(root, ".ci", "steps", "*.sh"))):
        text = re.sub(r"\\\n", " ", open(path).read())
        for line in text.splitlines():
            m = re.match(r"^\s*ensure_packages\s+(.*)$", line)
            if m:
                found.update(w for w in m.group(1).split() if re.match(r"^[a-z0-9][a-z0-9.+-]+$", w))
    return found


# On any machine that builds a clone at all: the documents need not name them.
BASE_PACKAGES = {"cmake", "make", "g++", "gcc", "git"}


def check_package_lists(root, commands):
    missing = sorted(ci_packages(root) - documented_packages(commands) - BASE_PACKAGES)
    if missing:
        raise Failure("CI installs packages that no `apt-get install` line of the documents names: "
                      + " ".join(missing))
    print(f"ok   every package CI installs is named by the documents' apt-get lines")


def check_installed(command):
    missing = [w for w in sorted(documented_packages([command])) if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", w], capture_output=True, text=True).stdout != "install ok installed"]
    if missing:
        raise Failure(f"{command.place}: not installed: {' '.join(missing)}")


# --------------------------------------------------------------------------
# What the steps of CI record as run

def read_records(paths):
    """{(step, test, command): exit status} of the record files given; a
    command recorded more than once keeps its last status."""
    found = {}
    for path in paths:
        if not os.path.exists(path):
            continue
        for number, line in enumerate(open(path, encoding="utf-8").read().splitlines(), 1):
            fields = line.split("\t", 3)
            if len(fields) != 4 or not fields[2].lstrip("-").isdigit():
                raise Failure(f"{path}:{number}: not a record (step, test, status, command): {line!r}")
            step, test, status, text = fields
            found[(step, test, " ".join(text.split()))] = int(status)
    return found


def write_records(commands, test):
    """Appends a record of each command as passed, for CI's docs step, to the
    file ANALYSER_CI_RECORD names, if it does; the step is CI_STEP's."""
    path = os.environ.get("ANALYSER_CI_RECORD")
    if not path:
        return
    step = os.environ.get("CI_STEP", "")
    with open(path, "a", encoding="utf-8") as f:
        f.write("".join(f"{step}\t{test}\t0\t{c.key}\n" for c in commands))


# --------------------------------------------------------------------------
# The scratch clone

def git(*args, cwd, capture=True):
    done = subprocess.run(["git", *args], cwd=cwd, capture_output=capture, text=True)
    if done.returncode != 0:
        raise Failure(f"git {' '.join(args)} failed in {cwd}: {done.stderr.strip()}")
    return done.stdout


def make_clone(source, scratch):
    """A clone of SOURCE's commit, with SOURCE's uncommitted changes on it
    committed."""
    if os.path.exists(scratch):
        shutil.rmtree(scratch)
    os.makedirs(os.path.dirname(scratch), exist_ok=True)
    git("clone", "--quiet", "--no-hardlinks", source, scratch, cwd=source)
    changed = git("ls-files", "-z", "--modified", "--others", "--exclude-standard", cwd=source).split("\0")
    for name in filter(None, changed):
        src, dst = os.path.join(source, name), os.path.join(scratch, name)
        if os.path.isfile(src):
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst)
        elif os.path.lexists(dst):
            os.remove(dst)
    deleted = git("ls-files", "-z", "--deleted", cwd=source).split("\0")
    for name in filter(None, deleted):
        if os.path.lexists(os.path.join(scratch, name)):
            os.remove(os.path.join(scratch, name))
    # Committed in the clone, so that whatever the commands change shows.
    git("add", "-A", cwd=scratch)
    git("-c", "user.name=doc_commands", "-c", "user.email=doc_commands@localhost", "commit", "--quiet",
        "--allow-empty", "-m", "the checkout's uncommitted changes", cwd=scratch)


STAND_INS = frozenset({"capture.txt", "adc.csv", "scope.csv"})


def make_stand_ins(scratch):
    report = open(os.path.join(ROOT, "tests", "reference", "analyse_signal_2.txt"), encoding="ascii").read()
    with open(os.path.join(scratch, "capture.txt"), "w", newline="") as f:
        f.write("boot: analyser port, console at 115200 baud\r\n" + report.replace("\n", "\r\n"))
    samples = re.findall(r"samples_r:(-?\d+)", report)
    if len(samples) != 128:
        raise Failure(f"the reference report lists {len(samples)} samples, not 128")
    with open(os.path.join(scratch, "adc.csv"), "w") as f:
        f.write("# signal_2, as a converter would give it\n")
        for i in range(0, 128, 16):
            f.write(",".join(samples[i:i + 16]) + "\n")
    with open(os.path.join(scratch, "scope.csv"), "w") as f:
        f.write("time,value\n" + "".join(f"{i * 1e-4:.4f},{v}\n" for i, v in enumerate(samples)))
    return set(STAND_INS)


def status(scratch):
    lines = git("status", "--porcelain", "--untracked-files=all", cwd=scratch).splitlines()
    return {l[3:]: l[:2] for l in lines}


def written_files(commands):
    """What the commands write with a redirection, relative to the clone."""
    found = set()
    for c in commands:
        for target in re.findall(r"(?<![0-9&>])>\s*([^\s&;|<>]+)", c.text):
            if not target.startswith("/dev/"):
                found.add(os.path.normpath(target))
    return found


# --------------------------------------------------------------------------
# Running one command

def end_group(proc):
    """SIGTERM to the command's process group, SIGKILL after a second."""
    for sig, grace in ((signal.SIGTERM, 1.0), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                try:
                    os.killpg(proc.pid, 0)
                except ProcessLookupError:
                    return
            time.sleep(0.05)
    proc.wait()


def last_line(output):
    lines = [l for l in output.decode(errors="replace").replace("\r", "").split("\n") if l.strip()]
    return lines[-1] if lines else ""


def run_command(command, scratch, env, limit, log):
    """Runs one command; returns how it passed ('ended' or 'idles'), raises Failure."""
    began = time.monotonic()
    with open(log, "wb") as out:
        out.write(f"$ {command.text}\n".encode())
        proc = subprocess.Popen(["bash", "-c", command.text], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        output, quiet_since = b"", time.monotonic()
        try:
            while True:
                ready, _, _ = select.select([proc.stdout], [], [], 0.2)
                if ready:
                    chunk = os.read(proc.stdout.fileno(), 65536)
                    if chunk:
                        output += chunk
                        out.write(chunk)
                        out.flush()
                        quiet_since = time.monotonic()
                        continue
                    proc.wait()
                    break
                now = time.monotonic()
                if proc.poll() is not None and not ready:
                    # It ended; whatever it started may still hold the pipe.
                    rest = b""
                    while select.select([proc.stdout], [], [], 0.5)[0]:
                        chunk = os.read(proc.stdout.fileno(), 65536)
                        if not chunk:
                            break
                        rest += chunk
                    output += rest
                    out.write(rest)
                    break
                if REPORT_END.match(last_line(output[-200:])) and now - quiet_since >= IDLE_QUIET:
                    return "idles", time.monotonic() - began
                if now - began > limit:
                    raise Failure(f"{command.place}: still running after {limit:.0f} s, no report's end "
                                  f"seen (log: {log})")
        finally:
            end_group(proc)
            proc.stdout.close()
    if proc.returncode != command.expected_status:
        tail = "\n    ".join(output.decode(errors="replace").splitlines()[-15:])
        expected = f" (not {command.expected_status})" if command.expected_status else ""
        raise Failure(f"{command.place}: exit status {proc.returncode}{expected}: {command.text}\n    {tail}\n"
                      f"  (log: {log})")
    return "ended", time.monotonic() - began


# --------------------------------------------------------------------------

def prepare(args, source):
    """The scratch clone, its stand-ins and, for the fast commands, the host
    build as its build/default; returns the clone and the stand-ins."""
    default_scratch = os.path.join(source, "build", "doc-commands" + ("-fast" if args.fast else ""))
    scratch = os.path.abspath(args.scratch or default_scratch)
    make_clone(source, scratch)
    if args.fast:
        build_default = os.path.abspath(args.build_default)
        if not os.path.exists(os.path.join(build_default, "report_check")):
            raise Failure(f"{build_default} is no host build: it has no report_check")
        os.makedirs(os.path.join(scratch, "build"), exist_ok=True)
        os.symlink(build_default, os.path.join(scratch, "build", "default"))
    return scratch, make_stand_ins(scratch)


def recorded(command, records, table):
    """How CI ran the command: None, to run it here; else (ok, what to say)."""
    where = command.run_by(table)
    if records is None or where is None:
        return None
    step, test = where
    by = f"step {step}" + (f" ({test})" if test else "")
    status = records.get((step, test, command.key))
    if status is None:
        print(f"note {command.place}  no record that {by} ran it: run here", flush=True)
        return None
    if status != 0:
        return False, f"{command.place}: exit status {status} in {by}: {command.text.splitlines()[0]}"
    return True, f"ok   {command.place}  run by {by}  {command.text.splitlines()[0][:80]}"


def run_each(selected, scratch, limit, logs=None, records=None, table=WHERE_RUN):
    """Runs each command once (a command given twice, the second time not),
    but those that RECORDS shows an earlier step of CI ran; returns the
    places of those that failed."""
    logs = logs or scratch + "-logs"
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    env = dict(os.environ)
    # An install goes into the clone, not into the machine's /usr/local.
    install_env = dict(env, DESTDIR=os.path.join(scratch, "build", "installed"))
    failures, seen = [], set()
    for n, command in enumerate(selected, 1):
        if command.text in seen:
            print(f"same {command.place} (run above)", flush=True)
            continue
        seen.add(command.text)
        try:
            if command.is_apt():
                check_installed(command)
                print(f"ok   {command.place}  packages installed", flush=True)
                continue
            ran = recorded(command, records, table)
            if ran is not None:
                if not ran[0]:
                    raise Failure(ran[1])
                print(ran[1], flush=True)
                continue
            log = os.path.join(logs, f"{n:03d}_{os.path.basename(command.document)}_{command.line}.log")
            how, seconds = run_command(command, scratch, install_env if "cmake --install" in command.text else env,
                                       limit, log)
            note = "  (idled after its report: ended)" if how == "idles" else ""
            print(f"ok   {command.place}  {seconds:6.1f} s  {command.text.splitlines()[0][:90]}{note}", flush=True)
        except Failure as e:
            print(f"FAIL {e}", flush=True)
            failures.append(command.place)
    return failures


def snapshot(tree):
    """What git reports changed or new in TREE, each with its contents' hash."""
    found = {}
    for name, code in status(tree).items():
        path = os.path.join(tree, name)
        digest = hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else None
        found[name] = (code, digest)
    return found


def left_behind(scratch, allowed, before=None):
    """Files the commands changed, or made where .gitignore does not cover
    them, but the ALLOWED ones; with BEFORE (a snapshot), those whose state
    differs from it."""
    after = snapshot(scratch)
    changed = sorted(f for f in after if os.path.normpath(f) not in allowed and after[f] != (before or {}).get(f))
    changed += sorted(f for f in before or {} if f not in after)
    if changed:
        print("FAIL the commands left files changed or not covered by .gitignore (a figure or picture in the "
              "documents is stale, or a command writes where it should not):\n  "
              + "\n  ".join(f"{after.get(f, ('gone',))[0]} {f}" for f in changed) + "\n"
              + git("diff", "--stat", cwd=scratch), flush=True)
    return changed


def in_checkout(source, selected):
    """The checkout itself as the commands' tree: its stand-ins made, where no
    file of the same name is; returns the stand-ins and the snapshot before."""
    taken = [n for n in sorted(STAND_INS | written_files(selected)) if os.path.lexists(os.path.join(source, n))]
    if taken:
        raise Failure(f"run --in-checkout makes or writes these, which exist in {source}: {' '.join(taken)}")
    before = snapshot(source)
    return make_stand_ins(source), before


def remove_made(source, names):
    for name in names:
        if os.path.isfile(os.path.join(source, name)):
            os.remove(os.path.join(source, name))


def run_all(args):
    source = os.path.abspath(args.source)
    commands = all_commands(source)
    selected = [c for c in commands if c.not_run is None and (c.is_fast() or not args.fast)]
    records, before = None, None
    if args.in_checkout:
        scratch, logs = source, os.path.join(source, "build", "doc-commands-logs")
        records = read_records(args.record)
        stand_ins, before = in_checkout(source, selected)
    else:
        scratch, stand_ins = prepare(args, source)
        logs = None
    print(f"{len(commands)} commands in {len(documents(source))} documents: {len(selected)} to run here, "
          f"{sum(c.not_run is not None for c in commands)} marked not run; "
          + (f"in this checkout, {len(records)} records" if args.in_checkout else f"clone in {scratch}"), flush=True)
    began = time.monotonic()
    try:
        check_package_lists(source, commands)
        failures = run_each(selected, scratch, FAST_LIMIT if args.fast else SLOW_LIMIT, logs, records)
        if left_behind(scratch, stand_ins | written_files(selected), before):
            failures.append("files")
    finally:
        if args.in_checkout:
            remove_made(source, stand_ins | written_files(selected))
    if failures:
        print(f"{len(failures)} failed: {' '.join(failures)}")
        return 1
    if args.fast:
        write_records(selected, FAST_TEST)
    print(f"all commands passed ({time.monotonic() - began:.0f} s)")
    return 0


def list_commands(args):
    for c in all_commands(os.path.abspath(args.source)):
        if args.fast and c.kind() != "fast":
            continue
        why = f"  ({c.not_run})" if c.not_run else ""
        where = c.run_by(WHERE_RUN)
        where = "docs step" if where is None else where[0] + (f" ({where[1]})" if where[1] else "")
        where = "" if c.not_run or c.is_apt() else where
        print(f"{c.kind():8} {c.place:24} {where:30} {c.text.splitlines()[0]}{why}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("list", "run"))
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--fast", action="store_true", help="only the commands that build nothing")
    which.add_argument("--all", action="store_true", help="every command that can run (slow)")
    parser.add_argument("--source", default=ROOT, help="the checkout (default: this one)")
    parser.add_argument("--build-default", help="with --fast: the host build to use as build/default")
    parser.add_argument("--scratch", help="where to clone (default: build/doc-commands[-fast] of the checkout)")
    parser.add_argument("--in-checkout", action="store_true",
                        help="with --all: run in the checkout itself, on the build trees there, not in a clone")
    parser.add_argument("--record", action="append", default=[],
                        help="with --in-checkout: a file of the commands that earlier steps ran (repeatable)")
    args = parser.parse_args()
    try:
        if args.action == "list":
            return list_commands(args)
        if not (args.fast or args.all):
            parser.error("run takes --fast or --all")
        if args.fast and not args.build_default:
            parser.error("--fast needs --build-default")
        if args.in_checkout and (not args.all or args.scratch):
            parser.error("--in-checkout goes with --all, and without --scratch")
        if args.record and not args.in_checkout:
            parser.error("--record goes with --in-checkout, whose trees the recording steps built")
        # The README draws the spectrum with tools/plot_spectrum.sh.
        require_tools("gnuplot")
        return run_all(args)
    except Failure as e:
        print(f"doc_commands: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
