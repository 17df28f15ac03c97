# A board build configured with a CMAKE_CXX_FLAGS of its own, which replaces
# the toolchain file's core flags, must stop with a message instead of
# building images for another core.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DTOOLCHAIN=... -DBOARD=... -P core_flags_kept.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR TOOLCHAIN BOARD)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DANALYSER_BOARD=${BOARD} -DANALYSER_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS=-g
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${BINARY_DIR})
if(status EQUAL 0)
  message(FATAL_ERROR "configured with CMAKE_CXX_FLAGS=-g, which drops the board's core flags:\n${out}")
endif()
if(NOT out MATCHES "lacks the board's core flag")
  message(FATAL_ERROR "the configuration failed, but not for the core flags:\n${out}")
endif()
message(STATUS "ok: CMAKE_CXX_FLAGS=-g refused, the board's core flags missing")
