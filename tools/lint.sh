#!/usr/bin/env bash
# Static analysis of the analysers' sources: clang-tidy with the checks in
# .clang-tidy, then cppcheck. Fails on any finding.
#
# tools/lint.sh   (from anywhere; needs clang-tidy and cppcheck)
set -euo pipefail
cd "$(dirname "$0")/.."

# The flags of a real build. ANALYSED_SIGNAL picks the table main.cpp
# analyses; both choices compile the same code.
defines=(-Isrc -DANALYSED_SIGNAL=signal_2)
sources=(src/*.cpp)

echo "clang-tidy: ${sources[*]}"
# clang-tidy counts the diagnostics it hides in system headers on stderr;
# only those counts are dropped, every finding still fails the run.
clang-tidy --quiet "${sources[@]}" -- -std=c++17 -Wall -Wextra -Wpedantic "${defines[@]}" \
  2> >(grep -Ev '^[0-9]+ warnings? generated\.$' >&2)

# --enable=all: every cppcheck class, including style and unusedFunction
#   (whole-program: the tests are not part of the scan, so any function the
#   programs do not call is reported).
# --suppress=missingIncludeSystem: the standard headers are not handed to
#   cppcheck, which knows the standard library from its own configuration.
echo "cppcheck: src/"
cppcheck --quiet --error-exitcode=1 --enable=all --inconclusive \
  --std=c++17 --language=c++ "${defines[@]}" \
  --suppress=missingIncludeSystem src/
echo "lint: clean"
