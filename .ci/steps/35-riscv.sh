#!/usr/bin/env bash
# Both analysers for the two RISC-V boards, each run on its emulated board
# and checked on the board's serial console: the reports must equal the
# committed ones byte for byte. The build makes newlib-nano itself from
# Debian's newlib-source, once per multilib, into build/newlib-nano; each
# board's tests also build it once more with Debian's picolibc, whose %f
# rounding must show as the known difference.
set -euo pipefail

# gcc and make: newlib's own build; g++: the host report_check.
ensure_packages cmake make gcc g++ python3 gcc-riscv64-unknown-elf newlib-source \
  picolibc-riscv64-unknown-elf qemu-system-misc

for board in hifive1 riscv32-virt; do
  echo "--- $board"
  cmake --workflow --preset "$board"
  riscv64-unknown-elf-size "build/$board/analyse_signal_2" "build/$board/analyse_signal_3"
done
cat build/newlib-nano/*/complete
