# Cross build for s390x-linux-gnu with Debian's cross compiler, tests under qemu-s390x.
# Byte order: big-endian, the only such CPU among the configurations; the
# report must not depend on it.
# Floating point: Debian's baseline (z196) computes in IEEE binary floating
# point, which has fused multiply-adds (GCC emits maebr and msebr here), and
# GCC fuses a*b+c by default; cmake/FloatingPoint.cmake's -ffp-contract=off
# (for every target) forbids it. Without it, 123 of signal_2's 525 report
# lines and 132 of signal_3's differ.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
set(cross_qemu qemu-s390x)
set(cross_elf 64-bit big-endian EM_S390)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
