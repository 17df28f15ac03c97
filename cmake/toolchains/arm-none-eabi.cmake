# Bare-metal Arm Cortex-M with the GNU Arm Embedded toolchain's newlib, run
# under qemu-system-arm. Not used on its own: each core's file
# (arm-none-eabi-cortex-m*.cmake) sets these two variables and includes it:
#   ARM_NONE_EABI_CPU_FLAGS  the -mcpu/-mfpu/-mfloat-abi selection
#   ARM_NONE_EABI_MACHINE    the QEMU board that has that core
# The compiler is a choice of its own, the same for every core and board:
#   ARM_NONE_EABI_COMPILER   GNU (the default) or Clang (arm-none-eabi-clang.cmake)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

# The compiler checks run in projects of their own, which see the choice
# only if it is handed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARM_NONE_EABI_COMPILER)
if(NOT ARM_NONE_EABI_COMPILER OR ARM_NONE_EABI_COMPILER STREQUAL "GNU")
  set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
  # The core flags also go to the link, where they pick the matching newlib
  # build. Sections per function and object let the board's link drop what
  # the programs never reach.
  list(JOIN ARM_NONE_EABI_CPU_FLAGS " " cpu_flags)
  set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -mthumb -ffunction-sections -fdata-sections")
elseif(ARM_NONE_EABI_COMPILER STREQUAL "Clang")
  include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi-clang.cmake)
else()
  message(FATAL_ERROR "ARM_NONE_EABI_COMPILER is GNU or Clang, not '${ARM_NONE_EABI_COMPILER}'")
endif()

# The compiler check links without a board's start-up code and memory
# layout, which only the project adds; a library is enough to test it.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs an image on the emulated board, the image's path last. The board's
# UART0 is QEMU's standard input and output; -no-reboot makes the system
# reset that ends a fault (boards/cortex-m/fault.cpp) end QEMU as well.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-system-arm -M ${ARM_NONE_EABI_MACHINE}
  -display none -monitor none -serial stdio -no-reboot -kernel)
