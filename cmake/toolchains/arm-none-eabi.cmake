# Bare-metal Arm Cortex-M with the GNU Arm Embedded toolchain and newlib, run
# under QEMU, for the board that ANALYSER_BOARD names: its core flags and
# QEMU command come from boards/<board>/board.cmake (cmake/BoardSettings.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/../BoardSettings.cmake)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_CXX_COMPILER arm-none-eabi-g++)

# The compiler check links without a board's start-up code and memory
# layout, which only the project adds; a library is enough to test it.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The core flags also go to the link, where they pick the matching newlib
# build. Sections per function and object let the board's link drop what the
# programs never reach.
list(JOIN BOARD_CPU_FLAGS " " cpu_flags)
set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -mthumb -ffunction-sections -fdata-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
