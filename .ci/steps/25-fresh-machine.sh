#!/usr/bin/env bash
# The README's test command as a newcomer runs it: in a fresh clone, with the
# test tools that a fresh machine lacks masked in a mount namespace, it must
# pass and report the tests it cannot run skipped, each with its reason; with
# ANALYSER_REQUIRE_TEST_TOOLS=ON the configure step must fail, naming them;
# unmasked, those tests must run (tests/fresh_machine.py). The test says why
# and exits 77 when it cannot run here, which fails this step.
set -euo pipefail
cd "$(dirname "$0")/../.."

ensure_packages cmake ninja-build make g++ git python3 libgtest-dev googletest locales \
  tio picocom minicom socat screen ser2net chromium chromium-driver gnuplot-nox libxml2-utils \
  python3-selenium python3-jsonschema python3-junitparser systemd systemd-journal-remote

# With warnings as errors, as the default step built the same sources: the
# clone's compiles are then the same commands, which ccache has already.
ANALYSER_WARNINGS_AS_ERRORS=ON python3 tests/fresh_machine.py
