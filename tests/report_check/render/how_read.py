"""How a capture was read, in the JSON verdict as in the text: the form it
was decoded from (a LAVA job log), its character encoding, and what a
terminal program had added (a PuTTY log header, a timestamp before every
line, and the program that shows). Each capture is made here from a
reference report, so what the verdict must say of it is known from how it
was made; the text's own lines are read beside the JSON so that the two
forms cannot come to disagree.
"""
import json
import os
import re
import subprocess

PUTTY_HEADER = "=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 2026.12.22 10:00:00 =~=~=~=~=~=~=~=~=~=~=~=\n"


def tera_term(text):
    return "".join(f"[2017-06-04 21:12:{n % 60:02d}.123] {line}\n" for n, line in enumerate(text.split("\n")[:-1]))


def lone_surrogate(text):
    """UTF-16LE with its mark, and one unpaired high surrogate before the banner."""
    return b"\xff\xfe" + "noise \n".encode("utf-16-le") + b"\x00\xd8" + text.encode("utf-16-le")


def levels(text):
    """A logger's level in angle brackets before each line: a prefix that is
    no one shape, which only --strip removes."""
    return "".join(f"<{('info', 'debug')[n % 2]}> {line}\n" for n, line in enumerate(text.split("\n")[:-1]))


# (name, the capture's bytes from the reference text and the capture folder,
#  the members that must hold these values, the text's lines that must be
#  there, the checker's options)
def cases(ref2, capture_dir):
    lava = os.path.join(capture_dir, "lava", "output_yaml_analyse_signal_2.log")
    return [
        ("plain bytes", lambda: ref2.encode(),
         {"decoded": None, "encoding": {"name": "plain", "invalid_units": 0, "odd_last_byte": False},
          "cleaned.terminal_program": None, "cleaned.putty_headers": 0, "cleaned.strip": None,
          "cleaned.strip_lines": 0}, []),
        ("a LAVA server's output.yaml", lambda: open(lava, "rb").read(),
         {"decoded.form": "lava job log", "decoded.output_yaml": True, "decoded.malformed_records": 0},
         [r"decoded: a LAVA job log \(a server's output.yaml\): the {decoded.console_records} console record"]),
        ("UTF-16LE with a mark and a lone surrogate", lambda: lone_surrogate(ref2),
         {"encoding": {"name": "utf-16le bom", "invalid_units": 1, "odd_last_byte": False}},
         [r"encoding: UTF-16LE with a byte-order mark", r"encoding: 1 code unit\(s\) that are no character"]),
        ("UTF-16BE without a mark, cut in a code unit", lambda: ref2.encode("utf-16-be") + b"\x00",
         {"encoding": {"name": "utf-16be", "invalid_units": 0, "odd_last_byte": True}},
         [r"encoding: UTF-16BE without a byte-order mark", r"encoding: the capture ends with half a code unit"]),
        ("Tera Term's timestamps", lambda: tera_term(ref2).encode(),
         {"cleaned.terminal_program": "tera term", "cleaned.prefix_lines": 524},
         [r"prefix: '\[2017-06-04 21:12:00\.123\] ' before each line, as Tera Term's timestamp, removed from "
          r"{cleaned.prefix_lines} line"]),
        ("a PuTTY log opened twice", lambda: (PUTTY_HEADER + "boot\n" + PUTTY_HEADER + ref2).encode(),
         {"cleaned.terminal_program": "putty", "cleaned.putty_headers": 2},
         [r"log: {cleaned.putty_headers} PuTTY log header line\(s\)"]),
        ("a logger's levels, removed by --strip", lambda: levels(ref2).encode(),
         {"cleaned.strip": "<[a-z]+> ", "cleaned.strip_lines": 525, "cleaned.prefix_lines": 0},
         [r"prefix: what --strip '<\[a-z\]\+> ' matches at the start of a line removed from {cleaned.strip_lines} "],
         ["--strip", "<[a-z]+> "]),
    ]


def member(verdict, dotted):
    value = verdict
    for part in dotted.split("."):
        value = value[part]
    return value


def check_how_read(s, check):
    """Each capture's verdict: its members, and the text's lines with the
    members' values in them."""
    for name, make, members, lines, *options in cases(s.ref2, os.path.dirname(s.fma)):
        path = s.written("how_read.txt", make())
        json_path = os.path.join(s.work, "how_read.json")
        run = subprocess.run([s.program, "--json", json_path] + sum(options, []) + [path], capture_output=True, timeout=60)
        text = run.stdout.decode("utf-8", "replace")
        verdict = json.load(open(json_path))
        errors = list(s.validator.iter_errors(verdict))
        check(not errors, f"{name}: validates against the schema", "\n".join(e.message for e in errors[:3]))
        check(verdict["result"] == "identical", f"{name}: identical", text)
        for dotted, want in members.items():
            check(member(verdict, dotted) == want, f"{name}: {dotted} is {want!r}", repr(member(verdict, dotted)))
        for line in lines:
            pattern = re.sub(r"\{([a-z_.]+)\}", lambda m: str(member(verdict, m.group(1))), line)
            check(re.search("^" + pattern, text, re.M), f"{name}: the text says {pattern!r}", text[:1500])
