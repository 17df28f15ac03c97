# The cases and checks that apply to the images of a bare-metal board only;
# included by tests/e2e/CMakeLists.txt when the build has a board.

# A board that faults says so on its console and ends the emulation: shown
# by an image that faults on purpose, built with the board's support.
if("fault" IN_LIST ANALYSER_E2E_CASES)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "No objdump was found for this toolchain; the fault case needs it")
  endif()
  add_executable(board_fault board_fault.cpp)
  target_link_libraries(board_fault PRIVATE analyser_platform analyser_board analyser_warnings)
  # A board that cannot reset itself under its emulator idles after the
  # fault line instead (BOARD_AFTER_FAULT).
  add_test(NAME e2e.board_fault.fault
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py fault $<TARGET_FILE:board_fault>
      --after-fault ${BOARD_AFTER_FAULT} --objdump ${CMAKE_OBJDUMP} --timeout ${ANALYSER_E2E_TIMEOUT} ${emulator} ${allowed_stderr})
  set_tests_properties(e2e.board_fault.fault PROPERTIES TIMEOUT 60 LABELS e2e)
  # A RISC-V trap raised while a trap is being reported (its console write
  # faults) stops the board once: nothing more on the console, and the
  # emulation ends or the core sleeps, within the time limit.
  if(BOARD_FAMILY STREQUAL "riscv")
    add_executable(board_fault_again board_fault_again.cpp)
    target_include_directories(board_fault_again PRIVATE ${PROJECT_SOURCE_DIR}/boards/${ANALYSER_BOARD})
    target_link_libraries(board_fault_again PRIVATE analyser_platform analyser_board analyser_warnings)
    add_test(NAME e2e.board_fault_again.fault
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py fault-again
        $<TARGET_FILE:board_fault_again> --after-fault ${BOARD_AFTER_FAULT} --timeout ${ANALYSER_E2E_TIMEOUT}
        ${emulator} ${allowed_stderr})
    set_tests_properties(e2e.board_fault_again.fault PROPERTIES TIMEOUT 60 LABELS e2e)
  endif()
endif()

# A board's start-up copies all of .data and runs the constructors: shown by
# an image whose last word of .data and one constructor the case checks.
# Sorting the input sections by name is what puts that word last.
if("startup" IN_LIST ANALYSER_E2E_CASES)
  add_executable(board_startup board_startup.cpp)
  target_link_libraries(board_startup PRIVATE analyser_platform analyser_board analyser_warnings)
  target_link_options(board_startup PRIVATE -Wl,--sort-section=name)
  add_test(NAME e2e.board_startup.startup
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py startup $<TARGET_FILE:board_startup>
      --nm ${CMAKE_NM} --timeout ${ANALYSER_E2E_TIMEOUT} ${emulator} ${allowed_stderr})
  set_tests_properties(e2e.board_startup.startup PROPERTIES TIMEOUT 60 LABELS e2e)
endif()

# The build runs the cases of the board's list and none of those that its
# board.cmake leaves out (cmake/BoardSettings.cmake), and says why not.
set(left_out_cases "")
foreach(case IN LISTS BOARD_E2E_LEFT_OUT)
  list(APPEND left_out_cases "--left-out=${case}" "--why=${BOARD_E2E_LEFT_OUT_WHY_${case}}")
endforeach()
set(run_cases ${BOARD_E2E_CASES})
list(TRANSFORM run_cases PREPEND "--runs=")
add_test(NAME board.e2e_cases
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/board_cases.py --ctest ${CMAKE_CTEST_COMMAND}
    --build-dir ${CMAKE_BINARY_DIR} --board ${ANALYSER_BOARD} ${run_cases} ${left_out_cases})
set_tests_properties(board.e2e_cases PROPERTIES TIMEOUT 60)

# A CMAKE_CXX_FLAGS that drops the board's core flags, or holds a longer
# look-alike of one of them, stops the configuration.
list(JOIN BOARD_CPU_FLAGS " " board_cpu_flags)
add_test(NAME board.core_flags_kept
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}/core-flags-probe
    -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DBOARD=${ANALYSER_BOARD} "-DCPU_FLAGS=${board_cpu_flags}"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/core_flags_kept.cmake)
set_tests_properties(board.core_flags_kept PROPERTIES TIMEOUT 120)

# A board's link refuses a RAM too small for data, bss, the C library's heap
# and the stack, with a message; it accepts one that just holds them.
# Linked as the images are: by the compiler with its flags, or by the driver
# that the toolchain links through (ANALYSER_LINK_DRIVER, a program and its
# flags; the Clang toolchain's is arm-none-eabi-g++).
if(ANALYSER_LINK_DRIVER)
  set(core_flags ${ANALYSER_LINK_DRIVER})
  list(POP_FRONT core_flags link_driver)
else()
  set(link_driver ${CMAKE_CXX_COMPILER})
  set(core_flags ${CMAKE_CXX_FLAGS})
  separate_arguments(core_flags)
endif()
list(TRANSFORM core_flags PREPEND "--flag=")
add_test(NAME image.ram_fit
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/ram_fit.py $<TARGET_FILE:analyse_signal_2> --nm ${CMAKE_NM}
    --cxx ${link_driver} --sections-dir ${PROJECT_SOURCE_DIR}/boards/${BOARD_FAMILY} ${core_flags})
set_tests_properties(image.ram_fit PROPERTIES TIMEOUT 60 LABELS e2e)

# The heap and stack the run takes fit the reserves that the link made, read
# on the board at idle through QEMU's monitor (the stack paint, heap_end and
# idle_forever of the Cortex-M support, which the RISC-V support shares).
if(BOARD_FAMILY MATCHES "^(cortex-m|riscv)$")
  list(JOIN BOARD_EMULATOR " " board_qemu)
  foreach(program IN ITEMS analyse_signal_2 analyse_signal_3)
    add_test(NAME image.${program}.reserves
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/board_footprint.py - $<TARGET_FILE:${program}>
        --nm ${CMAKE_NM} "--emulator=${board_qemu}" --check)
    set_tests_properties(image.${program}.reserves PROPERTIES TIMEOUT 60 LABELS e2e)
  endforeach()
endif()

# No loader and no program of a board writes where it must not: each image
# run with QEMU's log of the guest's invalid accesses (-d guest_errors, on
# stderr) must leave it empty but for the lines the board lists
# (BOARD_GUEST_ERRORS), which must all be there: QEMU's own at reset, and
# the accesses to devices that QEMU does not model. Where QEMU lacks the
# clock and pin registers (the STM32F205), that shows the driver reading and
# writing each of them, which nothing else here can.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 qemu)
list(SUBLIST CMAKE_CROSSCOMPILING_EMULATOR 1 -1 qemu_options)
list(JOIN qemu_options " " qemu_options)
set(allowed_guest_errors ${allowed_stderr})
foreach(line IN LISTS BOARD_GUEST_ERRORS)
  list(APPEND allowed_guest_errors "--expect-stderr=${line}")
endforeach()
foreach(program IN ITEMS analyse_signal_2 analyse_signal_3)
  add_test(NAME e2e.${program}.guest-errors
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py report $<TARGET_FILE:${program}>
      --reference ${PROJECT_SOURCE_DIR}/tests/reference/${program}.txt --tdh "${tdh_${program}}"
      --timeout ${ANALYSER_E2E_TIMEOUT} "--emulator=${qemu} -d guest_errors ${qemu_options}" ${allowed_guest_errors})
  set_tests_properties(e2e.${program}.guest-errors PROPERTIES TIMEOUT 60 LABELS e2e)
endforeach()

# A semihosting image on a board started with no debugger attached (QEMU
# without -semihosting-config): the first semihosting call traps, the
# console falls back to the UART, and the board does what a UART build does
# (docs/porting.md): the whole report on the UART, then idle; the fault
# image's line on the UART, then the reset that ends the emulation, or the
# idle after it. Neither may lock the core up, which would end QEMU with no
# output or leave it hanging past the time limit.
if(ANALYSER_CONSOLE STREQUAL "semihosting")
  list(JOIN BOARD_EMULATOR_WITHOUT_DEBUGGER " " without_debugger)
  foreach(program IN ITEMS analyse_signal_2 analyse_signal_3)
    add_test(NAME e2e.${program}.no-debugger
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py report $<TARGET_FILE:${program}>
        --reference ${PROJECT_SOURCE_DIR}/tests/reference/${program}.txt --tdh "${tdh_${program}}"
        --timeout ${ANALYSER_E2E_TIMEOUT} "--emulator=${without_debugger}" ${allowed_stderr})
    set_tests_properties(e2e.${program}.no-debugger PROPERTIES TIMEOUT 60 LABELS e2e)
  endforeach()
  if(TARGET board_fault)
    add_test(NAME e2e.board_fault.no-debugger
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run_program.py fault $<TARGET_FILE:board_fault>
        --after-fault ${BOARD_AFTER_FAULT} --objdump ${CMAKE_OBJDUMP} --timeout ${ANALYSER_E2E_TIMEOUT}
        "--emulator=${without_debugger}" ${allowed_stderr})
    set_tests_properties(e2e.board_fault.no-debugger PROPERTIES TIMEOUT 60 LABELS e2e)
  endif()
endif()
