# Cross build for arm-linux-gnueabihf with Debian's cross compiler, tests under qemu-arm.
# Floating point: Debian's armhf baseline (VFPv3-D16) has no fused
# multiply-add, but a user's -mfpu=neon-vfpv4 brings it; then, without
# cmake/FloatingPoint.cmake's -ffp-contract=off, 123 and 132 lines differ.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triple arm-linux-gnueabihf)
set(cross_qemu qemu-arm)
set(cross_elf 32-bit little-endian EM_ARM)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
