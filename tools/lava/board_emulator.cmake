# The QEMU command of a board, from its own settings (boards/<board>/board.cmake,
# read by cmake/BoardSettings.cmake as every bare-metal build reads them), for
# the board's LAVA job; one word a line, the image's path to be added last.
# Then, after a line "--", the lines the emulator writes to standard error by
# itself (BOARD_EMULATOR_STDERR).
#
# cmake -DANALYSER_BOARD=<board> -DOUTPUT=<file> -P board_emulator.cmake
#
# A script sets its own policies: the boards' settings use if(IN_LIST).
cmake_minimum_required(VERSION 3.25)
if(NOT OUTPUT)
  message(FATAL_ERROR "OUTPUT is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/BoardSettings.cmake)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\n" words)
list(JOIN BOARD_EMULATOR_STDERR "\n" stderr_lines)
file(WRITE ${OUTPUT} "${words}\n--\n")
if(stderr_lines)
  file(APPEND ${OUTPUT} "${stderr_lines}\n")
endif()
