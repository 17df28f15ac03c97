# Builds analyse_signal_2 for QEMU's MPS2 AN385 board (the cortex-m3
# preset's board, its UART the console), for a Windows build's test of a
# board read through a COM port.
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -P build_board_image.cmake
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/arm-none-eabi.cmake -DANALYSER_BOARD=mps2-an385
    -DANALYSER_PLATFORM_SOURCES=${SOURCE_DIR}/boards/common/platform.cpp -DANALYSER_BUILD_TESTS=OFF
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "configuring the board image failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target analyse_signal_2 --parallel 4
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building the board image failed")
endif()
