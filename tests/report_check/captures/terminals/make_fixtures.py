#!/usr/bin/env python3
"""Derives the capture shapes of terminal programs that this machine lacks
from real captures made here (see README.md).

Usage: make_fixtures.py TIO_TIMESTAMPED_LOG PLAIN_LOG OUTPUT_DIR
  TIO_TIMESTAMPED_LOG  `tio -t --log` of the report ("[hh:mm:ss.mmm] " before
                       each non-empty line)
  PLAIN_LOG            a byte-exact log of the same report (picocom --logfile)
"""
import os
import re
import sys

STAMP = re.compile(rb"^\[(\d\d:\d\d:\d\d)\.(\d\d\d)\] ")


def stamped_lines(path):
    """(clock, milliseconds, text) per line; empty lines carry the last clock."""
    clock, millis = b"00:00:00", b"000"
    out = []
    with open(path, "rb") as f:
        for line in f.read().split(b"\n")[:-1]:
            found = STAMP.match(line)
            if found:
                clock, millis = found.group(1), found.group(2)
                line = line[found.end():]
            out.append((clock, millis, line))
    return out


def main():
    tio_log, plain_log, out_dir = sys.argv[1:4]
    lines = stamped_lines(tio_log)
    shapes = {
        # The Arduino IDE's serial monitor with "Show timestamp", copied out:
        # "hh:mm:ss.mmm -> " before each non-empty line, CR LF line ends.
        "arduino_monitor": b"".join((c + b"." + m + b" -> " + t if t else b"") + b"\r\n" for c, m, t in lines),
        # moreutils ts with its default format: every line, empty ones too.
        "moreutils_ts": b"".join(b"Dec 22 " + c + b" " + t + b"\n" for c, m, t in lines),
        # An ISO 8601 timestamp (ts "%Y-%m-%dT%H:%M:%.S%z" style) on non-empty lines.
        "iso8601": b"".join((b"2026-12-22T" + c + b"." + m + b"+0000 " + t if t else b"") + b"\n"
                            for c, m, t in lines),
    }
    with open(plain_log, "rb") as f:
        plain = f.read()
    # A copy from a terminal window: tabs shown as spaces up to the next
    # multiple of 8 columns, and the blanks at the end of each line dropped.
    shapes["window_copy"] = b"".join(line.expandtabs(8).rstrip(b" ") + b"\n" for line in plain.split(b"\n")[:-1])
    for name, data in shapes.items():
        with open(os.path.join(out_dir, f"{name}_analyse_signal_3.txt"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
