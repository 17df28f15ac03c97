#!/usr/bin/env python3
"""Whole captures as boards and their logs give them, each judged as a
whole: several reports in one capture (a reset loop, a watchdog, a log kept
across runs), noise beside a report (a bootloader's progress bar, runs of NUL
or 0xFF bytes, a long line after the TDH line), two boards in one log, a TDH
line computed otherwise, captures cut short, journalctl's forms of a real
journal, and bytes read at the wrong baud rate.

Every capture is made from the analysers' own output, read from the real
programs as they run (checked here against the committed references, which
their end-to-end tests prove byte for byte), or from a real capture of a
wrong build (captures/README.md). Each case asserts the exit status, the
result, the lines the verdict names, and that the hints given are exactly
those expected, by their causes in the JSON verdict. The noise cases are
also read live, through a pseudo-terminal.

Usage: whole_captures.py [--list] [--case NAME]... REPORT_CHECK REFERENCE_DIR CAPTURE_DIR ANALYSER_DIR
"""
import json
import os
import select
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
from harness import Cases, Failure, case_options, end_process, list_cases, require_gone, run_cases  # noqa: E402


NEWLINE = b"\n"


def program_output(analyser, limit=10):
    """The 525 lines the analyser writes, read as it runs; it must still be
    running, idle, once they have come, and is then ended by its PID."""
    proc = subprocess.Popen([analyser], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + limit
        data = b""
        while data.count(NEWLINE) < 525:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([proc.stdout], [], [], max(left, 0))
            if not ready:
                raise Failure(f"{analyser}: {data.count(NEWLINE)} lines in {limit} s")
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                raise Failure(f"{analyser} ended after {data.count(NEWLINE)} lines")
            data += chunk
        time.sleep(0.2)
        if proc.poll() is not None:
            raise Failure(f"{analyser} ended after its report")
        return data
    finally:
        pid = proc.pid
        end_process(proc)
        proc.stdout.close()
        require_gone(pid, analyser)


def uart_misread(data, sent_baud, read_baud):
    """The bytes a UART set to `read_baud` takes from `data` sent at
    `sent_baud`, 8N1 on both ends: the line sampled 16 times a bit of the
    receiver's, each byte begun at a falling edge, its bits taken at their
    middles, a byte whose stop bit is low (a framing error) read as NUL, as
    Linux reads one without PARMRK or IGNPAR."""
    bits = [1] * 20
    for byte in data:
        bits += [0] + [(byte >> k) & 1 for k in range(8)] + [1]
    bits += [1] * 20
    oversample = 16
    step = sent_baud / (read_baud * oversample)  # sent bits per sample
    samples = int(len(bits) / step)

    def level(n):
        return bits[min(int(n * step), len(bits) - 1)]
    out = bytearray()
    n = 0
    while n < samples:
        if level(n) == 1 or level(n + oversample // 2) == 1:
            n += 1
            continue
        middle = n + oversample // 2
        value = sum(level(middle + (k + 1) * oversample) << k for k in range(8))
        stop = level(middle + 9 * oversample)
        out.append(value if stop == 1 else 0)
        n = middle + 9 * oversample
    return bytes(out)


def interleaved(first, second, tags=(b"", b"")):
    """Two reports line by line, as one logger records two boards at once."""
    a = [tags[0] + line for line in first.splitlines(keepends=True)]
    b = [tags[1] + line for line in second.splitlines(keepends=True)]
    return b"".join(x for pair in zip(a, b) for x in pair)


def progress_bar():
    """A bootloader's progress bar, redrawn in place with CR three times:
    one line of some 20 KB."""
    frames = b"".join(b"\rflashing %3d%% [" % p + b"#" * (p // 2) + b" " * (50 - p // 2) + b"]" for p in range(101))
    return frames * 3


class Checker:
    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.count = 0

    def file(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def judge(self, args):
        """(status, text, JSON verdicts as a list) of report_check ARGS."""
        self.count += 1
        json_path = os.path.join(self.work, f"verdict{self.count}.json")
        run = subprocess.run([self.program, "--json", json_path] + args, capture_output=True, timeout=60)
        with open(json_path) as f:
            verdicts = json.load(f)
        verdicts = verdicts if isinstance(verdicts, list) else [verdicts]
        return run.returncode, run.stdout.decode("utf-8", "replace") + run.stderr.decode("utf-8", "replace"), verdicts

    def judge_live(self, data, timeout=5):
        """The checker reading `data` live from a pseudo-terminal, written
        once it has set the line up, in pieces as a UART delivers them."""
        master, slave = os.openpty()
        self.count += 1
        json_path = os.path.join(self.work, f"verdict{self.count}.json")
        proc = subprocess.Popen([self.program, "--timeout", str(timeout), "--json", json_path, os.ttyname(slave)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 10
            while termios.tcgetattr(slave)[3] & termios.ICANON:
                if time.monotonic() > deadline or proc.poll() is not None:
                    raise Failure("the checker never put the line in raw mode")
                time.sleep(0.005)
            for at in range(0, len(data), 256):
                os.write(master, data[at:at + 256])
            out, _ = proc.communicate(timeout=timeout + 30)
        finally:
            end_process(proc)
            os.close(master)
            os.close(slave)
        with open(json_path) as f:
            verdict = json.load(f)
        return proc.returncode, out.decode("utf-8", "replace"), [verdict]


def expect(found, status, texts=(), hints=(), absent=(), verdicts=1):
    """The exit status, the lines named, and exactly these hints (by cause)
    in each verdict."""
    got_status, text, judged = found
    problems = []
    if got_status != status:
        problems.append(f"exit status {got_status}, want {status}")
    if len(judged) != verdicts:
        problems.append(f"{len(judged)} verdicts, want {verdicts}")
    problems += [f"missing {t!r}" for t in texts if t not in text]
    problems += [f"unexpected {t!r}" for t in absent if t in text]
    causes = [[h["cause"] for h in v["hints"]] for v in judged]
    want = [list(hints)] * len(judged) if not hints or isinstance(hints[0], str) else [list(h) for h in hints]
    if causes != want:
        problems.append(f"hints {causes}, want {want}")
    if problems:
        raise Failure("; ".join(problems) + "\n" + "".join("     | " + line + "\n" for line in text.splitlines()))
    return judged


def states(verdict):
    return [r["state"] for r in verdict["reports"]]


def all_cases(program, reference_dir, capture_dir, analyser_dir, work):
    cases = Cases()
    checker = Checker(program, work)
    outputs = {}

    def output(table):
        """The analyser's own report, read from the running program once."""
        if table not in outputs:
            made = program_output(os.path.join(analyser_dir, f"analyse_signal_{table}"))
            with open(os.path.join(reference_dir, f"analyse_signal_{table}.txt"), "rb") as f:
                if made != f.read():
                    raise Failure(f"analyse_signal_{table}'s output is not its committed reference")
            outputs[table] = made
        return outputs[table]

    def in_file(name, data, *options):
        return checker.judge(list(options) + [checker.file(name, data)])

    def amplitude_7_off(report):
        changed = report.replace(b"amplitude:0.964753", b"amplitude:0.964754", 1)
        assert changed != report
        return changed

    # Every report of a capture compared: the result is the worst of them.
    def three_reports_the_second_different():
        two = output(2)
        judged = expect(in_file("three.txt", two + amplitude_7_off(two) + two), 1, [
            "reports: 3 in the capture, each compared: the program started 2 more time(s) after the first",
            "report 2: lines 526 to 1050, complete: different, 1 listing line(s) differ, 0 layout problem(s)",
            "  line 927, index 7: amplitude:0.964754, expected amplitude:0.964753",
            "report 3: lines 1051 to 1575, complete: identical", "result: different"])
        if states(judged[0]) != ["identical", "different", "identical"]:
            raise Failure(f"the reports' states: {states(judged[0])}")
        line = judged[0]["reports"][1]["listings"][3]["lines"][0]
        if (line["line"], line["index"], line["captured"].strip()) != (927, 7, "indice 7\t amplitude:0.964754"):
            raise Failure(f"the second report's differing line in JSON: {line}")
    cases.add("three reports, the second different", three_reports_the_second_different)

    def four_reports_the_third_different():
        two = output(2)
        judged = expect(in_file("four.txt", two + two + amplitude_7_off(two) + two), 1, [
            "report 3: lines 1051 to 1575, complete: different, 1 listing line(s) differ",
            "  line 1452, index 7: amplitude:0.964754, expected amplitude:0.964753", "result: different"])
        if states(judged[0]) != ["identical", "identical", "different", "identical"]:
            raise Failure(f"the reports' states: {states(judged[0])}")
    cases.add("four reports, the third different", four_reports_the_third_different)

    def a_reset_loop_of_correct_reports():
        judged = expect(in_file("loop.txt", output(3) * 6), 0, [
            "reports: 6 in the capture, each compared: the program started 5 more time(s) after the first "
            "(a board in a reset loop, a watchdog, or a log kept across runs)",
            "report 6: lines 2626 to 3150, complete: identical", "result: identical"])
        if states(judged[0]) != ["identical"] * 6 or [r["same_as"] for r in judged[0]["reports"][1:]] != [1] * 5:
            raise Failure(f"the reports: {judged[0]['reports']}")
    cases.add("a reset loop of correct reports", a_reset_loop_of_correct_reports)

    # A reset in the middle of a line: the banner follows what the line had.
    def a_partial_middle_report():
        two = output(2)
        expect(in_file("partial.txt", two + two[:9000] + two), 0, [
            "report 2: lines 526 to 794, cut short by the next start: identical as far as it goes",
            "report 3: lines 795 to 1319, complete: identical", "result: identical"])
    cases.add("a partial middle report", a_partial_middle_report)

    # A reset in the middle of a line, and a line end before the banner: the
    # line as far as it came is the beginning of the right one.
    def a_partial_middle_report_its_last_line_cut():
        two = output(2)
        expect(in_file("partial_line.txt", two + two[:9000] + b"\r\n" + two), 0, [
            "report 2: lines 526 to 795, cut short by the next start: identical as far as it goes",
            "report 3: lines 796 to 1320, complete: identical", "result: identical"])
    cases.add("a partial middle report, its last line cut", a_partial_middle_report_its_last_line_cut)

    def a_partial_middle_report_that_differs():
        two = output(2)
        wrong = two[:9000].replace(b"samples_r:3849", b"samples_r:3848", 1)
        expect(in_file("partial_wrong.txt", two + wrong + two), 1, [
            "report 2: lines 526 to 794, cut short by the next start: different, 1 listing line(s) differ",
            "samples_r:3848, expected samples_r:3849", "result: different"])
    cases.add("a partial middle report that differs", a_partial_middle_report_that_differs)

    def a_report_cut_by_a_reset_before_the_judged_one():
        two = output(2)
        expect(in_file("reset_first.txt", two[:9000] + two), 0, [
            "report 1: lines 1 to 269, cut short by the next start: identical as far as it goes",
            "report 2: lines 270 to 794, complete: the report judged above", "result: identical"],
            ["started_twice"])
    cases.add("a report cut by a reset before the judged one", a_report_cut_by_a_reset_before_the_judged_one)

    # Noise beside a report: skipped and noted, in a file and read live.
    noise = [
        ("a progress bar before the banner", lambda two: b"U-Boot 2023.01\n" + progress_bar() + b"\n" + two,
         ["report: lines 3 to 527; 2 line(s) before it ignored",
          "noise: 1 line(s) longer than 4096 bytes beside the report skipped, the first at line 2, the longest "
          "20301 bytes at line 2"]),
        ("5000 NUL bytes before the banner", lambda two: b"\0" * 5000 + two,
         ["report: lines 1 to 525; text before the banner on its line ignored",
          "noise: 1 line(s) longer than 4096 bytes beside the report skipped, the first at line 1, the longest "
          "5022 bytes at line 1"]),
        ("a run of 0xFF bytes before the banner", lambda two: b"\xff" * 5000 + b"\n" + two,
         ["report: lines 2 to 526; 1 line(s) before it ignored",
          "noise: 1 line(s) longer than 4096 bytes beside the report skipped, the first at line 1, the longest "
          "5000 bytes at line 1"]),
    ]
    for title, make, texts in noise:
        def in_a_file(make=make, texts=texts, title=title):
            expect(in_file(title.replace(" ", "_") + ".txt", make(output(2))), 0, texts + ["result: identical"])

        def read_live(make=make, texts=texts):
            expect(checker.judge_live(make(output(2))), 0, texts + ["(read live, up to the TDH line)",
                                                                    "result: identical"])
        cases.add(f"noise: {title}", in_a_file)
        cases.add(f"noise: {title}, read live", read_live)

    def noise_a_long_line_after_the_tdh_line():
        expect(in_file("after.txt", output(2) + b"x" * 6000 + b"\n"), 0, [
            "report: lines 1 to 525; 1 line(s) after the TDH line ignored",
            "noise: 1 line(s) longer than 4096 bytes beside the report skipped, the first at line 526, the longest "
            "6000 bytes at line 526", "result: identical"])
    cases.add("noise: a long line after the TDH line", noise_a_long_line_after_the_tdh_line)

    def noise_a_long_line_inside_the_report():
        lines = output(2).splitlines(keepends=True)
        lines[300] = b"\0" * 5000 + b"\n"
        expect(in_file("inside.txt", b"".join(lines)), 1, [
            "inside.txt:301: a line of 5000 bytes in the spectrum listing, longer than any report line",
            "spectrum listing      1 of 128 lines differ, first at index 36", "result: different"],
            ["few_lines"], ["noise:"])
    cases.add("noise: a long line inside the report", noise_a_long_line_inside_the_report)

    # Two boards in one log.
    def two_boards_tagged():
        judged = expect(in_file("tagged.txt", interleaved(output(2), output(3), (b"[ttyACM0] ", b"[ttyACM1] "))), 0, [
            "capture: " + os.path.join(work, "tagged.txt") + ", the lines tagged '[ttyACM0] '",
            "source: the lines that begin with '[ttyACM0] ', one of 2 sources whose lines alternate in this log",
            "table: signal_2 (all 128 samples)", "table: signal_3 (all 128 samples)",
            "checked 2 captures: 2 identical, 0 different, 0 not a report"], verdicts=2,
            absent=["started again", "started 1 more"])
        if [v["source"]["tag"] for v in judged] != ["[ttyACM0] ", "[ttyACM1] "]:
            raise Failure(f"the sources: {[v['source'] for v in judged]}")
    cases.add("two boards tagged", two_boards_tagged)

    def two_boards_tagged_one_different():
        with open(os.path.join(capture_dir, "fma_analyse_signal_2.txt"), "rb") as f:
            fused = f.read()
        expect(in_file("tagged_fused.txt", interleaved(output(3), fused, (b"[ttyACM0] ", b"[ttyACM1] "))), 1, [
            "spectrum listing      64 of 128 lines differ, first at index 1",
            "  line 532, index 1: result_r:-0.006884, expected result_r:-0.007735",
            "checked 2 captures: 1 identical, 1 different, 0 not a report"], [[], ["fused_or_extended"]], verdicts=2)
    cases.add("two boards tagged, one different", two_boards_tagged_one_different)

    def two_boards_untagged():
        expect(in_file("untagged.txt", interleaved(output(2), output(3))), 1, [
            "hint: the lines of two reports alternate", "cannot be told apart", "result: different"],
            ["two_sources"], ["started again", "started twice", "more time(s)"])
    cases.add("two boards untagged", two_boards_untagged)

    # A TDH line that differs alone.
    def tdh_summed_from_bin_1():
        with open(os.path.join(capture_dir, "tdh_from_bin_1_analyse_signal_2.txt"), "rb") as f:
            capture = f.read()
        expect(checker.judge([checker.file("bin1.txt", capture)]), 1, [
            "amplitude listing     identical", "TDH line              differs: 'TDH : 1.018716', expected "
            "'TDH : 0.194376'", "only the TDH line differs, in 6 of its 14 characters"],
            ["distortion_step"], ["byte changed"])
    cases.add("TDH summed from bin 1", tdh_summed_from_bin_1)

    def tdh_one_character_changed():
        expect(in_file("tdh1.txt", output(2).replace(b"TDH : 0.194376", b"TDH : 0.194386")), 1, [
            "only one line differs, line 525 (the TDH line)"], ["few_lines"])
    cases.add("TDH, one character changed", tdh_one_character_changed)

    # Cuts: whole buffers say a stream never flushed, any other size where
    # the capture ended.
    for size, texts in (
            (4096, ["it stops at line 105, in the sample listing, in the middle of a line, and the capture file is "
                    "exactly 4096 bytes, a whole number of buffers"]),
            (8192, ["it stops at line 243, in the bit-reversal listing, in the middle of a line, and the capture "
                    "file is exactly 8192 bytes"]),
            (9000, ["it stops at line 270, in the spectrum listing, in the middle of a line, where the capture ended, "
                    "at byte 9000, in line 270: "]),
            (10794, ["it stops at line 305, in the spectrum listing, in the middle of a line, where the capture "
                     "ended, at byte 10794, in line 305: "]),
            (17314, ["it stops at line 458, in the amplitude listing, where the capture ended, at byte 17314, in "
                     "line 458: "])):
        def cut(size=size, texts=texts):
            absent = [] if size % 512 == 0 else ["flush", "buffer"]
            expect(in_file(f"cut{size}.txt", output(2)[:size]), 1, texts + ["result: different"], ["cut_short"],
                   absent)
        cases.add(f"cut at {size} bytes", cut)

    def cut_after_the_bit_reversal_listing():
        lines = output(2).splitlines(keepends=True)
        expect(in_file("cut_listing.txt", b"".join(lines[:263])), 1, [
            "bit-reversal listing  identical",
            "it stops at line 263, after the bit-reversal listing, before the spectrum listing, where the capture "
            "ended"], ["cut_short"], ["in the bit-reversal listing"])
    cases.add("cut after the bit-reversal listing", cut_after_the_bit_reversal_listing)

    # journalctl's forms of one journal, written by systemd's own tools.
    journal_tools = ["journalctl", "systemd-journal-remote"]

    def journal(form):
        from journal_capture import journal_outputs
        folder = tempfile.mkdtemp(dir=work)
        return journal_outputs(output(2), folder)[form]

    def journalctl_short():
        expect(in_file("journal_short.txt", journal("short")), 1, [
            "as journalctl does without --all, which shows each tab as eight spaces: read the journal with "
            "journalctl --all, or with -o cat", "result: different"], ["whitespace_changed"],
            ["a copy from a terminal window"])
    cases.add("journalctl without --all", journalctl_short, needs=journal_tools)

    def journalctl_all():
        expect(in_file("journal_all.txt", journal("all")), 0, ["result: identical"])
    cases.add("journalctl --all", journalctl_all, needs=journal_tools)

    def journalctl_cat():
        expect(in_file("journal_cat.txt", journal("cat")), 0, ["result: identical"])
    cases.add("journalctl -o cat", journalctl_cat, needs=journal_tools)

    # The wrong baud rate: the report sent at one speed, read at another.
    baud_words = "bytes are not text: the line is read at another baud rate or framing than the board sends"

    def sent_at_57600_read_at_115200():
        misread = uart_misread(output(2), 57600, 115200)
        if sum(1 for b in misread if 0x20 <= b < 0x7f or b in b"\t\r\n") * 10 > len(misread):
            raise Failure("the misread bytes are mostly text: the simulation is wrong")
        expect(in_file("57600.txt", misread), 2, ["not a report: no line ends with the banner", baud_words],
               ["baud_rate"])
    cases.add("sent at 57600 baud, read at 115200", sent_at_57600_read_at_115200)

    def sent_at_115200_read_at_57600():
        expect(in_file("115200.txt", uart_misread(output(2), 115200, 57600)), 2, [baud_words], ["baud_rate"])
    cases.add("sent at 115200 baud, read at 57600", sent_at_115200_read_at_57600)

    def sent_at_57600_read_live_at_115200():
        expect(checker.judge_live(uart_misread(output(2), 57600, 115200), timeout=2), 2, [
            "nothing readable arrived in 2 s", baud_words], ["baud_rate"])
    cases.add("sent at 57600 baud, read live at 115200", sent_at_57600_read_live_at_115200)

    def text_that_is_no_report_gets_no_baud_hint():
        expect(in_file("notes.txt", b"U-Boot 2023.01\nDRAM: 512 MiB\nbooting...\n" * 20), 2,
               ["not a report"], [])
    cases.add("text that is no report gets no baud hint", text_that_is_no_report_gets_no_baud_hint)
    return cases


def main():
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(all_cases("report_check", "", "", "", ""))
    if len(rest) != 4:
        sys.exit(__doc__)
    program, reference_dir, capture_dir, analyser_dir = rest
    with tempfile.TemporaryDirectory(prefix="whole_captures.") as work:
        return 1 if run_cases(all_cases(program, reference_dir, capture_dir, analyser_dir, work), chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
