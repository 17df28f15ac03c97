# Cross build for powerpc64le-linux-gnu with Debian's cross compiler, tests under qemu-ppc64le.
# Floating point: Debian's baseline is POWER8, whose floating-point unit has
# fused multiply-adds (GCC emits fmadds and fmsubs here; VSX has its own),
# and GCC fuses a*b+c by default; cmake/FloatingPoint.cmake's
# -ffp-contract=off (for every target) forbids it. Without it, 123 of
# signal_2's 525 report lines and 132 of signal_3's differ. long double is
# IBM's double-double here, which the program never uses. Little-endian.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(cross_triple powerpc64le-linux-gnu)
set(cross_qemu qemu-ppc64le)
set(cross_elf 64-bit little-endian EM_PPC64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
