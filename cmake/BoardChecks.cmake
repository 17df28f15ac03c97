# Checks that the board support of every core family makes before it builds
# anything for a board (boards/cortex-m/, boards/riscv/, cmake/RiscvRuntime.cmake).

# The UART driver that the board's settings name, and the two files of its
# folder next to board.cmake.
function(require_board_files board_dir uart_source)
  if(NOT EXISTS ${uart_source})
    message(FATAL_ERROR "Board ${ANALYSER_BOARD}: no UART driver boards/uart/${BOARD_UART}.cpp (BOARD_UART)")
  endif()
  foreach(file IN ITEMS memory.ld analyser_board.h)
    if(NOT EXISTS ${board_dir}/${file})
      message(FATAL_ERROR "Board ${ANALYSER_BOARD}: boards/${ANALYSER_BOARD}/${file} is missing")
    endif()
  endforeach()
endfunction()

# The core flags reach every compile and link through CMAKE_CXX_FLAGS, whose
# first value the toolchain file sets; a CMAKE_CXX_FLAGS given by hand
# replaces that value, and the images would be built for another core (ARM
# instead of Thumb code, another floating-point ABI, another ABI than the C
# library's) without a word.
function(require_board_core_flags)
  foreach(flag IN LISTS BOARD_CPU_FLAGS)
    string(FIND " ${CMAKE_CXX_FLAGS} " " ${flag} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "CMAKE_CXX_FLAGS ('${CMAKE_CXX_FLAGS}') lacks the board's core flag ${flag}: "
        "add to them, do not replace them (the board's flags: ${BOARD_CPU_FLAGS})")
    endif()
  endforeach()
endfunction()
