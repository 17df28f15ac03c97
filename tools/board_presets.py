#!/usr/bin/env python3
"""The board presets of this project, one name a line.

Usage: board_presets.py [--check] [PRESETS_FILE]

A board preset is a configure preset that is not hidden and whose cache
variables, its own or inherited, set ANALYSER_BOARD (a folder under
boards/). Every board preset has a build, a test and a workflow preset of
the same name; CI runs each such workflow, so a new board never edits CI.
The presets are read from CMakePresets.json (default: the one in the
project's root) and the files it includes.

--check also fails, naming it, on a board preset that lacks one of its
three other presets, names a folder without the three files of a board
(board.cmake, memory.ld, analyser_board.h), or has no row in the board
tables of README.md and of its core family's page, docs/<family>.md
(docs/cortex-m.md, docs/riscv.md: the BOARD_FAMILY of its board.cmake);
on a board folder that no preset names; and on a board.cmake that leaves
out an end-to-end case (board_leaves_out) that is not one of the boards'
(BOARD_DEFAULT_E2E_CASES in cmake/BoardSettings.cmake), or without saying
why. It prints, on standard error, each case a board leaves out and why.
"""
import json
import os
import re
import sys


BOARD_FILES = ("board.cmake", "memory.ld", "analyser_board.h")

def tables_of(root, board):
    """README.md and the page of the board's core family (cortex-m where its
    board.cmake names none)."""
    family = "cortex-m"
    try:
        with open(os.path.join(root, "boards", board, "board.cmake")) as f:
            named = re.search(r"^set\(BOARD_FAMILY\s+([\w-]+)\)", f.read(), re.M)
        if named:
            family = named.group(1)
    except FileNotFoundError:
        pass
    return ["README.md", os.path.join("docs", f"{family}.md")]


def cmake_arguments(text, start):
    """The arguments of the CMake command whose "(" is at text[start - 1],
    as CMake reads them: "quoted" (with \\ escapes) or unquoted, comments
    left out; and where the command ends."""
    arguments, at = [], start
    while at < len(text):
        char = text[at]
        if char == ")":
            return arguments, at + 1
        if char.isspace():
            at += 1
        elif char == "#":
            at = text.find("\n", at)
            at = len(text) if at == -1 else at
        elif char == '"':
            value, at = "", at + 1
            while at < len(text) and text[at] != '"':
                if text[at] == "\\" and at + 1 < len(text):
                    at += 1
                value += text[at]
                at += 1
            arguments.append(value)
            at += 1
        else:
            end = at
            while end < len(text) and not text[end].isspace() and text[end] not in '()#"':
                end += 1
            arguments.append(text[at:end])
            at = end
    raise ValueError("no closing parenthesis")


def default_cases(root):
    """BOARD_DEFAULT_E2E_CASES as cmake/BoardSettings.cmake sets it, or None."""
    try:
        with open(os.path.join(root, "cmake", "BoardSettings.cmake")) as f:
            found = re.search(r"^set\(BOARD_DEFAULT_E2E_CASES\s+([^)]*)\)", f.read(), re.M)
    except FileNotFoundError:
        return None
    return found.group(1).split() if found else None


def left_out(root, board):
    """The cases boards/BOARD/board.cmake leaves out, each with why (None
    where it gives no reason), and what is wrong with its calls."""
    try:
        with open(os.path.join(root, "boards", board, "board.cmake")) as f:
            text = f.read()
    except FileNotFoundError:
        return {}, []
    cases, wrong = {}, []
    for call in re.finditer(r"^\s*board_leaves_out\s*\(", text, re.M):
        try:
            arguments, _ = cmake_arguments(text, call.end())
        except ValueError as e:
            wrong.append(f"board_leaves_out: {e}")
            continue
        named = arguments[:arguments.index("BECAUSE")] if "BECAUSE" in arguments else arguments
        why = arguments[len(named) + 1:]
        if not named or len(why) != 1 or not why[0].strip():
            wrong.append(f"board_leaves_out({' '.join(arguments)}) gives no cases, or not one reason after BECAUSE")
        for case in named:
            cases[case] = why[0] if len(why) == 1 and why[0].strip() else None
    return cases, wrong


def case_problems(root, boards):
    """What is wrong with the cases the boards leave out; and, for each one
    left out, the line that says why."""
    found, notes = [], []
    defaults = default_cases(root)
    for board in sorted({board for _, board in boards}):
        cases, wrong = left_out(root, board)
        found += [f"boards/{board}/board.cmake: {w}" for w in wrong]
        for case, why in cases.items():
            if defaults is None:
                found.append(f"boards/{board}/board.cmake leaves out {case}, but cmake/BoardSettings.cmake "
                             "sets no BOARD_DEFAULT_E2E_CASES")
            elif case not in defaults:
                found.append(f"boards/{board}/board.cmake leaves out {case}, which is not a case of the boards "
                             f"({' '.join(defaults)})")
            if why is None:
                found.append(f"boards/{board}/board.cmake leaves out {case} without saying why")
            else:
                notes.append(f"boards/{board} leaves out {case}: {why}")
    return found, notes


def load(path, seen=None):
    """Every preset of path and of the files it includes, by kind."""
    seen = set() if seen is None else seen
    path = os.path.realpath(path)
    if path in seen:
        return {}
    seen.add(path)
    with open(path) as f:
        data = json.load(f)
    kinds = {}
    for include in data.get("include", []):
        for kind, presets in load(os.path.join(os.path.dirname(path), include), seen).items():
            kinds.setdefault(kind, []).extend(presets)
    for kind in ("configurePresets", "buildPresets", "testPresets", "workflowPresets"):
        kinds.setdefault(kind, []).extend(data.get(kind, []))
    return kinds


def cache_variable(presets, name, variable):
    """The variable as the preset sets it, or as the first of its bases
    (in the order they are inherited) that sets it."""
    preset = presets[name]
    value = preset.get("cacheVariables", {}).get(variable)
    if value is not None:
        return value["value"] if isinstance(value, dict) else value
    inherits = preset.get("inherits", [])
    for base in [inherits] if isinstance(inherits, str) else inherits:
        value = cache_variable(presets, base, variable)
        if value is not None:
            return value
    return None


def board_presets(kinds):
    configure = {p["name"]: p for p in kinds["configurePresets"]}
    return [(name, cache_variable(configure, name, "ANALYSER_BOARD")) for name, p in configure.items()
            if not p.get("hidden") and cache_variable(configure, name, "ANALYSER_BOARD")]


def problems(kinds, boards, root):
    found = []
    for kind in ("buildPresets", "testPresets", "workflowPresets"):
        names = {p["name"] for p in kinds[kind]}
        found += [f"board preset {name}: no {kind[:-7]} preset {name}" for name, _ in boards if name not in names]
    for name, board in boards:
        found += [f"board preset {name}: no boards/{board}/{file}" for file in BOARD_FILES
                  if not os.path.isfile(os.path.join(root, "boards", board, file))]
    named = {board for _, board in boards}
    folders = sorted(entry for entry in os.listdir(os.path.join(root, "boards"))
                     if os.path.isfile(os.path.join(root, "boards", entry, "board.cmake")))
    found += [f"boards/{folder}/board.cmake: no board preset names it" for folder in folders if folder not in named]
    rows = {}
    for name, board in boards:
        for table in tables_of(root, board):
            if table not in rows:
                path = os.path.join(root, table)
                with open(path) if os.path.isfile(path) else open(os.devnull) as f:
                    rows[table] = {line.split("|")[1].strip() for line in f if line.startswith("| `")}
            if f"`{name}`" not in rows[table]:
                found.append(f"board preset {name}: no row in the board table of {table}")
    return found


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    if len(args) > 1 or any(a.startswith("-") for a in args):
        print(__doc__, file=sys.stderr)
        return 2
    path = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "CMakePresets.json")
    kinds = load(path)
    boards = board_presets(kinds)
    if check:
        root = os.path.dirname(os.path.abspath(path))
        found = problems(kinds, boards, root)
        if not boards:
            found.append(f"no board preset in {path}")
        wrong, notes = case_problems(root, boards)
        found += wrong
        for note in notes:
            print(note, file=sys.stderr)
        for problem in found:
            print(problem, file=sys.stderr)
        if found:
            return 1
    for name, _ in boards:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
