#!/usr/bin/env python3
"""report_check --json and --junit, read by real consumers: each JSON
verdict validated against the committed schema by python3-jsonschema, each
JUnit file against an XSD of the format as Jenkins reads it by xmllint
--schema and read by python3-junitparser; both must agree with the text.

Usage: verdict_files.py json|junit [--list | --case NAME] REPORT_CHECK REFERENCE_DIR
                        CAPTURE_DIR SAMPLES_DIR ANALYSE_SIGNAL_2 SCHEMA XSD

Each situation is a case of its own, the same in both forms. The JSON form
needs jsonschema, the JUnit form junitparser and xmllint. Debian installs
its python3-* packages for its own interpreter (/usr/bin/python3); the build
runs this script with the interpreter that has them, and where one is
missing the case says so and is skipped (status 77).
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import (Cases, Failure, become_subreaper, case_options, end_children_left, list_cases,  # noqa: E402
                     require_gone, run_cases)
from how_read import check_how_read  # noqa: E402

# Each form's consumers, which each of its cases needs.
NEEDS = {"json": ["jsonschema"], "junit": ["junitparser", "xmllint"]}
try:
    import jsonschema
except ImportError:
    pass
try:
    import junitparser
except ImportError:
    pass
import json
from xml.etree import ElementTree

LISTINGS = ["sample listing", "bit-reversal listing", "spectrum listing", "amplitude listing"]
STDERR_LINE = "uart0: overrun"  # what a --run command writes on standard error
STDERR_LINE_END = ["\n"]  # and its line end: cmd.exe's for report_check.exe
failures = 0


def check(ok, name, detail=""):
    global failures
    print(f"{'ok  ' if ok else 'FAIL'} {name}")
    if not ok:
        failures += 1
        if detail:
            print("".join("     | " + line + "\n" for line in str(detail).splitlines()))


def report_lines(text):
    return text.split("\n")


def changed_line(text, number, line):
    lines = text.split("\n")
    lines[number - 1] = line
    return "\n".join(lines)


def text_facts(text):
    """What the text summary says: the result, each listing's count of
    differing lines, and the differing lines it shows, per listing."""
    result = re.findall(r"^result: (identical|different)", text, re.M)
    counts, shown, current = {}, {}, None
    for line in text.split("\n"):
        if not line.startswith("  "):
            current = None  # the lines shown follow their listing's line
        for name in LISTINGS:
            if line.startswith(name + " "):
                current = name
                rest = line[len(name):].strip()
                m = re.match(r"(\d+) of 128 lines differ", rest)
                counts[name] = int(m.group(1)) if m else 128 if rest == "missing" else 0
                shown[name] = []
        if current is not None and (line.startswith("  line ") or line.startswith("  index ")):
            shown[current].append(line[2:])
    return result, counts, shown


def diff_oracle(capture, reference):
    """The differing listing lines of a capture that holds one report at its
    start, found by comparing it line by line with the reference."""
    got, want = report_lines(capture), report_lines(reference)
    found = []
    for listing in range(4):
        for index in range(128):
            number = 5 + 130 * listing + index
            if got[number - 1] != want[number - 1]:
                found.append((LISTINGS[listing], index, number, got[number - 1], want[number - 1]))
    return found


def command_left(name, pid_file):
    """The PID a --run command wrote as it started; that process, and any
    other below this one, must be gone once report_check has ended (those
    left are killed, by their PIDs, and fail the check)."""
    with open(pid_file) as f:
        pid = int(f.read())
    os.remove(pid_file)  # the next run of the command writes its own
    try:
        require_gone(pid, "the command")
        left = end_children_left()
    except Failure as failure:
        left = [str(failure)] + end_children_left()
    check(not left, f"{name}: the command, pid {pid}, ended and nothing left running", "\n".join(left))
    return pid


# The situations of the table, in order: (name, arguments, exit status, the
# failing JUnit tests, skipped tests, JSON result).
TABLE = ["identical", "fused multiply-add build", "x87 build", "cut short", "live --run", "samples given",
         "not a report", "nothing to compare with", "second report different", "one differing line",
         "--run, the command ended by itself", "--run, standard error written",
         "invalid UTF-8, markup and control bytes", "wrapped at 80", "wrapped at 80, one differing line"]

# Before each line of a log wrapped at 80 columns: the spectrum's lines are
# then wider than that, and broken.
STAMP = "2026-12-22T09:31:50.302+0000 "


def wrapped(text):
    """The report with the stamp before each line, broken at 80 columns by
    coreutils fold, as a log that wraps breaks it."""
    stamped = "".join(STAMP + line + "\n" for line in text.split("\n")[:-1])
    return subprocess.run(["fold", "-w", "80"], input=stamped.encode(), capture_output=True, check=True).stdout


def wider_than_80(text):
    return sum(len((STAMP + line).expandtabs(8)) > 80 for line in text.split("\n"))


def capture_line_of(capture, part):
    """The line of the capture that holds `part`, from 1: where the report
    line that begins with it begins."""
    lines = open(capture, encoding="latin-1").read().split("\n")
    return next(n for n, line in enumerate(lines, 1) if part in line)


class Situation:
    """What every case reads: the places given on the command line, the
    validator of the schema, a temporary folder of the case's own."""

    def __init__(self, form, program, reference_dir, capture_dir, samples_dir, analyser, schema_path, xsd):
        self.form, self.program, self.reference_dir, self.xsd = form, program, reference_dir, xsd
        self.windows = analyser.endswith(".exe")
        STDERR_LINE_END[0] = "\r\n" if self.windows else "\n"
        self.validator = None
        if form == "json":
            with open(schema_path) as f:
                schema = json.load(f)
            jsonschema.Draft202012Validator.check_schema(schema)
            self.validator = jsonschema.Draft202012Validator(schema)
        self.work = tempfile.mkdtemp(prefix="report_check_verdict.")
        self.ref2 = open(os.path.join(reference_dir, "analyse_signal_2.txt")).read()
        self.ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
        self.fma = os.path.join(capture_dir, "fma_analyse_signal_2.txt")
        self.x87 = os.path.join(capture_dir, "x87_analyse_signal_2.txt")
        self.analyser = analyser
        self.samples = os.path.join(samples_dir, "clipped_sine.txt")
        self.pid_file = os.path.join(self.work, "command.pid")

    def written(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        return path

    def row(self, name):
        """The table's row of the situation `name`."""
        ref2, written = self.ref2, self.written
        if name == "samples given":
            printed = subprocess.run([self.program, "--print", "--samples", self.samples], capture_output=True,
                                     timeout=60)
            check(printed.returncode == 0, "the report of the clipped sine, printed", printed.stderr.decode())
            return (["--samples", self.samples, written("clipped.txt", printed.stdout)], 0, [], 0, "identical")
        again = changed_line(ref2, 270, " indice 5\t result_r:-0.001205\t result_i:-13103.667970 ")
        hostile = ref2.encode().split(b"\n")
        hostile[269] = b" indice 5\t result_r:\xff\xfe<script>alert(1)</script>&amp;\x01\"' "
        hostile = b"\n".join(hostile)
        # Commands for --run that print the report: one ends by itself, one writes
        # on standard error first and stays alive. Each writes its PID first. For
        # report_check.exe they are cmd.exe's, which prints its line on standard
        # error with CR LF, and whose PID is the one the verdict names; that the
        # job object ends what they leave is windows_live.py's to check.
        pid_file = self.pid_file
        if self.windows:
            ref2_path = "Z:" + os.path.join(self.reference_dir, "analyse_signal_2.txt").replace("/", "\\")
            ends = ["cmd", "/c", f"type {ref2_path} & exit 3"]
            writes_stderr = ["cmd", "/c", f"echo {STDERR_LINE}>&2& type {ref2_path} & ping -n 31 127.0.0.1 >nul"]
        else:
            ref2_path = shlex.quote(os.path.join(self.reference_dir, "analyse_signal_2.txt"))
            ends = ["sh", "-c", f"echo $$ > {shlex.quote(pid_file)}; cat {ref2_path}; exit 3"]
            writes_stderr = ["sh", "-c", f"echo $$ > {shlex.quote(pid_file)}; echo {shlex.quote(STDERR_LINE)} >&2; "
                             f"cat {ref2_path}; exec sleep 30"]
        rows = {
            "identical": lambda: ([self.ref3], 0, [], 0, "identical"),
            "fused multiply-add build": lambda: ([self.fma], 1, ["spectrum listing", "amplitude listing"], 0,
                                                 "different"),
            "x87 build": lambda: ([self.x87], 1, ["spectrum listing", "amplitude listing"], 0, "different"),
            "cut short": lambda: ([written("cut.txt", ref2[:9000])], 1,
                                  ["layout", "spectrum listing", "amplitude listing", "TDH line"], 0, "different"),
            "live --run": lambda: (["--run", "--", self.analyser], 0, [], 0, "identical"),
            "not a report": lambda: ([written("notes.txt", "boot: ok\n")], 2, ["layout"], 6, "not a report"),
            "nothing to compare with": lambda: ([written("unreadable_samples.txt", "Calcul FFT 128 points!\n\n\n\n"
                                                         " indice 0\t samples_r:x\t samples_i:0 \n")], 1,
                                                ["layout"], 6, "different"),
            "second report different": lambda: ([written("twice.txt", ref2 + again)], 1, ["report 2, from line 526"],
                                                0, "different"),
            "one differing line": lambda: ([written("one_digit.txt", again)], 1, ["spectrum listing"], 0,
                                           "different"),
            "--run, the command ended by itself": lambda: (["--run", "--"] + ends, 1,
                                                           ["program still running after its report"], 0,
                                                           "different"),
            "--run, standard error written": lambda: (["--run", "--"] + writes_stderr, 1, ["standard error"], 0,
                                                      "different"),
            "invalid UTF-8, markup and control bytes": lambda: ([written("hostile.txt", hostile)], 1,
                                                                ["layout", "spectrum listing"], 0, "different"),
            "wrapped at 80": lambda: ([written("wrapped.txt", wrapped(ref2))], 1, ["layout", "spectrum listing"], 0,
                                      "different"),
            "wrapped at 80, one differing line": lambda: ([written("wrapped_one_digit.txt", wrapped(again))], 1,
                                                          ["layout", "spectrum listing"], 0, "different"),
        }
        return rows[name]()


def check_situation(s, name):
    """One situation of the table: its verdict files, read by the form's consumers."""
    args, status, failing, skipped, result = s.row(name)
    program, form, pid_file = s.program, s.form, s.pid_file
    json_path, xml_path = os.path.join(s.work, "verdict.json"), os.path.join(s.work, "verdict.xml")
    run = subprocess.run([program, "--json", json_path, "--junit", xml_path] + args, capture_output=True,
                         timeout=120)
    text = run.stdout.decode("utf-8", "replace")
    check(run.returncode == status, f"{name}: exit status {run.returncode}, want {status}",
          run.stderr.decode("utf-8", "replace"))
    pid = None
    if args[2:3] == ["sh"]:
        pid = command_left(name, pid_file)
    elif args[2:3] == ["cmd"]:
        named = re.search(r"^run: pid (\d+)", text, re.M)
        pid = int(named.group(1)) if named else None
    if form == "json":
        check_json(name, json_path, s.validator, text, run.returncode, result, args, s.ref2)
    else:
        check_junit(name, xml_path, s.xsd, text, args, failing, skipped, s.ref2, pid)


def several_captures(sit):
    """Several captures: one JSON verdict each, in an array; one suite each."""
    program, form, validator, fma = sit.program, sit.form, sit.validator, sit.fma
    several = [sit.ref3, fma, sit.written("empty.txt", "")]
    json_path, xml_path = os.path.join(sit.work, "all.json"), os.path.join(sit.work, "all.xml")
    run = subprocess.run([program, "--json", json_path, "--junit", xml_path] + several, capture_output=True,
                         timeout=120)
    check(run.returncode == 2, f"several captures: the worst exit status, {run.returncode}")
    if form == "json":
        verdicts = json.load(open(json_path, encoding="utf-8"))
        errors = sorted(validator.iter_errors(verdicts), key=str)
        check(not errors, "several captures: the array validates", "\n".join(e.message for e in errors[:5]))
        # The schema takes one object too: an array of objects, one per capture, is checked here.
        an_array = isinstance(verdicts, list) and all(isinstance(v, dict) for v in verdicts)
        check(an_array and len(verdicts) == len(several), f"several captures: an array of {len(several)} objects",
              f"{type(verdicts).__name__} of {len(verdicts)}")
        check(an_array and [v.get("capture") for v in verdicts] == several and
              [v.get("result") for v in verdicts] == ["identical", "different", "not a report"],
              "several captures: one verdict each, in order",
              [(v.get("capture"), v.get("result")) for v in verdicts] if an_array else verdicts.get("capture"))
        # With the JSON on standard output, the text goes to standard error.
        run = subprocess.run([program, "--json", "-", fma], capture_output=True, timeout=60)
        verdict = json.loads(run.stdout.decode("utf-8"))
        check(verdict["capture"] == fma and "result: different" in run.stderr.decode(),
              "--json -: the JSON alone on standard output, the text on standard error")
    else:
        suites = list(junitparser.JUnitXml.fromfile(xml_path))
        check([s.name for s in suites] == several, "several captures: one suite each, in order",
              [s.name for s in suites])


def unwritable(s):
    run = subprocess.run([s.program, f"--{s.form}", os.path.join(s.work, "absent", "v"), s.ref3],
                         capture_output=True, timeout=60)
    check(run.returncode == 2 and "cannot write" in run.stderr.decode(),
          f"a --{s.form} file that cannot be written: exit status 2", run.stderr.decode())


def form_cases(form):
    cases = Cases(needs=NEEDS[form])
    for name in TABLE:
        cases.add(name, lambda s, name=name: check_situation(s, name))
    cases.add("several captures", several_captures)
    for which in ("starts", "tagged"):
        cases.add(f"{which} file", lambda s, which=which: check_starts_and_sources(
            s.form, s.program, s.written, s.ref2, s.ref3, s.validator if s.form == "json" else None, which))
    cases.add("a file that cannot be written", unwritable)
    if form == "json":
        cases.add("how it was read", lambda s: check_how_read(s, check))
    return cases


def run_one(places, function):
    """A case on a Situation of its own; its failed checks, printed as they
    were made, fail it."""
    global failures
    failures = 0
    s = Situation(*places)
    become_subreaper()  # a process a --run command leaves becomes this one's child, which the check sees
    try:
        function(s)
    finally:
        shutil.rmtree(s.work, ignore_errors=True)
    if failures:
        raise Failure(f"{failures} check(s) failed, above")


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in NEEDS:
        print(__doc__, file=sys.stderr)
        return 2
    form = sys.argv[1]
    cases = form_cases(form)
    listing, chosen, rest = case_options(sys.argv[2:])
    if listing:
        return list_cases(cases)
    if len(rest) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if run_cases(cases, chosen, lambda function: run_one([form] + rest, function)) else 0


def check_starts_and_sources(form, program, written, ref2, ref3, validator, which):
    """Every start of the report in a capture, and each source of a log of
    two tagged boards, in the form: a reset loop whose third report differs,
    a report cut by the next start, a run of NUL bytes before it all."""
    third = ref2.replace("amplitude:0.964753", "amplitude:0.964754", 1)
    starts = written("starts.txt", "\0" * 5000 + ref2 + ref2[:9000] + ref2 + third + ref2)
    lines = [ref2.splitlines(keepends=True), open(ref3).read().splitlines(keepends=True)]
    tagged = written("tagged.txt", "".join(f"[ttyACM0] {a}[ttyACM1] {b}" for a, b in zip(*lines)))
    for path in [{"starts": starts, "tagged": tagged}[which]]:
        out = os.path.join(os.path.dirname(path), f"form.{form}")
        run = subprocess.run([program, f"--{form}", out, path], capture_output=True, timeout=120)
        name = os.path.basename(path)
        if form == "json":
            verdicts = json.load(open(out, encoding="utf-8"))
            errors = sorted(validator.iter_errors(verdicts), key=str)
            check(not errors, f"{name}: validates against the schema",
                  "\n".join(f"{list(e.path)}: {e.message}" for e in errors[:5]))
            if path == starts:
                reports = verdicts["reports"]
                # Report 3's banner follows the cut line's beginning, as report
                # 1's follows the NUL bytes: the same report, line for line.
                check(run.returncode == 1 and [r["state"] for r in reports] ==
                      ["identical", "identical as far as it goes", "identical", "different", "identical"] and
                      [r["same_as"] for r in reports if not r["judged"]] == [None, 1, None, None] and
                      reports[3]["listings"][3]["lines"][0]["line"] == 1721 and
                      verdicts["long_lines"]["count"] == 1, f"{name}: every start, as the text lists them", reports)
            else:
                check(run.returncode == 0 and [v["source"]["tag"] for v in verdicts] == ["[ttyACM0] ", "[ttyACM1] "],
                      f"{name}: a verdict for each source", [v["source"] for v in verdicts])
        else:
            suites = list(junitparser.JUnitXml.fromfile(out))
            if path == starts:
                cases = {c.name: c for c in suites[0]}
                failed = [n for n, c in cases.items() if any(isinstance(r, junitparser.Failure) for r in c.result)]
                check(len(suites) == 1 and failed == ["report 4, from line 1320"] and
                      "report 5, from line 1845" in cases, f"{name}: a test case for each start", list(cases))
            else:
                check([s.name for s in suites] == [f"{path}, the lines tagged '[ttyACM0] '",
                                                   f"{path}, the lines tagged '[ttyACM1] '"],
                      f"{name}: a suite for each source", [s.name for s in suites])


def check_json(name, path, validator, text, status, result, args, reference):
    raw = open(path, "rb").read()
    try:
        verdict = json.loads(raw.decode("utf-8"))
    except ValueError as error:
        check(False, f"{name}: the JSON is valid UTF-8 JSON", error)
        return
    errors = sorted(validator.iter_errors(verdict), key=str)
    check(not errors, f"{name}: validates against the schema",
          "\n".join(f"{list(e.path)}: {e.message}" for e in errors[:5]))
    check(verdict["result"] == result and verdict["exit_status"] == status,
          f"{name}: result {verdict['result']!r}, exit status {verdict['exit_status']}")
    said, counts, shown = text_facts(text)
    if result != "not a report":
        check(said == [result] or said[:1] == [result], f"{name}: the text says the same result", text)
    for listing in verdict["listings"]:
        lines = listing["lines"]
        same = counts.get(listing["listing"]) == listing["differing"] == len(lines)
        check(same, f"{name}: {listing['listing']}: {listing['differing']} differing lines, as the text says",
              f"text {counts.get(listing['listing'])}, lines {len(lines)}")
        want_shown = [line["shown"] for line in lines[:5]] if listing["missing"] < 128 else []
        check(shown.get(listing["listing"], []) == want_shown, f"{name}: {listing['listing']}: the lines the text shows",
              "\n".join(shown.get(listing["listing"], []) + ["--"] + want_shown))
        for line in lines:
            if line["line"] is not None and not line["shown"].startswith(f"line {line['line']}, index {line['index']}: "):
                check(False, f"{name}: line {line['line']} shown with its number and index", line["shown"])
    if name == "fused multiply-add build":
        reference = open(os.path.join(os.path.dirname(args[0]), "..", "..", "reference",
                                      "analyse_signal_2.txt")).read()
        found = diff_oracle(open(args[0]).read(), reference)
        listed = [(l["listing"], l["index"], l["line"], l["captured"], l["expected"])
                  for listing in verdict["listings"] for l in listing["lines"]]
        check(listed == found and len(found) == 123, f"{name}: every differing line, as a plain diff finds them "
              f"({len(found)})", f"{len(listed)} listed")
        check([h["cause"] for h in verdict["hints"]] == ["fused_or_extended"], f"{name}: the hint's cause")
    if name == "live --run":
        live = verdict["live"]
        check(live is not None and live["command"] is not None and live["tdh_seconds"] is not None and
              live["command"]["left_running"], f"{name}: the live figures")
    if name == "second report different":
        second = verdict["after"]["second_report"]
        check(second is not None and second["state"] == "different" and
              second["listings"][2]["lines"][0]["line"] == 795, f"{name}: its own comparison, line 795")
    if name == "nothing to compare with":
        check(not verdict["compared"] and verdict["listings"] == [] and verdict["expected"]["from"] == "nothing" and
              "cannot be computed" in verdict["expected"]["unavailable"], f"{name}: why")
    if name == "not a report":
        check(verdict["unreadable"] == "no banner" and "no line ends with the banner" in verdict["reason"],
              f"{name}: why", verdict["reason"])
    if name.startswith("wrapped at 80"):
        listed = [(l["listing"], l["index"], l["line"]) for listing in verdict["listings"] for l in listing["lines"]]
        want = [("spectrum listing", 5, capture_line_of(args[-1], "result_r:-0.001205"))] if "differing" in name else []
        check(verdict["joined"] == {"column": 80, "lines": wider_than_80(reference)} and
              verdict["report"]["problem_count"] == 0 and listed == want and text.startswith("capture: ") and
              text.split("\n")[1].startswith("joined: "), f"{name}: the joined lines, named by the capture's numbers",
              f"{verdict['joined']}, {verdict['report']['problems'][:3]}, {listed} / {want}")
    if name.startswith("invalid UTF-8"):
        captured = verdict["listings"][2]["lines"][0]["captured"]
        check("\ufffd\ufffd<script>alert(1)</script>&amp;\x01\"'" in captured,
              f"{name}: the bytes kept, those that are not UTF-8 replaced", repr(captured))


def failure_of(cases, name):
    """The failure of the test case named, or None."""
    case = next((c for c in cases if c.name == name), None)
    return next((r for r in case.result if isinstance(r, junitparser.Failure)), None) if case else None


def check_junit(name, path, xsd, text, args, failing, skipped, reference, pid):
    lint = subprocess.run(["xmllint", "--noout", "--schema", xsd, path], capture_output=True, timeout=60)
    check(lint.returncode == 0, f"{name}: validates against the JUnit XSD", lint.stderr.decode())
    suites = list(junitparser.JUnitXml.fromfile(path))
    check(len(suites) == 1, f"{name}: one suite")
    suite = suites[0]
    capture = "<stdin>" if args[-1] == "-" else (" ".join(args[args.index("--") + 1:]) if "--run" in args else args[-1])
    cases = list(suite)
    failed = [c.name for c in cases if any(isinstance(r, junitparser.Failure) for r in c.result)]
    skips = [c.name for c in cases if any(isinstance(r, junitparser.Skipped) for r in c.result)]
    live = "--run" in args
    # One test case more for each start of the report after the first.
    other_starts = 1 if name == "second report different" else 0
    want_tests = 7 + (3 if live else 0) + other_starts
    check(suite.name == capture and all(c.classname == capture for c in cases),
          f"{name}: the suite and each classname are the capture's name", f"{suite.name} / {capture}")
    check(suite.tests == len(cases) == want_tests and suite.failures == len(failed) and suite.skipped == len(skips),
          f"{name}: {suite.tests} tests, {suite.failures} failures, {suite.skipped} skipped",
          [c.name for c in cases])
    check(failed == failing and len(skips) == skipped, f"{name}: failing {failed}, {len(skips)} skipped")
    if live:
        check([c.name for c in cases][6:9] == ["report within the time limit", "program still running after its report",
                                               "standard error"], f"{name}: the run's checks")
    out = ElementTree.parse(path).getroot().find("testsuite/system-out").text or ""
    check(out.strip() == text.strip() or text.strip() in out, f"{name}: the text verdict in system-out")
    if name == "fused multiply-add build":
        first = next(c for c in cases if c.name == failed[0])
        failure = first.result[0]
        shown = "line 266, index 1: result_r:-0.006884, expected result_r:-0.007735"
        check(first.name == "spectrum listing" and shown in failure.message and shown in failure.text and
              "fused multiply-add" in failure.text, f"{name}: the first failure names the first differing line, both "
              f"values and the hint, in its message and its text", f"{failure.message}\n{failure.text}")
    if name == "one differing line":
        found = diff_oracle(open(args[-1]).read(), reference)
        check(len(found) == 1, f"{name}: a plain diff finds one line", found)
        listing, index, number, got, want = found[0]
        fields = [(g, w) for g, w in zip(got.split(), want.split()) if g != w]
        shown = f"line {number}, index {index}: {fields[0][0]}, expected {fields[0][1]}"
        failure = failure_of(cases, listing)
        check(failure is not None and shown in failure.message, f"{name}: its failure's message names it, "
              f"{shown!r}", failure.message if failure is not None else "no failure")
    if name.startswith("wrapped at 80"):
        layout = failure_of(cases, "layout")
        spectrum = failure_of(cases, "spectrum listing")
        joined = f"{wider_than_80(reference)} line(s) of the capture broken at column 80 joined back"
        said = (f"line {capture_line_of(args[-1], 'result_r:-0.001205')}, index 5: result_i:-13103.667970"
                if "differing" in name else "same numbers, but 128 of 128 lines broken at column 80")
        check(failed[:1] == ["layout"] and layout.message.startswith(joined) and said in spectrum.message,
              f"{name}: the join first, then the spectrum's lines: {said!r}",
              f"{layout.message if layout else None}\n{spectrum.message if spectrum else None}")
    if name.startswith("--run, the command ended"):
        failure = failure_of(cases, "program still running after its report")
        said = f"pid {pid} ended by itself, with exit status 3, after line 525"
        check(failure is not None and said in failure.message and said in failure.text,
              f"{name}: its failure names the cause, {said!r}", failure.message if failure is not None else "")
    if name.startswith("--run, standard error"):
        failure = failure_of(cases, "standard error")
        said = f"{len(STDERR_LINE) + len(STDERR_LINE_END[0])} byte(s) on standard error, the first line {STDERR_LINE}"
        check(failure is not None and said in failure.message and STDERR_LINE in failure.text and
              f"pid {pid} was still running" in failure.text, f"{name}: its failure names the cause, {said!r}",
              f"{failure.message}\n{failure.text}" if failure is not None else "")


if __name__ == "__main__":
    sys.exit(main())
