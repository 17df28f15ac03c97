# Builds report_check for the build machine, by the host's own compiler, for
# the tests of a cross build, which leaves the host tools out; or, given
# HOST_REPORT_CHECK, one already built, links BINARY_DIR/report_check to it
# after checking that it is newer than every source it is built from (a
# checker older than the sources would test old code).
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... [-DHOST_REPORT_CHECK=...] -P build_host_checker.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(checker ${BINARY_DIR}/report_check)

if(NOT "${HOST_REPORT_CHECK}" STREQUAL "")
  if(NOT IS_ABSOLUTE "${HOST_REPORT_CHECK}" OR IS_DIRECTORY "${HOST_REPORT_CHECK}" OR NOT EXISTS "${HOST_REPORT_CHECK}")
    message(FATAL_ERROR "HOST_REPORT_CHECK=${HOST_REPORT_CHECK}: no such program (an absolute path is needed)")
  endif()
  file(GLOB_RECURSE sources ${SOURCE_DIR}/report_check/* ${SOURCE_DIR}/src/*)
  foreach(source IN LISTS sources)
    if(NOT "${HOST_REPORT_CHECK}" IS_NEWER_THAN "${source}")
      message(FATAL_ERROR "HOST_REPORT_CHECK=${HOST_REPORT_CHECK} is older than ${source}: build it again")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${BINARY_DIR})
  file(CREATE_LINK "${HOST_REPORT_CHECK}" "${checker}" SYMBOLIC)
  message(STATUS "the host's report_check: ${HOST_REPORT_CHECK}")
  return()
endif()

# A link left by a run with HOST_REPORT_CHECK: the build must not write
# through it into the other tree's program, nor take it for up to date.
if(IS_SYMLINK "${checker}")
  file(REMOVE "${checker}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_BUILD_TYPE=Release
    -DANALYSER_BUILD_TESTS=OFF -DANALYSER_BUILD_TOOLS=ON
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the host's report_check failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target report_check --parallel 4
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the host's report_check failed")
endif()
