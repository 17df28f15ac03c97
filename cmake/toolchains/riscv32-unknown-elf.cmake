# Bare-metal 32-bit RISC-V with Debian's riscv64-unknown-elf GCC, run under
# qemu-system-riscv32, for the board that ANALYSER_BOARD names: its -march
# and -mabi (the multilib that libgcc and the C library are taken for) and
# its QEMU command come from boards/<board>/board.cmake
# (cmake/BoardSettings.cmake).
#
# The toolchain brings a compiler and libgcc only: no C library and no C++
# library. cmake/RiscvRuntime.cmake, which this file names, provides both:
# newlib-nano built from Debian's newlib-source for the multilib, and the
# project's few C++ headers.
include(${CMAKE_CURRENT_LIST_DIR}/../BoardSettings.cmake)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv32)

set(CMAKE_CXX_COMPILER riscv64-unknown-elf-g++)

# The compiler check links without a board's start-up code, memory layout and
# C library, which only the project adds; a library is enough to test it.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# medany: the code and the C library are built for the same model, whatever
# the board's addresses. No exceptions and no run-time type information:
# there is no C++ run-time library to unwind or to describe types. Sections
# per function and object let the board's link drop what is never reached.
list(JOIN BOARD_CPU_FLAGS " " cpu_flags)
set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -mcmodel=medany -fno-exceptions -fno-rtti -fno-threadsafe-statics -ffunction-sections -fdata-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ANALYSER_TOOLCHAIN_RUNTIME ${CMAKE_CURRENT_LIST_DIR}/../RiscvRuntime.cmake)

# What the programs' ELF header must say (tests/elf_header.py): a compiler
# that defaults to rv64 would otherwise only show itself under the emulator.
set(cross_elf 32-bit little-endian EM_RISCV)
