#!/usr/bin/env python3
"""What every preset of CMakePresets.json (and the files it includes) must
say, so that CI's log can be read and a small machine is not swamped:

- every test preset shows a failing test's output (outputOnFailure, itself
  or through a preset it inherits from);
- every configure preset that can be used builds with Ninja, and no build
  preset sets "jobs": Ninja then runs as many jobs as the machine has cores
  (plus two), where "jobs": 0 with Make runs an unbounded make -j.

presets_check.py [SOURCE_DIR]"""
import json
import os
import sys


def load(source_dir):
    """The presets of each kind by name, following "include"."""
    kinds = {"configurePresets": {}, "buildPresets": {}, "testPresets": {}}
    pending = [os.path.join(source_dir, "CMakePresets.json")]
    while pending:
        path = pending.pop()
        with open(path) as f:
            document = json.load(f)
        for kind, presets in kinds.items():
            for preset in document.get(kind, []):
                presets[preset["name"]] = preset
        pending += [os.path.join(os.path.dirname(path), name) for name in document.get("include", [])]
    return kinds


def setting(presets, name, get):
    """A preset's own setting (get returns None where it has none), else the
    first one found among those it inherits from, in order."""
    preset = presets[name]
    value = get(preset)
    if value is not None:
        return value
    inherits = preset.get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        value = setting(presets, parent, get)
        if value is not None:
            return value
    return None


def problems(kinds):
    found = []
    tests = kinds["testPresets"]
    for name in sorted(tests):
        if not setting(tests, name, lambda p: p.get("output", {}).get("outputOnFailure")):
            found.append(f"test preset {name}: no outputOnFailure")
    configures = kinds["configurePresets"]
    for name in sorted(configures):
        if configures[name].get("hidden"):
            continue
        generator = setting(configures, name, lambda p: p.get("generator"))
        if generator != "Ninja":
            found.append(f"configure preset {name}: generator {generator or '(the default: Make)'}, not Ninja")
    builds = kinds["buildPresets"]
    for name in sorted(builds):
        jobs = setting(builds, name, lambda p: p.get("jobs"))
        if jobs is not None:
            found.append(f"build preset {name}: \"jobs\": {jobs} (Ninja's default is the machine's cores)")
    return found


def main():
    source_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    kinds = load(source_dir)
    if not all(kinds.values()):
        print(f"no presets of some kind found under {source_dir}: {', '.join(k for k, v in kinds.items() if not v)}")
        return 1
    found = problems(kinds)
    for problem in found:
        print(problem)
    print(f"{len(kinds['configurePresets'])} configure, {len(kinds['buildPresets'])} build and "
          f"{len(kinds['testPresets'])} test presets: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
