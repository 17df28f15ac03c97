# add_samples_analyser(TARGET FILE [COLUMN N|NAME] [COLUMN_OPTION TEXT]): an
# analyser built exactly as analyse_signal_2 and analyse_signal_3 are (the
# same engine, driver and platform, the four tables carried), whose table
# holds the 128 samples of the user's FILE (of its column COLUMN, when FILE
# is a table). The table's source is generated in the build tree when the
# project is configured, and again whenever FILE changes; FILE itself is
# only read. A FILE that is not a samples file stops the configure step with
# the reader's message, which tells how to choose a column as COLUMN_OPTION
# says (the -D option of the cache variable that sets COLUMN).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(add_samples_analyser target file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "COLUMN;COLUMN_OPTION" "")
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${CMAKE_SOURCE_DIR}/${file}")
  endif()
  set(reader_options "")
  if(NOT "${arg_COLUMN}" STREQUAL "")
    list(APPEND reader_options --column "${arg_COLUMN}")
  endif()
  if(arg_COLUMN_OPTION)
    list(APPEND reader_options --option "${arg_COLUMN_OPTION}")
  endif()
  set(table_dir ${CMAKE_BINARY_DIR}/samples_tables/${target})
  file(MAKE_DIRECTORY ${table_dir})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/samples_table.py ${reader_options}
      ${file} ${table_dir}/analysed_samples.cpp analysed_samples
    TIMEOUT 60 RESULT_VARIABLE status ERROR_VARIABLE message ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${target}: ${message}")
  elseif(message)
    message(STATUS "${target}: ${message}")  # how the file was read: lines skipped
  endif()
  # A changed file, or a changed generator, makes the next build configure
  # again and so generate the table again.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file}
    ${PROJECT_SOURCE_DIR}/tools/samples_table.py)
  file(CONFIGURE OUTPUT ${table_dir}/analysed_samples.h CONTENT
    "// The table of ${target}, generated from the samples file.\n#include <cstdint>\n\nextern const std::int16_t analysed_samples[128];\n")

  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/main.cpp ${table_dir}/analysed_samples.cpp)
  target_include_directories(${target} PRIVATE ${table_dir})
  target_compile_definitions(${target} PRIVATE ANALYSED_SIGNAL=analysed_samples
    ANALYSED_SIGNAL_HEADER="analysed_samples.h")
  target_link_libraries(${target} PRIVATE analyser_core analyser_platform analyser_warnings)
  if(TARGET analyser_board)
    target_link_libraries(${target} PRIVATE analyser_board)
  endif()
  # The program reads none of the four tables, so neither the archive nor a
  # link that drops unreferenced data would keep them: the link is told to.
  target_link_options(${target} PRIVATE "LINKER:--undefined=signal_1")
endfunction()
