#!/usr/bin/env python3
"""Captures of 4 MiB, the most the checker keeps whole, each the worst shape
for one of its stages (capture_shapes.py): each is judged as a correct
checker judges it (its exit status, a line of its text) within a time limit
that only work growing faster than the capture can exceed, and the verdict's
forms stay in proportion too: the HTML page of bytes that are not text, and
the memory of many captures checked in one run.

The time limit: on the machine these were measured on, every shape takes at
most 0.15 s at 4 MiB with its work linear in the bytes (0.03 s for most; 0.2 s
in a build without optimisation); a checker whose work grows as the square of
a run of lines takes 4 to 13 s on the same shapes. LIMIT lies between, at ten
to a hundred times the linear cost. It bounds the processor time the checker
used, not the time on the clock: CI runs these beside a dozen builds, and a
linear 0.2 s check has been seen to wait over 2.5 s there for its turn. The
clock still ends a check that hangs, at WALL_FACTOR times the limit.

Usage: large_captures.py [--list] [--case NAME]... REPORT_CHECK REFERENCE_DIR
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402
import capture_shapes  # noqa: E402

SIZE = 4 * capture_shapes.MIB
LIMIT = 2.5  # seconds for one check of SIZE bytes
# A build with AddressSanitizer checks every access and allocation: the
# reset loop takes 1.6 s there, 0.08 s without. Four times the limit still
# stops a quadratic join, which takes 4 to 13 s even in a plain build.
if "ASAN_OPTIONS" in os.environ:
    LIMIT *= 4
WALL_FACTOR = 8

# The page of a capture: at most this many bytes for each of its bytes, and
# the page's own text (the style, the spectrum, the verdict) beside them.
PAGE_BYTES_PER_BYTE = 4
PAGE_ALLOWANCE = 512 * 1024

# Several captures in one run: the peak memory of checking COPIES of one
# capture stays within a few times that of checking it once.
COPIES = 25
COPIES_MEMORY_FACTOR = 3
COPIES_MEMORY_ALLOWANCE_KB = 32 * 1024


# Started from a fresh interpreter, not forked from this one: a child's peak
# memory counts the pages of the process it was forked from, and this one
# holds the shapes it made.
# The child's own usage is the checker's alone, without this interpreter's.
SPAWN = """import os, sys
pid = os.posix_spawnp(sys.argv[2], sys.argv[2:], os.environ)
_, status, usage = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    f.write(f"{usage.ru_maxrss} {usage.ru_utime + usage.ru_stime}")
sys.exit(os.waitstatus_to_exitcode(status))
"""


def run_checker(args, limit, env=None):
    """(exit status, stdout and stderr as text, processor seconds, peak RSS in
    KiB) of the checker, failed if it uses over `limit` s of processor time,
    and ended with its group (by the group's ID) if it is still running after
    WALL_FACTOR times that on the clock."""
    name = os.path.basename(args[-1])
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile("r") as peak:
        proc = subprocess.Popen([sys.executable, "-S", "-c", SPAWN, peak.name] + args, stdout=out,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True, env=env)
        try:
            status = proc.wait(timeout=limit * WALL_FACTOR)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            raise Failure(f"{name}: still being checked after {limit * WALL_FACTOR} s")
        rss, seconds = peak.read().split()
        if float(seconds) > limit:
            raise Failure(f"{name}: checked in {float(seconds):.2f} s of processor time, over {limit} s")
        out.seek(0)
        return status, out.read().decode("utf-8", "replace"), float(seconds), int(rss)


class Checker:
    def __init__(self, program, reference_dir, work):
        self.program = program
        self.work = work
        self.reference = os.path.join(reference_dir, "analyse_signal_2.txt")

    def shape(self, name, size=SIZE):
        path = os.path.join(self.work, f"{name}.{size}.txt")
        if not os.path.exists(path):
            with open(self.reference, "rb") as f:
                data = capture_shapes.make(name, f.read(), size)
            if not size * 0.9 <= len(data) <= size:
                raise Failure(f"the shape {name} made {len(data)} bytes, want about {size}")
            with open(path, "wb") as f:
                f.write(data)
        return path

    def judge(self, options, paths, limit=LIMIT, env=None):
        return run_checker([self.program] + options + paths, limit, env)


def expect(found, status, text, path):
    got, output, seconds, _ = found
    problems = []
    if got != status:
        problems.append(f"exit status {got}, want {status}")
    if text not in output:
        problems.append(f"missing {text!r}")
    if problems:
        lines = output.splitlines()
        shown = lines[:15] + (["..."] if len(lines) > 15 else [])
        raise Failure(f"{os.path.basename(path)} ({seconds:.2f} s): " + "; ".join(problems) + "\n" +
                      "".join("     | " + line[:200] + "\n" for line in shown))


# Each shape, the forms of the verdict written beside its text, and what the
# forms must hold: the JSON's number of verdicts.
FORMS = {
    "wrapped-80": ([], None),
    "wrapped-20": (["--json"], 1),
    "hex-dump-after-banner": (["--html"], None),
    "reset-loop": (["--json"], 1),
    "many-differing-lines": (["--html"], None),
    "long-lines": ([], None),
    "long-lines-inside": ([], None),
    "escapes": (["--html"], None),
    "cr-progress": ([], None),
    "timestamped": (["--html"], None),
    "tagged-2": ([], None),
    "tagged-8": (["--json"], 8),
    "binary-before": (["--html"], None),
    "binary-inside": ([], None),
    "binary-only": ([], None),
    "not-text": (["--html"], None),
    "lava-log": (["--json"], 1),
    "utf-16": (["--html"], None),
}


def shape_case(checker, name):
    def case():
        _, status, text = capture_shapes.SHAPES[name]
        forms, verdicts = FORMS[name]
        options = []
        for form in forms:
            options += [form, os.path.join(checker.work, f"{name}{form.replace('--', '.')}")]
        path = checker.shape(name)
        expect(checker.judge(options, [path]), status, text, path)
        if "--json" in forms:
            with open(options[options.index("--json") + 1]) as f:
                judged = json.load(f)
            judged = judged if isinstance(judged, list) else [judged]
            if len(judged) != verdicts:
                raise Failure(f"{len(judged)} JSON verdicts, want {verdicts}")
        if "--html" in forms:
            with open(options[options.index("--html") + 1], "rb") as f:
                page = f.read()
            if not page.rstrip().endswith(b"</html>"):
                raise Failure("the page does not end with </html>")
    return case


def all_cases(program, reference_dir, work):
    cases = Cases()
    checker = Checker(program, reference_dir, work)
    missing = set(capture_shapes.SHAPES) ^ set(FORMS)
    if missing:
        raise ValueError(f"shapes without a case, or cases without a shape: {sorted(missing)}")
    for name in capture_shapes.SHAPES:
        cases.add(f"shape: {name}", shape_case(checker, name))

    # The page shows the capture's first MiB; a MiB of bytes none of which
    # is text is the most its view of the bytes can grow.
    def page_of_bytes_that_are_not_text():
        path = checker.shape("not-text", capture_shapes.MIB)
        page = os.path.join(work, "not_text.html")
        expect(checker.judge(["--html", page], [path]), 2, "not a report", path)
        size, bound = os.path.getsize(page), PAGE_BYTES_PER_BYTE * os.path.getsize(path) + PAGE_ALLOWANCE
        if size > bound:
            raise Failure(f"a page of {size} bytes for {os.path.getsize(path)} bytes of capture: "
                          f"{size / os.path.getsize(path):.1f} bytes a byte, over the bound of {bound}")
    cases.add("page: bytes that are not text", page_of_bytes_that_are_not_text)

    def several_captures_in_one_run():
        # A build with AddressSanitizer holds freed blocks back (its
        # quarantine, 256 MiB) to catch a later use of them: memory the
        # checker no longer keeps. Without the quarantine its peak is what it
        # keeps, in that build too.
        env = dict(os.environ)
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":quarantine_size_mb=0"
        path = checker.shape("timestamped")
        _, _, _, once = checker.judge([], [path], env=env)
        copies = []
        for n in range(COPIES):
            copy = os.path.join(work, f"copy{n}.txt")
            if not os.path.exists(copy):
                os.link(path, copy)
            copies.append(copy)
        found = checker.judge([], copies, LIMIT * COPIES, env)
        expect(found, 0, f"checked {COPIES} captures: {COPIES} identical", copies[0])
        bound = COPIES_MEMORY_FACTOR * once + COPIES_MEMORY_ALLOWANCE_KB
        if found[3] > bound:
            raise Failure(f"{COPIES} captures of {SIZE >> 20} MiB in one run: a peak of {found[3] >> 10} MiB, "
                          f"one of them alone {once >> 10} MiB; the bound {bound >> 10} MiB")
    cases.add("memory: several captures in one run", several_captures_in_one_run)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("report_check", "", ""))
    if len(rest) != 2:
        sys.exit(__doc__)
    program, reference_dir = rest
    with tempfile.TemporaryDirectory(prefix="large_captures.") as work:
        return 1 if run_cases(all_cases(program, reference_dir, work), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
