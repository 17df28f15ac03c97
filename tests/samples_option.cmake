# The ANALYSER_SAMPLES_FILE build as a user makes it: configured with a
# samples file, it builds analyse_samples, which prints the report that the
# oracle computes for those samples, and neither the file nor src/ changes;
# configured with a file that is not a samples file, the configure step fails
# with the reader's message; a table's column is chosen with
# ANALYSER_SAMPLES_COLUMN, which the message names when none is chosen.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCXX_COMPILER=... -DPYTHON=... -P samples_option.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR CXX_COMPILER PYTHON)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(tree_hashes directory out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${directory}/*)
  list(SORT files)
  set(hashes "")
  foreach(file IN LISTS files)
    file(SHA256 ${file} hash)
    string(APPEND hashes "${file} ${hash}\n")
  endforeach()
  set(${out} "${hashes}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY_DIR})
file(MAKE_DIRECTORY ${BINARY_DIR}/input)

# A file with a fault in its seventh line stops the configure step.
file(WRITE ${BINARY_DIR}/input/bad.txt "1\n2\n3\n4\n5\n6\n12a\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}/bad -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DANALYSER_BUILD_TESTS=OFF -DANALYSER_BUILD_TOOLS=OFF -DANALYSER_SAMPLES_FILE=${BINARY_DIR}/input/bad.txt
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(wanted "analyse_samples: ${BINARY_DIR}/input/bad.txt: line 7: '12a' is not an integer")
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
string(FIND "${flat}" "${wanted}" at)
if(status EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "configure with a bad samples file: status ${status}, wanted the message '${wanted}' in:\n${output}")
endif()
message(STATUS "bad samples file: the configure step failed with '${wanted}'")

# A good one, written as a C source, builds analyse_samples.
configure_file(${SOURCE_DIR}/tests/samples/audio_centred.c ${BINARY_DIR}/input/adc.c COPYONLY)
file(SHA256 ${BINARY_DIR}/input/adc.c input_before)
tree_hashes(${SOURCE_DIR}/src src_before)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}/good -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=Release -DANALYSER_BUILD_TESTS=OFF -DANALYSER_BUILD_TOOLS=OFF
    -DANALYSER_SAMPLES_FILE=${BINARY_DIR}/input/adc.c
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR}/good --target analyse_samples --parallel 4
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tests/e2e/run_program.py report ${BINARY_DIR}/good/analyse_samples
    --samples ${BINARY_DIR}/input/adc.c
  COMMAND_ERROR_IS_FATAL ANY)

file(SHA256 ${BINARY_DIR}/input/adc.c input_after)
tree_hashes(${SOURCE_DIR}/src src_after)
if(NOT input_before STREQUAL input_after)
  message(FATAL_ERROR "the build changed the samples file")
endif()
if(NOT src_before STREQUAL src_after)
  message(FATAL_ERROR "the build changed src/:\n${src_before}\nnow\n${src_after}")
endif()
if(NOT EXISTS ${BINARY_DIR}/good/samples_tables/analyse_samples/analysed_samples.cpp)
  message(FATAL_ERROR "the table was not generated in the build tree")
endif()

# A changed file is read again at the next build, without a configure step
# asked for: the program then lists the new samples.
file(READ ${SOURCE_DIR}/tests/samples/noisy_capture.csv noisy)
file(WRITE ${BINARY_DIR}/input/adc.c "${noisy}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR}/good --target analyse_samples --parallel 4
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tests/e2e/run_program.py report ${BINARY_DIR}/good/analyse_samples
    --samples ${SOURCE_DIR}/tests/samples/noisy_capture.csv
  COMMAND_ERROR_IS_FATAL ANY)

# A table: the configure step names its columns and the option that chooses
# one; -DANALYSER_SAMPLES_COLUMN=NAME chooses it, and the program lists that
# column's samples. The table is the noisy capture as a scope exports it,
# written here beside the capture's own file, which holds the same samples.
file(STRINGS ${SOURCE_DIR}/tests/samples/noisy_capture.csv noisy_lines REGEX "^[^#]")
string(JOIN "," noisy_values ${noisy_lines})
string(REPLACE "," ";" noisy_values "${noisy_values}")
list(FILTER noisy_values EXCLUDE REGEX "^ *$")
list(LENGTH noisy_values noisy_count)
if(NOT noisy_count EQUAL 128)
  message(FATAL_ERROR "noisy_capture.csv: ${noisy_count} values read here, 128 expected")
endif()
set(scope "time;volts;adc\n")
set(n 0)
foreach(value IN LISTS noisy_values)
  string(STRIP "${value}" value)
  string(APPEND scope "0,${n};1,5;${value}\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${BINARY_DIR}/input/scope.csv "${scope}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DANALYSER_SAMPLES_FILE=${BINARY_DIR}/input/scope.csv ${BINARY_DIR}/good
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(wanted "analyse_samples: ${BINARY_DIR}/input/scope.csv: line 1: the rows have 3 columns, named 'time', 'volts', 'adc': choose one with -DANALYSER_SAMPLES_COLUMN=NAME or -DANALYSER_SAMPLES_COLUMN=N (1 to 3)")
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
string(FIND "${flat}" "${wanted}" at)
if(status EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "configure with a table and no column: status ${status}, wanted the message '${wanted}' in:\n${output}")
endif()
message(STATUS "a table without a column: the configure step failed with '${wanted}'")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DANALYSER_SAMPLES_FILE=${BINARY_DIR}/input/scope.csv -DANALYSER_SAMPLES_COLUMN=adc
    ${BINARY_DIR}/good
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR}/good --target analyse_samples --parallel 4
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tests/e2e/run_program.py report ${BINARY_DIR}/good/analyse_samples
    --samples ${SOURCE_DIR}/tests/samples/noisy_capture.csv
  COMMAND_ERROR_IS_FATAL ANY)

# A column without a file is refused.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}/column-alone -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DANALYSER_BUILD_TESTS=OFF -DANALYSER_BUILD_TOOLS=OFF -DANALYSER_SAMPLES_COLUMN=2
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(wanted "ANALYSER_SAMPLES_COLUMN chooses a column of ANALYSER_SAMPLES_FILE, which is not set")
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
string(FIND "${flat}" "${wanted}" at)
if(status EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "configure with a column and no file: status ${status}, wanted '${wanted}' in:\n${output}")
endif()
