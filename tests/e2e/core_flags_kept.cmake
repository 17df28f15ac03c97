# A board build configured with a CMAKE_CXX_FLAGS of its own, which replaces
# the toolchain file's core flags, must stop with a message instead of
# building images for another core: flags without the core flags, and flags
# that hold a longer look-alike of one of them in its place (-mcpu=cortex-m33
# is not -mcpu=cortex-m3, -mfloat-abi=softfp not -mfloat-abi=soft).
#
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DTOOLCHAIN=... -DBOARD=... "-DCPU_FLAGS=FLAG FLAG..."
#       -P core_flags_kept.cmake
# (CPU_FLAGS: the board's BOARD_CPU_FLAGS, separated by spaces)
foreach(var IN ITEMS SOURCE_DIR BINARY_DIR TOOLCHAIN BOARD CPU_FLAGS)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
separate_arguments(BOARD_CPU_FLAGS UNIX_COMMAND "${CPU_FLAGS}")

# Configures with the flags given; it must fail for the core flag named.
function(expect_refused flags missing)
  file(REMOVE_RECURSE ${BINARY_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
      -DANALYSER_BOARD=${BOARD} -DANALYSER_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=${flags}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(REMOVE_RECURSE ${BINARY_DIR})
  if(status EQUAL 0)
    message(FATAL_ERROR "configured with CMAKE_CXX_FLAGS='${flags}', which lacks the board's core flag ${missing}:\n${out}")
  endif()
  string(REPLACE "\n" " " joined "${out}")
  string(REGEX REPLACE " +" " " joined "${joined}")
  if(NOT joined MATCHES "lacks the board's core flag ${missing}:")
    message(FATAL_ERROR "with CMAKE_CXX_FLAGS='${flags}' the configuration failed, but not for the core flag "
      "${missing}:\n${out}")
  endif()
  message(STATUS "ok: CMAKE_CXX_FLAGS='${flags}' refused, the board's core flag ${missing} missing")
endfunction()

list(GET BOARD_CPU_FLAGS 0 first_flag)
expect_refused("-g" ${first_flag})

# Longer flags that the compilers take, each beginning with a core flag of
# some board: (core flag, look-alike).
set(look_alikes
  -mcpu=cortex-m3 -mcpu=cortex-m33
  -mcpu=cortex-m0 -mcpu=cortex-m0plus
  -mfloat-abi=soft -mfloat-abi=softfp
  -march=rv32imac -march=rv32imac_zicsr
  -march=rv32imafdc -march=rv32imafdc_zicsr)
set(tried 0)
while(look_alikes)
  list(POP_FRONT look_alikes flag look_alike)
  list(FIND BOARD_CPU_FLAGS ${flag} at)
  if(at GREATER -1)
    set(flags ${BOARD_CPU_FLAGS})
    list(REMOVE_AT flags ${at})
    list(INSERT flags ${at} ${look_alike})
    list(JOIN flags " " flags)
    expect_refused("${flags}" ${flag})
    math(EXPR tried "${tried} + 1")
  endif()
endwhile()
message(STATUS "${tried} look-alike(s) of the core flags ${BOARD_CPU_FLAGS} refused")
