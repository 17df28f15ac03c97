#!/usr/bin/env bash
# Both analysers on every board preset (tools/board_presets.py: each
# configure preset that names a board folder), each image run on its
# emulated board and checked on the board's serial console: the reports
# must equal the committed ones byte for byte. A new board's preset is
# picked up here by itself.
set -euo pipefail
cd "$(dirname "$0")/../.."

# libstdc++-arm-none-eabi-newlib brings <cstdio> and <cmath> for C++; the
# compiler package only recommends it. The RISC-V boards' build makes
# newlib-nano from newlib-source (with gcc and make) and checks Debian's
# picolibc against it. clang: the clang-* presets, which use the same GNU
# libraries and link. gdb-multiarch: the semihosting presets read their
# console through GDB too.
ensure_packages cmake ninja-build make gcc g++ python3 gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib \
  qemu-system-arm gcc-riscv64-unknown-elf newlib-source picolibc-riscv64-unknown-elf qemu-system-misc clang \
  gdb-multiarch

source .ci/workflows.sh

board_list=$(python3 tools/board_presets.py --check)
mapfile -t boards <<< "$board_list"
echo "--- ${#boards[@]} board presets: ${boards[*]}"
# The images are small and their tests mostly wait on QEMU: few compile jobs
# per workflow, many workflows at once.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
status=0
run_workflows build/board-logs "${boards[@]}" || status=$?
for board in "${boards[@]}"; do
  images=(build/"$board"/analyse_signal_2 build/"$board"/analyse_signal_3)
  # (each binutils reads its own architecture's images only.)
  [[ -e ${images[0]} ]] && { arm-none-eabi-size "${images[@]}" 2>/dev/null ||
    riscv64-unknown-elf-size "${images[@]}" 2>/dev/null || true; }
done
cat build/newlib-nano/*/complete 2>/dev/null || true
exit "$status"
