# The registration of the checker's tests that the Linux build and the
# Windows build (windows.cmake) share, each test report_check.STAGE.CASE.
# Every function puts report_check_properties on its tests (the label, and
# under Wine its fixture too). Those of the scripts take CHECKER, the command
# that runs the checker: $<TARGET_FILE:report_check>, or the wrapper that
# starts report_check.exe under Wine. Where a Windows build runs a script
# differently, the function says so, under if(WIN32).

include(GoogleTest)
# One GoogleTest program for each stage of the checker that its tests drive,
# its tests report_check.STAGE.SUITE.TEST. Under Wine the program starts
# through report_check_gtest_launcher (windows.cmake).
function(report_check_stage_tests stage)
  set(program report_check_${stage}_tests)
  add_executable(${program} ${ARGN})
  target_link_libraries(${program} PRIVATE report_check_core analyser_warnings GTest::gtest_main)
  # file_text.h, beside the stages' folders.
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${program} PRIVATE
    REPORT_CHECK_REFERENCE_DIR="${PROJECT_SOURCE_DIR}/tests/reference"
    REPORT_CHECK_CAPTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/captures")
  if(report_check_gtest_launcher)
    set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR ${report_check_gtest_launcher})
  endif()
  gtest_discover_tests(${program} TEST_PREFIX report_check.${stage}. DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 120 PROPERTIES ${report_check_properties})
endfunction()

set(report_check_tests_dir ${CMAKE_CURRENT_LIST_DIR})
set(report_check_reference_dir ${PROJECT_SOURCE_DIR}/tests/reference)

# The command line: files, standard input, options and exit statuses.
function(report_check_cli_cases checker)
  add_python_cases(report_check.program.cli ${report_check_tests_dir}/program/run_cli.py
    ARGUMENTS ${checker} ${report_check_reference_dir}
    PROPERTIES TIMEOUT 120 ${report_check_properties})
endfunction()

# Reports of samples other than the four tables, against the Python oracle;
# the samples-file reader of report_check and of tools/samples_table.py.
function(report_check_samples_cases checker)
  set(properties TIMEOUT 120 ${report_check_properties})
  if(WIN32)
    # mingw-w64's printf writes a NaN without its sign, where glibc writes
    # -nan: the expected report of a constant signal differs in that byte
    # alone.
    list(APPEND properties ENVIRONMENT REPORT_CHECK_UNSIGNED_NAN=1)
  endif()
  add_python_cases(report_check.expected.samples ${report_check_tests_dir}/expected/run_samples.py
    ARGUMENTS ${checker} ${report_check_reference_dir} ${PROJECT_SOURCE_DIR}/tests/samples
    PROPERTIES ${properties})
  if(WIN32)
    # Its one case that starts report_check.exe 150 times, a text each, and
    # the configure step's reader as often: under Wine at twice the suite's
    # parallelism on 2 cores it took over 120 s, against under 40 s at the
    # suite's own.
    set_tests_properties(report_check.expected.samples.readers-agree-on-mutated-cases PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# The captures that Windows programs write (UTF-16, PuTTY, Tera Term, the
# Arduino IDE), read on every system.
function(report_check_windows_captures_cases checker)
  add_python_cases(report_check.capture.windows_captures ${report_check_tests_dir}/capture/windows_captures.py
    ARGUMENTS ${checker} ${report_check_reference_dir}
    PROPERTIES TIMEOUT 120 ${report_check_properties})
endfunction()

# LAVA job logs read as captures, real and derived (captures/lava/README.md),
# from files and from standard input.
function(report_check_lava_logs_cases checker)
  add_python_cases(report_check.capture.lava_logs ${report_check_tests_dir}/capture/lava_logs.py
    ARGUMENTS ${checker} ${report_check_tests_dir}/captures
    PROPERTIES TIMEOUT 120 ${report_check_properties})
endfunction()

# Captures that real terminal programs make (tio, picocom, minicom, socat,
# screen) of a pseudo-terminal, the shapes of those this machine lacks, and a
# device that a second program reads too. Each program's capture is made
# once, by the fixture test report_check.capture.terminal_captures.make.RUN
# (tio -t, picocom, ...), into the build tree, for every case that reads it.
function(report_check_terminal_captures_cases checker)
  set(subcommand "")
  if(WIN32)
    # Read from files and from standard input only (terminal_captures.py
    # files): the cases in which the checker itself reads a pseudo-terminal
    # need a POSIX device.
    set(subcommand SUBCOMMAND files)
  endif()
  add_python_cases(report_check.capture.terminal_captures ${report_check_tests_dir}/capture/terminal_captures.py
    ${subcommand}
    ARGUMENTS ${checker} ${report_check_reference_dir} ${report_check_tests_dir}/captures
      ${CMAKE_CURRENT_BINARY_DIR}/terminal_captures
    PROPERTIES TIMEOUT 120 ${report_check_properties})
endfunction()

# The verdict as JSON and as JUnit XML, a case for each situation, read by
# real consumers (verdict_files.py): python3-jsonschema against the committed
# schema, xmllint against an XSD of the JUnit format and python3-junitparser.
# Each case runs with a Python that imports its modules (cmake/TestTools.cmake).
# The live case runs analyse_signal_2 (.exe, under Wine).
function(report_check_verdict_cases checker)
  foreach(form IN ITEMS json junit)
    add_python_cases(report_check.render.${form} ${report_check_tests_dir}/render/verdict_files.py
      SUBCOMMAND ${form}
      ARGUMENTS ${checker} ${report_check_reference_dir} ${report_check_tests_dir}/captures
        ${PROJECT_SOURCE_DIR}/tests/samples $<TARGET_FILE:analyse_signal_2>
        ${PROJECT_SOURCE_DIR}/report_check/render/verdict.schema.json ${report_check_tests_dir}/render/junit.xsd
      PROPERTIES TIMEOUT 300 ${report_check_properties})
  endforeach()
endfunction()

# The HTML page in a real browser, a case for each page (html_page.py):
# chromium through chromium-driver, driven by python3-selenium.
function(report_check_page_cases checker)
  set(properties TIMEOUT 300 ${report_check_properties})
  if(WIN32)
    # analyse_signal_2.exe prints in text mode, as Windows programs do: the
    # capture of its --run, which the page shows byte for byte, ends its
    # lines in CR LF.
    list(APPEND properties ENVIRONMENT REPORT_CHECK_CRLF_ANALYSER=1)
  endif()
  add_python_cases(report_check.render.page ${report_check_tests_dir}/render/html_page.py
    ARGUMENTS ${checker} ${report_check_reference_dir} ${report_check_tests_dir}/captures
      $<TARGET_FILE:analyse_signal_2>
    PROPERTIES ${properties})
endfunction()
