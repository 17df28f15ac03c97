"""Captures of a few MiB, each the shape that gives one stage of
report_check the most work per byte: the line splitter, the cleaner
(escapes, prefixes), the joining of wrapped lines, the reader's list of
reports, the tagged sources, the LAVA decoder, the UTF-16 decoder, the
comparison and the renderers. Each is made from the analyser's own report
(tests/reference/analyse_signal_2.txt) and is deterministic: a shape of a
given size is the same bytes on every run and every machine.

make(name, report, size) returns at most `size` bytes, and nearly that
many (the checker keeps 4 MiB of a capture: a shape of 4 MiB must be read
whole for every stage to see it); SHAPES names every shape with the
status a correct checker gives it and a line its text must hold.
tests/report_check/program/large_captures.py guards them, bench/checker_bench.py
times them.
"""
import random

BANNER = b"Calcul FFT 128 points!"
MIB = 1 << 20


def lines_of(report):
    return report.splitlines(keepends=True)


def one_layout_problem(report):
    """The report with one listing line malformed: the only layout problem,
    which is what makes the checker try joining broken lines."""
    changed = report.replace(b"amplitude:0.964753", b"amplitude:0.96x4753", 1)
    assert changed != report
    return changed


def run_to(size, unit):
    """`unit` repeated as often as `size` bytes hold it (once at least)."""
    return unit * max(1, size // len(unit))


def folded(report, width):
    """The report as a terminal `width` columns wide breaks its lines: a
    piece fills the column, or ends where a tab would pass it. The banner
    line is left whole: the checker joins lines only after a banner."""
    out = [lines_of(report)[0]]
    for line in lines_of(report)[1:]:
        body, end = line.rstrip(b"\n"), line[len(line.rstrip(b"\n")):]
        piece, column = bytearray(), 0
        for ch in body:
            after = (column // 8 + 1) * 8 if ch == 9 else column + 1
            if after > width:
                out.append(bytes(piece) + b"\n")
                piece, column = bytearray(), 0
                after = 8 if ch == 9 else 1
            piece.append(ch)
            column = after
        out.append(bytes(piece) + end)
    return b"".join(out)


def equal_width_run(report, size, width):
    """The report with one layout problem, folded at `width` columns (its
    lines are narrower than 80), then lines of `width` characters: each looks
    broken at that column, and they are all one run to join."""
    line = bytes(ord("a") + i % 26 for i in range(width)) + b"\n"
    body = folded(one_layout_problem(report), width)
    return body + run_to(size - len(body), line)


def wrapped_80(report, size):
    return equal_width_run(report, size, 80)


def wrapped_20(report, size):
    return equal_width_run(report, size, 20)


def hexdump_lines(data, start=0):
    """`hexdump -C` of data: 78 columns a line, every line the same width."""
    out = []
    for at in range(0, len(data), 16):
        chunk = data[at:at + 16]
        hexes = " ".join(f"{b:02x}" for b in chunk[:8]) + "  " + " ".join(f"{b:02x}" for b in chunk[8:])
        text = "".join(chr(b) if 0x20 <= b < 0x7f else "." for b in chunk)
        out.append(f"{start + at:08x}  {hexes:<48}  |{text}|\n")
    return "".join(out).encode()


def hex_dump_after_banner(report, size):
    """The banner, then a memory dump as a bootloader prints one: the report
    never comes, and every line of the dump lies inside it."""
    rng = random.Random(1)
    data = bytes(rng.getrandbits(8) for _ in range(size * 16 // 78 + 16))
    return BANNER + b"\n" + hexdump_lines(data)[:size - len(BANNER) - 1]


def reset_loop(report, size):
    """The banner again and again, each run cut at another byte: every start
    a different report, many more than the checker keeps."""
    out = []
    total = 0
    n = 0
    while True:
        cut = 200 + (n * 7919) % 3800
        piece = report[:cut] + b"\n"
        if total + len(piece) + len(report) > size:
            break
        out.append(piece)
        total += len(piece)
        n += 1
    return b"".join(out) + report


def many_differing_lines(report, size):
    """Complete reports one after another, each with every listing number's
    last digit changed, differently in each: all of their lines differ, and
    every report is one of its own."""
    lines = lines_of(report)
    out = []
    total = 0
    n = 0
    while total + len(report) <= size:
        changed = []
        for k, line in enumerate(lines):
            if b"indice" in line and b":" in line:
                body = line.rstrip(b" \n")
                digit = body[-1:]
                if digit.isdigit():
                    new = b"%d" % ((int(digit) + 1 + (n + k) % 9) % 10)
                    line = body[:-1] + new + line[len(body):]
            changed.append(line)
        piece = b"".join(changed)
        out.append(piece)
        total += len(piece)
        n += 1
    return b"".join(out)


def long_lines(report, size):
    """The report, then lines of 5000 bytes, each longer than any line the
    checker keeps whole, up to `size`."""
    line = bytes(ord("A") + i % 26 for i in range(5000)) + b"\n"
    return report + run_to(size - len(report), line)


def long_lines_inside(report, size):
    """The banner, lines of 5000 bytes inside the report, then the rest of
    it: each long line is a layout problem of its own."""
    lines = lines_of(report)
    line = bytes(ord("A") + i % 26 for i in range(5000)) + b"\n"
    return lines[0] + run_to(size - len(report), line) + b"".join(lines[1:])


def escapes(report, size):
    """Each character of each line in its own colour: an escape sequence
    before every byte, repeated reports up to `size`."""
    out = []
    for line in lines_of(report):
        body = line.rstrip(b"\n")
        out.append(b"".join(b"\x1b[3%dm" % (i % 8) + bytes([c]) for i, c in enumerate(body)) + b"\x1b[0m\n")
    one = b"".join(out)
    return run_to(size, one)


def cr_progress(report, size):
    """A progress line redrawn with CR before every line of the report
    (each under the long-line bound), repeated reports up to `size`."""
    frames = b"".join(b"\rloading %3d%%" % p for p in range(0, 100, 3))
    one = b"".join(frames + b"\n" + line for line in lines_of(report))
    return run_to(size, one)


def timestamped(report, size):
    """A terminal program's clock before every line, the same report again
    and again."""
    out = []
    total = 0
    n = 0
    while total + len(report) * 2 <= size:
        for line in lines_of(report):
            ms = n * 7
            stamp = b"[2024-05-01 %02d:%02d:%02d.%03d] " % (ms // 3600000 % 24, ms // 60000 % 60, ms // 1000 % 60,
                                                          ms % 1000)
            out.append(stamp + line)
            total += len(out[-1])
            n += 1
    return b"".join(out)


def tagged_sources(report, size, count=2):
    """`count` boards' lines interleaved, each tagged with its port, each
    board's report again and again."""
    tags = [b"[ttyACM%d] " % k for k in range(count)]
    lines = lines_of(report)
    out = []
    total = 0
    while total + (len(report) + len(tags[0]) * len(lines)) * count <= size:
        for line in lines:
            for tag in tags:
                out.append(tag + line)
                total += len(tag) + len(line)
    return b"".join(out)


def eight_tagged_sources(report, size):
    return tagged_sources(report, size, 8)


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def binary_before(report, size):
    """Random bytes (no text at all), then the report."""
    return random_bytes(size - len(report) - 1, 2) + b"\n" + report


def binary_inside(report, size):
    """The report with random bytes in the middle of its spectrum listing."""
    lines = lines_of(report)
    return b"".join(lines[:300]) + random_bytes(size - len(report) - 1, 3) + b"\n" + b"".join(lines[300:])


def not_text(report, size):
    """Bytes none of which is text (controls, lone UTF-8 continuation and
    lead bytes), the most that a page's view of the bytes can expand."""
    pool = bytes(b for b in range(256) if b < 0x20 and b not in b"\t\n\r" or b == 0x7f or b >= 0x80)
    return random_bytes(size, 6).translate(bytes(pool[b % len(pool)] for b in range(256)))


def binary_only(report, size):
    """Random bytes and nothing else: not a report."""
    return random_bytes(size, 4)


def lava_record(n, level, message):
    escaped = message.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    return f'{{"dt": "2026-12-25T09:00:{n // 1000000 % 60:02d}.{n % 1000000:06d}", "lvl": "{level}", ' \
           f'"msg": "{escaped}"}}\n'


def lava_log(report, size):
    """A LAVA job log: the dispatcher's records, then the console's lines as
    target records, the report again and again."""
    out = [lava_record(0, "info", "lava-dispatcher, installed at version: 2023.01"),
           lava_record(1, "info", "start: 0 validate")]
    total = sum(len(r) for r in out)
    lines = report.decode().split("\n")[:-1]
    n = 2
    while total + len(report) * 2 <= size:
        for line in lines:
            out.append(lava_record(n, "target", line))
            total += len(out[-1])
            n += 1
    return "".join(out).encode()


def utf16(report, size):
    """The report again and again, as Windows PowerShell's '>' writes it:
    UTF-16LE with its byte-order mark, CR LF line ends."""
    one = report.replace(b"\n", b"\r\n").decode().encode("utf-16-le")
    return b"\xff\xfe" + run_to(size - 2, one)


# Each shape: its generator, the exit status a correct checker gives it, and a
# line of its text.
SHAPES = {
    "wrapped-80": (wrapped_80, 1, "amplitude:0.96x4753"),
    # (Folded at 20 columns, the report's pieces are not all joined back.)
    "wrapped-20": (wrapped_20, 1, "were broken at column 20"),
    "hex-dump-after-banner": (hex_dump_after_banner, 1, "result: different"),
    "reset-loop": (reset_loop, 1, "not compared"),
    "many-differing-lines": (many_differing_lines, 1, "listing line(s) differ"),
    "long-lines": (long_lines, 0, "line(s) longer than 4096 bytes beside the report skipped"),
    "long-lines-inside": (long_lines_inside, 1, "result: different"),
    "escapes": (escapes, 0, "result: identical"),
    "cr-progress": (cr_progress, 1, "result: different"),
    "timestamped": (timestamped, 0, "result: identical"),
    "tagged-2": (tagged_sources, 0, "checked 2 captures: 2 identical"),
    "tagged-8": (eight_tagged_sources, 0, "checked 8 captures: 8 identical"),
    "binary-before": (binary_before, 0, "result: identical"),
    "binary-inside": (binary_inside, 1, "result: different"),
    "binary-only": (binary_only, 2, "not a report"),
    "not-text": (not_text, 2, "not a report"),
    "lava-log": (lava_log, 0, "result: identical"),
    "utf-16": (utf16, 0, "result: identical"),
}


def make(name, report, size):
    return SHAPES[name][0](report, size)
