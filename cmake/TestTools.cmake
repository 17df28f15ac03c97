# The tools that some tests need beyond what the build itself needs: the
# programs and Python modules of tests/test_tools.txt, each with the Debian
# package that installs it. Each is looked for once, here, when the build is
# configured, and only if a test of this configuration asks for it.
#
#   add_test_with_tools(NAME TOOLS TOOL... COMMAND ...)
#       add_test(NAME ... COMMAND ...) when every TOOL is here; otherwise a
#       stand-in that CTest reports skipped, whose output names what is
#       missing and the apt-get line that installs it
#   test_tools_missing(VAR TOOL...)   the TOOLs that are missing here
#   test_tools_python(VAR TOOL...)    a Python that imports each module among
#                                     the TOOLs (none: Python3_EXECUTABLE)
#   test_tools_stand_in(NAME TOOL...) NAME as that stand-in, for missing TOOLs
#   test_tools_skippable(NAME)        a test whose tools were found: its
#                                     script's status 77 means skipped
# (cmake/PythonCases.cmake uses the last two for each case of a script.)
#
# A test whose tools are all here may still find one gone when it runs (or
# be started by hand): its script then says so and exits with status 77,
# which CTest counts as skipped.
#
# Once the whole project is configured, one summary names the missing tools
# and the single apt-get line for all of them, and the end of every test
# run says it again (CTestCustom.cmake in the build tree). With
# ANALYSER_REQUIRE_TEST_TOOLS on, a missing tool is a configure error
# instead, and a script's status 77 a failure: nothing is skipped. CI
# exports ANALYSER_REQUIRE_TEST_TOOLS=ON, which every configuration it
# builds takes as this option's default.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(DEFINED ENV{ANALYSER_REQUIRE_TEST_TOOLS})
  set(require_default "$ENV{ANALYSER_REQUIRE_TEST_TOOLS}")
else()
  set(require_default OFF)
endif()
option(ANALYSER_REQUIRE_TEST_TOOLS "Fail the configure step when a tool that a test needs is missing, instead of skipping the test"
  ${require_default})

set(test_tools_list ${PROJECT_SOURCE_DIR}/tests/test_tools.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${test_tools_list})
file(STRINGS ${test_tools_list} test_tools_lines REGEX "^[^#]")
foreach(line IN LISTS test_tools_lines)
  if(NOT line MATCHES "^([a-z0-9][a-z0-9.+-]*) +(program|module) +([a-z0-9][a-z0-9.+-]*) *$")
    message(FATAL_ERROR "tests/test_tools.txt: '${line}' is not 'NAME program|module PACKAGE'")
  endif()
  set_property(GLOBAL PROPERTY test_tool_kind_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  set_property(GLOBAL PROPERTY test_tool_package_${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
endforeach()

# Debian installs its python3-* packages for its own interpreter, which
# another python3 first on PATH does not see: a module counts as here if
# either imports it.
set(test_tools_pythons ${Python3_EXECUTABLE})
if(EXISTS /usr/bin/python3)
  list(PREPEND test_tools_pythons /usr/bin/python3)
endif()
list(REMOVE_DUPLICATES test_tools_pythons)

# Sets test_tool_found_TOOL, the first time TOOL is asked for: TRUE or FALSE
# (for a module, test_tool_pythons_TOOL: the interpreters that import it).
function(_test_tool_look_for tool)
  get_property(looked GLOBAL PROPERTY test_tool_found_${tool} SET)
  if(looked)
    return()
  endif()
  get_property(kind GLOBAL PROPERTY test_tool_kind_${tool})
  if(kind STREQUAL "program")
    # Besides PATH, where Debian puts some of systemd's programs
    # (tests/harness.py looks in the same folders).
    find_program(ANALYSER_TEST_TOOL_${tool} ${tool} PATHS /usr/lib/systemd /lib/systemd)
    if(ANALYSER_TEST_TOOL_${tool})
      set(found TRUE)
    else()
      set(found FALSE)
    endif()
  elseif(kind STREQUAL "module")
    set(importers "")
    foreach(python IN LISTS test_tools_pythons)
      execute_process(COMMAND ${python} -c "import ${tool}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        list(APPEND importers ${python})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY test_tool_pythons_${tool} ${importers})
    if(importers)
      set(found TRUE)
    else()
      set(found FALSE)
    endif()
  else()
    message(FATAL_ERROR "a test needs '${tool}', which tests/test_tools.txt does not name")
  endif()
  set_property(GLOBAL PROPERTY test_tool_found_${tool} ${found})
  set_property(GLOBAL APPEND PROPERTY test_tools_needed ${tool})
endfunction()

function(test_tools_missing var)
  set(missing "")
  foreach(tool IN LISTS ARGN)
    _test_tool_look_for(${tool})
    get_property(found GLOBAL PROPERTY test_tool_found_${tool})
    if(NOT found)
      list(APPEND missing ${tool})
    endif()
  endforeach()
  set(${var} ${missing} PARENT_SCOPE)
endfunction()

function(test_tools_python var)
  set(modules "")
  foreach(tool IN LISTS ARGN)
    get_property(kind GLOBAL PROPERTY test_tool_kind_${tool})
    if(kind STREQUAL "module")
      _test_tool_look_for(${tool})
      list(APPEND modules ${tool})
    endif()
  endforeach()
  if(modules)
    foreach(python IN LISTS test_tools_pythons)
      set(imports_all TRUE)
      foreach(module IN LISTS modules)
        get_property(importers GLOBAL PROPERTY test_tool_pythons_${module})
        if(NOT python IN_LIST importers)
          set(imports_all FALSE)
        endif()
      endforeach()
      if(imports_all)
        set(${var} ${python} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endif()
  # No module asked for; or none imports them all, and the test is a
  # stand-in or its script finds out.
  set(${var} ${Python3_EXECUTABLE} PARENT_SCOPE)
endfunction()

# "tio and chromedriver" and "tio chromium-driver".
function(_test_tools_words names_var packages_var)
  set(packages "")
  foreach(tool IN LISTS ARGN)
    get_property(package GLOBAL PROPERTY test_tool_package_${tool})
    list(APPEND packages ${package})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  set(names ${ARGN})
  list(POP_BACK names last)
  list(JOIN names ", " names)
  if(names)
    set(names "${names} and ${last}")
  else()
    set(names "${last}")
  endif()
  list(JOIN packages " " packages)
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${packages_var} "${packages}" PARENT_SCOPE)
endfunction()

# NAME, whose TOOLS are missing, as a test that CTest reports skipped.
function(test_tools_stand_in name)
  _test_tools_words(names packages ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo
    "skipped: needs ${names}, not found when the build was configured; to run it: apt-get install ${packages}, and configure again")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  set_property(GLOBAL APPEND PROPERTY test_tools_skipped_tests ${name})
endfunction()

# NAME, a test whose tools were all found: its script's status 77 (a tool
# gone since) is a skip, unless every tool is required.
function(test_tools_skippable name)
  if(NOT ANALYSER_REQUIRE_TEST_TOOLS)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

function(add_test_with_tools name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TOOLS;COMMAND")
  if(NOT arg_TOOLS OR NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_test_with_tools(${name}) needs TOOLS and COMMAND, and nothing else")
  endif()
  test_tools_missing(missing ${arg_TOOLS})
  if(missing)
    test_tools_stand_in(${name} ${missing})
  else()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    test_tools_skippable(${name})
  endif()
endfunction()

# Once every directory is configured: the summary, or the error. The
# missing tools are those needed and not found, each of which made its
# tests stand-ins.
function(_test_tools_summary)
  get_property(needed GLOBAL PROPERTY test_tools_needed)
  get_property(skipped GLOBAL PROPERTY test_tools_skipped_tests)
  set(custom ${CMAKE_BINARY_DIR}/CTestCustom.cmake)
  set(note ${CMAKE_BINARY_DIR}/test-tools-missing.txt)
  # The tools this configuration's tests need, for the test that holds the
  # README's apt-get line to them; and each missing one, for the error.
  set(table "# tool kind package, as this build's tests need them (cmake/TestTools.cmake)\n")
  set(missing "")
  set(each "")
  foreach(tool IN LISTS needed)
    get_property(kind GLOBAL PROPERTY test_tool_kind_${tool})
    get_property(package GLOBAL PROPERTY test_tool_package_${tool})
    get_property(found GLOBAL PROPERTY test_tool_found_${tool})
    if(found)
      string(APPEND table "${tool} ${kind} ${package} here\n")
    else()
      string(APPEND table "${tool} ${kind} ${package} missing\n")
      list(APPEND missing ${tool})
      string(APPEND each "\n  ${tool} (${kind}, Debian package ${package})")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/test-tools.txt "${table}")
  if(NOT missing)
    list(LENGTH needed needed_count)
    message(STATUS "Test tools: the ${needed_count} that the tests need are all here")
    file(WRITE ${custom} "# Written by cmake/TestTools.cmake: no test tool is missing.\n")
    file(REMOVE ${note})
    return()
  endif()
  list(LENGTH skipped skipped_count)
  _test_tools_words(names packages ${missing})
  set(install "apt-get install ${packages}")
  if(ANALYSER_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "ANALYSER_REQUIRE_TEST_TOOLS is on, and ${skipped_count} tests need tools that are "
      "missing here:${each}\nInstall them with:\n  ${install}")
  endif()
  message(STATUS "Test tools missing here: ${names}; the ${skipped_count} tests that need them will be reported skipped")
  message(STATUS "  to run them: ${install}")
  file(WRITE ${note} "${skipped_count} tests were skipped: they need ${names}, which were not found when the "
    "build was configured.\nTo run them: ${install}, and configure again.\n")
  file(WRITE ${custom} "# Written by cmake/TestTools.cmake: after every test run, which tests were skipped and why.\n"
    "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_COMMAND}\\\" -E cat \\\"${note}\\\"\")\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _test_tools_summary)
