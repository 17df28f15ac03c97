#!/usr/bin/env bash
# Board presets as LAVA jobs, run by Debian's lava-dispatcher without a
# server (lava-run): tools/lava/farm.py on a Cortex-M, an STM32 and a RISC-V
# preset, and on jobs that must fail: the cases of tests/lava/farm_test.py,
# each a CTest test labelled lava in a tree configured with
# ANALYSER_LAVA_TESTS=ON.
set -euo pipefail
cd "$(dirname "$0")/../.."

# lava-dispatcher (about 110 packages) brings services (lava-worker and
# others) that must not start here: while it is installed, a policy-rc.d
# that refuses every start stands in for whatever was there.
policy=/usr/sbin/policy-rc.d
if ! dpkg-query -W -f='${Status}' lava-dispatcher 2>/dev/null | grep -q "install ok installed"; then
  saved=
  if [[ -e $policy ]]; then
    saved=$(mktemp)
    cp -p "$policy" "$saved"
  fi
  restore_policy() {
    if [[ -n $saved ]]; then mv -f "$saved" "$policy"; else rm -f "$policy"; fi
  }
  trap restore_policy EXIT
  printf '#!/bin/sh\n# No service starts while packages are installed.\nexit 101\n' > "$policy"
  chmod 755 "$policy"
  ensure_packages lava-dispatcher
  restore_policy
  trap - EXIT
fi

# The images' toolchains and emulators, as the board step has them.
ensure_packages cmake make gcc g++ python3 python3-yaml gcc-arm-none-eabi libnewlib-arm-none-eabi \
  libstdc++-arm-none-eabi-newlib qemu-system-arm gcc-riscv64-unknown-elf newlib-source \
  picolibc-riscv64-unknown-elf qemu-system-misc

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
# Nothing of the tree is built: the cases build the images and report_check
# themselves. With every test tool required, a missing one fails the
# configure step and a case's skip (status 77) fails the case: every case
# runs here.
build=build/ci-lava
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DANALYSER_WARNINGS_AS_ERRORS=ON -DANALYSER_LAVA_TESTS=ON \
  -DANALYSER_REQUIRE_TEST_TOOLS=ON
ctest --test-dir "$build" -L lava --output-on-failure --no-tests=error -j3
