#!/usr/bin/env bash
# Both analysers on every board preset (tools/board_presets.py: each
# configure preset that names a board folder), each image run on its
# emulated board and checked on the board's serial console: the reports
# must equal the committed ones byte for byte. A new board's preset is
# picked up here by itself.
set -euo pipefail
cd "$(dirname "$0")/../.."

# libstdc++-arm-none-eabi-newlib brings <cstdio> and <cmath> for C++; the
# compiler package only recommends it. clang: the clang-* presets, which use
# the same GNU libraries and link.
ensure_packages cmake python3 gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib \
  qemu-system-arm clang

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
  # (binutils for Arm reads Arm images only; another core's board skips this.)
  [[ -e ${images[0]} ]] && { arm-none-eabi-size "${images[@]}" 2>/dev/null || true; }
done
exit "$status"
