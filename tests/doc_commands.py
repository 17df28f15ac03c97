#!/usr/bin/env python3
"""The shell commands of README.md and docs/*.md, run as a reader runs them.

Usage:
  doc_commands.py list [--fast]
      every command found, with its place, and whether it is fast, slow or
      not run (and why)
  doc_commands.py run --fast --build-default DIR [--scratch DIR]
      the fast commands: those that only use the host build (DIR, the
      build tree of the default preset, is build/default of the clone)
  doc_commands.py run --all [--scratch DIR]
      every command that can run, in the documents' order (README.md first),
      from a fresh clone: the commands themselves configure and build
  doc_commands.py run --all --in-checkout --record FILE
      the same in this checkout itself (CI's docs step: the build trees
      that the earlier steps made, built again only where a source changed),
      counting as run the commands that FILE records as run by the step
      that WHERE_RUN names, and running the others
  doc_commands.py check [--build-default DIR]
      only the checks of the documents' text below (with DIR, the --help
      block too, against DIR/report_check); no command runs

Before the commands, `run` checks what the documents' text says of the tree
(and fails on any fault, even where gnuplot is missing and the commands
are skipped):
- links: every relative link, [text](path) or [text](path#anchor) (images
  and [name]: path definitions too; not in code), names a file or folder of
  the tree, relative to the document and inside the repository; an #anchor
  into a .md file (the document itself for a bare #anchor) is one of its
  headings' anchors by GitHub's rule (lowercase, spaces as '-', punctuation
  but '-' and '_' dropped, a repeated heading's as -1, -2); an anchor into
  any other file is a line, #L12 or #L12-L40, that the file has;
- paths: a word of a code span (`...`, outside code blocks; split at
  spaces and '=', './' dropped) is a path into the tree when it is one of
  the top-level files (TOP_FILES, or any the tree has) or begins with a
  top-level folder and '/' (TOP_FOLDERS, or any the tree has; build/ never,
  it is generated); it must name a file or folder of the tree, with globs
  (* ** ? [..] {a,b}), an elision (...), a <placeholder> or a word in
  capitals (NAME, STAGE: where no such file exists) standing for any name.
  What the documents' commands write (with '>', -o, --output, --json,
  --junit, --html) need not exist. "The tree" is what git lists: tracked
  files and new ones that .gitignore does not cover;
- path:line: anywhere in a document, code blocks included, path:12 (also
  path:12:5, path:12-40), the path as above and with an extension, names a
  file of the tree with at least that many lines;
- figures: each phrase of FIGURES that states a count of things in the tree
  (board presets, hosted configurations, steps of CI, hints, the examples
  in tests/samples/, ...) states the count that FIGURES' function reads from
  the tree; a figure that no phrase matches is not checked;
- causes: the table under docs/report_check.md's "## The hints" lists, in
  its first column, each cause the checker gives (the rows of
  report_check/judge/hints.cpp's tables), once, in the order it tries them.
After the commands, with the host build (--fast: DIR; --all: the clone's
build/default, which the commands built), docs/report_check.md's block
between the lines `<!-- report_check --help...` and
`<!-- end of report_check --help -->`, a ```text block, must be exactly
what `report_check --help` prints; a difference fails with a short diff.

A command is a line of a ```sh block (with its backslash-continued lines);
lines that are only a comment are not commands. The commands run in a
scratch clone of the checkout (with the checkout's uncommitted changes
copied over), each with bash from the clone's root. A command passes when it
ends with status 0 (or with N, where its comment says `exit status N`: a
command shown failing on purpose), or when it stays running idle after a
report's last line (`TDH : ...`) as the analysers and the boards' consoles
do; the test then ends it and everything it started. After the last command no tracked file
of the clone may have changed (a figure that a documented tool writes, or a
picture, came out different) and no new file may be left that .gitignore
does not cover, but what a command writes with `>` and the stand-ins below.

A command the test cannot run is marked in its document by a comment that
says why, `# not run: WHY`, after the command (or at the end of the comment
it has); as the only content of a block's first line, it marks the whole
block. For example:

    ./build/default/report_check /dev/ttyUSB0 --baud 115200   # not run: needs a board on a USB serial adapter

Fast commands are those that build nothing: no cmake or ctest, nothing under
build/ but build/default/, no tool that builds (BUILDERS). The rest are
slow and run only with --all (CI's docs step). `apt-get install` lines are
not run: each package they name must be installed (slow), and every
package CI installs must be named by one of them (fast). `cmake --install`
runs with DESTDIR in the clone.

Where CI runs each command (WHERE_RUN below): a command of its table by the
step named there, as written, which records it in the file that
ANALYSER_CI_RECORD names (.ci/run's ci_record: a line of step, test, exit
status and command, tab-separated); the fast commands by the default
workflow's test docs.commands (run --fast), which records each of them in
that file when all passed; every other command by the docs step itself, in
CI's checkout. A command that the table gives to a step but that no record
of that step shows run is run here, and said so; one recorded as failed
fails here. `list` shows which applies to each command.

In the checkout, the stand-ins below must not exist already (they would be
a reader's own files) and are removed afterwards, with what the commands
write with `>`; the files that git reports changed or new must be the same,
with the same contents, after the commands as before.

The README draws the spectrum with gnuplot: without it, `run` says so and
exits with status 77 (skipped).

Stand-ins for a reader's own files, made before the commands run: capture.txt
(a console log: a boot line and analyse_signal_2's report in CR LF),
adc.csv (the samples of signal_2, as CSV with a comment) and scope.csv (the
same as a scope's export: a header, a column of times and one of values).
"""
import argparse
import difflib
import glob
import hashlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
from harness import SKIPPED, missing_tools  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools"))
import board_presets  # noqa: E402

SHELL_LANGUAGES = {"sh", "bash", "shell"}
# The reason runs to the end of the line, or to the parenthesis that opened
# before "not run:".
NOT_RUN = re.compile(r"(?:^|\s)#.*?(?:\(not run:([^)]*)\)|\bnot run:(.*)$)")
# A command shown failing on purpose says so: `# ... exit status 1`.
EXIT_STATUS = re.compile(r"(?:^|\s)#.*?\bexit status (\d+)\b")
# Programs that configure or build, whatever their arguments.
BUILDERS = ("cmake", "ctest", ".ci/run", "board_counts.py", "footprint_table.py", "farm.py")
# The commands that an earlier step of CI runs as written (the text without
# its comment), and that step: the workflows, whose tests would otherwise
# run twice. The fast commands are run by the default step's docs.commands
# (FAST_STEP); every other command by the docs step, on the trees the steps
# before it built.
WHERE_RUN = {
    "cmake --workflow --preset default": "default",
    "cmake --workflow --preset aarch64": "20-portability",
    "cmake --workflow --preset mingw64 && (cd build/mingw64 && cpack -G ZIP)": "20-portability",
    "cmake --workflow --preset hifive1": "30-cortex-m",
    "cmake --workflow --preset riscv32-virt": "30-cortex-m",
    "cmake --workflow --preset cortex-m0": "30-cortex-m",
    "cmake --workflow --preset stm32vldiscovery": "30-cortex-m",
    "cmake --workflow --preset cortex-m3-semihosting": "30-cortex-m",
    "cmake --workflow --preset clang-cortex-m4f": "30-cortex-m",
}
FAST_STEP, FAST_TEST = "default", "docs.commands"
FAST_LIMIT = 120.0
SLOW_LIMIT = 1800.0
# How long a command must stay quiet after a report's last line to count as
# idling (the analysers and a board's QEMU never end by themselves).
IDLE_QUIET = 2.0
REPORT_END = re.compile(r"^TDH : \S+\s*$")


class Failure(Exception):
    pass


# --------------------------------------------------------------------------
# Finding the commands

class Command:
    def __init__(self, document, line, text, not_run):
        self.document, self.line, self.text, self.not_run = document, line, text, not_run

    @property
    def expected_status(self):
        """0, or the status the command's comment says it ends with."""
        said = EXIT_STATUS.search(self.text.split("\n")[-1])
        return int(said.group(1)) if said else 0

    @property
    def place(self):
        return f"{self.document}:{self.line}"

    def is_apt(self):
        return re.match(r"^(sudo\s+)?apt(-get)?\s+install\b", self.text) is not None

    def is_fast(self):
        if self.is_apt():
            return False
        words = re.findall(r"[^\s;&|()]+", self.text)
        if any(os.path.basename(w) in BUILDERS or w in BUILDERS for w in words):
            return False
        return all(p == "default" for p in re.findall(r"(?:^|[\s=/.])build/([^/\s]+)", self.text))

    def kind(self):
        if self.not_run is not None:
            return "not run"
        return "fast" if self.is_fast() else "slow"

    @property
    def key(self):
        """The command without its comment, its spaces made single: how a
        record names it."""
        return " ".join(re.sub(r"(?:^|\s)#.*$", "", self.text, flags=re.M).split())

    def run_by(self, table):
        """(step, test) that CI runs it in, or None: the docs step."""
        if self.not_run is not None or self.is_apt():
            return None
        if self.key in table:
            return table[self.key], ""
        return (FAST_STEP, FAST_TEST) if self.is_fast() else None


def documents(root):
    found = ["README.md"] + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    return [d for d in found if os.path.exists(os.path.join(root, d))]


def blocks(path):
    """(first line number, lines) of each shell block of a Markdown file."""
    found, current, start, shell = [], None, 0, False
    for number, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        fence = re.match(r"^\s*```(.*)$", line)
        if fence and current is None:
            language = fence.group(1).strip().split()[:1]
            current, start, shell = [], number + 1, bool(language) and language[0] in SHELL_LANGUAGES
        elif fence:
            if shell:
                found.append((start, current))
            current = None
        elif current is not None:
            current.append(line)
    if current is not None:
        raise Failure(f"{path}: a code block opened at line {start - 1} is not closed")
    return found


def commands_of(root, document):
    found = []
    for start, lines in blocks(os.path.join(root, document)):
        block_reason = None
        first = next((l.strip() for l in lines if l.strip()), "")
        marked = NOT_RUN.match(first)
        if marked:
            block_reason = (marked.group(1) or marked.group(2) or "").strip()
            if not block_reason:
                raise Failure(f"{document}:{start}: '# not run:' without the reason")
        i = 0
        while i < len(lines):
            number, text = start + i, lines[i]
            while text.endswith("\\") and i + 1 < len(lines):
                i += 1
                text = text + "\n" + lines[i]
            i += 1
            if not text.strip() or text.strip().startswith("#"):
                continue
            reason = block_reason
            marked = NOT_RUN.search(text)
            if marked:
                reason = (marked.group(1) or marked.group(2) or "").strip()
                if not reason:
                    raise Failure(f"{document}:{number}: '# not run:' without the reason")
            found.append(Command(document, number, text.strip(), reason))
    return found


def all_commands(root):
    return [c for d in documents(root) for c in commands_of(root, d)]


# --------------------------------------------------------------------------
# The packages the documents tell a reader to install

def documented_packages(commands):
    named = set()
    for c in commands:
        if c.is_apt():
            words = re.sub(r"(?:^|\s)#.*$", "", c.text).split()
            named.update(w for w in words[words.index("install") + 1:] if not w.startswith("-"))
    return named


def ci_packages(root):
    """Every package an `ensure_packages` line of .ci/ installs."""
    found = set()
    for path in [os.path.join(root, ".ci", "run")] + sorted(glob.glob(os.path.join(root, ".ci", "steps", "*.sh"))):
        text = re.sub(r"\\\n", " ", open(path).read())
        for line in text.splitlines():
            m = re.match(r"^\s*ensure_packages\s+(.*)$", line)
            if m:
                found.update(w for w in m.group(1).split() if re.match(r"^[a-z0-9][a-z0-9.+-]+$", w))
    return found


# On any machine that builds a clone at all: the documents need not name them.
BASE_PACKAGES = {"cmake", "make", "g++", "gcc", "git"}


def check_package_lists(root, commands):
    missing = sorted(ci_packages(root) - documented_packages(commands) - BASE_PACKAGES)
    if missing:
        raise Failure("CI installs packages that no `apt-get install` line of the documents names: "
                      + " ".join(missing))
    print(f"ok   every package CI installs is named by the documents' apt-get lines")


def check_installed(command):
    missing = [w for w in sorted(documented_packages([command])) if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", w], capture_output=True, text=True).stdout != "install ok installed"]
    if missing:
        raise Failure(f"{command.place}: not installed: {' '.join(missing)}")


# --------------------------------------------------------------------------
# What the documents' text says of the tree: checks that run no command

def tree_entries(root):
    """The files of the tree (tracked, or new and not ignored: what a
    reader's clone has, or will once committed), and their folders, each
    folder with a trailing '/'."""
    listed = git("ls-files", "-z", "--cached", "--others", "--exclude-standard", cwd=root).split("\0")
    deleted = set(git("ls-files", "-z", "--deleted", cwd=root).split("\0"))
    files = {f for f in listed if f and f not in deleted}
    folders = {"/".join(f.split("/")[:i]) + "/" for f in files for i in range(1, f.count("/") + 1)}
    return files | folders


def text_lines(root, document):
    """(number, line, in_block) of each line of DOCUMENT; in_block is True
    for a fenced block's lines and fences."""
    found, fence = [], None
    for number, line in enumerate(open(os.path.join(root, document), encoding="utf-8").read().split("\n"), 1):
        opened = re.match(r"^\s*(```|~~~)", line)
        if opened and fence is None:
            fence = opened.group(1)
            found.append((number, line, True))
        elif opened and line.strip().startswith(fence):
            fence = None
            found.append((number, line, True))
        else:
            found.append((number, line, fence is not None))
    return found


def without_code_spans(line):
    return re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def anchor_of(heading):
    """GitHub's anchor of a heading's text: links and emphasis as their
    text, lowercase, punctuation but '-' and '_' dropped, spaces as '-'."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip())
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(root, document):
    """Every heading's anchor, a repeated one as GitHub numbers it (-1, -2)."""
    found, seen = set(), {}
    for _, line, in_block in text_lines(root, document):
        heading = None if in_block else re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if heading:
            anchor = anchor_of(heading.group(1))
            found.add(anchor if anchor not in seen else f"{anchor}-{seen[anchor]}")
            seen[anchor] = seen.get(anchor, 0) + 1
    return found


def line_count(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.count(b"\n") + (0 if data.endswith(b"\n") or not data else 1)


# A link's target: [text](target "title"), ![alt](target), or a
# reference's [name]: target.
LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
LINK_DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)")
SCHEME = re.compile(r"^(?:[a-zA-Z][a-zA-Z0-9+.-]*:|//)")
# GitHub's anchor of lines in a file other than Markdown: #L12 or #L12-L40.
LINE_ANCHOR = re.compile(r"^L(\d+)(?:-L(\d+))?$")


def link_problems(root, document, entries, target):
    """What is wrong with one relative link of DOCUMENT, or None."""
    path, _, anchor = target.partition("#")
    path = path.split("?")[0]
    if path:
        resolved = os.path.normpath(os.path.join(os.path.dirname(document), path))
        if resolved.startswith(".."):
            return f"link to {target}: outside the repository"
        if resolved not in entries and resolved + "/" not in entries:
            return f"link to {target}: no {resolved} in the tree"
    else:
        resolved = document
    if not anchor:
        return None
    if resolved.endswith(".md"):
        if anchor not in anchors(root, resolved):
            return f"link to {target}: {resolved} has no heading whose anchor is #{anchor}"
        return None
    lines = LINE_ANCHOR.match(anchor)
    if not lines:
        return f"link to {target}: #{anchor} is neither a heading of a Markdown file nor a line (#L12)"
    last = int(lines.group(2) or lines.group(1))
    if last > line_count(os.path.join(root, resolved)):
        return f"link to {target}: {resolved} has {line_count(os.path.join(root, resolved))} lines, not {last}"
    return None


def check_links(root, document, entries):
    found = []
    for number, line, in_block in text_lines(root, document):
        if in_block:
            continue
        prose = without_code_spans(line)
        targets = LINK.findall(prose) + LINK_DEFINITION.findall(prose)
        for target in targets:
            if not target or SCHEME.match(target):
                continue
            problem = link_problems(root, document, entries, target)
            if problem:
                found.append(f"{document}:{number}: {problem}")
    return found


# A repository path, as the documents write one: its first folder one of
# these, or the tree's own top-level folders (build/ is generated, never in
# the tree), or it is one of these top-level files. Named here as well so
# that a path into a folder or file that went away still counts as a path.
TOP_FOLDERS = ("src", "report_check", "boards", "tools", "tests", "cmake", "bench", "docs", ".ci")
TOP_FILES = ("CMakePresets.json", "CMakeLists.txt", "README.md", ".gitignore", ".clang-tidy")
GENERATED = ("build",)
# A line of a file: path:12 (or path:12:5, path:12-40), the path with a
# name that has an extension.
PATH_LINE = re.compile(r"(?<![\w./-])((?:\./)?(?:[\w.+-]+/)*[\w+-][\w.+-]*\.\w+):(\d+)(?:-(\d+))?")
# Parts of a path that stand for any name: globs, an elision (...), a
# <placeholder>, {a,b}, and a word in capitals such as NAME or STAGE.
PLACEHOLDER = re.compile(r"\*\*|\*|\?|\.\.\.|<[^>/]*>|\{[^}/]*\}|\[[^\]/]*\]|\b[A-Z][A-Z0-9_]*[A-Z0-9]\b")


def top_level(entries):
    folders = set(TOP_FOLDERS) | {e.split("/")[0] for e in entries if "/" in e}
    files = set(TOP_FILES) | {e for e in entries if "/" not in e}
    return folders - set(GENERATED), files


def is_tree_path(word, top):
    folders, files = top
    first = word.split("/")[0]
    return word in files or ("/" in word and first in folders)


def path_regex(word):
    """A regex of the paths that WORD names, its placeholders as any name."""
    out, at = "", 0
    for m in PLACEHOLDER.finditer(word):
        out += re.escape(word[at:m.start()])
        part = m.group(0)
        if part in ("**", "..."):
            out += ".*"
        elif part == "?":
            out += "[^/]"
        elif part.startswith("{"):
            out += "(?:" + "|".join(re.escape(p) for p in part[1:-1].split(",")) + ")"
        elif part.startswith("["):
            out += part
        else:
            out += "[^/]*" if part == "*" else "[^/]+"
        at = m.end()
    return out + re.escape(word[at:])


def path_exists(word, entries):
    if word in entries or word.rstrip("/") in entries or word.rstrip("/") + "/" in entries:
        return True
    pattern = re.compile(path_regex(word.rstrip("/")) + ("/" if word.endswith("/") else "/?"))
    return any(pattern.fullmatch(e) for e in entries)


def span_words(line):
    """The words of a line's code spans that may be paths: split at spaces
    and '=', quotes, brackets and trailing punctuation off, './' dropped;
    not a path:line (PATH_LINE checks those)."""
    found = []
    for span in re.findall(r"`([^`]+)`", line):
        for word in re.split(r"[\s=]+", span):
            word = re.sub(r"^\./", "", word.strip("\"'()[],;").rstrip(".:"))
            if not PATH_LINE.match(word):
                found.append(re.sub(r":\d[\d:-]*$", "", word))
    return [w for w in found if w]


def command_outputs(commands):
    """What the documents' commands write: with '>' and as the file of an
    option that names the output."""
    found = written_files(commands)
    for c in commands:
        found.update(os.path.normpath(m) for m in re.findall(r"(?:^|\s)(?:-o|--output|--json|--junit|--html)[\s=]+"
                                                              r"([^\s&;|<>-][^\s&;|<>]*)", c.text))
    return found


def check_paths(root, document, entries, outputs):
    """The backticked paths into the tree that do not exist, and the
    path:line references past their file's end."""
    found, top = [], top_level(entries)
    for number, line, in_block in text_lines(root, document):
        if not in_block:
            for word in span_words(line):
                if is_tree_path(word, top) and os.path.normpath(word) not in outputs \
                        and not path_exists(word, entries):
                    found.append(f"{document}:{number}: `{word}`: no such path in the tree")
        for m in PATH_LINE.finditer(line):
            path, last = re.sub(r"^\./", "", m.group(1)), int(m.group(3) or m.group(2))
            if not is_tree_path(path, top):
                continue
            if path not in entries:
                found.append(f"{document}:{number}: {m.group(0)}: no {path} in the tree")
            elif last > line_count(os.path.join(root, path)):
                found.append(f"{document}:{number}: {m.group(0)}: {path} has "
                             f"{line_count(os.path.join(root, path))} lines")
    return found


# --------------------------------------------------------------------------
# Figures of the documents that count things of the tree

NUMBER_WORDS = ("zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                "fifteen sixteen seventeen eighteen nineteen twenty").split()
NUMBER = r"(?P<n>\d+|" + "|".join(NUMBER_WORDS) + r")"


def number_of(text):
    return int(text) if text.isdigit() else NUMBER_WORDS.index(text.lower())


def board_preset_names(root, variable=None, value=None):
    """The board presets of ROOT's CMakePresets.json (tools/board_presets.py's
    rule), or those of them whose cache sets VARIABLE to VALUE."""
    kinds = board_presets.load(os.path.join(root, "CMakePresets.json"))
    configure = {p["name"]: p for p in kinds["configurePresets"]}
    return [name for name, _ in board_presets.board_presets(kinds)
            if variable is None or board_presets.cache_variable(configure, name, variable) == value]


def board_folders(root, family):
    """The board folders of a core family (BOARD_FAMILY of board.cmake;
    cortex-m where it names none, as tools/board_presets.py reads it)."""
    found = []
    for path in glob.glob(os.path.join(root, "boards", "*", "board.cmake")):
        named = re.search(r"^set\(BOARD_FAMILY\s+([\w-]+)\)", open(path).read(), re.M)
        found += [path] if (named.group(1) if named else "cortex-m") == family else []
    return found


def workflows_of(root, presets_file):
    with open(os.path.join(root, "cmake", "presets", presets_file)) as f:
        return [p["name"] for p in json.load(f).get("workflowPresets", [])]


def hint_rules(root):
    """Every hint the checker tries: the rows of report_check/judge/hints.cpp's tables."""
    return re.findall(r"^\s*&(\w+_hint),", open(os.path.join(root, "report_check", "judge", "hints.cpp")).read(), re.M)


def hint_families(root):
    return [p for p in glob.glob(os.path.join(root, "report_check", "judge", "hints", "*.cpp"))
            if re.search(r"^const HintRule \w+_hint\b", open(p).read(), re.M)]


def report_lines(root, signal):
    return line_count(os.path.join(root, "tests", "reference", f"analyse_signal_{signal}.txt"))


def one_report_length(root):
    lengths = {report_lines(root, s) for s in (2, 3)}
    return lengths.pop() if len(lengths) == 1 else -1


def test_tables(root):
    return re.findall(r"^extern const std::int16_t signal_\d+\[", open(os.path.join(root, "src", "Signaux.h")).read(),
                      re.M)


def sample_files(root):
    return glob.glob(os.path.join(root, "tests", "samples", "*"))


def bench_tests(root):
    return re.findall(r"^add_test\(NAME bench\.", open(os.path.join(root, "bench", "CMakeLists.txt")).read(), re.M)


# (what is counted, the phrase that states the figure (NUMBER is its
# number; the text's spaces and line ends are one), the true figure from
# the tree). A figure the phrase matches that is not the true one fails.
FIGURES = (
    ("board presets", r"\b{N}\s+board\s+presets\b", lambda root, m: len(board_preset_names(root))),
    ("Clang board presets", r"\b{N}\s+Clang\s+(?:board\s+)?presets\b",
     lambda root, m: len(board_preset_names(root, "ANALYSER_EXPECTED_COMPILER", "Clang"))),
    ("semihosting presets", r"\b{N}\s+semihosting\s+(?:board\s+)?presets\b",
     lambda root, m: len(board_preset_names(root, "ANALYSER_CONSOLE", "semihosting"))),
    ("Cortex-M board folders", r"\b{N}\s+bare-metal\s+Cortex-M\s+boards\b",
     lambda root, m: len(board_folders(root, "cortex-m"))),
    ("RISC-V board folders", r"\b{N}\s+bare-metal\s+(?:32-bit\s+)?RISC-V\s+boards\b",
     lambda root, m: len(board_folders(root, "riscv"))),
    ("hosted configurations (cmake/presets/portability.json's workflows)",
     r"\b{N}\s+(?:hosted\s+configurations|portability\s+(?:configurations|presets|workflows))\b",
     lambda root, m: len(workflows_of(root, "portability.json"))),
    ("steps of CI (the default workflow and each .ci/steps/*.sh)", r"\b{N}\s+(?:CI\s+steps|steps\s+of\s+CI)\b",
     lambda root, m: 1 + len(glob.glob(os.path.join(root, ".ci", "steps", "*.sh")))),
    ("scripts of .ci/steps/", r"\b{N}\s+(?:scripts|steps)\s+(?:in|of)\s+`?\.ci/steps/?`?",
     lambda root, m: len(glob.glob(os.path.join(root, ".ci", "steps", "*.sh")))),
    ("hints (report_check/judge/hints.cpp)",
     r"\b{N}\s+(?:kinds\s+of\s+hints?|hints\s+(?:in\s+all|it\s+knows|the\s+checker\s+(?:gives|knows|tries)))\b",
     lambda root, m: len(hint_rules(root))),
    ("families of causes (report_check/judge/hints/)", r"\b{N}\s+families\s+of\s+(?:causes|hints)\b",
     lambda root, m: len(hint_families(root))),
    ("examples in tests/samples/", r"(?:`tests/samples/`\s+holds\s+{N}\b|\b{N}\s+sample\s+(?:files|sets)\b)",
     lambda root, m: len(sample_files(root))),
    ("test tables (src/Signaux.h)", r"\b(?:{N}\s+test\s+tables|one\s+of\s+the\s+{N}\s+tables)\b",
     lambda root, m: len(test_tables(root))),
    ("lines of a report (tests/reference/)", r"\b{N}-line\s+report\b", lambda root, m: one_report_length(root)),
    ("lines of one signal's report", r"`signal_(?P<signal>[23])`'s\s+{N}\s+lines\b",
     lambda root, m: report_lines(root, m.group("signal"))),
    ("tests labelled bench (bench/CMakeLists.txt)", r"\b{N}\s+tests\s+labelled\s+`?bench\b",
     lambda root, m: len(bench_tests(root))),
)


def hint_causes(root):
    """The causes the checker names, in the order it tries them: the rows of
    report_check/judge/hints.cpp's tables, each row's cause read from the
    family's file that defines it."""
    causes = {}
    for path in glob.glob(os.path.join(root, "report_check", "judge", "hints", "*.cpp")):
        for m in re.finditer(r'^const HintRule (\w+_hint) = \{\s*"(\w+)"', open(path).read(), re.M):
            causes[m.group(1)] = m.group(2)
    return [causes.get(rule, rule) for rule in hint_rules(root)]


CAUSES_PAGE = os.path.join("docs", "report_check.md")
CAUSES_HEADING = "## The hints"


def check_causes(root):
    """The manual's table of causes lists each cause the checker gives, once,
    in the order it tries them."""
    path = os.path.join(root, CAUSES_PAGE)
    if not os.path.exists(path):
        return [f"{CAUSES_PAGE}: missing, and with it the table of the hints' causes"]
    lines = open(path, encoding="utf-8").read().split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith(CAUSES_HEADING)]
    if not starts:
        return [f"{CAUSES_PAGE}: no section '{CAUSES_HEADING}...', where the hints' causes are listed"]
    listed = []
    for line in lines[starts[0] + 1:]:
        if line.startswith("## "):
            break
        m = re.match(r"^\| `(\w+)`", line)
        if m:
            listed.append(m.group(1))
    given = hint_causes(root)
    if listed == given:
        return []
    where = f"{CAUSES_PAGE}:{starts[0] + 1}"
    missing = [c for c in given if c not in listed]
    unknown = [c for c in listed if c not in given]
    if missing or unknown:
        return [f"{where}: the table of causes lacks {missing or 'none'}, and lists {unknown or 'none'} that the "
                "checker does not give"]
    return [f"{where}: the table lists the causes in another order than the checker tries them: {given}"]


def check_figures(root, document, figures=FIGURES):
    text = open(os.path.join(root, document), encoding="utf-8").read()
    found = []
    for what, phrase, truth in figures:
        # {N} may stand twice in a phrase (alternatives): each its own group name.
        pattern = phrase.replace("{N}", NUMBER, 1)
        pattern = pattern.replace("{N}", NUMBER.replace("?P<n>", "?P<n2>"))
        for m in re.finditer(pattern, text, re.I):
            said = number_of(m.group("n") or m.groupdict().get("n2"))
            true = truth(root, m)
            if said != true:
                line = text.count("\n", 0, m.start()) + 1
                found.append(f"{document}:{line}: '{' '.join(m.group(0).split())}': the tree has {true} {what}")
    return found


# --------------------------------------------------------------------------
# The checker's --help in its manual

HELP_PAGE = os.path.join("docs", "report_check.md")
HELP_OPEN = "<!-- report_check --help"
HELP_CLOSE = "<!-- end of report_check --help -->"


def manual_help(root):
    """The text of the --help block of docs/report_check.md, and the line
    where its text begins."""
    path = os.path.join(root, HELP_PAGE)
    if not os.path.exists(path):
        raise Failure(f"{HELP_PAGE}: missing, and with it report_check --help's frame")
    lines = open(path, encoding="utf-8").read().split("\n")
    opens = [i for i, l in enumerate(lines) if l.startswith(HELP_OPEN)]
    if len(opens) != 1:
        raise Failure(f"{HELP_PAGE}: {len(opens)} lines begin with '{HELP_OPEN}', not one")
    start = opens[0]
    try:
        close = lines.index(HELP_CLOSE, start)
    except ValueError:
        raise Failure(f"{HELP_PAGE}:{start + 1}: no '{HELP_CLOSE}' after the --help frame's start")
    if close < start + 3 or lines[start + 1] != "```text" or lines[close - 1] != "```":
        raise Failure(f"{HELP_PAGE}:{start + 1}: the --help frame holds no ```text block from its first to "
                      "its last line")
    return "\n".join(lines[start + 2:close - 1]) + "\n", start + 3


def check_help(root, build_default):
    """The manual's --help against the program's: a short diff where they differ."""
    program = os.path.join(build_default, "report_check")
    if not os.path.exists(program):
        return [f"{program}: missing, so its --help cannot be compared with {HELP_PAGE}'s"]
    try:
        written, line = manual_help(root)
    except Failure as e:
        return [str(e)]
    done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        return [f"{program} --help: exit status {done.returncode}"]
    if written == done.stdout:
        return []
    diff = list(difflib.unified_diff(written.split("\n"), done.stdout.split("\n"), f"{HELP_PAGE} (from line {line})",
                                     "report_check --help", n=1, lineterm=""))
    shown = diff[:30] + ([f"... {len(diff) - 30} more lines of the diff"] if len(diff) > 30 else [])
    return [f"{HELP_PAGE}:{line}: the --help block differs from the program's:\n      " + "\n      ".join(shown)]


def check_help_printed(root, build_default):
    found = check_help(root, build_default)
    print(f"ok   {HELP_PAGE}'s --help block is report_check --help's text" if not found
          else "FAIL " + "\nFAIL ".join(found), flush=True)
    return found


def check_text(root, build_default=None, commands=None):
    """Every check of the documents' text; with BUILD_DEFAULT, the --help
    block too. Prints what each found; returns the problems."""
    entries = tree_entries(root)
    commands = all_commands(root) if commands is None else commands
    outputs = command_outputs(commands)
    checks = (("links resolve to files and headings", lambda d: check_links(root, d, entries)),
              ("paths and path:line references name the tree's files", lambda d: check_paths(root, d, entries,
                                                                                         outputs)),
              ("figures agree with the tree", lambda d: check_figures(root, d)))
    problems = []
    for what, check in checks:
        found = [p for d in documents(root) for p in check(d)]
        print(f"ok   {what}" if not found else "FAIL " + "\nFAIL ".join(found), flush=True)
        problems += found
    found = check_causes(root)
    print(f"ok   {CAUSES_PAGE}'s table of causes is the checker's, in its order" if not found
          else "FAIL " + "\nFAIL ".join(found), flush=True)
    problems += found
    if build_default is not None:
        problems += check_help_printed(root, build_default)
    return problems


# --------------------------------------------------------------------------
# What the steps of CI record as run

def read_records(paths):
    """{(step, test, command): exit status} of the record files given; a
    command recorded more than once keeps its last status."""
    found = {}
    for path in paths:
        if not os.path.exists(path):
            continue
        for number, line in enumerate(open(path, encoding="utf-8").read().splitlines(), 1):
            fields = line.split("\t", 3)
            if len(fields) != 4 or not fields[2].lstrip("-").isdigit():
                raise Failure(f"{path}:{number}: not a record (step, test, status, command): {line!r}")
            step, test, status, text = fields
            found[(step, test, " ".join(text.split()))] = int(status)
    return found


def write_records(commands, test):
    """Appends a record of each command as passed, for CI's docs step, to the
    file ANALYSER_CI_RECORD names, if it does; the step is CI_STEP's."""
    path = os.environ.get("ANALYSER_CI_RECORD")
    if not path:
        return
    step = os.environ.get("CI_STEP", "")
    with open(path, "a", encoding="utf-8") as f:
        f.write("".join(f"{step}\t{test}\t0\t{c.key}\n" for c in commands))


# --------------------------------------------------------------------------
# The scratch clone

def git(*args, cwd, capture=True):
    done = subprocess.run(["git", *args], cwd=cwd, capture_output=capture, text=True)
    if done.returncode != 0:
        raise Failure(f"git {' '.join(args)} failed in {cwd}: {done.stderr.strip()}")
    return done.stdout


def make_clone(source, scratch):
    """A clone of SOURCE's commit, with SOURCE's uncommitted changes on it
    committed."""
    if os.path.exists(scratch):
        shutil.rmtree(scratch)
    os.makedirs(os.path.dirname(scratch), exist_ok=True)
    git("clone", "--quiet", "--no-hardlinks", source, scratch, cwd=source)
    changed = git("ls-files", "-z", "--modified", "--others", "--exclude-standard", cwd=source).split("\0")
    for name in filter(None, changed):
        src, dst = os.path.join(source, name), os.path.join(scratch, name)
        if os.path.isfile(src):
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst)
        elif os.path.lexists(dst):
            os.remove(dst)
    deleted = git("ls-files", "-z", "--deleted", cwd=source).split("\0")
    for name in filter(None, deleted):
        if os.path.lexists(os.path.join(scratch, name)):
            os.remove(os.path.join(scratch, name))
    # Committed in the clone, so that whatever the commands change shows.
    git("add", "-A", cwd=scratch)
    git("-c", "user.name=doc_commands", "-c", "user.email=doc_commands@localhost", "commit", "--quiet",
        "--allow-empty", "-m", "the checkout's uncommitted changes", cwd=scratch)


STAND_INS = frozenset({"capture.txt", "adc.csv", "scope.csv"})


def make_stand_ins(scratch):
    report = open(os.path.join(ROOT, "tests", "reference", "analyse_signal_2.txt"), encoding="ascii").read()
    with open(os.path.join(scratch, "capture.txt"), "w", newline="") as f:
        f.write("boot: analyser port, console at 115200 baud\r\n" + report.replace("\n", "\r\n"))
    samples = re.findall(r"samples_r:(-?\d+)", report)
    if len(samples) != 128:
        raise Failure(f"the reference report lists {len(samples)} samples, not 128")
    with open(os.path.join(scratch, "adc.csv"), "w") as f:
        f.write("# signal_2, as a converter would give it\n")
        for i in range(0, 128, 16):
            f.write(",".join(samples[i:i + 16]) + "\n")
    with open(os.path.join(scratch, "scope.csv"), "w") as f:
        f.write("time,value\n" + "".join(f"{i * 1e-4:.4f},{v}\n" for i, v in enumerate(samples)))
    return set(STAND_INS)


def status(scratch):
    lines = git("status", "--porcelain", "--untracked-files=all", cwd=scratch).splitlines()
    return {l[3:]: l[:2] for l in lines}


def written_files(commands):
    """What the commands write with a redirection, relative to the clone."""
    found = set()
    for c in commands:
        for target in re.findall(r"(?<![0-9&>])>\s*([^\s&;|<>]+)", c.text):
            if not target.startswith("/dev/"):
                found.add(os.path.normpath(target))
    return found


# --------------------------------------------------------------------------
# Running one command

def end_group(proc):
    """SIGTERM to the command's process group, SIGKILL after a second."""
    for sig, grace in ((signal.SIGTERM, 1.0), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                try:
                    os.killpg(proc.pid, 0)
                except ProcessLookupError:
                    return
            time.sleep(0.05)
    proc.wait()


def last_line(output):
    lines = [l for l in output.decode(errors="replace").replace("\r", "").split("\n") if l.strip()]
    return lines[-1] if lines else ""


def run_command(command, scratch, env, limit, log):
    """Runs one command; returns how it passed ('ended' or 'idles'), raises Failure."""
    began = time.monotonic()
    with open(log, "wb") as out:
        out.write(f"$ {command.text}\n".encode())
        proc = subprocess.Popen(["bash", "-c", command.text], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        output, quiet_since = b"", time.monotonic()
        try:
            while True:
                ready, _, _ = select.select([proc.stdout], [], [], 0.2)
                if ready:
                    chunk = os.read(proc.stdout.fileno(), 65536)
                    if chunk:
                        output += chunk
                        out.write(chunk)
                        out.flush()
                        quiet_since = time.monotonic()
                        continue
                    proc.wait()
                    break
                now = time.monotonic()
                if proc.poll() is not None and not ready:
                    # It ended; whatever it started may still hold the pipe.
                    rest = b""
                    while select.select([proc.stdout], [], [], 0.5)[0]:
                        chunk = os.read(proc.stdout.fileno(), 65536)
                        if not chunk:
                            break
                        rest += chunk
                    output += rest
                    out.write(rest)
                    break
                if REPORT_END.match(last_line(output[-200:])) and now - quiet_since >= IDLE_QUIET:
                    return "idles", time.monotonic() - began
                if now - began > limit:
                    raise Failure(f"{command.place}: still running after {limit:.0f} s, no report's end "
                                  f"seen (log: {log})")
        finally:
            end_group(proc)
            proc.stdout.close()
    if proc.returncode != command.expected_status:
        tail = "\n    ".join(output.decode(errors="replace").splitlines()[-15:])
        expected = f" (not {command.expected_status})" if command.expected_status else ""
        raise Failure(f"{command.place}: exit status {proc.returncode}{expected}: {command.text}\n    {tail}\n"
                      f"  (log: {log})")
    return "ended", time.monotonic() - began


# --------------------------------------------------------------------------

def prepare(args, source):
    """The scratch clone, its stand-ins and, for the fast commands, the host
    build as its build/default; returns the clone and the stand-ins."""
    default_scratch = os.path.join(source, "build", "doc-commands" + ("-fast" if args.fast else ""))
    scratch = os.path.abspath(args.scratch or default_scratch)
    make_clone(source, scratch)
    if args.fast:
        build_default = os.path.abspath(args.build_default)
        if not os.path.exists(os.path.join(build_default, "report_check")):
            raise Failure(f"{build_default} is no host build: it has no report_check")
        os.makedirs(os.path.join(scratch, "build"), exist_ok=True)
        os.symlink(build_default, os.path.join(scratch, "build", "default"))
    return scratch, make_stand_ins(scratch)


def recorded(command, records, table):
    """How CI ran the command: None, to run it here; else (ok, what to say)."""
    where = command.run_by(table)
    if records is None or where is None:
        return None
    step, test = where
    by = f"step {step}" + (f" ({test})" if test else "")
    status = records.get((step, test, command.key))
    if status is None:
        print(f"note {command.place}  no record that {by} ran it: run here", flush=True)
        return None
    if status != 0:
        return False, f"{command.place}: exit status {status} in {by}: {command.text.splitlines()[0]}"
    return True, f"ok   {command.place}  run by {by}  {command.text.splitlines()[0][:80]}"


def run_each(selected, scratch, limit, logs=None, records=None, table=WHERE_RUN):
    """Runs each command once (a command given twice, the second time not),
    but those that RECORDS shows an earlier step of CI ran; returns the
    places of those that failed."""
    logs = logs or scratch + "-logs"
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(logs)
    env = dict(os.environ)
    # An install goes into the clone, not into the machine's /usr/local.
    install_env = dict(env, DESTDIR=os.path.join(scratch, "build", "installed"))
    failures, seen = [], set()
    for n, command in enumerate(selected, 1):
        if command.text in seen:
            print(f"same {command.place} (run above)", flush=True)
            continue
        seen.add(command.text)
        try:
            if command.is_apt():
                check_installed(command)
                print(f"ok   {command.place}  packages installed", flush=True)
                continue
            ran = recorded(command, records, table)
            if ran is not None:
                if not ran[0]:
                    raise Failure(ran[1])
                print(ran[1], flush=True)
                continue
            log = os.path.join(logs, f"{n:03d}_{os.path.basename(command.document)}_{command.line}.log")
            how, seconds = run_command(command, scratch, install_env if "cmake --install" in command.text else env,
                                       limit, log)
            note = "  (idled after its report: ended)" if how == "idles" else ""
            print(f"ok   {command.place}  {seconds:6.1f} s  {command.text.splitlines()[0][:90]}{note}", flush=True)
        except Failure as e:
            print(f"FAIL {e}", flush=True)
            failures.append(command.place)
    return failures


def snapshot(tree):
    """What git reports changed or new in TREE, each with its contents' hash."""
    found = {}
    for name, code in status(tree).items():
        path = os.path.join(tree, name)
        digest = hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else None
        found[name] = (code, digest)
    return found


def left_behind(scratch, allowed, before=None):
    """Files the commands changed, or made where .gitignore does not cover
    them, but the ALLOWED ones; with BEFORE (a snapshot), those whose state
    differs from it."""
    after = snapshot(scratch)
    changed = sorted(f for f in after if os.path.normpath(f) not in allowed and after[f] != (before or {}).get(f))
    changed += sorted(f for f in before or {} if f not in after)
    if changed:
        print("FAIL the commands left files changed or not covered by .gitignore (a figure or picture in the "
              "documents is stale, or a command writes where it should not):\n  "
              + "\n  ".join(f"{after.get(f, ('gone',))[0]} {f}" for f in changed) + "\n"
              + git("diff", "--stat", cwd=scratch), flush=True)
    return changed


def in_checkout(source, selected):
    """The checkout itself as the commands' tree: its stand-ins made, where no
    file of the same name is; returns the stand-ins and the snapshot before."""
    taken = [n for n in sorted(STAND_INS | written_files(selected)) if os.path.lexists(os.path.join(source, n))]
    if taken:
        raise Failure(f"run --in-checkout makes or writes these, which exist in {source}: {' '.join(taken)}")
    before = snapshot(source)
    return make_stand_ins(source), before


def remove_made(source, names):
    for name in names:
        if os.path.isfile(os.path.join(source, name)):
            os.remove(os.path.join(source, name))


def run_all(args):
    source = os.path.abspath(args.source)
    commands = all_commands(source)
    selected = [c for c in commands if c.not_run is None and (c.is_fast() or not args.fast)]
    records, before = None, None
    if args.in_checkout:
        scratch, logs = source, os.path.join(source, "build", "doc-commands-logs")
        records = read_records(args.record)
        stand_ins, before = in_checkout(source, selected)
    else:
        scratch, stand_ins = prepare(args, source)
        logs = None
    print(f"{len(commands)} commands in {len(documents(source))} documents: {len(selected)} to run here, "
          f"{sum(c.not_run is not None for c in commands)} marked not run; "
          + (f"in this checkout, {len(records)} records" if args.in_checkout else f"clone in {scratch}"), flush=True)
    began = time.monotonic()
    try:
        check_package_lists(source, commands)
        failures = ["text"] if check_text(source, None, commands) else []
        failures += run_each(selected, scratch, FAST_LIMIT if args.fast else SLOW_LIMIT, logs, records)
        # With --all, the commands built the build/default whose --help counts.
        if check_help_printed(source, os.path.join(scratch, "build", "default")):
            failures.append("help")
        if left_behind(scratch, stand_ins | written_files(selected), before):
            failures.append("files")
    finally:
        if args.in_checkout:
            remove_made(source, stand_ins | written_files(selected))
    if failures:
        print(f"{len(failures)} failed: {' '.join(failures)}")
        return 1
    if args.fast:
        write_records(selected, FAST_TEST)
    print(f"all commands passed ({time.monotonic() - began:.0f} s)")
    return 0


def list_commands(args):
    for c in all_commands(os.path.abspath(args.source)):
        if args.fast and c.kind() != "fast":
            continue
        why = f"  ({c.not_run})" if c.not_run else ""
        where = c.run_by(WHERE_RUN)
        where = "docs step" if where is None else where[0] + (f" ({where[1]})" if where[1] else "")
        where = "" if c.not_run or c.is_apt() else where
        print(f"{c.kind():8} {c.place:24} {where:30} {c.text.splitlines()[0]}{why}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=("list", "run", "check"))
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--fast", action="store_true", help="only the commands that build nothing")
    which.add_argument("--all", action="store_true", help="every command that can run (slow)")
    parser.add_argument("--source", default=ROOT, help="the checkout (default: this one)")
    parser.add_argument("--build-default", help="with --fast: the host build to use as build/default; "
                        "with check: the build whose report_check --help the manual must show")
    parser.add_argument("--scratch", help="where to clone (default: build/doc-commands[-fast] of the checkout)")
    parser.add_argument("--in-checkout", action="store_true",
                        help="with --all: run in the checkout itself, on the build trees there, not in a clone")
    parser.add_argument("--record", action="append", default=[],
                        help="with --in-checkout: a file of the commands that earlier steps ran (repeatable)")
    args = parser.parse_args()
    try:
        if args.action == "list":
            return list_commands(args)
        if args.action == "check":
            return 1 if check_text(os.path.abspath(args.source), args.build_default) else 0
        if not (args.fast or args.all):
            parser.error("run takes --fast or --all")
        if args.fast and not args.build_default:
            parser.error("--fast needs --build-default")
        if args.in_checkout and (not args.all or args.scratch):
            parser.error("--in-checkout goes with --all, and without --scratch")
        if args.record and not args.in_checkout:
            parser.error("--record goes with --in-checkout, whose trees the recording steps built")
        # The README draws the spectrum with tools/plot_spectrum.sh. Without
        # it the text is still checked: a fault there is not skipped.
        missing = missing_tools(["gnuplot"])
        if missing:
            if check_text(os.path.abspath(args.source), args.build_default if args.fast else None):
                return 1
            print(f"skipped: {missing}")
            return SKIPPED
        return run_all(args)
    except Failure as e:
        print(f"doc_commands: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
