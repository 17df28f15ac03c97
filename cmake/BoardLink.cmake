# The link of a board's images, the same for both core families
# (boards/cortex-m/, boards/riscv/): the board's memory map, the family's
# sections.ld (in the folder of the CMakeLists.txt that calls this), the
# family's own options, unused sections dropped, and the heap that the C
# library takes, which the link reserves.
#
#   link_board_support(TARGET C_LIBRARY [OPTION...])
#     C_LIBRARY  newlib-nano, newlib or picolibc
#     OPTION     the family's own link options
#
# The heap that the C library takes for standard output's buffer and for
# printf's conversions, measured at idle: 1,808 bytes with newlib-nano,
# 3,328 with the full newlib; picolibc's printf takes none. The link fails
# when the reserve does not fit (sections.ld): without it newlib would
# quietly leave standard output unbuffered.
include_guard(GLOBAL)

function(link_board_support target c_library)
  if(c_library STREQUAL "newlib-nano")
    # newlib-nano's printf leaves %f out unless _printf_float is pulled in;
    # through -Wl, so that no compiler driver can drop it.
    set(c_library_options -Wl,-u,_printf_float)
    set(heap_needed 2048)
  elseif(c_library STREQUAL "newlib")
    set(c_library_options)
    set(heap_needed 3584)
  elseif(c_library STREQUAL "picolibc")
    set(c_library_options)
    set(heap_needed 0)
  else()
    message(FATAL_ERROR "link_board_support: no C library '${c_library}' (newlib-nano, newlib or picolibc)")
  endif()
  set(board_dir ${PROJECT_SOURCE_DIR}/boards/${ANALYSER_BOARD})
  target_link_options(${target} INTERFACE
    -T${board_dir}/memory.ld -L${CMAKE_CURRENT_SOURCE_DIR} ${ARGN} ${c_library_options}
    -Wl,--gc-sections -Wl,--defsym=__heap_needed=${heap_needed})
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_DEPENDS
    ${board_dir}/memory.ld ${CMAKE_CURRENT_SOURCE_DIR}/sections.ld)
endfunction()
