# Cross build for aarch64-linux-gnu with Debian's cross compiler, tests under qemu-aarch64.
# Floating point: every aarch64 core has fused multiply-add, and GCC fuses
# a*b+c by default; cmake/FloatingPoint.cmake's -ffp-contract=off (for every
# target) forbids it. Without it, 123 of signal_2's 525 report lines and 132
# of signal_3's differ.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
set(cross_qemu qemu-aarch64)
set(cross_elf 64-bit little-endian EM_AARCH64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
