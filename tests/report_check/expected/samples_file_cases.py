#!/usr/bin/env python3
"""The one table of samples-file cases that both readers are held to:
report_check's (--samples, --print) and tools/samples_table.py's, the
configure step's reader of ANALYSER_SAMPLES_FILE. run_samples.py runs every
case through both; the e2e build (tests/e2e/CMakeLists.txt, on the host and
on a board preset) builds an analyser for every accepted case and checks its
report against the one for the case's plain decimal form.

ACCEPTED: (name, text, column, samples[, note]): the file's text (bytes as
Latin-1 characters), the column chosen ("" for none), the 128 samples it
holds and what both readers say of how they read it, after "FILE: " ("" for
nothing: most files are read as they stand).
REFUSED: (name, text, column, message): the message after "FILE: ", where
"{option}" stands for how the reader was told to name the column option
("--column " for report_check and samples_table.py, "-DANALYSER_SAMPLES_COLUMN="
for the configure step).

The shapes are those that firmware, Python, spreadsheets, scopes and
numpy write; each accepted text is made here from its samples, so the
samples it must give are known without reading it.

Usage: samples_file_cases.py write DIR   write each accepted case's file, its
                                         decimal form and DIR/cases.cmake
"""
import json
import math
import os
import re
import struct
import sys

RAMP = list(range(-64, 64))
# A converter's capture: a 12-bit sine with its third and fifth harmonics,
# as firmware stores it (uint16_t, 0 to 4095).
ADC = [min(4095, max(0, round(2048 + 1900 * math.sin(2 * math.pi * n / 128) +
                              180 * math.sin(6 * math.pi * n / 128 + 0.4) +
                              60 * math.sin(10 * math.pi * n / 128 + 1.1)))) for n in range(128)]
TIMES = [f"{n * 1e-5:.6f}" for n in range(128)]


def rows(values, per_row, separator=", ", end=",\n", indent="    "):
    return "".join(indent + separator.join(values[r:r + per_row]) + end for r in range(0, len(values), per_row))


def hex_words(values, style="0x{:04X}"):
    return [style.format(v) if v >= 0 else "-" + style.format(-v) for v in values]


def table(header, columns, separator=",", line_end="\n"):
    lines = [separator.join(header)] if header else []
    lines += [separator.join(fields) for fields in zip(*columns)]
    return line_end.join(lines) + line_end


def with_suffixes(values):
    """C integer constants of every suffix form, in turn."""
    forms = ["{}u", "0x{:X}U", "{}L", "0X{:x}ul", "{}LL", "0x{:03x}llu", "{}Lu", "{}", "0x{:X}uLL"]
    return [forms[n % len(forms)].format(v) for n, v in enumerate(values)]


def numpy_repr(values):
    """What repr() of a numpy int16 array prints: array([...], dtype=int16),
    wrapped at 75 columns."""
    words = [f"{v:4d}" for v in values]
    lines, line = [], "array(["
    for n, word in enumerate(words):
        piece = word + ("," if n < len(words) - 1 else "")
        if len(line) + len(piece) + 1 > 75:
            lines.append(line.rstrip())
            line = "       "
        line += piece + " "
    return "\n".join(lines) + "\n" + line.rstrip() + "], dtype=int16)\n"


def numpy_print(values):
    """What print() of a numpy array writes: no commas, wrapped lines."""
    words = [str(v) for v in values]
    return "[" + "\n ".join(" ".join(words[r:r + 16]) for r in range(0, 128, 16)) + "]\n"


def decimal_text(values):
    return "\n".join(str(v) for v in values) + "\n"


BODY = ", ".join(str(v) for v in RAMP)
ADC_TEXT = [str(v) for v in ADC]
# The converter's codes as a European spreadsheet writes them: volts with a
# decimal comma, and whole codes formatted with one decimal.
VOLTS_COMMA = [f"{v / 1000:.3f}".replace(".", ",") for v in ADC]
WHOLE_COMMA = [f"{v},0" for v in ADC]
# A logic analyser's SPI export: the codes in hex, the unit in the header.
SPI_HEADER = ["Time [s]", "Packet ID", "MOSI", "MISO"]
SPI_COLUMNS = [TIMES, [str(n) for n in range(128)], hex_words(ADC), hex_words([4095 - v for v in ADC])]


def scope_export(values):
    """An oscilloscope's CSV: two lines of names and settings before its
    rows, each ending in a comma."""
    return "X,CH1,Start,Increment,\nSequence,Volt,-1.0e-03,1.0e-05,\n" + \
        "".join(f"{n},{v},\n" for n, v in enumerate(values))


def with_settings(header, columns):
    """A table after the lines of the instrument's settings."""
    return "Model,DS1054Z\nSample rate,1e6\nTriggered at 12:00:00\n" + table(header, columns)


def int16_bytes(values):
    return struct.pack(f"<{len(values)}h", *values).decode("latin-1")


def first_control(text):
    """'0xNN at offset N' of the text's first control byte, blanks aside."""
    at = next(n for n, ch in enumerate(text) if ord(ch) < 0x20 and ch not in "\t\n\v\f\r")
    return f"0x{ord(text[at]):02x} at offset {at}"


def wav_file(values):
    """A mono 16-bit WAV file of the samples, as the wave module writes it."""
    data = int16_bytes(values).encode("latin-1")
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    riff = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return (b"RIFF" + struct.pack("<I", len(riff)) + riff).decode("latin-1")


def xxd_array(values):
    """What xxd -i writes for a binary dump of the samples."""
    data = int16_bytes(values).encode("latin-1")
    return "unsigned char adc_bin[] = {\n" + rows([f"0x{b:02x}" for b in data], 12, indent="  ") + \
        "};\nunsigned int adc_bin_len = " + str(len(data)) + ";\n"

ACCEPTED = [
    # Integers in the shapes read since the reader's first version.
    ("one a line", decimal_text(RAMP), "", RAMP),
    ("CSV rows with CR LF", "\r\n".join(",".join(str(v) for v in RAMP[r:r + 16]) for r in range(0, 128, 16)), "",
     RAMP),
    ("tabs, no final line end", "\t".join(str(v) for v in RAMP), "", RAMP),
    ("comments", "# header\n" + "\n".join(f"{v} // sample {n}" for n, v in enumerate(RAMP)), "", RAMP),
    ("numpy.savetxt default", "".join(f"{float(v):.18e}\n" for v in RAMP), "", RAMP),
    ("C initialiser", "#include <stdint.h>\n/* 128 samples */\nconst int16_t adc[128] = {\n" + BODY +
     ",\n};  // end\nint unused = 7;\n", "", RAMP),
    ("C++ initialiser, one line", "constexpr std::int16_t adc[] {" + BODY + "};", "", RAMP),
    # Its brackets and braces on one line, which is not a header of names.
    ("C initialiser on one line, lines after it", "const int16_t adc[128] = {" + BODY + ",};\n// after\nint n = 3;\n",
     "", RAMP),
    ("plus signs and extremes", "-32768 +32767 " + " ".join(str(v) for v in RAMP[2:]), "",
     [-32768, 32767] + RAMP[2:]),
    # Comments glued to the numbers before and after them.
    ("comments glued to the numbers", "-64//sample\n" + "".join(f"{v}/*x*/" for v in RAMP[1:76]) + "12//x\n" +
     "/*\n*/".join(str(v) for v in RAMP[77:]) + "/**/", "", RAMP),
    # Hexadecimal and C suffixes.
    ("C array in hex", "#include <stdint.h>\n\n// ADC1, 128 conversions\nstatic const uint16_t adc_buf[128] = {\n" +
     rows(hex_words(ADC), 8) + "};\n", "", ADC),
    ("C array in lower-case hex with 0X", "uint16_t adc_buf[] = {" + ", ".join(hex_words(ADC, "0X{:x}")) + "};\n",
     "", ADC),
    ("C integer suffixes", "const unsigned short adc[128] = {\n" + rows(with_suffixes(ADC), 8) + "};\n", "", ADC),
    ("negative hex", "\n".join(hex_words(RAMP, "0x{:02x}")) + "\n", "", RAMP),
    ("hex and suffixes one a line", "\n".join(with_suffixes(ADC)) + "\n", "", ADC),
    ("a C array's rows without braces", rows(hex_words(ADC), 8, indent=""), "", ADC),
    # Lists in square brackets.
    ("Python list", str(ADC) + "\n", "", ADC),
    ("JSON list, indented", json.dumps(ADC, indent=2) + "\n", "", ADC),
    ("Python assignment", "# from the scope\nadc = [" + ", ".join(ADC_TEXT) + "]  # 128 samples\n", "", ADC),
    ("numpy repr", numpy_repr(RAMP), "", RAMP),
    ("numpy print", numpy_print(ADC), "", ADC),
    ("MATLAB column vector", "adc = [" + "; ".join(ADC_TEXT) + "];\n", "", ADC),
    # Tables: one column chosen.
    ("two columns with a header, by name", table(["time", "value"], [TIMES, ADC_TEXT]), "value", ADC),
    ("two columns with a header, by number", table(["time", "value"], [TIMES, ADC_TEXT]), "2", ADC),
    ("two columns without a header", table(None, [TIMES, ADC_TEXT]), "2", ADC),
    ("semicolons and decimal commas", table(["Zeit", "Wert"], [[t.replace(".", ",") for t in TIMES], ADC_TEXT],
                                            ";"), "Wert", ADC),
    ("tabs, names with spaces", table(["Time (s)", "Channel 1", "Channel 2"],
                                      [TIMES, ADC_TEXT, [str(4095 - v) for v in ADC]], "\t"), "Channel 1", ADC),
    ("pandas to_csv with its index", table(["", "value"], [[str(n) for n in range(128)], ADC_TEXT]), "value",
     ADC),
    ("quoted names, CR LF and a byte order mark", "\xef\xbb\xbf" +
     table(['"time"', '"adc"'], [TIMES, ADC_TEXT], ",", "\r\n"), "adc", ADC),
    ("one column with a header, chosen", table(["value"], [ADC_TEXT]), "value", ADC),
    ("the middle of three columns", table(["n", "adc", "volts"],
                                          [[str(n) for n in range(128)], ADC_TEXT, TIMES]), "2", ADC),
    ("hex in a column", table(["n", "adc"], [[str(n) for n in range(128)], hex_words(ADC)]), "adc", ADC),
    # Decimal commas: a field holds its comma; a whole value is read as such.
    ("one column of whole codes with decimal commas", decimal_text(WHOLE_COMMA), "", ADC),
    ("whole codes with decimal commas in a semicolon table",
     table(["Zeit", "Wert"], [[t.replace(".", ",") for t in TIMES], WHOLE_COMMA], ";"), "Wert", ADC),
    ("a semicolon list of whole decimal commas", ";".join(WHOLE_COMMA) + "\n", "", ADC),
    # Lines before the table or its header, skipped when a column is chosen.
    ("a scope export with lines before its rows", scope_export(ADC_TEXT), "2", ADC,
     "2 lines before the table skipped"),
    ("settings before the header", with_settings(["Time", "CH1"], [TIMES, ADC_TEXT]), "CH1", ADC,
     "3 lines before the header skipped"),
    # Units in a header's names, in brackets or parentheses.
    ("a logic analyser's header with units", table(SPI_HEADER, SPI_COLUMNS), "MOSI", ADC),
    ("units in brackets, one column", table(["U [mV]"], [ADC_TEXT]), "U [mV]", ADC),
    # JSON objects, as json.dump writes them.
    ("a JSON object's one list", json.dumps({"samples": ADC}) + "\n", "", ADC),
    ("a JSON object's list by its key", json.dumps({"rate": 1000000, "times": [float(t) for t in TIMES],
                                                    "samples": ADC, "unit": "LSB"}, indent=2), "samples", ADC),
    ("a JSON object's only list among other keys",
     json.dumps({"device": "ADC1 [PA0]", "gain": {"taps": [1, 2]}, "note": "#3, {x}", "codes": RAMP}), "",
     RAMP),
]
ACCEPTED = [case if len(case) == 5 else case + ("",) for case in ACCEPTED]

TWO_COLUMNS = table(["time", "value"], [TIMES, ADC_TEXT])
ZEROS = " ".join(["0"] * 127)
UNEQUAL = TWO_COLUMNS.split("\n")
UNEQUAL[5] += ",7"
MANY = " ".join(["1"] * 129)

REFUSED = [
    # Since the reader's first version.
    ("not a number", "1 2 3\n4 5\n6 7\n" * 3 + "\n\n\n1 12a 3\n", "", "line 13: '12a' is not an integer"),
    ("a fraction", "2048.5" + " 0" * 127, "", "line 1: '2048.5' is not an integer"),
    ("out of range", "1\n2\n40000\n" + "0\n" * 125, "", "value 40000 at line 3 is outside -32768 to 32767"),
    ("below range", "-32769" + " 0" * 127, "", "value -32769 at line 1 is outside -32768 to 32767"),
    ("too few", " ".join(["5"] * 127), "", "127 samples, 128 needed"),
    ("too many", MANY, "", "129 samples, 128 needed"),
    ("an empty file", "", "", "no samples, 128 needed"),
    ("only comments", "# nothing\n// here\n", "", "no samples, 128 needed"),
    ("two initialisers", "int a[] = {" + BODY + "};\nint b[] = {1};\n", "",
     "line 2: a second '{': the file must hold one brace-enclosed initialiser"),
    ("an unclosed initialiser", "\nint a[] = {" + BODY, "", "line 2: '{' is never closed"),
    ("an unclosed comment", "1 2 /* 3\n4", "", "line 1: '/*' comment is never closed"),
    # The lines a block comment spreads over are counted, up to its last one.
    ("an error after a block comment of several lines", "1 /* a\nb */ 2\n12a" + " 0" * 125, "",
     "line 3: '12a' is not an integer"),
    ("an error after a comment ending a line down", "1 /*\n\n*/12a" + " 0" * 126, "",
     "line 3: '12a' is not an integer"),
    ("a closing brace alone", "1 2\n} 3", "", "line 2: '}' without its '{'"),
    ("a binary byte", "7\x01 " + "0 " * 127, "", "line 1: '7\\x01' is not an integer"),
    # Hexadecimal and suffixes.
    ("hex out of range", "uint16_t a[] = {\n" + ZEROS + ",\n0xFFFF};", "", "value 0xFFFF at line 3 is outside -32768 to 32767"),
    ("a float suffix", "2048.0f " + ZEROS, "", "line 1: '2048.0f' is not an integer"),
    ("a suffix of mixed case", ZEROS + "\n2048lL", "", "line 2: '2048lL' is not an integer"),
    ("two u suffixes", "2048uu " + ZEROS, "", "line 1: '2048uu' is not an integer"),
    ("0x without digits", "0x " + ZEROS, "", "line 1: '0x' is not an integer"),
    ("a hex digit too many", "0x07FG " + ZEROS, "", "line 1: '0x07FG' is not an integer"),
    # Lists in square brackets.
    ("a nested list", "[[1, 2],\n [3, 4]]", "", "line 1: a second '[': the file must hold one list in square "
     "brackets, not several or nested ones"),
    ("two lists", "[1, 2]\n[3, 4]\n", "", "line 2: a second '[': the file must hold one list in square brackets, "
     "not several or nested ones"),
    ("an unclosed list", "x = [\n" + BODY, "", "line 1: '[' is never closed"),
    ("a closing bracket alone", ZEROS + "\n1 ]", "", "line 2: ']' without its '['"),
    ("a list too short", str(ADC[:127]), "", "127 samples, 128 needed"),
    # Tables.
    ("two columns, none chosen", TWO_COLUMNS, "", "line 1: the rows have 2 columns, named 'time', 'value': "
     "choose one with {option}NAME or {option}N (1 to 2)"),
    ("two columns without a header, none chosen", table(None, [TIMES, ADC_TEXT]), "",
     "line 1: the rows have 2 columns: choose one with {option}N (1 to 2)"),
    ("a semicolon export, none chosen", table(["Zeit", "Wert"], [[str(n) for n in range(128)], ADC_TEXT], ";"), "",
     "line 1: the rows have 2 columns, named 'Zeit', 'Wert': choose one with {option}NAME or {option}N (1 to 2)"),
    ("a column out of range", TWO_COLUMNS, "3", "line 1: no column 3: the rows have 2 columns (1 to 2)"),
    ("column 0", TWO_COLUMNS, "0", "line 1: no column 0: the rows have 2 columns (1 to 2)"),
    ("a name not in the header", TWO_COLUMNS, "volts",
     "line 1: no column named 'volts': the header names 'time', 'value'"),
    ("a name without a header", table(None, [TIMES, ADC_TEXT]), "value",
     "line 1: no column named 'value': the rows have no header of names; choose by number (1 to 2)"),
    ("rows of unequal length", "\n".join(UNEQUAL), "value", "line 6: 3 fields, where line 1 has 2"),
    ("rows of unequal length, none chosen", "\n".join(UNEQUAL), "", "line 6: 3 fields, where line 1 has 2"),
    ("an empty field", table(["n", "adc", "volts"], [[str(n) for n in range(128)], ADC_TEXT[:3] + [""] + ADC_TEXT[4:],
                                                     TIMES]), "adc", "line 5: the field of column 2 is empty"),
    ("the time column chosen", TWO_COLUMNS, "time", "line 3: '0.000010' is not an integer"),
    ("a column too short", table(["time", "value"], [TIMES[:127], ADC_TEXT[:127]]), "2", "127 samples, 128 needed"),
    ("a column of a C initialiser", "int a[] = {\n" + BODY + "};", "2",
     "line 1: a '{ }' initialiser has no columns to choose from"),
    ("a column of a list", "\n" + str(ADC), "1", "line 2: a '[ ]' list has no columns to choose from"),
    ("one column with its header, none chosen", table(["value"], [ADC_TEXT]), "",
     "line 1: 'value' is not an integer"),
    # Decimal commas: a value that is not whole is not a converter's code.
    ("one column of volts with decimal commas", decimal_text(VOLTS_COMMA), "",
     f"line 1: '{VOLTS_COMMA[0]}' is not an integer: decimal commas; samples are integer converter codes"),
    ("one column of volts with decimal commas, column 1 chosen", decimal_text(VOLTS_COMMA), "1",
     f"line 1: '{VOLTS_COMMA[0]}' is not an integer: decimal commas; samples are integer converter codes"),
    ("volts with decimal commas in a semicolon table", table(["Zeit", "U [V]"], [TIMES, VOLTS_COMMA], ";"), "U [V]",
     f"line 2: '{VOLTS_COMMA[0]}' is not an integer: decimal commas; samples are integer converter codes"),
    ("a decimal comma that is not whole in a tab table", table(["t", "code"], [TIMES, WHOLE_COMMA[:9] + ["2047,5"] +
                                                                                WHOLE_COMMA[10:]], "\t"), "code",
     "line 11: '2047,5' is not an integer: decimal commas; samples are integer converter codes"),
    # Lines before the table: only skipped with a column chosen (without one,
    # the message names them), and never rows of the table's own width.
    ("a scope export, none chosen", scope_export(ADC_TEXT), "",
     "line 3: the rows have 2 columns: choose one with {option}N (1 to 2); 2 lines before the table skipped once "
     "one is chosen"),
    ("a name of the settings, not the header", with_settings(["Time", "CH1"], [TIMES, ADC_TEXT]), "Model",
     "line 4: no column named 'Model': the header names 'Time', 'CH1'"),
    ("settings before the header, none chosen", with_settings(["Time", "CH1"], [TIMES, ADC_TEXT]), "",
     "line 4: the rows have 2 columns, named 'Time', 'CH1': choose one with {option}NAME or {option}N (1 to 2); "
     "3 lines before the header skipped once one is chosen"),
    # Units in a header's names.
    ("a logic analyser's header, none chosen", table(SPI_HEADER, SPI_COLUMNS), "",
     "line 1: the rows have 4 columns, named 'Time [s]', 'Packet ID', 'MOSI', 'MISO': choose one with "
     "{option}NAME or {option}N (1 to 4)"),
    ("a logic analyser's time column", table(SPI_HEADER, SPI_COLUMNS), "Time [s]",
     "line 3: '0.000010' is not an integer"),
    ("a name without its unit", table(SPI_HEADER, SPI_COLUMNS), "Time",
     "line 1: no column named 'Time': the header names 'Time [s]', 'Packet ID', 'MOSI', 'MISO'"),
    # JSON objects.
    ("a JSON object of two lists, none chosen", json.dumps({"samples": ADC, "times": TIMES}), "",
     "line 1: the JSON object has 2 lists, 'samples', 'times': choose one with {option}KEY"),
    ("a JSON object's key that is not a list", json.dumps({"rate": 8000, "samples": ADC, "t": TIMES}), "rate",
     "line 1: the JSON object has no list named 'rate': its lists are 'samples', 't'"),
    ("a JSON object without a list", "\n" + json.dumps({"rate": 8000, "unit": "LSB"}, indent=1), "",
     "line 2: the JSON object has no list: its keys are 'rate', 'unit'"),
    ("an empty JSON object", "{}", "", "line 1: the JSON object has no list: it is empty"),
    ("a JSON object's list too short", json.dumps({"samples": ADC[:127]}), "", "127 samples, 128 needed"),
    ("a JSON object's list of strings", json.dumps({"samples": ADC_TEXT}, indent=2), "",
     f"line 3: '\"{ADC_TEXT[0]}\"' is not an integer"),
    ("a JSON object without its colon", '{"samples" ' + str(ADC) + "}", "",
     "line 1: a JSON object's members are \"KEY\": VALUE, separated by commas"),
    ("an unclosed JSON object", '{"samples": ' + str(ADC), "", "line 1: '{' is never closed"),
    ("an unclosed string in a JSON object", '{\n"samples": ' + str(ADC) + ', "unit": "LSB}', "",
     "line 2: a '\"' string is never closed"),
    # Binary files and bytes: 16-bit samples written as bytes.
    ("a binary dump", int16_bytes(ADC), "", f"binary, byte {first_control(int16_bytes(ADC))}: "
     "16-bit samples as bytes? write them as 128 numbers"),
    ("a binary dump with NUL bytes", int16_bytes(RAMP), "2", f"binary, byte {first_control(int16_bytes(RAMP))}: "
     "16-bit samples as bytes? write them as 128 numbers"),
    ("a WAV file", wav_file(ADC), "", "a WAV file (RIFF, WAVE), binary: 16-bit samples as bytes? "
     "write them as 128 numbers"),
    ("an xxd -i byte array", xxd_array(ADC), "", "256 values from 0 to 255, a byte array: 16-bit samples as bytes? "
     "write them as 128 numbers"),
    ("a text ending in a NUL byte", decimal_text(RAMP) + "\0", "", f"binary, byte 0x00 at offset "
     f"{len(decimal_text(RAMP))}: 16-bit samples as bytes? write them as 128 numbers"),
    # One byte in five a control character: more than text ever holds.
    ("control bytes in every number", " ".join(f"{v}\x01" for v in RAMP), "",
     f"binary, byte 0x01 at offset {len(str(RAMP[0]))}: 16-bit samples as bytes? write them as 128 numbers"),
    ("a Python list of bytes", str(list(int16_bytes(RAMP).encode("latin-1"))), "", "256 values from 0 to 255, a "
     "byte array: 16-bit samples as bytes? write them as 128 numbers"),
]


def slug(name):
    return re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


def write(directory):
    """Each accepted case's file and its decimal form, and the list of them
    for CMake: samples_cases, and for each SLUG samples_case_SLUG_file,
    _column and _decimal."""
    os.makedirs(directory, exist_ok=True)
    lines = ["# Written by tests/report_check/expected/samples_file_cases.py: the accepted samples-file cases.\n",
             "set(samples_cases " + " ".join(slug(case[0]) for case in ACCEPTED) + ")\n"]
    for name, text, column, samples, _ in ACCEPTED:
        base = os.path.join(directory, slug(name))
        with open(base + ".txt", "w", encoding="latin-1", newline="") as f:
            f.write(text)
        with open(base + ".decimal.txt", "w", encoding="ascii") as f:
            f.write(decimal_text(samples))
        lines.append(f'set(samples_case_{slug(name)}_file "{base}.txt")\n'
                     f'set(samples_case_{slug(name)}_column "{column}")\n'
                     f'set(samples_case_{slug(name)}_decimal "{base}.decimal.txt")\n')
    content = "".join(lines)
    listing = os.path.join(directory, "cases.cmake")
    if not os.path.exists(listing) or open(listing, encoding="utf-8").read() != content:
        with open(listing, "w", encoding="utf-8") as f:
            f.write(content)


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "write":
        sys.exit(__doc__)
    names = [case[0] for case in ACCEPTED]
    if len(set(map(slug, names))) != len(names):
        sys.exit("two accepted cases share a name")
    write(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
