#!/usr/bin/env python3
"""report_check on reports of samples other than the four tables: the
expected report from the listed samples, --samples, --table, --print, and the
samples-file reader's messages (report_check's and tools/samples_table.py's,
which must agree).

Usage: run_samples.py [--case NAME]... REPORT_CHECK REFERENCE_DIR SAMPLES_DIR
       run_samples.py --list
           (a case for each sample set of tests/samples, and the others)

The expected reports are the oracle's (tests/float32_oracle.py --report),
computed in Python with every float operation rounded on its own: no code in
common with the engine that report_check links.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402
import samples_file_cases  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ORACLE = os.path.join(HERE, "..", "..", "float32_oracle.py")
TABLE_TOOL = os.path.join(HERE, "..", "..", "..", "tools", "samples_table.py")
SAMPLES_DIR = os.path.join(HERE, "..", "..", "samples")
TABLES_SOURCE = os.path.join(HERE, "..", "..", "..", "src", "Signaux.cpp")

# Set for a checker built on a C library whose printf writes NaN unsigned.
UNSIGNED_NAN = os.environ.get("REPORT_CHECK_UNSIGNED_NAN") == "1"

# The checks of the case under way that failed; a case fails if one did.
failed_checks = []


def check(ok, name, detail=""):
    print(f"  {'ok  ' if ok else 'FAIL'} {name}")
    if not ok:
        failed_checks.append(name)
        if detail:
            print("".join("     | " + line + "\n" for line in detail.splitlines()))


def run_checks(function):
    """A case: its checks each print their verdict; any that failed fail it."""
    failed_checks.clear()
    function()
    if failed_checks:
        raise Failure(f"{len(failed_checks)} check(s) failed: " + "; ".join(failed_checks))


def run(args, stdin=b""):
    done = subprocess.run(args, input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def oracle_report(path):
    status, out, err = run([sys.executable, ORACLE, "--report", path])
    if status != 0:
        sys.exit(f"the oracle failed on {path}: {err}")
    return out


class SampleSets:
    """The sample sets and the oracle's report of each, computed when a case
    first asks for it."""

    def __init__(self, samples_dir):
        self.dir = samples_dir
        self.reports = {}

    def entries(self):
        return sorted(os.listdir(self.dir))

    def __getitem__(self, entry):
        """(path, the oracle's report) of one set."""
        path = os.path.join(self.dir, entry)
        if entry not in self.reports:
            self.reports[entry] = oracle_report(path)
        return path, self.reports[entry]


def sample_set_case(program, sets, entry, work):
    """A set's --print output, checked against the oracle; and the checks of
    a correct report of those samples."""
    if not os.path.exists(os.path.join(sets.dir, entry)):
        raise Failure(f"no sample set {entry} in {sets.dir}")
    path, expected = sets[entry]
    status, printed, err = run([program, "--samples", path, "--print"])
    if UNSIGNED_NAN and expected.endswith("TDH : -nan\n"):
        # The one byte that the C library decides: mingw-w64's printf writes
        # every NaN without its sign, glibc's (and so the oracle) with it.
        print(f"  note {entry}: this C library prints a NaN without its sign; compared as 'TDH : nan'")
        expected = expected[:-len("-nan\n")] + "nan\n"
    check(status == 0 and printed == expected and err == "", f"{entry}: --print is the oracle's report",
          f"status {status}, stderr {err!r}, {len(printed)} bytes, oracle {len(expected)} bytes")
    report = os.path.join(work, entry + ".report")
    with open(report, "w", encoding="ascii") as f:
        f.write(expected)
    status, out, _ = run([program, report])
    check(status == 0 and "result: identical" in out and "the samples the capture lists" in out,
          f"{entry}: its report is identical without options, compared with the listed samples", out)
    status, out, _ = run([program, "--samples", path, report])
    check(status == 0 and "result: identical" in out and f"the samples in {path}" in out,
          f"{entry}: identical with --samples", out)


def changed_digit(expected, line_number):
    lines = expected.split("\n")
    line = lines[line_number - 1]
    at = line.rindex(".") + 3  # a decimal of the last number
    lines[line_number - 1] = line[:at] + ("1" if line[at] != "1" else "2") + line[at + 1:]
    return "\n".join(lines)


def changed_spectrum_digit_is_named(program, sets, work):
    path, expected = sets["noisy_capture.csv"]
    wrong = os.path.join(work, "wrong_digit.txt")
    with open(wrong, "w", encoding="ascii") as f:
        f.write(changed_digit(expected, 300))  # spectrum line of index 35
    for args in ([wrong], ["--samples", path, wrong]):
        status, out, _ = run([program] + args)
        check(status == 1 and "spectrum listing      1 of 128 lines differ, first at index 35" in out and
              "result: different",
              f"one changed spectrum digit is named ({' '.join(args[:-1]) or 'no options'})", out)


def misread_sample_is_named(program, sets, work):
    # A port that read one of its samples wrong: its report is that of other
    # samples, right for what it lists, wrong for the file.
    path, expected = sets["noisy_capture.csv"]
    lines = expected.split("\n")
    lines[4 + 17] = lines[4 + 17].replace("samples_r:", "samples_r:1", 1)
    misread = os.path.join(work, "misread.txt")
    with open(misread, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    status, out, _ = run([program, "--samples", path, misread])
    check(status == 1 and "sample listing        1 of 128 lines differ, first at index 17" in out,
          "--samples names the index of a sample the port read wrong", out)


def fma_build_gets_its_hint(program, sets, work):
    path, _ = sets["noisy_capture.csv"]
    # A real build with fused multiply-adds (captures/README.md) is told so,
    # whether its expected report comes from its listing or from the file.
    fma = os.path.join(HERE, "..", "captures", "fma_analyse_samples_noisy_capture.txt")
    for args in ([fma], ["--samples", path, fma]):
        status, out, _ = run([program] + args)
        check(status == 1 and "sample listing        identical" in out and "fused multiply-add" in out,
              f"the FMA build of the noisy capture gets the FMA hint ({' '.join(args[:-1]) or 'no options'})", out)


def negated_imaginary_parts_get_their_hint(program, sets, work):
    # A transform with the positive exponent: every imaginary part negated.
    _, audio = sets["audio_centred.c"]
    lines = audio.split("\n")
    for k in range(128):
        head, value = lines[264 + k].rsplit("result_i:", 1)
        number = value.strip()
        flipped = number[1:] if number.startswith("-") else "-" + number
        lines[264 + k] = f"{head}result_i:{flipped} "
    negated = os.path.join(work, "negated.txt")
    with open(negated, "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    status, out, _ = run([program, negated])
    check(status == 1 and "every imaginary part of the spectrum has the opposite sign" in out,
          "negated imaginary parts of the listed samples' report get their hint", out)


def constant_signal_every_spelling_of_nan(program, sets, work):
    # The constant signal's TDH is 0/0: every spelling of NaN is that value.
    constant_path, constant = sets["constant.txt"]
    _, expected, _ = run([program, "--samples", constant_path, "--print"])
    for spelling in ("nan", "-nan", "-nan(ind)", "NaN", "-1.#IND00", "1.#QNAN0"):
        text = constant.replace("TDH : -nan", "TDH : " + spelling).replace("TDH : nan", "TDH : " + spelling)
        capture = os.path.join(work, f"constant_{spelling}.txt")
        with open(capture, "w", encoding="ascii") as f:
            f.write(text)
        for args in ([capture], ["--samples", constant_path, capture]):
            status, out, _ = run([program] + args)
            # Identical text, or the note that it is the same value: the
            # expected report's spelling is this C library's.
            same_text = expected.endswith(f"TDH : {spelling}\n")
            check(status == 0 and "result: identical" in out and "undefined (not a number)" in out and
                  "amplitude of bin 1 is zero" in out and
                  (same_text or "the same value as the expected" in out),
                  f"constant signal with TDH {spelling} is identical", out)


def constant_signal_with_a_number_for_tdh(program, sets, work):
    _, constant = sets["constant.txt"]
    text = constant.replace("TDH : -nan", "TDH : 0.000000").replace("TDH : nan", "TDH : 0.000000")
    capture = os.path.join(work, "constant_zero.txt")
    with open(capture, "w", encoding="ascii") as f:
        f.write(text)
    status, out, _ = run([program, capture])
    check(status == 1 and "TDH line              differs" in out, "constant signal with a number for TDH differs",
          out)


def no_fundamental_is_infinite(program, sets, work):
    # No fundamental: a non-zero sum over zero is an infinity, printed as such.
    _, no_fundamental = sets["no_fundamental.txt"]
    check(no_fundamental.endswith("TDH : inf\n"), "no fundamental: TDH is inf")
    capture = os.path.join(work, "no_fundamental_nan.txt")
    with open(capture, "w", encoding="ascii") as f:
        f.write(no_fundamental.replace("TDH : inf", "TDH : nan"))
    status, out, _ = run([program, capture])
    check(status == 1 and "infinite: the amplitude of bin 1 is zero" in out, "no fundamental: nan for inf differs",
          out)


def table_chosen(program, reference_dir):
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    for table, want in (("signal_2", 0), ("signal_3", 1)):
        status, out, _ = run([program, "--table", table, ref2])
        check(status == want, f"--table {table} on analyse_signal_2's report: status {want}", out)


def table_printed(program, reference_dir):
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    with open(ref2, encoding="ascii") as f:
        report2 = f.read()
    status, printed, _ = run([program, "--table", "signal_2", "--print"])
    check(status == 0 and printed == report2, "--table signal_2 --print is analyse_signal_2's report")


def table_source(table, work):
    """A samples file of the table's initialiser as src/Signaux.cpp writes it."""
    with open(TABLES_SOURCE, encoding="ascii") as f:
        source = f.read()
    start = source.index(f"signal_{table}[128] = {{")
    path = os.path.join(work, f"signal_{table}.txt")
    with open(path, "w", encoding="ascii") as f:
        f.write(source[start:source.index("};", start) + 2])
    return path


def each_table_by_name(program, table, work):
    """--table signal_N for each of the four: --print is the oracle's report
    of the table the source lists, and that report is identical to it."""
    expected = oracle_report(table_source(table, work))
    status, printed, err = run([program, "--table", f"signal_{table}", "--print"])
    check(status == 0 and printed == expected and err == "", f"--table signal_{table} --print is the oracle's report",
          f"status {status}, stderr {err!r}, {len(printed)} bytes, oracle {len(expected)} bytes")
    report = os.path.join(work, f"signal_{table}.report")
    with open(report, "w", encoding="ascii") as f:
        f.write(expected)
    status, out, err = run([program, "--table", f"signal_{table}", report])
    check(status == 0 and "result: identical" in out and f"signal_{table} (chosen with --table)" in out,
          f"--table signal_{table} on its report: identical", out + err)


def refused_options(reference_dir, samples_dir):
    """(name, arguments, status, text on standard error)"""
    ref2 = os.path.join(reference_dir, "analyse_signal_2.txt")
    noisy = os.path.join(samples_dir, "noisy_capture.csv")
    return [
        ("--print alone", ["--print"], 2, "--print wants --samples FILE or --table NAME"),
        ("--print with a capture", ["--table", "signal_2", "--print", ref2], 2, "checks no capture"),
        ("--table and --samples", ["--table", "signal_2", "--samples", noisy, ref2], 2, "give one"),
        ("--reference and --samples", ["--reference", ref2, "--samples", noisy, ref2], 2, "takes no --samples"),
        ("unknown table", ["--table", "signal_5", ref2], 2, "--table wants signal_1"),
        ("--samples without a value", [ref2, "--samples"], 2, "--samples wants a value"),
        ("--column without --samples", ["--table", "signal_2", "--column", "2", ref2], 2,
         "--column chooses the column of the --samples file"),
        ("--column without a value", ["--samples", noisy, ref2, "--column"], 2, "--column wants a value"),
        ("--column empty", ["--samples", noisy, "--column", "", ref2], 2, "--column wants a column's number"),
    ]


def refused_option_case(program, name, args, want, text):
    status, out, err = run([program] + args)
    check(status == want and text in err and out == "", f"{name}: status {want}, {text!r}",
          f"status {status}\n{out}{err}")


def help_lists_the_options(program):
    status, out, _ = run([program, "--help"])
    check(status == 0 and all(option in out for option in ("--samples FILE", "--table NAME", "--print",
                                                          "--column N|NAME", "0x07FB", "square brackets")),
          "--help lists --samples, --column, --table and --print, and the shapes of a samples file", out)


# The shapes both readers accept, (name, text, column, samples, note), and what
# both refuse with the same message, (name, text, column, message): one
# table, which the analysers' build is held to as well (samples_file_cases.py).
ACCEPTED = samples_file_cases.ACCEPTED
REJECTED = samples_file_cases.REFUSED


def write_case(work, text):
    path = os.path.join(work, "case.txt")
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(text)
    return path


def column_args(column):
    return ["--column", column] if column else []


def accepted_case(program, work, name, text, column, samples, note):
    """Both readers take the file's samples and say the same of how they read
    it (on standard error, nothing when the file is read as it stands);
    report_check's --print is the report of their plain decimal form, and its
    verdict on that report names the file with the note."""
    path = write_case(work, text)
    decimal = os.path.join(work, "decimal.txt")
    with open(decimal, "w", encoding="ascii") as f:
        f.write(samples_file_cases.decimal_text(samples))
    said = f"{path}: {note}\n" if note else ""
    status, out, err = run([sys.executable, TABLE_TOOL] + column_args(column) + [path])
    check(status == 0 and out.split() == [str(v) for v in samples] and err == said,
          f"samples_table.py accepts {name}", f"stderr {err!r}, wanted {said!r}")
    status, printed, err = run([program, "--samples", path, "--print"] + column_args(column))
    _, wanted, _ = run([program, "--samples", decimal, "--print"])
    check(status == 0 and printed == wanted and len(wanted.split("\n")) == 526 and err == said,
          f"report_check accepts {name}: the report of its decimal form", f"status {status}, stderr {err!r}, "
          f"wanted {said!r}")
    report = os.path.join(work, "decimal.report")
    with open(report, "w", encoding="ascii") as f:
        f.write(wanted)
    status, out, _ = run([program, "--samples", path, report] + column_args(column))
    described = f"the samples in {path}" + (f" ({note})" if note else "") + "\n"
    check(status == 0 and "result: identical" in out and described in out,
          f"report_check's verdict names {name}" + (f" and says: {note}" if note else ""), out)


def rejected_case(program, work, name, text, column, message):
    """Both readers refuse the file with the same message, naming the option
    to choose a column as each reader's user gives it, and exit status 2."""
    path = write_case(work, text)
    table_source = os.path.join(work, "t.cpp")
    if os.path.exists(table_source):
        os.remove(table_source)  # an earlier case's, which would fail this one
    readers = [
        ("report_check", [program, "--samples", path, "--print"] + column_args(column), "--column "),
        ("report_check --samples CAPTURE", [program, "--samples", path, path] + column_args(column), "--column "),
        ("samples_table.py", [sys.executable, TABLE_TOOL] + column_args(column) + [path, table_source, "t"],
         "--column "),
        ("samples_table.py as the configure step runs it",
         [sys.executable, TABLE_TOOL, "--option", "-DANALYSER_SAMPLES_COLUMN="] + column_args(column) +
         [path, table_source, "t"], "-DANALYSER_SAMPLES_COLUMN="),
    ]
    for reader, args, option in readers:
        want = f"{path}: {message.replace('{option}', option)}\n"
        status, out, err = run(args)
        check(status == 2 and err == want and out == "", f"{reader}: {name}",
              f"status {status}, stdout {out[:200]!r}, stderr {err!r}, wanted {want!r}")
    check(not os.path.exists(table_source), f"samples_table.py writes nothing: {name}")


def mutants(count):
    """Texts near the table's cases, each changed in one place by a fixed
    pseudo-random choice: a byte dropped, doubled or replaced by one that
    the readers give a meaning to."""
    state = 12345
    texts = [case[1] for case in ACCEPTED + REJECTED if case[1]]
    meaningful = ",;\t\n []{}\"#/*xXuUlL.e-+0a"
    for n in range(count):
        state = (state * 1103515245 + 12345) % 2 ** 31
        text = texts[state % len(texts)]
        at = (state >> 8) % len(text)
        byte = meaningful[(state >> 4) % len(meaningful)]
        column = ["", "", "2", "value"][(state >> 12) % 4]
        changed = [text[:at] + text[at + 1:], text[:at] + text[at] + text[at:], text[:at] + byte + text[at + 1:]]
        yield n, changed[(state >> 16) % 3], column


def readers_agree(program, work, count=150):
    """Both readers, given the same mutated text and column, accept the same
    samples or refuse with the same message."""
    differ = []
    for n, text, column in mutants(count):
        path = write_case(work, text)
        status, out, err = run([sys.executable, TABLE_TOOL] + column_args(column) + [path])
        table = (status, err, out.split())
        status, printed, err = run([program, "--samples", path, "--print"] + column_args(column))
        listed = [line.split("samples_r:")[1].split("\t")[0] for line in printed.split("\n")[4:132]] \
            if status == 0 else []
        if (status, err, listed) != table:
            differ.append(f"mutant {n} (column {column!r}): {text[:80]!r}: samples_table.py {table[:2]}, "
                          f"report_check {(status, err)}")
    check(not differ, f"report_check and samples_table.py agree on {count} mutated cases", "\n".join(differ[:5]))


def file_that_does_not_exist(program, work):
    absent = os.path.join(work, "absent.txt")
    for tool, args in (("report_check", [program, "--samples", absent, "--print"]),
                       ("samples_table.py", [sys.executable, TABLE_TOOL, absent])):
        status, out, err = run(args)
        check(status == 2 and err == f"{absent}: cannot open: No such file or directory\n" and out == "",
              f"{tool}: a file that does not exist", err)


def directory_as_samples_file(program, work):
    for tool, args in (("report_check", [program, "--samples", work, "--print"]),
                       ("samples_table.py", [sys.executable, TABLE_TOOL, work])):
        status, out, err = run(args)
        check(status == 2 and err == f"{work}: cannot read: Is a directory\n" and out == "",
              f"{tool}: a directory", err)


def all_cases(program, reference_dir, samples_dir, work):
    sets = SampleSets(samples_dir)
    cases = Cases()
    cases.add("six sample sets", lambda: check(len(sets.entries()) == 6, f"six sample sets in {samples_dir}"))
    # Named after the sets of tests/samples, whatever directory is given.
    for entry in SampleSets(SAMPLES_DIR).entries():
        cases.add(f"set: {entry}", lambda entry=entry: sample_set_case(program, sets, entry, work))
    for function in (changed_spectrum_digit_is_named, misread_sample_is_named, fma_build_gets_its_hint,
                     negated_imaginary_parts_get_their_hint, constant_signal_every_spelling_of_nan,
                     constant_signal_with_a_number_for_tdh, no_fundamental_is_infinite):
        cases.add(function.__name__.replace("_", " "), lambda function=function: function(program, sets, work))
    cases.add("table chosen", lambda: table_chosen(program, reference_dir))
    cases.add("table printed", lambda: table_printed(program, reference_dir))
    for table in (1, 2, 3, 4):
        cases.add(f"table signal_{table} by name", lambda table=table: each_table_by_name(program, table, work))
    for name, args, want, text in refused_options(reference_dir, samples_dir):
        cases.add(f"refused: {name}", lambda a=(name, args, want, text): refused_option_case(program, *a))
    cases.add("help lists the options", lambda: help_lists_the_options(program))
    for case in ACCEPTED:
        cases.add(f"accepted: {case[0]}", lambda a=case: accepted_case(program, work, *a))
    for name, text, column, message in REJECTED:
        cases.add(f"rejected: {name}", lambda a=(name, text, column, message): rejected_case(program, work, *a))
    cases.add("readers agree on mutated cases", lambda: readers_agree(program, work))
    cases.add("a file that does not exist", lambda: file_that_does_not_exist(program, work))
    cases.add("a directory as samples file", lambda: directory_as_samples_file(program, work))
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("report_check", "reference", SAMPLES_DIR, "work"))
    if len(rest) != 3:
        sys.exit(__doc__)
    program, reference_dir, samples_dir = rest
    with tempfile.TemporaryDirectory(prefix="report_check_samples.") as work:
        return 1 if run_cases(all_cases(program, reference_dir, samples_dir, work), chosen, run_checks) else 0


if __name__ == "__main__":
    sys.exit(main())
