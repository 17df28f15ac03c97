#!/usr/bin/env python3
"""doc_commands.py on made-up documents: which lines it takes for commands,
how it reads the `not run:` mark, which commands it counts as fast, how it
judges a command that ends, fails, idles after a report or hangs, and that
it ends everything a command started."""
import contextlib
import io
import os
import re
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_commands as dc  # noqa: E402
import harness  # noqa: E402

DOCUMENT = """# A page

```sh
./build/default/report_check capture.txt
cmake --preset x && \\
  cmake --build --preset x
# a comment line, no command
./build/default/report_check /dev/ttyUSB0   # not run: needs a board
make_thing   # a comment, and then: not run: no such program
report_check x.yaml   # 0 same (not run: x.yaml is a server's) and more
```

```
output, not commands
```

```sh
# not run: the whole block needs a board
first /dev/ttyACM0
second
```

```bash
tools/board_counts.py fill
python3 bench/whole_run.py build/bench/analyse_signal_2
tools/lava/farm.py cortex-m3
```
"""


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class Finding(unittest.TestCase):
    @staticmethod
    def commands(text):
        with tempfile.TemporaryDirectory() as root:
            write(root, "README.md", text)
            return dc.commands_of(root, "README.md")

    def test_commands_marks_and_kinds(self):
        found = [(c.line, c.text, c.kind(), c.not_run) for c in Finding.commands(DOCUMENT)]
        self.assertEqual(found, [
            (4, "./build/default/report_check capture.txt", "fast", None),
            (5, "cmake --preset x && \\\n  cmake --build --preset x", "slow", None),
            (8, "./build/default/report_check /dev/ttyUSB0   # not run: needs a board", "not run", "needs a board"),
            (9, "make_thing   # a comment, and then: not run: no such program", "not run", "no such program"),
            (10, "report_check x.yaml   # 0 same (not run: x.yaml is a server's) and more", "not run",
             "x.yaml is a server's"),
            (19, "first /dev/ttyACM0", "not run", "the whole block needs a board"),
            (20, "second", "not run", "the whole block needs a board"),
            (24, "tools/board_counts.py fill", "slow", None),
            (25, "python3 bench/whole_run.py build/bench/analyse_signal_2", "slow", None),
            (26, "tools/lava/farm.py cortex-m3", "slow", None),
        ])

    def test_a_mark_without_its_reason_is_refused(self):
        for text in ("```sh\nrun_it   # not run:\n```\n", "```sh\n# not run:  \nrun_it\n```\n"):
            with self.subTest(text=text), self.assertRaisesRegex(dc.Failure, "without the reason"):
                Finding.commands(text)

    def test_an_unclosed_block_is_refused(self):
        with self.assertRaisesRegex(dc.Failure, "not closed"):
            Finding.commands("```sh\nrun_it\n")

    def test_package_lines(self):
        commands = Finding.commands("```sh\napt-get install a b\nsudo apt-get install -y c\n"
                                    "apt-get install d   # with e in place first\n```\n")
        self.assertEqual([c.kind() for c in commands], ["slow", "slow", "slow"])
        self.assertEqual(dc.documented_packages(commands), {"a", "b", "c", "d"})

    def test_what_commands_write(self):
        commands = Finding.commands("```sh\nprog > out.txt 2>&1\nprog 2>/dev/null >sub/x.txt & wait\n```\n")
        self.assertEqual(dc.written_files(commands), {"out.txt", "sub/x.txt"})


class Running(unittest.TestCase):
    def run_one(self, text, limit=10.0):
        with tempfile.TemporaryDirectory() as folder:
            command = dc.Command("made-up.md", 1, text, None)
            return dc.run_command(command, folder, dict(os.environ), limit, os.path.join(folder, "log"))[0]

    def test_ended_with_status_0(self):
        self.assertEqual(self.run_one("true && echo done"), "ended")

    def test_continued_lines_are_one_command(self):
        commands = Finding.commands("```sh\necho one \\\n  two | grep -qx 'one two'\n```\n")
        self.assertEqual(self.run_one(commands[0].text), "ended")

    def test_failed(self):
        with self.assertRaisesRegex(dc.Failure, "exit status 3"):
            self.run_one("echo trying; exit 3")

    def test_failed_as_its_comment_says(self):
        self.assertEqual(self.run_one("echo trying; exit 3   # a different report: exit status 3"), "ended")
        for text, why in (("exit 1   # different: exit status 3", "exit status 1 \\(not 3\\)"),
                          ("true   # different: exit status 3", "exit status 0 \\(not 3\\)")):
            with self.subTest(text), self.assertRaisesRegex(dc.Failure, why):
                self.run_one(text)

    def test_idles_after_a_report_and_is_ended_with_what_it_started(self):
        with tempfile.TemporaryDirectory() as folder:
            pid_file = os.path.join(folder, "pid")
            how = self.run_one(f"sleep 300 & echo $! > {pid_file}; printf 'x\\nTDH : 0.194376\\n'; sleep 300")
            self.assertEqual(how, "idles")
            with open(pid_file) as f:
                pid = int(f.read())
            deadline = time.monotonic() + 5
            while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertFalse(os.path.exists(f"/proc/{pid}"), "what the command started is still running")

    def test_output_after_the_report_is_no_idling(self):
        with self.assertRaisesRegex(dc.Failure, "still running after 5 s"):
            self.run_one("echo 'TDH : 0.194376'; while true; do echo more; sleep 0.5; done", limit=5)

    def test_hangs_without_a_report(self):
        with self.assertRaisesRegex(dc.Failure, "still running after 3 s"):
            self.run_one("sleep 300", limit=3)


class Recorded(unittest.TestCase):
    """run_each with the records of CI's steps: a command that its step
    recorded as passed is not run again and is reported run by that step;
    one without a record runs; one recorded failed, or recorded by another
    step than the table's, does not count as run."""
    def run_each(self, records):
        """RECORDS: (step, test, status) of the command's records, or with a
        fourth item, the text recorded instead of its own."""
        with tempfile.TemporaryDirectory() as folder:
            marker = os.path.join(folder, "marker")
            command = dc.Command("made-up.md", 7, f"touch {marker}   # a workflow", None)
            table = {command.key: "20-portability"}
            given = {(r[0], r[1], r[3] if len(r) > 3 else command.key): r[2] for r in records}
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                failures = dc.run_each([command], folder, 10.0, os.path.join(folder, "logs"), given, table)
            return failures, os.path.exists(marker), out.getvalue()

    def test_recorded_as_passed_is_not_run_again(self):
        failures, ran, said = self.run_each([("20-portability", "", 0)])
        self.assertEqual((failures, ran), ([], False))
        self.assertIn("ok   made-up.md:7  run by step 20-portability", said)

    def test_without_a_record_it_runs_here(self):
        for records in ([], [("30-cortex-m", "", 0)], [("20-portability", "", 0, "touch elsewhere")]):
            with self.subTest(records=records):
                failures, ran, said = self.run_each(records)
                self.assertEqual((failures, ran), ([], True))
                self.assertIn("no record that step 20-portability ran it: run here", said)

    def test_recorded_as_failed_fails(self):
        failures, ran, said = self.run_each([("20-portability", "", 2)])
        self.assertEqual((failures, ran), (["made-up.md:7"], False))
        self.assertIn("exit status 2 in step 20-portability", said)

    def test_without_records_every_command_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            marker = os.path.join(folder, "marker")
            command = dc.Command("made-up.md", 7, f"touch {marker}", None)
            with contextlib.redirect_stdout(io.StringIO()):
                dc.run_each([command], folder, 10.0, os.path.join(folder, "logs"), None, {command.key: "default"})
            self.assertTrue(os.path.exists(marker))

    def test_fast_commands_count_only_from_the_default_steps_docs_commands(self):
        command = dc.Command("made-up.md", 3, "./build/default/report_check capture.txt   # a capture", None)
        self.assertEqual(command.run_by({}), ("default", "docs.commands"))
        for records, expected in (({("default", "docs.commands", command.key): 0}, True),
                                  ({("20-portability", "docs.commands", command.key): 0}, None),
                                  ({("default", "", command.key): 0}, None)):
            with self.subTest(records=records), contextlib.redirect_stdout(io.StringIO()):
                ran = dc.recorded(command, records, {})
                self.assertEqual(ran if ran is None else ran[0], expected)

    def test_records_written_and_read_back(self):
        commands = Finding.commands("```sh\n./build/default/report_check capture.txt   # one\n"
                                    "./build/default/report_check  --print x\n```\n")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "record.tsv")
            with open(path, "w") as f:
                f.write("default\t\t0\tcmake --workflow --preset default\n")
            saved = {k: os.environ.get(k) for k in ("ANALYSER_CI_RECORD", "CI_STEP")}
            os.environ.update(ANALYSER_CI_RECORD=path, CI_STEP="default")
            try:
                dc.write_records(commands, "docs.commands")
            finally:
                for name, value in saved.items():
                    os.environ.pop(name) if value is None else os.environ.update({name: value})
            self.assertEqual(dc.read_records([path, os.path.join(folder, "none.tsv")]), {
                ("default", "", "cmake --workflow --preset default"): 0,
                ("default", "docs.commands", "./build/default/report_check capture.txt"): 0,
                ("default", "docs.commands", "./build/default/report_check --print x"): 0})
            with open(path, "a") as f:
                f.write("default\tpassed\tcmake\n")
            with self.assertRaisesRegex(dc.Failure, "not a record"):
                dc.read_records([path])


class InCheckout(unittest.TestCase):
    """The checkout as the commands' tree: a file the developer had changed
    already counts only if the commands change it again; the stand-ins may
    not overwrite a file of the same name."""

    def test_only_what_the_commands_changed(self):
        with tempfile.TemporaryDirectory() as tree:
            for name in ("a.txt", "b.txt", "d.txt"):
                write(tree, name, "committed\n")
            dc.git("init", "-q", cwd=tree)
            dc.git("add", "-A", cwd=tree)
            dc.git("-c", "user.name=t", "-c", "user.email=t@localhost", "commit", "-qm", "x", cwd=tree)
            write(tree, "a.txt", "the developer's change\n")
            write(tree, "b.txt", "the developer's change\n")
            write(tree, "mine.txt", "the developer's new file\n")
            before = dc.snapshot(tree)
            write(tree, "a.txt", "changed again by a command\n")
            write(tree, "d.txt", "changed by a command\n")
            write(tree, "new.txt", "made by a command\n")
            write(tree, "out.txt", "written with >\n")
            os.remove(os.path.join(tree, "mine.txt"))
            with contextlib.redirect_stdout(io.StringIO()):
                changed = dc.left_behind(tree, {"out.txt"}, before)
            self.assertEqual(changed, ["a.txt", "d.txt", "new.txt", "mine.txt"])

    def test_stand_ins_do_not_overwrite(self):
        with tempfile.TemporaryDirectory() as tree:
            write(tree, "capture.txt", "a reader's own capture\n")
            with self.assertRaisesRegex(dc.Failure, "capture.txt"):
                dc.in_checkout(tree, [])


def git_tree(folder, files):
    """A git work tree of FILES ({path: text}), untracked: what the checks
    count as the tree."""
    for name, text in files.items():
        write(folder, name, text)
    dc.git("init", "-q", cwd=folder)


FIVE_LINES = "".join(f"line {n}\n" for n in range(1, 6))
HEADINGS = "# B\n\n## A heading: with punctuation\n\n```sh\n# not a heading\n```\n\n## Twice\n\n## Twice\n"


class TextChecks(unittest.TestCase):
    """Links, paths and path:line references of a made-up tree: the
    correct document passes, each fault is named at its line."""
    TREE = {"src/x.cpp": FIVE_LINES, "docs/b.md": HEADINGS, "boards/m/board.cmake": "", "docs/p.png": ""}

    def problems(self, check, text, document="docs/a.md"):
        with tempfile.TemporaryDirectory() as root:
            git_tree(root, dict(self.TREE, **{document: text}))
            entries = dc.tree_entries(root)
            if check == "links":
                return dc.check_links(root, document, entries)
            commands = dc.commands_of(root, document)
            return dc.check_paths(root, document, entries, dc.command_outputs(commands))

    def test_the_correct_document_passes(self):
        links = ("[b](b.md) [h](b.md#a-heading-with-punctuation) [again](b.md#twice-1) [self](#top)\n"
                 "![p](p.png) [code](../src/x.cpp#L5) [lines](../src/x.cpp#L2-L5) [dir](../src/)\n"
                 "[web](https://example.com/gone.md) `[no](nowhere.md)`\n[ref]: b.md#twice\n"
                 "```\n[in a block](nowhere.md)\n```\n")
        self.assertEqual(self.problems("links", "# Top\n\n" + links), [])
        paths = ("`src/x.cpp` `./src/` `boards/<board>/board.cmake` `src/*.cpp` `boards/NAME/` `docs/{a,b}.md`\n"
                 "`build/default/made` `README.md` `src/x.cpp:5` `src/x.cpp:5:3` `src/:2` `-DFILE=src/x.cpp`,\n"
                 "src/x.cpp:2-5,\n"
                 "`tests/out.txt` `report_check` `judge/hints.cpp`\n"
                 "```sh\nprog --json tests/v.json > tests/out.txt   # not run: made up\n```\n"
                 "`tests/v.json`\n")
        self.assertEqual(self.problems("paths", paths, "README.md"), [])

    def test_each_fault_is_named(self):
        for check, text, expected in (
                ("links", "[b](moved.md)", "docs/a.md:2: link to moved.md: no docs/moved.md in the tree"),
                ("links", "[h](b.md#no-such)", "docs/a.md:2: link to b.md#no-such: docs/b.md has no heading"),
                ("links", "[h](b.md#not-a-heading)", "has no heading whose anchor is #not-a-heading"),
                ("links", "[s](#gone)", "docs/a.md:2: link to #gone: docs/a.md has no heading"),
                ("links", "[c](../src/x.cpp#L6)", "link to ../src/x.cpp#L6: src/x.cpp has 5 lines, not 6"),
                ("links", "[c](../src/x.cpp#main)", "is neither a heading of a Markdown file nor a line"),
                ("links", "[o](../../x.md)", "outside the repository"),
                ("paths", "`src/y.cpp`", "docs/a.md:2: `src/y.cpp`: no such path in the tree"),
                ("paths", "`boards/<board>/memory.ld`", "`boards/<board>/memory.ld`: no such path"),
                ("paths", "`README.md`", "`README.md`: no such path"),
                ("paths", "`src/x.cpp:6`", "docs/a.md:2: src/x.cpp:6: src/x.cpp has 5 lines"),
                ("paths", "`src/x.cpp:6:2`", "docs/a.md:2: src/x.cpp:6: src/x.cpp has 5 lines"),
                ("paths", "`src/gone/:3`", "`src/gone/`: no such path"),
                ("paths", "as src/x.cpp:3-9 shows", "src/x.cpp:3-9: src/x.cpp has 5 lines"),
                ("paths", "```text\nsrc/x.cpp:7:3: warning\n```", "docs/a.md:3: src/x.cpp:7: src/x.cpp has 5 lines"),
                ("paths", "`tests/gone.py:1`", "tests/gone.py:1: no tests/gone.py in the tree")):
            with self.subTest(text=text):
                found = self.problems(check, "# Top\n" + text + "\n")
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_anchors_by_githubs_rule(self):
        for heading, anchor in (("The console through the debugger: semihosting",
                                 "the-console-through-the-debugger-semihosting"),
                                ("`report_check` --help", "report_check---help"),
                                ("2. What the board support does: four things",
                                 "2-what-the-board-support-does-four-things"),
                                ("Checking [a port](x.md) on Windows", "checking-a-port-on-windows")):
            with self.subTest(heading=heading):
                self.assertEqual(dc.anchor_of(heading), anchor)


BOARD_PRESETS = """{"version": 6, "configurePresets": [
  {"name": "base", "hidden": true, "cacheVariables": {"ANALYSER_BOARD": "m"}},
  {"name": "one", "inherits": "base"}, {"name": "two", "inherits": "base"}, {"name": "host"}]}
"""


class Figures(unittest.TestCase):
    """A count of board presets in a made-up tree with two: the right figure,
    in digits or words, across a line end, passes; one off fails at its line."""

    def problems(self, text):
        with tempfile.TemporaryDirectory() as root:
            git_tree(root, {"CMakePresets.json": BOARD_PRESETS, "README.md": text})
            return dc.check_figures(root, "README.md")

    def test_the_right_figure_passes(self):
        for text in ("The two board presets.", "All 2 board\npresets.", "Two Board Presets"):
            with self.subTest(text=text):
                self.assertEqual(self.problems(text), [])

    def test_a_figure_off_by_one_fails(self):
        for text, line in (("# X\nthe three board presets", 2), ("# X\n\nall 1\nboard presets", 3)):
            with self.subTest(text=text):
                found = self.problems(text)
                self.assertEqual(len(found), 1, found)
                self.assertRegex(found[0], rf"^README.md:{line}: '.*board presets': the tree has 2 board presets$")

    def test_every_figure_reads_this_tree(self):
        """Each truth of the table reads this project's tree: none fails or
        finds nothing."""
        for what, _, truth in dc.FIGURES:
            with self.subTest(what=what):
                match = re.match(r"`signal_(?P<signal>2)`", "`signal_2`")
                self.assertGreater(truth(dc.ROOT, match), 0)


HELP = "usage: prog [OPTION...]\n  --timeout SECONDS  a time limit\n  --baud RATE  a speed\n"


HINTS_TABLE = "const HintRule* const hint_rules[] = {\n    &late_hint,\n    &early_hint,\n};\n"
HINTS_FAMILY = ('const HintRule early_hint = {\n    "early", Explains::nothing, detects, "text", nullptr};\n'
                'const HintRule late_hint = {"late", Explains::nothing, detects, "text", nullptr};\n')


class Causes(unittest.TestCase):
    """The manual's table of causes against a made-up checker's two rows,
    tried late first: the table in that order passes; a cause missing, one
    the checker does not give, or the two in the order of their files fail."""

    def problems(self, rows):
        page = "# report_check\n\n## The hints: what each cause means\n\n| Cause | What |\n|---|---|\n"
        page += "".join(f"| `{cause}` (fact) | it means |\n" for cause in rows) + "\n## Next\n\n| `after` | x |\n"
        with tempfile.TemporaryDirectory() as root:
            git_tree(root, {"report_check/judge/hints.cpp": HINTS_TABLE,
                            "report_check/judge/hints/family.cpp": HINTS_FAMILY, "docs/report_check.md": page})
            return dc.check_causes(root)

    def test_the_checkers_causes_in_its_order_pass(self):
        self.assertEqual(self.problems(["late", "early"]), [])

    def test_each_fault_fails(self):
        for rows, expected in ((["late"], "lacks ['early'], and lists none"),
                               (["late", "early", "gone"], "lacks none, and lists ['gone']"),
                               (["early", "late"], "in another order than the checker tries them")):
            with self.subTest(rows=rows):
                found = self.problems(rows)
                self.assertEqual(len(found), 1, found)
                self.assertIn("docs/report_check.md:3: ", found[0])
                self.assertIn(expected, found[0])

    def test_this_trees_causes_are_read(self):
        causes = dc.hint_causes(dc.ROOT)
        self.assertIn("cut_short", causes)
        self.assertFalse([c for c in causes if c.endswith("_hint")], causes)


class Help(unittest.TestCase):
    """docs/report_check.md's --help block against a stand-in report_check."""

    def problems(self, page):
        with tempfile.TemporaryDirectory() as root:
            program = os.path.join(root, "build", "report_check")
            write(root, "build/report_check", f"#!/bin/sh\nprintf '%s' '{HELP}'\n")
            os.chmod(program, 0o755)
            if page is not None:
                write(root, "docs/report_check.md", page)
            return dc.check_help(root, os.path.dirname(program))

    @staticmethod
    def page(text, opening=dc.HELP_OPEN + ": the program's own text -->", closing=dc.HELP_CLOSE):
        return f"# report_check\n\n{opening}\n```text\n{text}```\n{closing}\n\nMore.\n"

    def test_the_programs_text_passes(self):
        self.assertEqual(self.problems(Help.page(HELP)), [])

    def test_each_fault_fails(self):
        for page, expected in (
                (Help.page(HELP.replace("--timeout", "--time-limit")),
                 "docs/report_check.md:5: the --help block differs from the program's:"),
                (Help.page(HELP + "  --gone  an option the program dropped\n"), "-  --gone"),
                (Help.page(HELP.replace("  --baud RATE  a speed\n", "")), "+  --baud RATE  a speed"),
                (Help.page(HELP, opening="<!-- the help -->"), "0 lines begin with '<!-- report_check --help'"),
                (Help.page(HELP, closing=""), "no '<!-- end of report_check --help -->'"),
                (Help.page(HELP).replace("```text", "```"), "holds no ```text block"),
                (None, "docs/report_check.md: missing")):
            with self.subTest(expected=expected):
                found = self.problems(page)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])
        with tempfile.TemporaryDirectory() as root:
            self.assertIn("missing, so its --help cannot be compared", dc.check_help(root, root)[0])


if __name__ == "__main__":
    sys.exit(harness.main(harness.unittest_cases(Finding, Running, Recorded, InCheckout, TextChecks,
                                                     Figures, Causes, Help), sys.argv[1:]))
