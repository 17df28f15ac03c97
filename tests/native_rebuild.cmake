# Rebuilds both analysers with the flags a user is most likely to add for
# speed, -O3 -march=native, and checks that their reports are still the
# reference reports byte for byte: the project's floating-point flags must win
# over whatever comes in through CMAKE_CXX_FLAGS.
#
# The rebuild uses the build's generator, and as many compile jobs as this
# process may use cores (nproc: a machine or a CI job pinned to two cores
# gets two).
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCXX_COMPILER=... -DPYTHON=... -DGENERATOR=... -P native_rebuild.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR CXX_COMPILER PYTHON GENERATOR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=-O3 -march=native" -DANALYSER_BUILD_TESTS=OFF
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configure with -O3 -march=native failed")
endif()
execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${jobs} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "build with -O3 -march=native failed")
endif()

set(programs analyse_signal_2 analyse_signal_3)
set(tdh_lines "TDH : 0.194376" "TDH : 0.245827")
foreach(program tdh IN ZIP_LISTS programs tdh_lines)
  execute_process(
    COMMAND ${PYTHON} ${SOURCE_DIR}/tests/e2e/run_program.py report ${BINARY_DIR}/${program}
        --reference ${SOURCE_DIR}/tests/reference/${program}.txt --tdh ${tdh}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
