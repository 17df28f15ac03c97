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
tables of README.md and docs/cortex-m.md; and on a board folder that no
preset names.
"""
import json
import os
import sys


BOARD_FILES = ("board.cmake", "memory.ld", "analyser_board.h")
TABLES = ("README.md", os.path.join("docs", "cortex-m.md"))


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
    for table in TABLES:
        with open(os.path.join(root, table)) as f:
            rows = {line.split("|")[1].strip() for line in f if line.startswith("| `")}
        found += [f"board preset {name}: no row in the board table of {table}" for name, _ in boards
                  if f"`{name}`" not in rows]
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
        found = problems(kinds, boards, os.path.dirname(os.path.abspath(path)))
        if not boards:
            found.append(f"no board preset in {path}")
        for problem in found:
            print(problem, file=sys.stderr)
        if found:
            return 1
    for name, _ in boards:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
