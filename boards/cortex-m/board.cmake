# The board support of a Cortex-M board, shared by every board folder: the
# folder names its UART driver and holds memory.ld (its memory map) and any
# header its driver includes. Defines
#   analyser_board    the start-up, console, fault and system-call objects
#                     with the link options, linked into both programs
#   run_analyse_signal_2, run_analyse_signal_3
#                     the program on the emulated board, its report on the
#                     terminal; it idles after the report: Ctrl-C ends it.
option(ANALYSER_NEWLIB_NANO "Link newlib-nano (smaller; its printf gives the same digits) instead of the full newlib" ON)

function(add_cortex_m_board uart_source)
  set(common ${PROJECT_SOURCE_DIR}/boards/cortex-m)
  add_library(analyser_board OBJECT
    ${common}/startup.cpp
    ${common}/console.cpp
    ${common}/fault.cpp
    ${common}/syscalls.cpp
    ${uart_source})
  target_include_directories(analyser_board PRIVATE ${common} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(analyser_board PRIVATE analyser_warnings)

  # The board's own start-up replaces the C library's (-nostartfiles), and
  # its system calls stand in for a kernel's, so no libgloss is linked.
  # newlib-nano's printf leaves %f out unless _printf_float is pulled in.
  set(c_library)
  if(ANALYSER_NEWLIB_NANO)
    set(c_library --specs=nano.specs -u _printf_float)
  endif()
  target_link_options(analyser_board INTERFACE
    -T${CMAKE_CURRENT_SOURCE_DIR}/memory.ld -L${common}
    -nostartfiles ${c_library} -Wl,--gc-sections)
  set_property(TARGET analyser_board PROPERTY INTERFACE_LINK_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/memory.ld ${common}/sections.ld)

  foreach(table IN ITEMS 2 3)
    add_custom_target(run_analyse_signal_${table}
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:analyse_signal_${table}>
      USES_TERMINAL VERBATIM)
    add_dependencies(run_analyse_signal_${table} analyse_signal_${table})
  endforeach()
endfunction()
