# The settings of the board named by ANALYSER_BOARD, read from its folder,
# boards/<board>/board.cmake, by the toolchain file of every bare-metal
# build (one per compiler and core family: cmake/toolchains/). A board's
# settings, all in that one file:
#   BOARD_FAMILY      the folder under boards/ with the board support of its
#                     kind of core (cortex-m, riscv)
#   BOARD_CPU_FLAGS   core and floating-point flags, for compiling and linking
#   BOARD_EMULATOR    the QEMU command and the options that make it this
#                     board (-M machine, any more); the console options and
#                     -kernel are added here
#   BOARD_UART        the UART driver, boards/uart/<driver>.cpp
#   BOARD_E2E_CASES   the cases of tests/e2e/run_program.py that apply
#   BOARD_PTY_TEST    ON: the console is also checked as a serial device
#   BOARD_EMULATOR_STDERR
#                     the exact lines the emulator writes to standard error by
#                     itself, which the tests accept (and nothing else)
#   BOARD_AFTER_FAULT ends (the default): a fault's reset ends the emulation
#                     (under -no-reboot); idles: the board cannot reset
#                     itself under its emulator and sleeps after its fault
#                     line, which the fault case then expects
#   BOARD_GUEST_ERRORS
#                     the exact lines QEMU's -d guest_errors logs for the
#                     board by itself (at reset) and for its accesses to
#                     devices QEMU does not model: the test of invalid
#                     accesses requires each of them and accepts nothing else
# The console, ANALYSER_CONSOLE, is the board's UART (uart, the default) or
# semihosting (semihosting): written through the debugger, under QEMU its
# -semihosting-config, which is then added to BOARD_EMULATOR. The command
# that runs an image as CMAKE_CROSSCOMPILING_EMULATOR does but without it, as
# on a board started with no debugger attached, is
# BOARD_EMULATOR_WITHOUT_DEBUGGER.
# Next to it, memory.ld holds the memory map and the stack size, and
# analyser_board.h the UART's address, clock and pin settings.
if(NOT ANALYSER_BOARD)
  message(FATAL_ERROR "This toolchain builds for a board: set ANALYSER_BOARD to a folder under boards/ "
    "(or configure with one of the board presets, cmake --list-presets)")
endif()
set(board_settings ${CMAKE_CURRENT_LIST_DIR}/../boards/${ANALYSER_BOARD}/board.cmake)
if(NOT EXISTS ${board_settings})
  message(FATAL_ERROR "ANALYSER_BOARD '${ANALYSER_BOARD}': no boards/${ANALYSER_BOARD}/board.cmake")
endif()
set(BOARD_PTY_TEST OFF)
set(BOARD_AFTER_FAULT ends)
set(BOARD_EMULATOR_STDERR)
set(BOARD_GUEST_ERRORS)
include(${board_settings})
foreach(setting IN ITEMS BOARD_FAMILY BOARD_CPU_FLAGS BOARD_EMULATOR BOARD_UART BOARD_E2E_CASES)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "boards/${ANALYSER_BOARD}/board.cmake does not set ${setting}")
  endif()
endforeach()

if(NOT DEFINED ANALYSER_CONSOLE)
  set(ANALYSER_CONSOLE uart)
endif()
if(NOT ANALYSER_CONSOLE MATCHES "^(uart|semihosting)$")
  message(FATAL_ERROR "ANALYSER_CONSOLE '${ANALYSER_CONSOLE}': a board's console is uart or semihosting")
endif()
set(BOARD_EMULATOR_WITHOUT_DEBUGGER ${BOARD_EMULATOR})
if(ANALYSER_CONSOLE STREQUAL "semihosting")
  # target=native: the calls are QEMU's own, not handed to an attached GDB;
  # the debugger's console is QEMU's standard output.
  list(APPEND BOARD_EMULATOR -semihosting-config enable=on,target=native)
endif()

# The compiler checks run in projects of their own, which see only the
# variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANALYSER_BOARD ANALYSER_CONSOLE)

# Runs an image on the emulated board, the image's path last. The board's
# console UART is QEMU's standard input and output; -no-reboot makes the
# system reset that ends a fault (boards/cortex-m/fault.cpp,
# boards/riscv/trap.cpp) end QEMU as well. With the semihosting console the
# debugger's console is QEMU's standard output and the UART is connected to
# nothing, as on a board whose UART nobody reads: the report can only have
# come through the debugger, and the checks of the UART as a serial device
# do not apply.
if(ANALYSER_CONSOLE STREQUAL "semihosting")
  set(board_serial null)
  set(BOARD_PTY_TEST OFF)
else()
  set(board_serial stdio)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${BOARD_EMULATOR}
  -display none -monitor none -serial ${board_serial} -no-reboot -kernel)
set(BOARD_EMULATOR_WITHOUT_DEBUGGER ${BOARD_EMULATOR_WITHOUT_DEBUGGER}
  -display none -monitor none -serial stdio -no-reboot -kernel)
