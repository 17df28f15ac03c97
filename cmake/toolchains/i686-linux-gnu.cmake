# Cross build for i686-linux-gnu with Debian's cross compiler, tests under qemu-i386.
# Floating point: GCC for i686 computes on the x87 unit by default, with
# 80-bit intermediates (127 of signal_2's lines and 152 of signal_3's differ).
# cmake/FloatingPoint.cmake adds -msse2 -mfpmath=sse when the pointer is 4
# bytes and CMAKE_SYSTEM_PROCESSOR, set here, names a 32-bit x86.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triple i686-linux-gnu)
set(cross_qemu qemu-i386)
set(cross_elf 32-bit little-endian EM_386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
