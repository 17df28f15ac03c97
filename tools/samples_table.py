#!/usr/bin/env python3
"""Reads a samples file and writes the C++ source of a table that an
analyser built for those samples reads by name.

Usage: samples_table.py [--column N|NAME] [--option TEXT] FILE OUTPUT.cpp NAME
                                      write the table NAME to OUTPUT.cpp
       samples_table.py [--column N|NAME] FILE
                                      print the 128 samples, one a line

FILE holds 128 integers from -32768 to 32767, after '#', '//' (to the end of
the line) and '/* ... */' comments are dropped: a C or C++ source with one
brace-enclosed initialiser, whose numbers between the braces are the samples;
else one list in square brackets (Python, JSON, numpy); else one column of a
table, rows of semicolon-, tab- or comma-separated fields all of the same
number, with or without one header row of names, the column chosen with
--column (its number from 1, or its name); else numbers separated by any mix
of whitespace, commas and semicolons (rows whose fields add up to exactly
128, without a header, are such a list). A number is a C integer, decimal or
hexadecimal, with or without a C suffix (0x07FB, 2048u), or a decimal with a
point or an exponent (numpy.savetxt's default) whose value is whole.
report_check --samples reads the same files by the same rules and gives the
same messages; a file that breaks them is exit status 2 and one message on
standard error, and nothing is written. --option is how the messages tell
the user to choose a column ("--column " unless given: the configure step
gives "-DANALYSER_SAMPLES_COLUMN=").
"""
import re
import sys

BLANKS = b" \t\r\n\v\f"
SEPARATORS = BLANKS + b",;"
INTEGER = re.compile(rb"[+-]?(0[xX][0-9a-fA-F]+|[0-9]+)([uU](ll|LL|l|L)?|(ll|LL|l|L)[uU]?)?\Z")
DECIMAL = re.compile(rb"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?\Z")
DECIMAL_COMMA = re.compile(rb"[+-]?[0-9]+,[0-9]+([eE][+-]?[0-9]+)?\Z")
# A line of a one-column spreadsheet export: a number, its decimal comma if any.
COMMA_LINE = re.compile(rb"[+-]?[0-9]+(,([0-9]+))?([eE][+-]?[0-9]+)?\Z")
AS_BYTES = "16-bit samples as bytes? write them as 128 numbers"
JSON_MEMBERS = "a JSON object's members are \"KEY\": VALUE, separated by commas"
LONGEST = 24  # characters of a token shown in a message
MOST_NAMES = 8  # names of a header shown in a message
SAMPLES_NEEDED = 128
LARGEST_FILE = 1 << 20


class SamplesError(Exception):
    pass


def shown(token):
    out = "".join(chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02x}" for b in token[:LONGEST])
    return out + "..." if len(token) > LONGEST else out


def without_comments(text):
    """The text with its comments replaced by spaces, line ends kept, so that
    every later step counts the file's own lines."""
    out = bytearray(text)
    line, at = 1, 0
    while at < len(out):
        if out[at:at + 1] == b"\n":
            line += 1
            at += 1
        elif out[at:at + 1] == b"#" or out[at:at + 2] == b"//":
            while at < len(out) and out[at:at + 1] != b"\n":
                out[at] = 0x20
                at += 1
        elif out[at:at + 2] == b"/*":
            end = out.find(b"*/", at + 2)
            if end < 0:
                raise SamplesError(f"line {line}: '/*' comment is never closed")
            for i in range(at, end + 2):
                if out[i:i + 1] == b"\n":
                    line += 1
                else:
                    out[i] = 0x20
            at = end + 2
        else:
            at += 1
    return bytes(out)


def delimited_tokens(text, open_, close, only_one, first_line=1):
    """(token, line) between the text's one pair of open_ and close: those
    outside it are a declaration and what follows it, not samples."""
    line, at, open_line, closed = first_line, 0, 0, False
    tokens = []
    while at < len(text):
        ch = text[at:at + 1]
        if ch in SEPARATORS:
            line += ch == b"\n"
            at += 1
        elif ch == open_:
            if open_line:
                raise SamplesError(f"line {line}: a second '{open_.decode()}': the file must hold {only_one}")
            open_line = line
            at += 1
        elif ch == close:
            if not open_line or closed:
                raise SamplesError(f"line {line}: '{close.decode()}' without its '{open_.decode()}'")
            closed = True
            at += 1
        else:
            start = at
            while at < len(text) and text[at:at + 1] not in SEPARATORS + open_ + close:
                at += 1
            if open_line and not closed:
                tokens.append((text[start:at], line))
    if open_line and not closed:
        raise SamplesError(f"line {open_line}: '{open_.decode()}' is never closed")
    return tokens


def plain_tokens(text):
    tokens = []
    for line, content in enumerate(text.split(b"\n"), 1):
        tokens += [(word, line) for word in re.split(rb"[ \t\r\v\f,;]+", content) if word]
    return tokens


def is_decimal_comma_column(contents):
    """A file of one number a line (after a header, if any) whose commas are
    decimal commas, as the comma shows where an integer column would not
    have it: digits after it that begin with a 0 (2,048), or are all zeros
    (2048,0), or a line without one (2 beside 1,5)."""
    numbers = contents[1:] if contents and not COMMA_LINE.match(contents[0]) else contents
    matches = [COMMA_LINE.match(content) for content in numbers]
    if not matches or not all(matches):
        return False
    fractions = [m.group(2) for m in matches if m.group(2)]
    return bool(fractions) and (len(fractions) < len(matches) or all(f.strip(b"0") == b"" for f in fractions) or
                                any(len(f) > 1 and f[:1] == b"0" for f in fractions))


def rows_of(text):
    """(line, fields) of each non-blank line, cut at the file's separator: a
    semicolon if any line has one, else a tab, else none in a column of
    decimal commas, else a comma. A separator that ends a line ends its last
    field."""
    rows = [(line, content.strip(BLANKS)) for line, content in enumerate(text.split(b"\n"), 1)]
    rows = [(line, content) for line, content in rows if content]
    separator = b","
    for candidate in (b"\t", b";"):
        if any(candidate in content for _, content in rows):
            separator = candidate
    if separator == b"," and is_decimal_comma_column([content for _, content in rows]):
        separator = b"\n"  # no line holds one
    cut = []
    for line, content in rows:
        fields = [field.strip(BLANKS) for field in content.split(separator)]
        if len(fields) > 1 and not fields[-1]:
            fields.pop()
        fields = [f[1:-1] if len(f) >= 2 and f[:1] == b'"' and f[-1:] == b'"' else f for f in fields]
        cut.append((line, fields))
    return cut


def looks_like_number(field):
    field = field[1:] if field[:1] in (b"+", b"-") else field
    return field[:1].isdigit() or (field[:1] == b"." and field[1:2].isdigit())


def is_header(fields):
    """A first row of names: none a number, one at least not empty."""
    return not any(looks_like_number(f) for f in fields) and any(fields)


def is_table_shape(rows):
    """Rows of the same number of fields, two or more, each a single word;
    fields that add up to exactly the samples needed are a list in rows."""
    columns = len(rows[0][1]) if rows else 0
    if len(rows) < 2 or columns < 2 or len(rows) * columns == SAMPLES_NEEDED:
        return False
    return all(len(fields) == columns and not any(re.search(rb"[ \t\r\v\f]", f) for f in fields)
               for _, fields in rows)


def names_of(fields):
    names = ", ".join(f"'{shown(f)}'" for f in fields[:MOST_NAMES])
    return names + ", ..." if len(fields) > MOST_NAMES else names


def column_index(rows, header, chosen, option):
    first_line, first = rows[0]
    columns = len(first)
    where = f"line {first_line}: "
    span = f" (1 to {columns})"
    if not chosen:
        named = f", named {names_of(first)}" if header else ""
        by_name = f"{option}NAME or " if header else ""
        raise SamplesError(f"{where}the rows have {columns} columns{named}: choose one with {by_name}{option}N{span}")
    if re.fullmatch(rb"[0-9]+", chosen):
        wanted = int(chosen) if len(chosen) <= 9 else 0
        if not 1 <= wanted <= columns:
            have = " column" if columns == 1 else " columns" + span
            raise SamplesError(f"{where}no column {shown(chosen)}: the rows have {columns}{have}")
        return wanted - 1
    if header and chosen in first:
        return first.index(chosen)
    known = f"the header names {names_of(first)}" if header else \
        f"the rows have no header of names; choose by number{span}"
    raise SamplesError(f"{where}no column named '{shown(chosen)}': {known}")


def column_tokens(rows, header, chosen, option):
    """The fields of one column, as the samples' tokens; a table whose rows
    differ in length is refused before any column is chosen."""
    first_line, first = rows[0]
    for line, fields in rows:
        if len(fields) != len(first):
            plural = "" if len(fields) == 1 else "s"
            raise SamplesError(f"line {line}: {len(fields)} field{plural}, where line {first_line} has {len(first)}")
    index = column_index(rows, header, chosen, option)
    tokens = []
    for line, fields in rows[1 if header else 0:]:
        if not fields[index]:
            raise SamplesError(f"line {line}: the field of column {index + 1} is empty")
        tokens.append((fields[index], line))
    return tokens


def table_start(rows):
    """The index of a table's header, or of its first row, after lines of an
    instrument's settings (0 when none): the last rows of one width, the row
    of names before them, and before that no row of that width that could be
    one of its rows."""
    width = len(rows[-1][1])
    body = len(rows)
    while body > 0 and len(rows[body - 1][1]) == width and not is_header(rows[body - 1][1]):
        body -= 1
    first = body - 1 if body > 0 and len(rows[body - 1][1]) == width else body
    if first == 0 or len(rows) - body < 2:
        return 0
    if any(len(fields) == width and all(looks_like_number(f) for f in fields) for _, fields in rows[:first]):
        return 0
    return first


def skipped_note(first, header):
    return f"{first} line{'' if first == 1 else 's'} before the {'header' if header else 'table'} skipped"


def plain_text_tokens(text, chosen, option):
    """(tokens, note) of a text without braces or brackets but a header's."""
    rows = rows_of(text)
    if not rows:
        return [], ""
    note = ""
    # Unchosen, a table after lines of settings is refused as a table all the
    # same, its message saying which lines are to be skipped.
    first = table_start(rows) if chosen or len(rows[-1][1]) >= 2 else 0
    if first:
        rows = rows[first:]
        note = skipped_note(first, is_header(rows[0][1]))
    header = (bool(chosen) or len(rows[0][1]) >= 2) and is_header(rows[0][1])
    if chosen or header or is_table_shape(rows):
        try:
            return column_tokens(rows, header, chosen, option), note
        except SamplesError as error:
            raise SamplesError(f"{error}; {note} once one is chosen" if note and not chosen else str(error)) from None
    if any(DECIMAL_COMMA.match(f) for _, fields in rows for f in fields):
        # Its fields are numbers with decimal commas: the list is theirs.
        return [(word, line) for line, fields in rows for f in fields for word in re.split(rb"[ \t\r\v\f]+", f)
                if word], ""
    return plain_tokens(text), ""


def brackets_in_header(clean):
    """Whether every bracket and brace of the text is in a table's header of
    names (units: Time [s]), each closed before the next opens with no
    separator inside, followed by the table's rows."""
    first = re.search(rb"[][{}]", clean).start()
    last = max(clean.rfind(ch) for ch in b"[]{}")
    if b"\n" in clean[first:last]:
        return False
    opened = b""
    for ch in clean[first:last + 1]:
        if ch in b"[{" and not opened:
            opened = bytes([ch])
        elif ch in b"]}" and opened + bytes([ch]) in (b"[]", b"{}"):
            opened = b""
        elif ch in b"[]{}" or (opened and ch in b",;\t"):
            return False  # nested, not closed where it opened, or a list's
    if opened:
        return False
    line = clean.count(b"\n", 0, first) + 1
    rows = rows_of(clean)
    return any(at == line and n < len(rows) - 1 and is_header(fields) for n, (at, fields) in enumerate(rows))


def line_at(text, at):
    return text.count(b"\n", 0, at) + 1


def skip_blanks(text, at):
    while at < len(text) and text[at] in BLANKS:
        at += 1
    return at


def json_string_end(text, at):
    """The offset after the string that begins at text[at]."""
    n = at + 1
    while n < len(text) and text[n:n + 1] != b'"':
        n += 2 if text[n:n + 1] == b"\\" else 1
    if n >= len(text):
        raise SamplesError(f"line {line_at(text, at)}: a '\"' string is never closed")
    return n + 1


def json_value_end(text, at):
    """The offset after the value that begins at text[at]: a string, a list
    or object with all that it holds, or a word (a number, true, null)."""
    if text[at:at + 1] == b'"':
        return json_string_end(text, at)
    if text[at:at + 1] in (b"[", b"{"):
        depth, n = 0, at
        while n < len(text):
            if text[n:n + 1] == b'"':
                n = json_string_end(text, n)
                continue
            depth += 1 if text[n:n + 1] in (b"[", b"{") else -1 if text[n:n + 1] in (b"]", b"}") else 0
            if depth == 0:
                return n + 1
            n += 1
        raise SamplesError(f"line {line_at(text, at)}: '{text[at:at + 1].decode()}' is never closed")
    n = at
    while n < len(text) and text[n] not in BLANKS + b",]}":
        n += 1
    if n == at:
        raise SamplesError(f"line {line_at(text, at)}: {JSON_MEMBERS}")
    return n


def json_members(text, start):
    """(key, value's start, value's end) of each member of the object at
    text[start], and the offset after it."""
    members, at = [], skip_blanks(text, start + 1)
    unclosed = f"line {line_at(text, start)}: '{{' is never closed"
    while at < len(text) and not (text[at:at + 1] == b"}" and not members):
        if text[at:at + 1] != b'"':
            raise SamplesError(f"line {line_at(text, at)}: {JSON_MEMBERS}")
        end = json_string_end(text, at)
        colon = skip_blanks(text, end)
        if text[colon:colon + 1] != b":":
            raise SamplesError(f"line {line_at(text, colon)}: {JSON_MEMBERS}" if colon < len(text) else unclosed)
        value = skip_blanks(text, colon + 1)
        if value == len(text):
            raise SamplesError(unclosed)
        members.append((text[at + 1:end - 1], value, json_value_end(text, value)))
        at = skip_blanks(text, members[-1][2])
        if text[at:at + 1] == b"}":
            return members, at + 1
        if at < len(text) and text[at:at + 1] != b",":
            raise SamplesError(f"line {line_at(text, at)}: {JSON_MEMBERS}")
        at = skip_blanks(text, at + 1)
    if at < len(text):
        return members, at + 1  # {}
    raise SamplesError(unclosed)


def json_tokens(text, start, chosen, option):
    """The tokens of the list of the JSON object at text[start]: the one it
    holds, or the one chosen by its key."""
    members, end = json_members(text, start)
    if skip_blanks(text, end) < len(text):
        raise SamplesError(f"line {line_at(text, end)}: text after the JSON object's '}}'")
    where = f"line {line_at(text, start)}: the JSON object has"
    lists = [(key, at, after) for key, at, after in members if text[at:at + 1] == b"["]
    if not lists:
        keys = f"its keys are {names_of([key for key, _, _ in members])}" if members else "it is empty"
        raise SamplesError(f"{where} no list: {keys}")
    found = [entry for entry in lists if entry[0] == chosen] if chosen else lists
    if chosen and not found:
        raise SamplesError(f"{where} no list named '{shown(chosen)}': its lists are "
                           f"{names_of([key for key, _, _ in lists])}")
    if len(found) > 1 and not chosen:
        raise SamplesError(f"{where} {len(lists)} lists, {names_of([key for key, _, _ in lists])}: "
                           f"choose one with {option}KEY")
    _, at, after = found[0]
    return delimited_tokens(text[at:after], b"[", b"]", "one list in square brackets, not several or nested ones",
                            line_at(text, at))


def json_object_start(text):
    """The offset of the '{' that opens the text, if the text is a JSON
    object: a brace, then a key or the closing brace."""
    at = skip_blanks(text, 0)
    after = skip_blanks(text, at + 1)
    return at if text[at:at + 1] == b"{" and text[after:after + 1] in (b'"', b"}") else None


def tokens_of(text, chosen=b"", option="--column "):
    """((token bytes, line) of every sample, what to say of how the text was
    read), or SamplesError."""
    start = json_object_start(text)
    if start is not None:
        return json_tokens(text, start, chosen, option), ""
    clean = without_comments(text)
    brace = re.search(rb"[{}]", clean)
    bracket = re.search(rb"[\[\]]", clean)
    if (brace or bracket) and brackets_in_header(clean):
        brace = bracket = None
    if brace:
        tokens = delimited_tokens(clean, b"{", b"}", "one brace-enclosed initialiser")
    elif bracket:
        tokens = delimited_tokens(clean, b"[", b"]", "one list in square brackets, not several or nested ones")
    else:
        return plain_text_tokens(clean, chosen, option)
    if chosen:
        line = clean.count(b"\n", 0, (brace or bracket).start()) + 1
        what = "a '{ }' initialiser" if brace else "a '[ ]' list"
        raise SamplesError(f"line {line}: {what} has no columns to choose from")
    return tokens, ""


def binary_message(text):
    """What a binary file is, or None for a text: a WAV file, or a file with
    a NUL byte or with more than one byte in 16 a control character."""
    if text[:4] == b"RIFF" and text[8:12] == b"WAVE":
        return f"a WAV file (RIFF, WAVE), binary: {AS_BYTES}"
    controls = [n for n, byte in enumerate(text) if byte < 0x20 and byte not in BLANKS]
    if b"\0" in text or len(controls) * 16 > len(text):
        return f"binary, byte 0x{text[controls[0]]:02x} at offset {controls[0]}: {AS_BYTES}"
    return None


def number_value(word):
    """The value of an integer, or of a decimal number that is whole (an
    infinity counts: it is out of range), else None."""
    integer = INTEGER.match(word)
    if integer:
        digits = integer.group(1)
        value = int(digits, 16) if digits[:2] in (b"0x", b"0X") else int(digits)
        return -value if word[:1] == b"-" else value
    if DECIMAL_COMMA.match(word):
        word = word.replace(b",", b".")
    elif not DECIMAL.match(word):
        return None
    value = float(word)
    return value if value in (float("inf"), float("-inf")) or value == int(value) else None


def read_samples(path, chosen=b"", option="--column "):
    """The 128 samples of the file at path, or SamplesError with the message."""
    return read_samples_noted(path, chosen, option)[0]


def read_samples_noted(path, chosen=b"", option="--column "):
    """(the 128 samples of the file at path, what to say of how it was read:
    "" or "FILE: ..."), or SamplesError with the message."""
    try:
        with open(path, "rb") as f:
            text = f.read(LARGEST_FILE + 1)
    except IsADirectoryError as error:
        raise SamplesError(f"{path}: cannot read: {error.strerror}") from None
    except OSError as error:
        raise SamplesError(f"{path}: cannot open: {error.strerror}") from None
    if len(text) > LARGEST_FILE:
        raise SamplesError(f"{path}: larger than 1 MiB: not a samples file")
    # A spreadsheet's UTF-8 export may begin with a byte order mark.
    text = text[3:] if text[:3] == b"\xef\xbb\xbf" else text
    binary = binary_message(text)
    if binary:
        raise SamplesError(f"{path}: {binary}")
    try:
        tokens, note = tokens_of(text, chosen, option)
    except SamplesError as error:
        raise SamplesError(f"{path}: {error}") from None
    samples = []
    for token, line in tokens:
        value = number_value(token)
        if value is None:
            why = ": decimal commas; samples are integer converter codes" if DECIMAL_COMMA.match(token) else ""
            raise SamplesError(f"{path}: line {line}: '{shown(token)}' is not an integer{why}")
        if not -32768 <= value <= 32767:
            raise SamplesError(f"{path}: value {shown(token)} at line {line} is outside -32768 to 32767")
        samples.append(int(value))
    if len(samples) == 2 * SAMPLES_NEEDED and all(0 <= v <= 255 for v in samples):
        raise SamplesError(f"{path}: 256 values from 0 to 255, a byte array: {AS_BYTES}")
    if len(samples) != SAMPLES_NEEDED:
        raise SamplesError(f"{path}: {len(samples) if samples else 'no'} samples, 128 needed")
    return samples, f"{path}: {note}" if note else ""


def table_source(samples, name, path):
    rows = [",".join(f"{v:7d}" for v in samples[r:r + 8]) for r in range(0, 128, 8)]
    body = ",\n".join(rows)
    return (f"// Generated at build time from {path}: the samples that this\n"
            f"// analyser reads by name, as the others read their test table.\n"
            f"#include <cstdint>\n\n"
            f"extern const std::int16_t {name}[128];\n"
            f"const std::int16_t {name}[128] = {{\n{body},\n}};\n")


def main():
    args = sys.argv[1:]
    chosen, option = b"", "--column "
    while len(args) >= 2 and args[0] in ("--column", "--option"):
        if args[0] == "--column":
            chosen = args[1].encode("utf-8", "surrogateescape")
        else:
            option = args[1]
        args = args[2:]
    if len(args) not in (1, 3):
        sys.exit(__doc__)
    try:
        samples, note = read_samples_noted(args[0], chosen, option)
    except SamplesError as error:
        print(error, file=sys.stderr)
        return 2
    if note:
        print(note, file=sys.stderr)
    if len(args) == 1:
        print("\n".join(str(v) for v in samples))
        return 0
    source = table_source(samples, args[2], args[0])
    try:
        with open(args[1], encoding="ascii") as f:
            if f.read() == source:
                return 0  # unchanged: nothing to rebuild
    except OSError:
        pass
    with open(args[1], "w", encoding="ascii") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
