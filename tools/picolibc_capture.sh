#!/usr/bin/env bash
# Builds both analysers for the Cortex-M3 on QEMU's MPS2 AN385 board with
# Debian's picolibc in place of newlib, runs each image on the emulated board
# for a few seconds and keeps what it prints: a real capture of a C library
# whose %f rounds some values differently (tests/report_check/captures/).
#
# tools/picolibc_capture.sh OUTDIR
#   needs gcc-arm-none-eabi, picolibc-arm-none-eabi, libstdc++-arm-none-eabi-newlib
#   (the C++ headers) and qemu-system-arm
#   writes OUTDIR/analyse_signal_N.elf and OUTDIR/picolibc_analyse_signal_N.txt
#
# picolibc brings its own start-up (crt0-semihost) and linker script; the
# defsyms put its flash and RAM where the MPS2 map has code and data RAM.
# The board's idle loop comes from boards/common/platform.cpp, as in the
# project's own board builds. picolibc's semihosting console writes through
# QEMU's semihosting console, which the chardev sends to QEMU's stdout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: picolibc_capture.sh OUTDIR}
mkdir -p "$out"

for table in 2 3; do
  arm-none-eabi-g++ -mcpu=cortex-m3 -mthumb -O2 -std=c++17 -ffp-contract=off -fno-fast-math \
    --specs=picolibcpp.specs --oslib=semihost --crt0=semihost \
    -Wl,--defsym=__flash=0 -Wl,--defsym=__flash_size=0x400000 \
    -Wl,--defsym=__ram=0x20000000 -Wl,--defsym=__ram_size=0x400000 \
    -DANALYSED_SIGNAL=signal_$table -I"$root/src" \
    "$root"/src/{main,analysis,bit_reverse,fft,Signaux}.cpp "$root/boards/common/platform.cpp" \
    -o "$out/analyse_signal_$table.elf"
  # The program idles after its report; timeout ends QEMU, which then says so
  # on its own standard error.
  status=0
  timeout 5 qemu-system-arm -M mps2-an385 -display none -serial null -monitor none \
    -chardev stdio,id=console -semihosting-config enable=on,target=native,chardev=console \
    -kernel "$out/analyse_signal_$table.elf" </dev/null >"$out/picolibc_analyse_signal_$table.txt" || status=$?
  if ((status != 124)); then
    echo "QEMU ended with status $status before the time limit" >&2
    exit 1
  fi
  echo "$out/picolibc_analyse_signal_$table.txt: $(wc -l <"$out/picolibc_analyse_signal_$table.txt") lines"
done
