# Builds the instruction_count plugin for the build machine, by the host's
# own compiler, for the tests of a board build, which has none.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P build_host_plugin.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tools/instruction_count -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the host's instruction_count plugin failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 4 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the host's instruction_count plugin failed")
endif()
