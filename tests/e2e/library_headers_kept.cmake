# A Clang board build compiles against the C and C++ library headers that its
# toolchain file puts into CMAKE_CXX_FLAGS, which CMake caches at the first
# configure. The build must stop with a message, instead of compiling against
# the wrong headers or none, when the tree switches C library under those
# cached flags, and when a CMAKE_CXX_FLAGS given by hand keeps the board's
# core flags but drops the headers.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DTOOLCHAIN=... -DBOARD=... "-DCORE_FLAGS=..." -P library_headers_kept.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR TOOLCHAIN BOARD CORE_FLAGS)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(configure expect_success what)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
      -DANALYSER_BOARD=${BOARD} -DANALYSER_BUILD_TESTS=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_success AND NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: the configuration failed:\n${out}")
  elseif(NOT expect_success AND status EQUAL 0)
    message(FATAL_ERROR "${what}: configured, but must be refused:\n${out}")
  endif()
  # CMake wraps a message's lines where they fit: compared as one line.
  string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY_DIR})
configure(TRUE "a fresh tree with newlib-nano")
configure(FALSE "the same tree switched to the full newlib" -DANALYSER_NEWLIB_NANO=OFF)
if(NOT out MATCHES "hold the headers of another configuration")
  message(FATAL_ERROR "the switch to the full newlib was refused, but not for its headers:\n${out}")
endif()
message(STATUS "ok: a switch of C library under the cached headers refused")

file(REMOVE_RECURSE ${BINARY_DIR})
configure(FALSE "CMAKE_CXX_FLAGS by hand with the core flags only" "-DCMAKE_CXX_FLAGS=${CORE_FLAGS}")
file(REMOVE_RECURSE ${BINARY_DIR})
if(NOT out MATCHES "lacks the C and C\\+\\+ library headers")
  message(FATAL_ERROR "CMAKE_CXX_FLAGS without the headers was refused, but not for them:\n${out}")
endif()
message(STATUS "ok: CMAKE_CXX_FLAGS='${CORE_FLAGS}' refused, the library headers missing")
