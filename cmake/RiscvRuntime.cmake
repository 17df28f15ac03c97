# The C and C++ run-time support of a bare-metal RISC-V build, for a
# toolchain (cmake/toolchains/riscv32-unknown-elf.cmake) that has neither.
# Included by the top-level CMakeLists.txt before any target, so that every
# target compiles against the same C library and links it.
#
# ANALYSER_C_LIBRARY picks the C library:
#   newlib-nano  built by the project from Debian's newlib-source
#                (cmake/NewlibNano.cmake); its printf converts %f exactly
#   picolibc     Debian's picolibc-riscv64-unknown-elf, whose %f rounds
#                twice: kept to show that pitfall by a measurement
#                (tests/report_check/emulated_run.cmake), not to ship
# Checked before the C library is built for the board's core flags.
include(${CMAKE_CURRENT_LIST_DIR}/BoardChecks.cmake)
require_board_core_flags()

set(ANALYSER_C_LIBRARY newlib-nano CACHE STRING "C library of the RISC-V boards: newlib-nano or picolibc")
set_property(CACHE ANALYSER_C_LIBRARY PROPERTY STRINGS newlib-nano picolibc)

if(ANALYSER_C_LIBRARY STREQUAL "newlib-nano")
  include(${CMAKE_CURRENT_LIST_DIR}/NewlibNano.cmake)
  newlib_nano_for(c_library FLAGS ${BOARD_CPU_FLAGS})
elseif(ANALYSER_C_LIBRARY STREQUAL "picolibc")
  set(picolibc_dir /usr/lib/picolibc/riscv64-unknown-elf)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${BOARD_CPU_FLAGS} -print-multi-directory
    OUTPUT_VARIABLE multilib OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(c_library_INCLUDE_DIR ${picolibc_dir}/include)
  set(c_library_LIBRARIES ${picolibc_dir}/lib/${multilib}/libc.a ${picolibc_dir}/lib/${multilib}/libm.a)
  foreach(file IN LISTS c_library_INCLUDE_DIR c_library_LIBRARIES)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "picolibc: ${file} does not exist (apt-get install picolibc-riscv64-unknown-elf)")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "ANALYSER_C_LIBRARY must be newlib-nano or picolibc, not '${ANALYSER_C_LIBRARY}'")
endif()

# Debian's riscv64-unknown-elf-g++ compiles C++ but comes without libstdc++,
# so not even <cstdio> exists. The sources need five headers of it, which
# boards/c++/ provides; a toolchain that has its own keeps them.
set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/cxx_headers_probe.cpp)
file(WRITE ${probe} "#include <cstddef>\n")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${BOARD_CPU_FLAGS} -E ${probe} -o /dev/null
  RESULT_VARIABLE no_cxx_headers OUTPUT_QUIET ERROR_QUIET)
set(cxx_headers)
if(no_cxx_headers)
  message(STATUS "The compiler has no C++ library headers: using boards/c++/")
  set(cxx_headers ${PROJECT_SOURCE_DIR}/boards/c++)
endif()
# tests/CMakeLists.txt compiles a check of their overloads where they are used.
set(ANALYSER_PROJECT_CXX_HEADERS ${cxx_headers})

# Before the compiler's own directories, after the project's: as a hosted
# system's C library headers are.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${cxx_headers} ${c_library_INCLUDE_DIR})
# The board's link names every library (-nostdlib, boards/riscv/CMakeLists.txt):
# the C library and libgcc, in one group since each calls into the other.
list(JOIN c_library_LIBRARIES " " libraries)
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group ${libraries} -lgcc -Wl,--end-group")
