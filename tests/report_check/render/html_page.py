#!/usr/bin/python3
"""report_check --html in a real browser: Debian's chromium, driven through
chromium-driver by python3-selenium, loads each page from disk with the
network off and checks what a person sees.

For a table of captures (identical, an FMA build, x87, cut short, no report,
a second report that differs, a hostile capture) each page must:
- be valid UTF-8 whatever the capture held, hold no <script>, load nothing
  (no request but the page's own, no resource) and log no console message;
- say the result in words, the one the text verdict gives;
- mark as many lines as the text verdict counts differing lines, each with
  its differing characters marked on both sides, its captured cell the
  capture's line and its expected cell the expected report's line, as
  their files hold them, and fold the identical ones under their count,
  opened by a click;
- draw one point per readable amplitude line of each report (128 for a
  complete one) at the level in dB that plot_spectrum.sh gives it, computed
  here again from that report's own lines, the capture's and the expected
  report's (the reference file, or the report --print wrote), and one band
  per differing bin;
- fit 1280x800 and a phone's 390 pixels without scrolling sideways.
A capture holding <script>alert(1)</script>, &amp;, quotes and invalid
UTF-8, before its banner, in its report and after its TDH line, must show
them as text and run nothing. Every page holds the capture as read, folded,
closed at first: its text, once opened, is the capture's bytes decoded here
again, each invalid or control byte as \\xNN; of a capture larger than the
bound, its first MiB and the count of bytes left out.

Each page is a case of its own, in a browser of its own (chromium starts
in under a second).

Usage: html_page.py [--list | --case NAME] REPORT_CHECK REFERENCE_DIR CAPTURE_DIR ANALYSE_SIGNAL_2
       html_page.py --screenshot PNG REPORT_CHECK CAPTURE
With REPORT_CHECK_CRLF_ANALYSER=1 in the environment, ANALYSE_SIGNAL_2 is a
Windows program, whose lines end in CR LF.
Run it with Debian's own interpreter, /usr/bin/python3: python3-selenium is
installed for it, not for another python3 that may come first on PATH.
Without chromium, chromedriver or selenium a case says which is missing and
is skipped (status 77).
"""
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from harness import Cases, Failure, case_options, list_cases, run_cases  # noqa: E402
import how_read  # noqa: E402

NEEDS = ("chromium", "chromedriver", "selenium")
try:  # a case without them is skipped, saying so; --list needs none of them
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    pass

CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
FLOOR_DB, CEILING_DB = -140.0, 45.0
AMPLITUDE_LINE = re.compile(rb"^ indice ([0-9]+)\t amplitude:([-0-9.]+|-?inf|-?nan) \r?$")
HOSTILE = b"<script>alert(1)</script> &amp; \"double\" 'single' \xff\xfe\xc0\xaf end"
KEPT_BYTES = 1024 * 1024  # of a capture, shown on its page
HERE = os.path.dirname(os.path.abspath(__file__))
# Set for an analyser that ends each line it prints in CR LF, as a Windows
# program's standard output in text mode does.
CRLF_ANALYSER = os.environ.get("REPORT_CHECK_CRLF_ANALYSER") == "1"
SAMPLES_DIR = os.path.join(HERE, "..", "..", "samples")


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium refuses to run as root with its sandbox
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
    return driver


def open_page(driver, path, width, height):
    driver.set_window_size(width, height)
    driver.get_log("browser")
    driver.get_log("performance")
    url = "file://" + os.path.abspath(path)
    driver.get(url)
    return url


def check_loaded_nothing(driver, url, name):
    console = driver.get_log("browser")
    assert not console, f"{name}: console messages {console}"
    events = [json.loads(entry["message"])["message"] for entry in driver.get_log("performance")]
    requests = [e["params"]["request"]["url"] for e in events if e["method"] == "Network.requestWillBeSent"]
    assert requests == [url.replace(" ", "%20")], f"{name}: requests besides the page itself: {requests}"
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0, name
    assert driver.execute_script("return document.scripts.length") == 0, f"{name}: a script element"
    try:
        text = driver.switch_to.alert.text
        raise AssertionError(f"{name}: an alert opened: {text}")
    except NoAlertPresentException:
        pass


def check_fits(driver, path, name):
    for width, height in ((1280, 800), (390, 844)):
        open_page(driver, path, width, height)
        inner, scroll = driver.execute_script(
            "return [document.documentElement.clientWidth, document.documentElement.scrollWidth]")
        assert scroll <= inner, f"{name}: {scroll} pixels wide in a window {inner} wide"


def text_differing_lines(text):
    """The differing lines of the first report, as the text verdict counts them."""
    total = 0
    for line in text.splitlines():
        if line.startswith("report "):
            continue
        found = re.match(r"(sample|bit-reversal|spectrum|amplitude) listing +(\d+) of 128 lines differ", line)
        total += int(found.group(2)) if found else 0
        total += 128 if re.match(r"(sample|bit-reversal|spectrum|amplitude) listing +missing$", line) else 0
    return total


def levels(capture_bytes):
    """bin -> dB of the first report in a file, as plot_spectrum.sh computes them."""
    amplitude = {}
    for raw in capture_bytes.split(b"\n"):
        found = AMPLITUDE_LINE.match(raw)
        if found and int(found.group(1)) not in amplitude:
            amplitude[int(found.group(1))] = float(found.group(2))
    positive = [a for b, a in amplitude.items() if b >= 1 and a > 0]
    reference = amplitude[1] if amplitude.get(1, 0) > 0 else max(positive) if positive else 1.0
    result = {}
    for b, a in amplitude.items():
        db = 20 * math.log10(a / reference) if a > 0 else FLOOR_DB
        result[b] = min(max(db, FLOOR_DB), CEILING_DB)
    return result


def check_series(section, name, series, report_bytes):
    """The points of one series drawn at the levels of its report's own
    amplitude lines, one per readable line; no points without a report."""
    titles = [e.get_attribute("textContent")
              for e in section.find_elements(By.CSS_SELECTOR, f"svg .{series} .point title")]
    want_db = levels(report_bytes) if report_bytes is not None else {}
    assert len(titles) == len(want_db), f"{name}: {len(titles)} {series} points for {len(want_db)} lines"
    for title in titles:
        found = re.match(series + r" bin (\d+): amplitude \S+, (\S+) dB", title)
        assert found, title
        assert abs(float(found.group(2)) - want_db[int(found.group(1))]) < 0.0015, f"{name}: {title}"


def check_spectrum(section, name, capture_bytes, expected_bytes, text):
    check_series(section, name, "captured", capture_bytes)
    check_series(section, name, "expected", expected_bytes)
    bands = len(section.find_elements(By.CSS_SELECTOR, "svg .differing-bin"))
    found = re.search(r"^amplitude listing +(\d+) of 128", text, re.M)
    assert bands == (int(found.group(1)) if found else 0), f"{name}: {bands} differing bins"


def check_listings(driver, section, name, text):
    first = "[data-report=first] "
    marked = section.find_elements(By.CSS_SELECTOR, first + ".row.differs")
    assert len(marked) == text_differing_lines(text), f"{name}: {len(marked)} marked lines"
    for row in marked:
        # A character only one side has ("-0.000000", "0.000000") is marked on that side.
        if not row.find_elements(By.CSS_SELECTOR, ".missing"):
            assert row.find_elements(By.CSS_SELECTOR, "mark"), f"{name}: nothing marked in {row.text}"
    for listing in section.find_elements(By.CSS_SELECTOR, first + "section.listing:not(.tdh)"):
        folds = listing.find_elements(By.CSS_SELECTOR, "details.same")
        folded = 0
        for fold in folds:
            count = int(fold.find_element(By.TAG_NAME, "summary").get_attribute("textContent").split()[0])
            rows = fold.find_elements(By.CSS_SELECTOR, ".row")
            assert len(rows) == count and not rows[0].is_displayed(), f"{name}: a fold of {count}"
            folded += count
        assert folded + len(listing.find_elements(By.CSS_SELECTOR, ".row.differs")) == 128, name
    folds = section.find_elements(By.CSS_SELECTOR, first + "details.same")
    if folds:
        driver.execute_script("arguments[0].scrollIntoView()", folds[0])
        folds[0].find_element(By.TAG_NAME, "summary").click()
        assert folds[0].find_element(By.CSS_SELECTOR, ".row").is_displayed(), f"{name}: a click opened nothing"


# Of each differing row of a section, in every report the page shows: its
# listing's number, its index, its capture line's number (empty when missing),
# and each cell's text and classes, read in one call.
DIFFERING_ROWS = """
return Array.from(arguments[0].querySelectorAll('[data-report]')).flatMap(report =>
  Array.from(report.querySelectorAll('section.listing:not(.tdh)')).flatMap((listing, number) =>
    Array.from(listing.querySelectorAll('.row.differs')).map(row => [
      report.dataset.report, number,
      parseInt(row.querySelector('.index').textContent),
      row.querySelector('.line-number').textContent,
      row.querySelector('.text.captured').textContent,
      row.querySelector('.text.captured').classList.contains('missing'),
      row.querySelector('.text.expected').textContent])));
"""


def check_row_texts(driver, section, name, capture_bytes, expected_bytes):
    """Each differing row side by side: the captured cell's text, its marks
    aside, is the capture's line of that number, as read; the expected cell's
    is the expected report's line of that listing and index."""
    captured_lines = capture_bytes.split(b"\n")
    expected_lines = expected_bytes.decode("utf-8").split("\n")
    rows = driver.execute_script(DIFFERING_ROWS, section)
    for report, listing, index, number, captured, missing, expected in rows:
        where = f"{name}: {report} report, listing {listing}, index {index}"
        want = expected_lines[4 + 130 * listing + index]
        assert expected == want, f"{where}: expected cell {expected!r}, the expected report's line {want!r}"
        if missing:
            assert number == "" and captured == "missing", f"{where}: missing, yet {number!r} {captured!r}"
            continue
        line = shown_as_text(captured_lines[int(number) - 1])
        assert captured == line, f"{where}: captured cell {captured!r}, capture line {number} {line!r}"


def shown_as_text(data, lines=False):
    """The text a page shows of a capture's bytes: valid UTF-8 kept, each
    byte of an invalid sequence and each control character but the tab (and
    the line feed, for `lines`) as \\xNN (Python's own strict decoder says
    what is valid). Noise, from such a byte to the last one before 8
    characters of text in a row (or the end), is shown whole when it is 32
    bytes or fewer, else its elements up to 32 bytes and its length."""
    elements = []  # (shown, bytes, is text)
    i = 0
    while i < len(data):
        for length in (1, 2, 3, 4):
            try:
                character = data[i:i + length].decode("utf-8")
                break
            except UnicodeDecodeError:
                character = None
        control = character is not None and ((ord(character) < 0x20 and character not in ("\t\n" if lines else "\t"))
                                             or character == "\x7f")
        if character is None or control:
            elements.append((f"\\x{data[i]:02X}", 1, False))
            i += 1
        else:
            elements.append((character, len(character.encode("utf-8")), True))
            i += elements[-1][1]
    out, n = [], 0
    while n < len(elements):
        if elements[n][2]:
            out.append(elements[n][0])
            n += 1
            continue
        end = n + 1
        at = end
        while at < len(elements):
            if not elements[at][2]:
                at += 1
                end = at
                continue
            run = 0
            while at < len(elements) and elements[at][2] and run < 8:
                at += 1
                run += 1
            if run == 8 or at == len(elements):
                break
        noise = elements[n:end]
        size = sum(e[1] for e in noise)
        shown, taken = [], 0
        for e in noise:
            if taken >= 32:
                break
            shown.append(e[0])
            taken += e[1]
        out.append("".join(shown) + (f" \u2026 {size} bytes, mostly no text" if taken < size else ""))
        n = end
    return "".join(out)


def check_capture_shown(driver, section, name, capture_bytes):
    """The folded capture: closed at first, and once opened its bytes as text."""
    fold = section.find_element(By.CSS_SELECTOR, "details.capture")
    pre = fold.find_element(By.CSS_SELECTOR, "pre.capture-bytes")
    assert fold.get_attribute("open") is None and not pre.is_displayed(), f"{name}: the capture is not folded"
    shown = capture_bytes[:KEPT_BYTES]
    assert pre.get_attribute("textContent") == shown_as_text(shown, lines=True), f"{name}: the capture not shown as read"
    summary = fold.find_element(By.TAG_NAME, "summary")
    assert f"{len(capture_bytes)} bytes" in summary.get_attribute("textContent"), f"{name}: {summary.text}"
    left_out = [e.get_attribute("textContent") for e in fold.find_elements(By.CSS_SELECTOR, ".left-out")]
    more = len(capture_bytes) - len(shown)
    assert left_out == ([f"{more} more byte(s) not shown."] if more else []), f"{name}: {left_out}"
    driver.execute_script("arguments[0].scrollIntoView()", summary)
    summary.click()
    assert pre.is_displayed(), f"{name}: a click did not open the capture"


def check_text_verdict(section, name, verdict):
    """The text verdict on the page: the lines of the text form, as lines."""
    shown = section.find_element(By.CSS_SELECTOR, "pre.text-verdict").get_attribute("textContent").splitlines()
    # (The count of several captures' results is the run's, not a section's.)
    missing = [line for line in verdict.splitlines() if line and line not in shown and not line.startswith("checked ")]
    assert not missing, f"{name}: the page's text verdict lacks {missing[:3]} (it shows {shown[:3]})"


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def check_page(driver, program, name, captures, status, results, expected, work, arguments=None):
    """One page of the verdicts on `captures` (or on `arguments`, a --run of
    which `captures` holds the output), whose results are `results`, each
    compared with the report in its file of `expected` (None: with nothing)."""
    page = os.path.join(work, name.replace(" ", "_") + ".html")
    run = subprocess.run([program, "--html", page] + (arguments or captures), capture_output=True, timeout=60)
    text = run.stdout.decode("utf-8", "replace")
    assert run.returncode == status, f"{name}: status {run.returncode}\n{text}{run.stderr!r}"
    with open(page, "rb") as f:
        html = f.read()
    html.decode("utf-8")  # strict: every byte of the capture escaped into valid UTF-8
    url = open_page(driver, page, 1280, 800)
    sections = driver.find_elements(By.CSS_SELECTOR, "section.verdict")
    texts = re.split(r"^(?=capture: )", text, flags=re.M)[1:] if len(captures) > 1 else [text]
    assert len(sections) == len(captures) == len(results) == len(expected) == len(texts), name
    for section, capture, result, verdict, against in zip(sections, captures, results, texts, expected):
        shown = section.find_element(By.CSS_SELECTOR, ".result-text").text
        # The text says "result: ..." of a report, and "not a report" on standard error otherwise.
        worded = f"result: {result}" in verdict or result in run.stderr.decode("utf-8", "replace")
        assert result in shown and worded, f"{name}: result {shown!r}\n{text}"
        capture_bytes = file_bytes(capture)
        if "not a report" not in result:
            assert ("compared with: nothing" in verdict) == (against is None), f"{name}: compared with\n{verdict}"
            expected_bytes = file_bytes(against) if against is not None else None
            check_spectrum(section, name, capture_bytes, expected_bytes, verdict)
            check_listings(driver, section, name, verdict)
            if expected_bytes is not None:
                check_row_texts(driver, section, name, capture_bytes, expected_bytes)
        check_capture_shown(driver, section, name, capture_bytes)
        check_text_verdict(section, name, verdict)
    check_loaded_nothing(driver, url, name)
    check_fits(driver, page, name)
    return driver.find_element(By.TAG_NAME, "body").text, text


def make_captures(reference_dir, capture_dir, work):
    with open(os.path.join(reference_dir, "analyse_signal_2.txt"), "rb") as f:
        report = f.read()
    lines = report.split(b"\n")
    changed = report.replace(b"result_i:-13103.667969", b"result_i:-13103.667970", 1)
    hostile = b"\n".join(HOSTILE if i == 400 else line for i, line in enumerate(lines))
    files = {
        "cut short": report[:16000],
        "not a report": b"boot: ok\n<b>no report</b> & nothing else\n",
        "two reports": report + changed,
        # Its first line empty: a newline right after <pre> would be lost.
        "hostile & capture": b"\nbefore " + HOSTILE + b"\n" + hostile + b"after " + HOSTILE + b"\x1b[31m\r\n",
        "nothing to compare with": b"Calcul FFT 128 points!\n\n\n\n indice 0\t samples_r:x\t samples_i:0 \n",
        # After the report, a line read at a wrong baud rate: bytes that are
        # no text, which the page shows as spans with their lengths.
        "noise": report + bytes(random.Random(7).getrandbits(8) for _ in range(200000)) + b"\n",
        # Larger than the page shows: the lines after the report are ignored.
        "long": report + b"idle 0123456789\n" * (KEPT_BYTES // 16 + 1000),
    }
    paths = {}
    for name, data in files.items():
        paths[name] = os.path.join(work, name + ".txt")
        with open(paths[name], "wb") as f:
            f.write(data)
    return paths


def check_to_stdout(program, capture, work):
    """--html -: the same page on standard output, the text on standard error."""
    page = os.path.join(work, "file.html")
    to_file = subprocess.run([program, "--html", page, capture], capture_output=True, timeout=60)
    to_stdout = subprocess.run([program, "--html", "-", capture], capture_output=True, timeout=60)
    with open(page, "rb") as f:
        assert to_stdout.stdout == f.read(), "--html -: not the page written to a file"
    assert to_stdout.stderr == to_file.stdout + to_file.stderr and b"result: different" in to_stdout.stderr, \
        to_stdout.stderr[-300:]
    assert to_stdout.returncode == to_file.returncode == 1


def analyser_output(reference, work):
    """The bytes the analyser prints, which the page of its --run shows: the
    reference's, or with CR LF line ends."""
    if not CRLF_ANALYSER:
        return reference
    path = os.path.join(work, "crlf_" + os.path.basename(reference))
    with open(reference, "rb") as f, open(path, "wb") as out:
        out.write(f.read().replace(b"\n", b"\r\n"))
    return path


class Pages:
    """What a case reads: the places given on the command line, the captures
    made in its own folder, and its browser, started when first asked for."""

    def __init__(self, program, reference_dir, capture_dir, analyser, work):
        self.program, self.capture_dir, self.analyser, self.work = program, capture_dir, analyser, work
        self.made = make_captures(reference_dir, capture_dir, work)
        self.ref = os.path.join(reference_dir, "analyse_signal_2.txt")
        self.ref3 = os.path.join(reference_dir, "analyse_signal_3.txt")
        self.started = None

    def captured(self, name):
        return os.path.join(self.capture_dir, name)

    @property
    def driver(self):
        if self.started is None:
            self.started = browser(os.path.join(self.work, "profile"))
        return self.started

    def page(self, name, captures, status, results, expected, arguments=None):
        return check_page(self.driver, self.program, name, captures, status, results, expected, self.work, arguments)

    def quit(self):
        if self.started is not None:
            self.started.quit()


cases = Cases(needs=NEEDS)
# The text's lines on what was undone to a capture before it was read.
READING_KINDS = ("decoded: ", "encoding: ", "log: ", "escapes: ", "prefix: ")
# (name, captures, exit status, result, the expected report) of the pages
# that need nothing more.
SIMPLE = [
    ("identical", lambda p: [p.ref], 0, "identical", lambda p: p.ref),
    ("fma", lambda p: [p.captured("fma_analyse_signal_2.txt")], 1, "different", lambda p: p.ref),
    ("x87", lambda p: [p.captured("x87_analyse_signal_3.txt")], 1, "different", lambda p: p.ref3),
    ("cut short", lambda p: [p.made["cut short"]], 1, "different", lambda p: p.ref),
    ("not a report", lambda p: [p.made["not a report"]], 2, "not a report", lambda p: None),
]
for title, captures, status, result, expected in SIMPLE:
    cases.add(title, lambda p, title=title, captures=captures, status=status, result=result, expected=expected:
              p.page(title, captures(p), status, [result], [expected(p)]))


@cases
def two_reports(p):
    p.page("two reports", [p.made["two reports"]], 1, ["different"], [p.ref])
    open_page(p.driver, os.path.join(p.work, "two_reports.html"), 1280, 800)
    second = len(p.driver.find_elements(By.CSS_SELECTOR, "[data-report=report-2] .row.differs"))
    assert second == 1, f"two reports: {second} marked lines in the second"


@cases
def hostile(p):
    body, _ = p.page("hostile", [p.made["hostile & capture"]], 1, ["different"], [p.ref])
    for shown in ("hostile & capture.txt", "<script>alert(1)</script>", "&amp;", "\"double\" 'single'", "\\xFF\\xFE\\xC0\\xAF end"):
        assert shown in body, f"hostile: {shown!r} not shown as text"
    # Before the banner and after the TDH line, in the capture as read.
    driver = p.driver
    open_page(driver, os.path.join(p.work, "hostile.html"), 1280, 800)
    fold = driver.find_element(By.CSS_SELECTOR, "details.capture")
    fold.find_element(By.TAG_NAME, "summary").click()
    capture = fold.find_element(By.CSS_SELECTOR, "pre.capture-bytes").text
    hostile = "<script>alert(1)</script> &amp; \"double\" 'single' \\xFF\\xFE\\xC0\\xAF end"
    for line in ("before " + hostile, "after " + hostile + "\\x1B[31m\\x0D"):
        assert line in capture.splitlines(), f"hostile: {line!r} not shown in the capture"
    check_loaded_nothing(driver, "file://" + os.path.join(p.work, "hostile.html"), "hostile, opened")


@cases
def samples_given(p):
    """The report of other samples, given: compared with theirs, which --print wrote."""
    samples = os.path.join(SAMPLES_DIR, "clipped_sine.txt")
    printed = subprocess.run([p.program, "--print", "--samples", samples], capture_output=True, timeout=60)
    assert printed.returncode == 0, printed.stderr
    p.made["samples given"] = os.path.join(p.work, "clipped.txt")
    with open(p.made["samples given"], "wb") as f:
        f.write(printed.stdout)
    p.page("samples given", [p.made["samples given"]], 0, ["identical"], [p.made["samples given"]],
           ["--samples", samples, p.made["samples given"]])
    facts = p.driver.find_element(By.CSS_SELECTOR, "dl.facts").text
    assert f"the samples in {samples}" in facts, facts


@cases
def nothing_to_compare_with(p):
    """A report whose samples cannot be read: nothing to compare it with."""
    p.page("nothing to compare with", [p.made["nothing to compare with"]], 1, ["different"], [None])
    facts = p.driver.find_element(By.CSS_SELECTOR, "dl.facts").text
    assert "compared with\nnothing: " in facts, facts


@cases
def long(p):
    """Of a capture larger than the bound, its first MiB."""
    p.page("long", [p.made["long"]], 0, ["identical"], [p.ref])


@cases
def noise(p):
    """Noise: the page a few times the capture's size, not thirty."""
    p.page("noise", [p.made["noise"]], 0, ["identical"], [p.ref])
    noise_page = os.path.getsize(os.path.join(p.work, "noise.html"))
    noise_size = os.path.getsize(p.made["noise"])
    assert noise_page < 4 * noise_size + 256 * 1024, f"noise: a page of {noise_page} bytes for {noise_size}"


@cases
def run(p):
    """A live read of a command, which the page names and times."""
    p.page("run", [analyser_output(p.ref, p.work)], 0, ["identical"], [p.ref], ["--run", p.analyser])
    facts = p.driver.find_element(By.CSS_SELECTOR, "dl.facts").text
    assert re.search(r"the TDH line after [0-9.]+ (ms|s); the command was still running", facts), facts


@cases
def two_captures(p):
    """Several captures in one run: a section each."""
    _, text = p.page("two captures", [p.ref, p.captured("fma_analyse_signal_2.txt")], 1,
                     ["identical", "different"], [p.ref, p.ref])
    counts = p.driver.find_element(By.CSS_SELECTOR, "nav.contents .counts").text
    assert counts == "checked 2 captures: 1 identical, 1 different, 0 not a report" and counts in text, counts


@cases
def how_it_was_read(p):
    """Captures decoded or cleaned before they were read (how_read.py): the
    page's facts say each thing the text says of that, in its words."""
    with open(p.ref) as f:
        reference = f.read()
    for number, (name, make, _, lines, *options) in enumerate(how_read.cases(reference, p.capture_dir)):
        capture, page = (os.path.join(p.work, f"how_read_{number}.{ext}") for ext in ("txt", "html"))
        with open(capture, "wb") as f:
            f.write(make())
        run = subprocess.run([p.program, "--html", page] + sum(options, []) + [capture], capture_output=True,
                             timeout=60)
        said = [line for line in run.stdout.decode().split("\n") if line.startswith(READING_KINDS)]
        assert run.returncode == 0 and len(said) >= len(lines), f"{name}: {run.returncode}\n{run.stdout.decode()}"
        open_page(p.driver, page, 1280, 800)
        facts = p.driver.find_element(By.CSS_SELECTOR, "dl.facts").text
        for line in said:
            assert line.replace(": ", "\n", 1) in facts, f"{name}: {line!r} not among the facts\n{facts}"


# Where a page's explanation, its facts and hints, must begin: on the first
# screen of a window 800 pixels high.
FIRST_SCREEN = 800
FACTS = """
return [Array.from(arguments[0].querySelectorAll('dl.facts dt')).map(dt => dt.textContent),
        arguments[0].querySelector('dl.facts dt + dd + dt + dd').textContent,
        arguments[0].querySelector('ul.hints').getBoundingClientRect().top + window.scrollY,
        arguments[0].querySelectorAll('ul.problems').length];
"""


@cases
def broken_at_80_columns(p):
    """A log wrapped at 80 columns, a digit changed after the lines broken
    before it: the page says the join first, its explanation on the first
    screen, and marks the one line that differs, named by the capture's line
    where it begins, its cell the line joined back."""
    stamp = b"2026-12-22T09:31:50.302+0000 "
    with open(p.ref, "rb") as f:
        changed = f.read().replace(b"result_i:-13103.667969", b"result_i:-13103.667970", 1)
    stamped = b"".join(stamp + line + b"\n" for line in changed.split(b"\n")[:-1])
    folded = subprocess.run(["fold", "-w", "80"], input=stamped, capture_output=True, check=True, timeout=30).stdout
    path = os.path.join(p.work, "broken_at_80.txt")
    with open(path, "wb") as f:
        f.write(folded)
    page = os.path.join(p.work, "broken_at_80.html")
    run = subprocess.run([p.program, "--html", page, path], capture_output=True, timeout=60)
    assert run.returncode == 1, run.stdout + run.stderr
    joined = sum(len((stamp + line).decode().expandtabs(8)) > 80 for line in changed.split(b"\n"))
    number = next(n for n, line in enumerate(folded.split(b"\n"), 1) if b"result_r:-0.001205" in line)
    open_page(p.driver, page, 1280, FIRST_SCREEN)
    section = p.driver.find_element(By.CSS_SELECTOR, "section.verdict")
    names, said, hints_top, problems = p.driver.execute_script(FACTS, section)
    assert names[:2] == ["capture", "joined"] and said.startswith(f"{joined} line(s) of the capture broken at "
                                                                  "column 80 joined back"), (names, said)
    assert hints_top < FIRST_SCREEN and problems == 0, f"the hints {hints_top} pixels down, {problems} problem lists"
    rows = p.driver.execute_script(DIFFERING_ROWS, section)
    want = ["first", 2, 5, str(number), " indice 5\t result_r:-0.001205\t result_i:-13103.667970 ", False]
    assert [row[:6] for row in rows] == [want], f"marked rows {rows}, want {want}"


@cases
def to_standard_output(p):
    check_to_stdout(p.program, p.captured("fma_analyse_signal_2.txt"), p.work)


def run_one(places, function):
    """A case in a temporary folder of its own, its browser ended after it;
    a check that does not hold fails it."""
    work = tempfile.mkdtemp(prefix="report_check_html.")
    pages = None
    try:
        pages = Pages(*places, work)
        function(pages)
    except AssertionError as error:
        raise Failure(str(error) or "an assertion did not hold") from error
    finally:
        if pages is not None:
            pages.quit()
        shutil.rmtree(work, ignore_errors=True)


def screenshot(png, program, capture, work):
    page = os.path.join(work, "page.html")
    subprocess.run([program, "--html", page, capture], capture_output=True, timeout=60)
    driver = browser(os.path.join(work, "profile"))
    try:
        # A window of a laptop's width, tall enough to show the spectrum and
        # the first differing lines below it.
        open_page(driver, page, 1280, 1760)
        driver.save_screenshot(png)
    finally:
        driver.quit()


def main():
    if sys.argv[1:2] == ["--screenshot"]:
        work = tempfile.mkdtemp(prefix="report_check_html.")
        try:
            screenshot(sys.argv[2], sys.argv[3], sys.argv[4], work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    listing, chosen, rest = case_options(sys.argv[1:])
    if listing:
        return list_cases(cases)
    if len(rest) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if run_cases(cases, chosen, lambda function: run_one(rest, function)) else 0


if __name__ == "__main__":
    sys.exit(main())
