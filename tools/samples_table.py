#!/usr/bin/env python3
"""Reads a samples file and writes the C++ source of a table that an
analyser built for those samples reads by name.

Usage: samples_table.py FILE OUTPUT.cpp NAME   write the table NAME to OUTPUT.cpp
       samples_table.py FILE                   print the 128 samples, one a line

FILE holds 128 integers from -32768 to 32767, separated by any mix of
whitespace and commas, with '#', '//' (to the end of the line) and
'/* ... */' comments; or a C or C++ source with one brace-enclosed
initialiser, whose numbers between the braces are the samples. A number may
have a decimal point or an exponent (numpy.savetxt's default) if its value is
whole. report_check --samples reads the same files by the same rules and
gives the same messages; a file that breaks them is exit status 2 and one
message on standard error, and nothing is written.
"""
import math
import re
import sys

SEPARATORS = " \t\r\n\v\f,"
NUMBER = re.compile(r"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?\Z")
LONGEST = 24  # characters of a token shown in a message
LARGEST_FILE = 1 << 20


class SamplesError(Exception):
    pass


def shown(token):
    out = "".join(chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02x}" for b in token[:LONGEST])
    return out + "..." if len(token) > LONGEST else out


def tokens_of(text):
    """(token bytes, line) of every sample, or SamplesError."""
    line, at, open_line, closed = 1, 0, 0, False
    inside, outside = [], []
    while at < len(text):
        ch = text[at:at + 1]
        two = text[at:at + 2]
        if ch == b"\n":
            line += 1
            at += 1
        elif ch in SEPARATORS.encode():
            at += 1
        elif ch == b"#" or two == b"//":
            end = text.find(b"\n", at)
            at = len(text) if end < 0 else end
        elif two == b"/*":
            end = text.find(b"*/", at + 2)
            if end < 0:
                raise SamplesError(f"line {line}: '/*' comment is never closed")
            line += text.count(b"\n", at, end)
            at = end + 2
        elif ch == b"{":
            if open_line:
                raise SamplesError(f"line {line}: a second '{{': the file must hold one brace-enclosed initialiser")
            open_line = line
            at += 1
        elif ch == b"}":
            if not open_line or closed:
                raise SamplesError(f"line {line}: '}}' without its '{{'")
            closed = True
            at += 1
        else:
            start = at
            while (at < len(text) and text[at:at + 1] not in SEPARATORS.encode() + b"#{}"
                   and text[at:at + 2] not in (b"//", b"/*")):
                at += 1
            token = (text[start:at], line)
            if not open_line:
                outside.append(token)
            elif not closed:
                inside.append(token)
    if open_line and not closed:
        raise SamplesError(f"line {open_line}: '{{' is never closed")
    return inside if open_line else outside


def whole_value(word):
    """The value of a number that is whole (an infinity counts: it is out of
    range), else None."""
    if not NUMBER.match(word):
        return None
    value = float(word)
    return value if math.isinf(value) or value == math.floor(value) else None


def read_samples(path):
    """The 128 samples of the file at path, or SamplesError with the message."""
    try:
        with open(path, "rb") as f:
            text = f.read(LARGEST_FILE + 1)
    except IsADirectoryError as error:
        raise SamplesError(f"{path}: cannot read: {error.strerror}") from None
    except OSError as error:
        raise SamplesError(f"{path}: cannot open: {error.strerror}") from None
    if len(text) > LARGEST_FILE:
        raise SamplesError(f"{path}: larger than 1 MiB: not a samples file")
    try:
        tokens = tokens_of(text)
    except SamplesError as error:
        raise SamplesError(f"{path}: {error}") from None
    samples = []
    for token, line in tokens:
        value = whole_value(token.decode("latin-1"))
        if value is None:
            raise SamplesError(f"{path}: line {line}: '{shown(token)}' is not an integer")
        if not -32768 <= value <= 32767:
            raise SamplesError(f"{path}: value {shown(token)} at line {line} is outside -32768 to 32767")
        samples.append(int(value))
    if len(samples) != 128:
        raise SamplesError(f"{path}: {len(samples) if samples else 'no'} samples, 128 needed")
    return samples


def table_source(samples, name, path):
    rows = [",".join(f"{v:7d}" for v in samples[r:r + 8]) for r in range(0, 128, 8)]
    body = ",\n".join(rows)
    return (f"// Generated at build time from {path}: the samples that this\n"
            f"// analyser reads by name, as the others read their test table.\n"
            f"#include <cstdint>\n\n"
            f"extern const std::int16_t {name}[128];\n"
            f"const std::int16_t {name}[128] = {{\n{body},\n}};\n")


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    try:
        samples = read_samples(sys.argv[1])
    except SamplesError as error:
        print(error, file=sys.stderr)
        return 2
    if len(sys.argv) == 2:
        print("\n".join(str(v) for v in samples))
        return 0
    source = table_source(samples, sys.argv[3], sys.argv[1])
    try:
        with open(sys.argv[2], encoding="ascii") as f:
            if f.read() == source:
                return 0  # unchanged: nothing to rebuild
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="ascii") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
