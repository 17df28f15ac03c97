#!/usr/bin/env bash
# Both analysers for six bare-metal Cortex-M cores, each run on its emulated
# board and checked on the board's serial console: the reports must equal
# the committed ones byte for byte.
set -euo pipefail

# libstdc++-arm-none-eabi-newlib brings <cstdio> and <cmath> for C++; the
# compiler package only recommends it.
ensure_packages gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm

for core in cortex-m0 cortex-m3 cortex-m4f cortex-m7 cortex-m33 cortex-m55; do
  echo "--- $core"
  cmake --workflow --preset "$core"
  arm-none-eabi-size "build/$core/analyse_signal_2" "build/$core/analyse_signal_3"
done
