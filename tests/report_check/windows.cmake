# The tests of report_check.exe, under Wine in the build tree's own prefix
# (cmake/WinePrefix.cmake): the in-process tests, and every case of the
# command-line scripts that needs no POSIX device (files, standard input,
# samples, hints, exit statuses, the captures Windows programs write), run on
# report_check.exe through a wrapper that starts it under Wine.
set(wine_properties FIXTURES_REQUIRED wine LABELS report_check)

# Started as the analyser's unit tests are, through wine-run.py: again when
# Wine failed to start it, which shows as a failure with no output at all.
set(wine_gtest_launcher ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wine-run.py
  "--first-output=Running main() from" --status=0 --status=1 --retry-log=${CMAKE_BINARY_DIR}/wine-retries.log --
  ${CMAKE_CROSSCOMPILING_EMULATOR})
# The stages' GoogleTest programs and the scripts that CMakeLists.txt
# registers for both builds (checker_tests.cmake) run so, with Wine's
# fixture.
set(report_check_gtest_launcher ${wine_gtest_launcher})
set(report_check_properties ${wine_properties})

# Reports computed by several checkers at the same moment, each in a
# temporary file of its own. Each copy starts through wine-run.py, as the
# other GoogleTest programs of a Windows build do.
add_test(NAME report_check.expected.reports_at_once
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/expected/at_once.py 6 120 --
    ${wine_gtest_launcher} $<TARGET_FILE:report_check_expected_tests> --gtest_filter=GivenSamples.ComputedAgainAndAgain)
set_tests_properties(report_check.expected.reports_at_once PROPERTIES TIMEOUT 180 ${wine_properties})

# report_check.exe as a command the scripts can run like the Linux program.
# The scripts that only give it files and standard input run it through
# wine-run.py, which starts it again when Wine ended it before it ran (the
# checker always writes something, so a run with no byte of output never
# reached it); each retry is a line of wine-retries.log, which CI counts.
# The live cases send it signals and hold its ports, so they start it
# directly.
set(report_check_wine ${CMAKE_BINARY_DIR}/report_check_wine)
set(report_check_wine_retried ${CMAKE_BINARY_DIR}/report_check_wine_retried)
file(GENERATE OUTPUT ${report_check_wine}
  CONTENT "#!/bin/sh\nexec env WINEPREFIX=${ANALYSER_WINE_PREFIX} WINEDEBUG=-all wine $<TARGET_FILE:report_check> \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GENERATE OUTPUT ${report_check_wine_retried}
  CONTENT "#!/bin/sh\nexec ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wine-run.py --any-output --retry-log=${CMAKE_BINARY_DIR}/wine-retries.log -- ${report_check_wine} \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(report_check_command ${report_check_wine_retried})

# --run, COM ports and Ctrl-C under Wine: report_check.exe's own live input.
add_python_cases(report_check.live.windows ${CMAKE_CURRENT_SOURCE_DIR}/live/windows_live.py
  ARGUMENTS ${report_check_wine} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/reference
  PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE ${wine_properties})

# A console on a TCP socket through Winsock: tcp:HOST:PORT read from the
# script's own servers on the loopback address.
add_python_cases(report_check.live.socket ${CMAKE_CURRENT_SOURCE_DIR}/live/tcp_console.py SUBCOMMAND windows
  ARGUMENTS ${report_check_wine} ${PROJECT_SOURCE_DIR}/tests/reference ${ANALYSER_WINE_PREFIX}
  PROPERTIES TIMEOUT 120 ${wine_properties})

# The ZIP for Windows users, made, unpacked and run.
find_program(ANALYSER_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_python_cases(report_check.program.windows_zip ${CMAKE_CURRENT_SOURCE_DIR}/program/windows_zip.py
  ARGUMENTS ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${ANALYSER_MINGW_OBJDUMP}
  PROPERTIES TIMEOUT 300 ${wine_properties})

# The same bytes as the build machine's report_check, built from the same
# sources by the host's compiler, on every capture both can read.
include(${CMAKE_CURRENT_SOURCE_DIR}/host_checker.cmake)
add_python_cases(report_check.program.same_output ${CMAKE_CURRENT_SOURCE_DIR}/program/same_output.py
  ARGUMENTS ${host_checker_dir}/report_check ${report_check_wine_retried} ${PROJECT_SOURCE_DIR}/tests/reference
    ${CMAKE_CURRENT_SOURCE_DIR}/captures
  PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED "wine;host_report_check" LABELS report_check)

# A QEMU board read through a COM port, as on a desk: the MPS2 AN385 board's
# UART on a pseudo-terminal that the prefix maps to COM7, report_check.exe
# on COM7 (board_pty.py --wine-port). The image is built by the Arm
# toolchain beside this build; the board's QEMU command is its board.cmake's.
include(${PROJECT_SOURCE_DIR}/boards/mps2-an385/board.cmake)
set(board_image_dir ${CMAKE_BINARY_DIR}/board-mps2-an385)
add_test(NAME report_check.live.board_image
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${board_image_dir}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/live/build_board_image.cmake)
set_tests_properties(report_check.live.board_image PROPERTIES TIMEOUT 600 FIXTURES_SETUP board_image
  LABELS report_check)
add_test(NAME report_check.live.windows.qemu-board-on-a-com-port
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/live/board_pty.py --wine-port ${ANALYSER_WINE_PREFIX} COM7
    ${report_check_wine} ${PROJECT_SOURCE_DIR}/tests/reference/analyse_signal_2.txt --
    ${BOARD_EMULATOR} -display none -monitor none -serial stdio -no-reboot -kernel ${board_image_dir}/analyse_signal_2)
set_tests_properties(report_check.live.windows.qemu-board-on-a-com-port PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE
  FIXTURES_REQUIRED "wine;board_image" LABELS report_check)
