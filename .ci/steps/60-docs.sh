#!/usr/bin/env bash
# Every command of README.md and docs/*.md that needs no hardware, in the
# documents' order, in this checkout, on the build trees that the earlier
# steps made (a fresh clone in CI: only what those left to do is built): the
# builds and board runs they give, and the tools that write the documents'
# figures (which must then leave the documents unchanged). The workflows that
# an earlier step runs as written, and the commands that the default
# workflow's docs.commands runs, are not run again: the record of the step
# that ran each must show it passed (tests/doc_commands.py, WHERE_RUN). A
# command that cannot run is marked in its document (`# not run: WHY`).
set -euo pipefail
cd "$(dirname "$0")/../.."

# What the documents' own apt-get lines name; the test checks each is installed.
ensure_packages cmake make g++ git python3 gnuplot-nox libgtest-dev googletest locales \
  tio picocom minicom socat screen ser2net ninja-build clang clang-tidy cppcheck qemu-user \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu g++-riscv64-linux-gnu \
  g++-powerpc64le-linux-gnu g++-s390x-linux-gnu g++-mingw-w64-x86-64-posix wine wine64 \
  gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm \
  gcc-riscv64-unknown-elf newlib-source picolibc-riscv64-unknown-elf qemu-system-misc \
  binutils-arm-none-eabi binutils-riscv64-unknown-elf libclang-rt-14-dev picolibc-arm-none-eabi \
  pkg-config libbenchmark-dev libfftw3-dev libkissfft-dev gdb-multiarch python3-yaml \
  chromium chromium-driver python3-selenium python3-jsonschema python3-junitparser systemd systemd-journal-remote libxml2-utils
# lava-dispatcher too, which step 32-lava installs with its services held
# off: the test names it if it is missing.

python3 tests/doc_commands.py run --all --in-checkout --record "${ANALYSER_CI_RECORD:?run by .ci/run}"
