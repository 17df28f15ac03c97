#!/usr/bin/env python3
"""report_check on the captures that Windows programs write, on every OS:
Windows PowerShell's UTF-16LE, UTF-16BE, UTF-16 without a byte-order mark,
UTF-8 with one, PuTTY's logs in both of its modes (and appended to), Tera
Term's three timestamp forms, the Arduino IDE's serial monitor, and
RealTerm's or CoolTerm's plain capture.

Each shape is made here from the committed reference report, written the way
its program writes it: the encodings by Python's own codecs (an encoder that
is not the checker's decoder), the header and timestamp lines by the forms
these programs document. Each correct capture must be judged identical (or,
for PuTTY's "Printable output", which drops tabs, different with PuTTY's
setting named), and each with one spectrum digit changed different at that
line.

Usage: windows_captures.py [--case NAME]... REPORT_CHECK REFERENCE_DIR [-- RUNNER...]
       windows_captures.py --list
  RUNNER  a command that runs REPORT_CHECK (wine, for report_check.exe)
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, case_options, expect_output, list_cases, run_cases  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

PUTTY_HEADER = "=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 2026.12.22 10:{:02d}:05 =~=~=~=~=~=~=~=~=~=~=~=\r\n"
# The spectrum line changed by one digit in every shape's "one digit changed".
CHANGED_FROM = " indice 36\t result_r:1.000000\t"
CHANGED_TO = " indice 36\t result_r:1.000001\t"


def lines_of(report):
    """The report's lines, text only, as the analyser printed them."""
    return report.decode("ascii").split("\n")[:-1]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


def tera_term_stamp(form, n):
    """Tera Term's timestamp for the n-th line of a run, in each of its forms."""
    millis = 100 + n
    return {
        "today": f"[2017-06-04 21:12:{40 + millis // 1000:02d}.{millis % 1000:03d}] ",
        "older default": f"[Sun Jun  4 21:12:{40 + millis // 1000:02d}.{millis % 1000:03d} 2017] ",
        "elapsed": f"[0 00:00:{millis // 1000:02d}.{millis % 1000:03d}] ",
    }[form]


def shapes(lines):
    """(title, bytes, the capture's line of the report's first line, what the
    summary must say) for every shape, made from the report's lines."""
    text = crlf(lines)
    out = [
        ("PowerShell UTF-16LE", ("\ufeff" + text).encode("utf-16-le"), 1,
         ["encoding: UTF-16LE with a byte-order mark, as Windows PowerShell 5.1's '>'"]),
        ("UTF-16BE", ("\ufeff" + text).encode("utf-16-be"), 1,
         ["encoding: UTF-16BE with a byte-order mark", "Tera Term's UTF-16 log"]),
        ("UTF-16LE without a mark", text.encode("utf-16-le"), 1,
         ["encoding: UTF-16LE without a byte-order mark, told by its zero bytes"]),
        ("UTF-16BE without a mark", text.encode("utf-16-be"), 1,
         ["encoding: UTF-16BE without a byte-order mark, told by its zero bytes"]),
        ("UTF-8 with a mark", ("\ufeff" + text).encode("utf-8"), 1, ["encoding: UTF-8 with a byte-order mark"]),
        ("PuTTY all session output", (PUTTY_HEADER.format(0) + text).encode("ascii"), 2,
         ["log: 1 PuTTY log header line(s)"]),
        ("RealTerm or CoolTerm capture", text.encode("ascii"), 1, ["CR LF line ends"]),
        ("Arduino serial monitor", "".join((f"23:24:{14 + n // 1000:02d}.{n % 1000:03d} -> " + line if line else "")
                                           + "\r\n" for n, line in enumerate(lines)).encode("ascii"), 1,
         ["before each line, as the Arduino IDE's serial monitor's timestamp"]),
    ]
    for form in ("today", "older default", "elapsed"):
        stamped = "".join(tera_term_stamp(form, n) + line + "\r\n" for n, line in enumerate(lines))
        out.append((f"Tera Term timestamps, {form}", stamped.encode("ascii"), 1,
                    ["prefix: '" + tera_term_stamp(form, 0).rstrip() + " ' before each line, as Tera Term's timestamp"]))
    return out


def run_checker(command, path):
    run = subprocess.run(command + [path], capture_output=True, timeout=60)
    return run.returncode, (run.stdout + run.stderr).decode("utf-8", "replace").replace("\r\n", "\n")


def all_cases(command, report, work):
    lines = lines_of(report)
    # The changed line's place in the report (0 when only listing the cases).
    changed_index = next((i for i, line in enumerate(lines) if line.startswith(CHANGED_FROM)), 0)
    changed = [line.replace(CHANGED_FROM, CHANGED_TO) for line in lines]
    cases = Cases()

    def written(name, data):
        path = os.path.join(work, name.replace(" ", "_").replace(",", "") + ".txt")
        with open(path, "wb") as f:
            f.write(data)
        return path

    for (title, data, first, said), (_, wrong, _, _) in zip(shapes(lines), shapes(changed)):
        def correct(title=title, data=data, said=said):
            status, out = run_checker(command, written(title, data))
            expect_output(status, out, 0, ["result: identical", "TDH line              identical"] + said)
        cases.add(title + ", correct", correct)

        def one_digit(title=title, wrong=wrong, first=first, said=said):
            status, out = run_checker(command, written(title + " changed", wrong))
            line = first + changed_index
            expect_output(status, out, 1, ["result: different", "spectrum listing      1 of 128 lines differ",
                                     f"line {line}, index 36: result_r:1.000001, expected result_r:1.000000"] + said)
        cases.add(title + ", one digit changed", one_digit)

    printable = crlf(line.replace("\t", "") for line in lines)

    def putty_printable_output():
        # PuTTY's "Printable output" logs what the terminal prints, and a tab
        # only moves its cursor: the tabs are missing from the log.
        status, out = run_checker(command, written("putty printable", (PUTTY_HEADER.format(0) + printable).encode()))
        expect_output(status, out, 1, ["result: different", "all numbers are identical, but the whitespace",
                                 "PuTTY's log does in its \"Printable output\" mode",
                                 "choose \"All session output\" in PuTTY's Session > Logging"],
                ["tio --log"])
    cases.add("PuTTY printable output", putty_printable_output)

    def putty_printable_output_one_digit_changed():
        data = PUTTY_HEADER.format(0) + crlf(line.replace("\t", "") for line in changed)
        status, out = run_checker(command, written("putty printable changed", data.encode()))
        expect_output(status, out, 1, ["result: different", "1 of 128 lines differ",
                                 f"line {2 + changed_index}, index 36: result_r:1.000001"],
                ["all numbers are identical"])
    cases.add("PuTTY printable output, one digit changed", putty_printable_output_one_digit_changed)

    def putty_log_appended_to():
        # An appended log holds a header each time PuTTY opened it: here two
        # sessions, each with the whole report.
        data = PUTTY_HEADER.format(0) + crlf(lines) + PUTTY_HEADER.format(5) + crlf(lines)
        status, out = run_checker(command, written("putty appended", data.encode()))
        expect_output(status, out, 0, ["result: identical", "log: 2 PuTTY log header line(s)",
                                 "reports: 2 in the capture, each compared: a log appended to, which PuTTY opened "
                                 "again 1 time(s), each time before a report",
                                 "report 2: lines 528 to 1052, after PuTTY opened its log again at line 527 (a log "
                                 "appended to), complete: identical"],
                ["the program started again"])
    cases.add("PuTTY log appended to", putty_log_appended_to)

    def whitespace_of_an_unknown_program():
        # Tabs dropped with nothing that tells the program: the advice names
        # the logging programs of both systems.
        status, out = run_checker(command, written("no header printable", printable.encode()))
        expect_output(status, out, 1, ["result: different", "tio --log", "on Windows PuTTY's \"All session output\" log"],
                ["PuTTY's Session > Logging"])
    cases.add("tabs dropped by an unknown program", whitespace_of_an_unknown_program)

    def utf16_not_a_report():
        # The encoding is said even where no report was found.
        status, out = run_checker(command, written("utf16 no banner", "\ufeffhello\r\nworld\r\n".encode("utf-16-le")))
        expect_output(status, out, 2, ["not a report", "encoding: UTF-16LE with a byte-order mark"])
    cases.add("UTF-16 without a report", utf16_not_a_report)

    def odd_byte_at_the_end():
        data = ("\ufeff" + crlf(lines)).encode("utf-16-le") + b"\x00"
        status, out = run_checker(command, written("utf16 odd", data))
        expect_output(status, out, 0, ["result: identical", "ends with half a code unit, an odd byte, which was dropped"])
    cases.add("UTF-16 with an odd byte at the end", odd_byte_at_the_end)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    runner = rest[rest.index("--") + 1:] if "--" in rest else []
    rest = rest[:rest.index("--")] if "--" in rest else rest
    with tempfile.TemporaryDirectory(prefix="windows_captures.") as work:
        if listing:
            return list_cases(all_cases([], b"", work))
        if len(rest) != 2:
            sys.exit(__doc__)
        program, reference_dir = rest
        with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
            report = f.read()
        return 1 if run_cases(all_cases(runner + [program], report, work), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
