# Builds report_check for the build machine, by the host's own compiler, for
# the tests of a cross build, which leaves the host tools out.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P build_host_checker.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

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
