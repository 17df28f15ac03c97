#!/usr/bin/env bash
# Board presets as LAVA jobs, run by Debian's lava-dispatcher without a
# server (lava-run): tools/lava/farm.py on a Cortex-M, an STM32 and a RISC-V
# preset, and on jobs that must fail (tests/lava/farm_test.py).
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
python3 tests/lava/farm_test.py
