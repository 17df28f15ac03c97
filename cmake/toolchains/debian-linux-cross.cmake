# What the Linux cross builds share, included by each target's toolchain file
# after it has set cross_triple (such as aarch64-linux-gnu), cross_qemu (the
# qemu-user program for that CPU), cross_elf (what the programs' ELF header
# must say: class, byte order and machine, such as 64-bit little-endian
# EM_AARCH64, which the tests check) and CMAKE_SYSTEM_PROCESSOR: Debian's
# cross compiler, the target's libraries from /usr/<triple>, and the tests
# run under qemu-user against those libraries.
foreach(required IN ITEMS cross_triple cross_qemu cross_elf)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: the including toolchain file must set ${required}")
  endif()
endforeach()

set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu} -L /usr/${cross_triple})
