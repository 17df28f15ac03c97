# A board's instruction counts against its rows of the table in
# docs/cortex-m.md: a change that costs or saves instructions on a board
# fails here until the table is written again
# (tools/instruction_count/board_counts.py fill), so it shows in review.
#
# The board build describes itself in instruction_count.json: the counting
# script needs its emulator, images, tools and flags. The preset is the build
# folder's name, as every preset's binaryDir is build/<preset>.
get_filename_component(board_preset ${CMAKE_BINARY_DIR} NAME)
# The program's compile command, for the C library's version as the program
# sees it (its include directories and flags): compile_commands.json.
set_property(TARGET analyse_signal_2 PROPERTY EXPORT_COMPILE_COMMANDS ON)
set(board_info ${CMAKE_BINARY_DIR}/instruction_count.json)
list(TRANSFORM CMAKE_CROSSCOMPILING_EMULATOR PREPEND "\"" OUTPUT_VARIABLE quoted)
list(TRANSFORM quoted APPEND "\"")
list(JOIN quoted ", " emulator_json)
if(ANALYSER_NEWLIB_NANO)
  set(nano_json true)
else()
  set(nano_json false)
endif()
file(GENERATE OUTPUT ${board_info} CONTENT "{
  \"preset\": \"${board_preset}\",
  \"board\": \"${ANALYSER_BOARD}\",
  \"emulator\": [${emulator_json}],
  \"images\": {
    \"analyse_signal_2\": \"$<TARGET_FILE:analyse_signal_2>\",
    \"analyse_signal_3\": \"$<TARGET_FILE:analyse_signal_3>\"
  },
  \"nm\": \"${CMAKE_NM}\",
  \"objdump\": \"${CMAKE_OBJDUMP}\",
  \"cxx\": \"${CMAKE_CXX_COMPILER}\",
  \"cxx_flags\": \"${CMAKE_CXX_FLAGS}\",
  \"compile_commands\": \"${CMAKE_BINARY_DIR}/compile_commands.json\",
  \"compiler_id\": \"${CMAKE_CXX_COMPILER_ID}\",
  \"compiler_version\": \"${CMAKE_CXX_COMPILER_VERSION}\",
  \"newlib_nano\": ${nano_json}
}
")

# The fixture that builds the counting plugin for the build machine, which a
# cross build's own compiler cannot; instructions.table_rows loads it into QEMU.
set(host_plugin_dir ${CMAKE_BINARY_DIR}/host-instruction-count)
add_test(NAME instructions.host_plugin
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${host_plugin_dir}
    -P ${CMAKE_CURRENT_LIST_DIR}/build_host_plugin.cmake)
set_tests_properties(instructions.host_plugin PROPERTIES TIMEOUT 300 FIXTURES_SETUP host_instruction_count
  LABELS instructions)

add_test(NAME instructions.table_rows
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/instruction_count/board_counts.py check ${board_info}
    --plugin ${host_plugin_dir}/libinstruction_count.so --table ${PROJECT_SOURCE_DIR}/docs/cortex-m.md)
set_tests_properties(instructions.table_rows PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED host_instruction_count
  LABELS instructions)

# ... and its text, data, bss, stack and heap against its rows of the
# footprint tables (docs/cortex-m.md, docs/clang.md, docs/riscv.md): written again with
# tools/footprint_table.py fill. A build whose folder names no preset with a
# row is skipped.
add_test(NAME footprint.table_rows
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/footprint_table.py check --build-info ${board_info})
set_tests_properties(footprint.table_rows PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
