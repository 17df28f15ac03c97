# One test for each case of a Python test script, as gtest_discover_tests
# makes one for each GoogleTest: PREFIX.NAME runs `SCRIPT [SUBCOMMAND]
# --case NAME ARGUMENTS...`, so that `ctest -R` runs one behaviour and a
# failure names it. The names come from `SCRIPT [SUBCOMMAND] --list
# [LIST_ARGUMENTS...]`, run when the
# build is configured; the script and tests/harness.py, which makes the
# names, are configure dependencies, so that a case added or renamed is
# picked up by the next build. PROPERTIES are set on every one of the tests.
# A case that needs tools lists them after its name, `NAME  (needs: a, b)`:
# where one is missing, its test is a stand-in that CTest reports skipped
# (cmake/TestTools.cmake). A set-up case, `NAME  (setup)`, is the fixture
# PREFIX.NAME, which each case listed `NAME  (after: SETUP, ...)` requires:
# CTest runs it once, before them, also for `ctest -R` of one of them
# (tests/harness.py).
#
#   add_python_cases(PREFIX SCRIPT [SUBCOMMAND WORD] [LIST_ARGUMENTS ...] [ARGUMENTS ...]
#     [PROPERTIES ...])
#
# Python is named by its path: CTest would put a cross build's emulator in
# front of an executable target.
function(add_python_cases prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SUBCOMMAND" "LIST_ARGUMENTS;ARGUMENTS;PROPERTIES")
  if(NOT Python3_EXECUTABLE OR NOT COMMAND test_tools_missing)
    message(FATAL_ERROR "add_python_cases needs find_package(Python3 COMPONENTS Interpreter) and "
      "cmake/TestTools.cmake first")
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${script} ${arg_SUBCOMMAND} --list ${arg_LIST_ARGUMENTS}
    OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(STRIP "${listed}" listed)
  if(NOT status EQUAL 0 OR listed STREQUAL "")
    message(FATAL_ERROR "${script} --list named no cases (status ${status}): ${errors}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${PROJECT_SOURCE_DIR}/tests/harness.py)
  string(REPLACE "\n" ";" names "${listed}")
  # NAME, the tools it needs, then (setup) or the set-up cases it runs after.
  set(case_line "^([a-z0-9][a-z0-9.-]*)(  \\(needs: ([a-z0-9.+-]+(, [a-z0-9.+-]+)*)\\))?")
  string(APPEND case_line "(  \\((setup|after: ([a-z0-9.-]+(, [a-z0-9.-]+)*))\\))?$")
  foreach(line IN LISTS names)
    if(NOT line MATCHES "${case_line}")
      message(FATAL_ERROR "${script} --list gave '${line}', not a case name (and what it needs, and its fixture)")
    endif()
    set(name ${CMAKE_MATCH_1})
    string(REPLACE ", " ";" tools "${CMAKE_MATCH_3}")
    set(setup_case "${CMAKE_MATCH_6}")
    string(REPLACE ", " ";" after "${CMAKE_MATCH_7}")
    test_tools_missing(missing ${tools})
    if(missing)
      test_tools_stand_in(${prefix}.${name} ${missing})
    else()
      test_tools_python(python ${tools})
      add_test(NAME ${prefix}.${name} COMMAND ${python} ${script} ${arg_SUBCOMMAND} --case ${name}
        ${arg_ARGUMENTS})
      if(tools)
        test_tools_skippable(${prefix}.${name})
      endif()
    endif()
    if(arg_PROPERTIES)
      set_tests_properties(${prefix}.${name} PROPERTIES ${arg_PROPERTIES})
    endif()
    # Appended, so that the fixtures of PROPERTIES (Wine's) still hold; a
    # stand-in reads nothing.
    if(NOT missing)
      if(setup_case)
        set_property(TEST ${prefix}.${name} APPEND PROPERTY FIXTURES_SETUP ${prefix}.${name})
      endif()
      list(TRANSFORM after PREPEND ${prefix}.)
      set_property(TEST ${prefix}.${name} APPEND PROPERTY FIXTURES_REQUIRED ${after})
    endif()
  endforeach()
endfunction()
