# report_check --run on this cross build's programs, each under the
# cross-compiling emulator (qemu-user for a Linux cross build, QEMU's board
# for a bare-metal image): the command that checks a port. The emulator's
# command line comes from the toolchain, so the test follows it wherever the
# toolchain sends the program's output.
include(${CMAKE_CURRENT_LIST_DIR}/host_checker.cmake)

# A board's emulator may write known lines to stderr by itself
# (BOARD_EMULATOR_STDERR); report_check is told to allow exactly those.
set(allowed_stderr "")
foreach(line IN LISTS BOARD_EMULATOR_STDERR)
  list(APPEND allowed_stderr --allow-stderr "${line}")
endforeach()
foreach(program IN ITEMS analyse_signal_2 analyse_signal_3)
  add_test(NAME report_check.live.emulated.${program}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/live/run_live.py command ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/${program}.txt ${allowed_stderr} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:${program}>)
  set_tests_properties(report_check.live.emulated.${program} PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED host_report_check
    LABELS report_check)
endforeach()

# An emulator that writes its own notice on standard error: without
# --allow-stderr, the verdict offers the exact option for each line; with the
# options copied from it, the report is identical.
if(BOARD_EMULATOR_STDERR)
  add_test(NAME report_check.live.emulated.notice.analyse_signal_2
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/live/run_live.py notice ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt ${allowed_stderr} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:analyse_signal_2>)
  set_tests_properties(report_check.live.emulated.notice.analyse_signal_2 PROPERTIES TIMEOUT 200
    FIXTURES_REQUIRED host_report_check LABELS report_check)
endif()

# A semihosting console that loses one write, the report's line 300 (index
# 35 of the spectrum listing), made by hand (dropped_write.cpp): the same
# --run must find the report different and name the line.
if(ANALYSER_CONSOLE STREQUAL "semihosting")
  add_executable(dropped_write_analyse_signal_2 ${PROJECT_SOURCE_DIR}/src/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/live/dropped_write.cpp)
  target_compile_definitions(dropped_write_analyse_signal_2 PRIVATE ANALYSED_SIGNAL=signal_2 DROPPED_WRITE=300)
  target_link_libraries(dropped_write_analyse_signal_2 PRIVATE analyser_core analyser_platform analyser_board
    analyser_warnings)
  target_link_options(dropped_write_analyse_signal_2 PRIVATE -Wl,--wrap=_Z13console_writePKcj)
  add_test(NAME report_check.live.emulated.dropped_write
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/live/run_live.py command ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt ${allowed_stderr}
      --expect-different "spectrum listing      1 of 128 lines differ (1 missing), first at index 35"
      --expect-different ":300: index 36 where 35 was expected in the spectrum listing"
      -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:dropped_write_analyse_signal_2>)
  set_tests_properties(report_check.live.emulated.dropped_write PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED host_report_check
    LABELS report_check)

  # The console read through GDB, as with a probe's GDB server: QEMU hands
  # the calls to GDB (gdb_semihosting.sh). Skipped, and shown so, without
  # gdb-multiarch.
  add_test_with_tools(report_check.live.emulated.gdb_semihosting TOOLS gdb-multiarch
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/live/run_live.py command ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt ${allowed_stderr}
      -- ${CMAKE_CURRENT_LIST_DIR}/live/gdb_semihosting.sh gdb-multiarch $<TARGET_FILE:analyse_signal_2>
      ${BOARD_EMULATOR_UNDER_GDB})
  set_tests_properties(report_check.live.emulated.gdb_semihosting PROPERTIES TIMEOUT 120
    FIXTURES_REQUIRED host_report_check LABELS report_check)
endif()

# A board's console read as a serial device, as on a real board: QEMU's UART
# on a pseudo-terminal instead of its standard output, report_check on that
# device with --baud. For the boards whose settings ask for it (BOARD_PTY_TEST
# in boards/<board>/board.cmake), one board per UART model; the board's QEMU
# command is the emulator's.
if(BOARD_PTY_TEST)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR MATCHES "(^|;)qemu-system-[^;]*;(.*;)?-serial;stdio(;|$)")
    message(FATAL_ERROR "BOARD_PTY_TEST needs a QEMU board command with '-serial stdio' as the "
      "cross-compiling emulator, not '${CMAKE_CROSSCOMPILING_EMULATOR}'")
  endif()
  add_test(NAME report_check.live.serial_pty.analyse_signal_2
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/live/board_pty.py ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt -- ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:analyse_signal_2>)
  set_tests_properties(report_check.live.serial_pty.analyse_signal_2 PROPERTIES TIMEOUT 120
    FIXTURES_REQUIRED host_report_check LABELS report_check)

  # The same board's UART on a TCP socket (-serial tcp:...,server=on,wait=on),
  # read by tcp:HOST:PORT and by --console of --run (board_tcp.py).
  add_python_cases(report_check.live.board_tcp ${CMAKE_CURRENT_LIST_DIR}/live/board_tcp.py
    ARGUMENTS ${host_checker_dir}/report_check ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt
      ${allowed_stderr} -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:analyse_signal_2>
    PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED host_report_check LABELS report_check)
endif()

# A program built for a samples file, checked with --samples as a user checks
# their own samples on their port: the noisy capture, and the constant whose
# TDH is the CPU's NaN.
foreach(samples_file IN ITEMS noisy_capture.csv constant.txt)
  get_filename_component(set_name ${samples_file} NAME_WE)
  add_test(NAME report_check.live.emulated.samples_${set_name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/expected/run_samples_command.py ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/samples/${samples_file} ${allowed_stderr} -- ${CMAKE_CROSSCOMPILING_EMULATOR}
      $<TARGET_FILE:samples_${set_name}>)
  set_tests_properties(report_check.live.emulated.samples_${set_name} PROPERTIES TIMEOUT 150 FIXTURES_REQUIRED host_report_check
    LABELS report_check)
endforeach()

# A board whose C library the build chooses (cmake/RiscvRuntime.cmake) keeps
# the measurement that rules out Debian's picolibc: the same board built with
# it, whose signal_3 console report_check finds different by picolibc's
# double rounding of %f, at spectrum indices 10, 18 and 102 only.
option(ANALYSER_PICOLIBC_PITFALL_TEST "Build the board with picolibc as well and check that its report differs as picolibc's %f rounding makes it" OFF)
if(ANALYSER_PICOLIBC_PITFALL_TEST)
  add_test(NAME report_check.judge.picolibc_pitfall.analyse_signal_3
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/judge/picolibc_pitfall.py ${host_checker_dir}/report_check
      ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_3.txt ${CMAKE_BINARY_DIR}/picolibc
      --source ${PROJECT_SOURCE_DIR} --nm ${CMAKE_NM} --cmake ${CMAKE_COMMAND}
      --cmake-arg=-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} --cmake-arg=-DANALYSER_BOARD=${ANALYSER_BOARD}
      --cmake-arg=-DANALYSER_CONSOLE=${ANALYSER_CONSOLE}
      "--cmake-arg=-DANALYSER_PLATFORM_SOURCES=${ANALYSER_PLATFORM_SOURCES}"
      --cmake-arg=-DANALYSER_WARNINGS_AS_ERRORS=${ANALYSER_WARNINGS_AS_ERRORS}
      -- ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(report_check.judge.picolibc_pitfall.analyse_signal_3 PROPERTIES TIMEOUT 300
    FIXTURES_REQUIRED host_report_check LABELS report_check)
endif()
