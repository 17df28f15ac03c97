# The board support of a RISC-V board, shared by every RISC-V board folder:
# the folder holds memory.ld (its memory map), uart.cpp (its console's UART,
# behind boards/cortex-m/uart.h) and reset.cpp (board_reset.h). Defines
#   analyser_board    the start-up, trap, console and system-call objects
#                     with the link options, linked into both programs
#   run_analyse_signal_2, run_analyse_signal_3
#                     the program on the emulated board, its report on the
#                     terminal; it idles after the report: Ctrl-C ends it.
#
# The console with its bounded wait, the newlib system calls and the wfi
# idle loop are the Cortex-M boards' own files: nothing in them is Arm's.
# The C library and the C++ headers come from cmake/RiscvRuntime.cmake.
# after_fault: "ends" where a trap's reset ends the emulation, "idles" where
# the board cannot reset itself under the emulator (reset.cpp).
function(add_riscv_board after_fault)
  set(common ${PROJECT_SOURCE_DIR}/boards/riscv)
  set(shared ${PROJECT_SOURCE_DIR}/boards/cortex-m)
  # newlib's stdio ends in the system calls; picolibc's in a FILE of the
  # program's own.
  if(ANALYSER_C_LIBRARY STREQUAL "picolibc")
    set(c_library_glue ${common}/picolibc_stdio.cpp)
  else()
    set(c_library_glue ${shared}/syscalls.cpp)
  endif()
  add_library(analyser_board OBJECT
    ${common}/startup.cpp
    ${common}/trap.cpp
    ${shared}/console.cpp
    ${c_library_glue}
    ${CMAKE_CURRENT_SOURCE_DIR}/uart.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/reset.cpp)
  target_include_directories(analyser_board PRIVATE ${common} ${shared} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(analyser_board PRIVATE analyser_warnings)

  # The board's start-up replaces the C library's and its system calls stand
  # in for a kernel's: -nostdlib, and the libraries are named by
  # cmake/RiscvRuntime.cmake. newlib-nano's printf leaves %f out unless
  # _printf_float is pulled in; -Wl, so that no driver can drop it.
  set(c_library)
  if(ANALYSER_C_LIBRARY STREQUAL "newlib-nano")
    set(c_library -Wl,-u,_printf_float)
  endif()
  target_link_options(analyser_board INTERFACE
    -T${CMAKE_CURRENT_SOURCE_DIR}/memory.ld -L${common}
    -nostdlib ${c_library} -Wl,--gc-sections)
  set_property(TARGET analyser_board PROPERTY INTERFACE_LINK_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/memory.ld ${common}/sections.ld)

  # What the fault case expects (tests/e2e/CMakeLists.txt): an illegal
  # instruction, mcause 2, at the address that mepc gives.
  set_target_properties(analyser_board PROPERTIES
    ANALYSER_FAULT_LINE "trap mcause 0x00000002 mepc 0x([0-9a-f]{8})"
    ANALYSER_AFTER_FAULT ${after_fault})

  foreach(table IN ITEMS 2 3)
    add_custom_target(run_analyse_signal_${table}
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:analyse_signal_${table}>
      USES_TERMINAL VERBATIM)
    add_dependencies(run_analyse_signal_${table} analyse_signal_${table})
  endforeach()
endfunction()
