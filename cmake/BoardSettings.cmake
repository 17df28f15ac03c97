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
#   board_leaves_out(CASE... BECAUSE "why")
#                     the cases of the default list below that the board
#                     leaves out, and why (called as often as there are
#                     reasons); its other cases are BOARD_E2E_CASES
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
# BOARD_EMULATOR_WITHOUT_DEBUGGER; the one that hands the semihosting calls
# to a GDB that starts it through a pipe is BOARD_EMULATOR_UNDER_GDB.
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

# The end-to-end cases of every board (tests/e2e/run_program.py, run on the
# images by tests/e2e/CMakeLists.txt and tests/e2e/board.cmake). A case for
# every board is added here; a board that cannot run one says so, and why,
# in its board.cmake. tools/board_presets.py reads this line.
set(BOARD_DEFAULT_E2E_CASES report file dev-full broken-pipe fault startup)

# board_leaves_out(CASE... BECAUSE "why"), in a board's board.cmake: adds the
# cases to BOARD_E2E_LEFT_OUT and the reason to BOARD_E2E_LEFT_OUT_WHY_<case>.
function(board_leaves_out)
  cmake_parse_arguments(PARSE_ARGV 0 leave "" BECAUSE "")
  if(NOT leave_UNPARSED_ARGUMENTS OR leave_BECAUSE STREQUAL "")
    message(FATAL_ERROR "boards/${ANALYSER_BOARD}/board.cmake: board_leaves_out(${ARGV}) needs the cases and, "
      "after BECAUSE, why the board leaves them out")
  endif()
  foreach(case IN LISTS leave_UNPARSED_ARGUMENTS)
    if(NOT case IN_LIST BOARD_DEFAULT_E2E_CASES)
      list(JOIN BOARD_DEFAULT_E2E_CASES " " cases)
      message(FATAL_ERROR "boards/${ANALYSER_BOARD}/board.cmake leaves out '${case}', which is not a case of "
        "the boards (${cases}); board_leaves_out(CASE... BECAUSE \"why\")")
    endif()
    set(BOARD_E2E_LEFT_OUT_WHY_${case} "${leave_BECAUSE}" PARENT_SCOPE)
  endforeach()
  set(BOARD_E2E_LEFT_OUT ${BOARD_E2E_LEFT_OUT} ${leave_UNPARSED_ARGUMENTS} PARENT_SCOPE)
endfunction()

set(BOARD_PTY_TEST OFF)
set(BOARD_AFTER_FAULT ends)
set(BOARD_EMULATOR_STDERR)
set(BOARD_GUEST_ERRORS)
set(BOARD_E2E_LEFT_OUT)
unset(BOARD_E2E_CASES)
include(${board_settings})
foreach(setting IN ITEMS BOARD_FAMILY BOARD_CPU_FLAGS BOARD_EMULATOR BOARD_UART)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "boards/${ANALYSER_BOARD}/board.cmake does not set ${setting}")
  endif()
endforeach()
if(DEFINED BOARD_E2E_CASES)
  message(FATAL_ERROR "boards/${ANALYSER_BOARD}/board.cmake sets BOARD_E2E_CASES: a board runs every case of "
    "BOARD_DEFAULT_E2E_CASES (cmake/BoardSettings.cmake) but those it leaves out with board_leaves_out()")
endif()
set(BOARD_E2E_CASES ${BOARD_DEFAULT_E2E_CASES})
if(BOARD_E2E_LEFT_OUT)
  list(REMOVE_ITEM BOARD_E2E_CASES ${BOARD_E2E_LEFT_OUT})
endif()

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
set(BOARD_EMULATOR_UNDER_GDB ${BOARD_EMULATOR_WITHOUT_DEBUGGER} -semihosting-config enable=on,target=gdb
  -display none -monitor none -serial null -no-reboot -S -gdb stdio -kernel)
set(BOARD_EMULATOR_WITHOUT_DEBUGGER ${BOARD_EMULATOR_WITHOUT_DEBUGGER}
  -display none -monitor none -serial stdio -no-reboot -kernel)
