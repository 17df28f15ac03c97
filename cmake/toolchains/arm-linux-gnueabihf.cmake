# Cross build for arm-linux-gnueabihf with Debian's cross compiler; the tests run
# under qemu-user with the target's libraries from /usr/arm-linux-gnueabihf.
# Floating point: Debian's armhf baseline (VFPv3-D16) has no fused
# multiply-add, but a user's -mfpu=neon-vfpv4 brings it; then, without
# cmake/FloatingPoint.cmake's -ffp-contract=off, 123 and 132 lines differ.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
