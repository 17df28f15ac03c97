#!/usr/bin/env bash
# The instruction_count plugin, built for this machine, on its small Thumb
# and RISC-V guests under QEMU. (Each board's own counts are checked against
# docs/cortex-m.md in that board's workflow, by the 30-cortex-m step.)
set -euo pipefail
cd "$(dirname "$0")/../.."

ensure_packages cmake make g++ python3 qemu-system-arm qemu-system-misc binutils-arm-none-eabi \
  binutils-riscv64-unknown-elf

build=build/ci-instruction-count
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DANALYSER_WARNINGS_AS_ERRORS=ON -DANALYSER_PLUGIN_TESTS=ON
cmake --build "$build" -j4 --target instruction_count
ctest --test-dir "$build" -L instructions --output-on-failure -j4
