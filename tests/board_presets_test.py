#!/usr/bin/env python3
"""tools/board_presets.py on small made-up projects: which configure presets
it takes for boards (a board set directly, through a base, through a base
that is itself a board preset; hidden ones left out), and what --check
refuses, and the cases a board leaves out with the reason it says. CI runs
the workflow of exactly the presets it lists, so a board it missed would go
untested without a word."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Cases, Failure  # noqa: E402

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "board_presets.py")
BOARD_FILES = ("board.cmake", "memory.ld", "analyser_board.h")


DEFAULT_CASES = "set(BOARD_DEFAULT_E2E_CASES report file dev-full fault)\n"


def project(root, configure, folders=("alpha", "beta"), rows=None, no_workflow=(), no_memory_map=(),
            families=None, pages=("cortex-m",), settings=None, board_text=None):
    """A project with the given configure presets (in an included file), a
    build, test and workflow preset for each that is not hidden (no workflow
    preset for those in no_workflow), board folders (without memory.ld for
    those in no_memory_map; a board.cmake that sets the core family that
    families gives, if any, and the text that board_text gives) and table
    rows in README.md and the family pages docs/<page>.md; settings, if
    given, is the text of cmake/BoardSettings.cmake."""
    names = [p["name"] for p in configure if not p.get("hidden")]
    included = {"version": 6, "configurePresets": configure,
                "buildPresets": [{"name": n, "configurePreset": n} for n in names],
                "testPresets": [{"name": n, "configurePreset": n} for n in names],
                "workflowPresets": [{"name": n, "steps": [{"type": "configure", "name": n}]} for n in names
                                    if n not in no_workflow]}
    os.makedirs(os.path.join(root, "presets"))
    with open(os.path.join(root, "presets", "boards.json"), "w") as f:
        json.dump(included, f)
    with open(os.path.join(root, "CMakePresets.json"), "w") as f:
        json.dump({"version": 6, "include": ["presets/boards.json"]}, f)
    os.makedirs(os.path.join(root, "boards"))
    for folder in folders:
        os.makedirs(os.path.join(root, "boards", folder))
        for file in BOARD_FILES:
            if not (file == "memory.ld" and folder in no_memory_map):
                with open(os.path.join(root, "boards", folder, file), "w") as f:
                    if file == "board.cmake" and families and folder in families:
                        f.write(f"set(BOARD_FAMILY {families[folder]})\n")
                    if file == "board.cmake" and board_text and folder in board_text:
                        f.write(board_text[folder])
    if settings is not None:
        os.makedirs(os.path.join(root, "cmake"))
        with open(os.path.join(root, "cmake", "BoardSettings.cmake"), "w") as f:
            f.write(settings)
    os.makedirs(os.path.join(root, "docs"))
    table = "".join(f"| `{n}` | a board |\n" for n in (names if rows is None else rows))
    for page in ["README.md"] + [os.path.join("docs", f"{family}.md") for family in pages]:
        with open(os.path.join(root, page), "w") as f:
            f.write("| Preset | Board |\n|---|---|\n" + table)


def run(root, *options):
    done = subprocess.run([sys.executable, TOOL, *options, os.path.join(root, "CMakePresets.json")],
                          capture_output=True, text=True)
    return done.returncode, done.stdout.split(), done.stderr


BASE = {"name": "base", "hidden": True, "cacheVariables": {"CMAKE_BUILD_TYPE": "Release"}}
A_BOARD = {"name": "board-base", "hidden": True, "inherits": "base", "cacheVariables": {"ANALYSER_BOARD": "beta"}}

ONE_BOARD = [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}}]
LEAVES_OUT = ('set(BOARD_UART x)\nboard_leaves_out(dev-full # the UART\n  file BECAUSE\n'
              '  "its UART (a model) keeps \\"retrying\\" (for good)")\n')

CASES = [
    # (what, configure presets, project options, --check's status, names
    # listed[, a line --check must print on stderr])
    ("a board set directly, a host preset left out",
     [BASE, {"name": "host", "inherits": "base"},
      {"name": "one", "inherits": "base", "cacheVariables": {"ANALYSER_BOARD": "alpha"}}],
     {"folders": ("alpha",)}, 0, ["one"]),
    ("a board from a hidden base, two levels up, in a list of bases",
     [BASE, A_BOARD, {"name": "two", "inherits": ["base", "board-base"]},
      {"name": "one", "cacheVariables": {"ANALYSER_BOARD": {"type": "STRING", "value": "alpha"}}}],
     {}, 0, ["two", "one"]),
    ("a board preset that inherits another board preset",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}},
      {"name": "one-again", "inherits": "one"},
      {"name": "beta", "cacheVariables": {"ANALYSER_BOARD": "beta"}}],
     {}, 0, ["one", "one-again", "beta"]),
    ("a board preset without its workflow preset",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}},
      {"name": "two", "cacheVariables": {"ANALYSER_BOARD": "beta"}}],
     {"no_workflow": ["two"]}, 1, ["one", "two"]),
    ("a board preset without its table rows",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}},
      {"name": "two", "cacheVariables": {"ANALYSER_BOARD": "beta"}}],
     {"rows": ["one"]}, 1, ["one", "two"]),
    ("a board preset naming no board folder",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "gamma"}}],
     {"folders": ()}, 1, ["one"]),
    ("a board folder without its memory map",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}}],
     {"folders": ("alpha",), "no_memory_map": ("alpha",)}, 1, ["one"]),
    ("a board folder no preset names",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}}],
     {}, 1, ["one"]),
    ("boards of two core families, each with its rows on its family's page",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}},
      {"name": "two", "cacheVariables": {"ANALYSER_BOARD": "beta"}}],
     {"families": {"alpha": "cortex-m", "beta": "riscv"}, "pages": ("cortex-m", "riscv")}, 0, ["one", "two"]),
    ("a board of another core family without its family's page",
     [{"name": "one", "cacheVariables": {"ANALYSER_BOARD": "alpha"}},
      {"name": "two", "cacheVariables": {"ANALYSER_BOARD": "beta"}}],
     {"families": {"beta": "riscv"}}, 1, ["one", "two"]),
    ("no board preset at all",
     [BASE, {"name": "host", "inherits": "base"}], {"folders": ()}, 1, []),
    ("a board that leaves out two cases, and says why",
     ONE_BOARD, {"folders": ("alpha",), "settings": DEFAULT_CASES, "board_text": {"alpha": LEAVES_OUT}}, 0, ["one"],
     'boards/alpha leaves out dev-full: its UART (a model) keeps "retrying" (for good)\n'
     'boards/alpha leaves out file: its UART (a model) keeps "retrying" (for good)\n'),
    ("a board that leaves out a case without saying why",
     ONE_BOARD, {"folders": ("alpha",), "settings": DEFAULT_CASES,
                 "board_text": {"alpha": "board_leaves_out(dev-full)\n"}}, 1, ["one"],
     "boards/alpha/board.cmake leaves out dev-full without saying why\n"),
    ("a board that leaves out a case with an empty reason",
     ONE_BOARD, {"folders": ("alpha",), "settings": DEFAULT_CASES,
                 "board_text": {"alpha": 'board_leaves_out(dev-full BECAUSE " ")\n'}}, 1, ["one"]),
    ("a board that leaves out a case that is not one of the boards'",
     ONE_BOARD, {"folders": ("alpha",), "settings": DEFAULT_CASES,
                 "board_text": {"alpha": 'board_leaves_out(broken-pipe BECAUSE "why")\n'}}, 1, ["one"],
     "boards/alpha/board.cmake leaves out broken-pipe, which is not a case of the boards "
     "(report file dev-full fault)\n"),
    ("a board that leaves out a case, in a project without the default list",
     ONE_BOARD, {"folders": ("alpha",), "board_text": {"alpha": 'board_leaves_out(file BECAUSE "why")\n'}}, 1,
     ["one"]),
]


def board_list_case(configure, options, check_status, listed, said=None):
    with tempfile.TemporaryDirectory(prefix="board_presets.") as root:
        project(root, configure, **options)
        status, names, _ = run(root)
        check, _, errors = run(root, "--check")
    problems = []
    if status != 0 or names != listed:
        problems.append(f"listed {names} (status {status}), want {listed}")
    if check != check_status:
        problems.append(f"--check's status {check}, want {check_status}: {errors.strip()!r}")
    if said is not None and said not in errors:
        problems.append(f"--check did not say {said!r}: {errors!r}")
    if problems:
        raise Failure("; ".join(problems))


cases = Cases()
for what, configure, options, check_status, listed, *said in CASES:
    cases.add(what, lambda row=(configure, options, check_status, listed, *said): board_list_case(*row))


if __name__ == "__main__":
    sys.exit(harness.main(cases, sys.argv[1:]))
