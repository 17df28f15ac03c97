# Cross build for riscv64-linux-gnu with Debian's cross compiler, tests under qemu-riscv64.
# Floating point: Debian's baseline, rv64gc with the lp64d ABI, includes the
# F and D extensions and their fused multiply-adds (GCC emits fmadd.s and
# fmsub.s here), and GCC fuses a*b+c by default; cmake/FloatingPoint.cmake's
# -ffp-contract=off (for every target) forbids it. Without it, 123 of
# signal_2's 525 report lines and 132 of signal_3's differ. Little-endian.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(cross_triple riscv64-linux-gnu)
set(cross_qemu qemu-riscv64)
set(cross_elf 64-bit little-endian EM_RISCV)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
