# newlib-nano, built from Debian's newlib-source for one RISC-V multilib.
#
# Debian ships no newlib binary for bare-metal RISC-V, and its picolibc
# rounds some %f conversions twice (docs/porting.md), so the project builds
# the C library itself: newlib-nano, whose printf converts exactly. It is
# built once per multilib, compiler and recipe, at configure time, into a
# cache directory that any number of build trees share; a later configure,
# in this tree or another, finds it there and takes a moment.
#
# newlib_nano_for(<prefix> FLAGS <flag>...) builds (or finds) the library for
# the given -march/-mabi flags and sets
#   <prefix>_INCLUDE_DIR  its headers
#   <prefix>_LIBRARIES    libc.a and libm.a
include_guard(GLOBAL)

file(GLOB newlib_tarballs /usr/src/newlib/newlib-*.tar.*)
set(newlib_default_tarball "")
if(newlib_tarballs)
  list(SORT newlib_tarballs COMPARE NATURAL ORDER DESCENDING)
  list(GET newlib_tarballs 0 newlib_default_tarball)
endif()
set(ANALYSER_NEWLIB_SOURCE "${newlib_default_tarball}" CACHE FILEPATH
  "newlib's source tarball (Debian: apt-get install newlib-source)")
set(ANALYSER_NEWLIB_CACHE "${CMAKE_BINARY_DIR}/newlib-nano" CACHE PATH
  "Where the newlib-nano builds are kept, one directory per multilib; build trees may share it")

# The nano configuration: the small printf (with %f only where the link pulls
# in _printf_float), the small malloc and re-entrancy structure, no system
# calls of its own (the board brings them: boards/common/syscalls.cpp).
set(newlib_nano_options
  --disable-multilib --disable-nls
  --enable-newlib-nano-formatted-io --enable-newlib-nano-malloc --enable-newlib-reent-small
  --enable-lite-exit --enable-newlib-global-atexit
  --disable-newlib-supplied-syscalls --disable-newlib-fvwrite-in-streamio
  --disable-newlib-fseek-optimization --disable-newlib-wide-orient --disable-newlib-unbuf-stream-opt)

function(newlib_nano_for prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FLAGS")
  if(NOT EXISTS "${ANALYSER_NEWLIB_SOURCE}")
    message(FATAL_ERROR "newlib's source tarball was not found (ANALYSER_NEWLIB_SOURCE '${ANALYSER_NEWLIB_SOURCE}'): "
      "apt-get install newlib-source")
  endif()
  string(REGEX REPLACE "g\\+\\+$" "gcc" c_compiler "${CMAKE_CXX_COMPILER}")
  if(NOT EXISTS "${c_compiler}")
    message(FATAL_ERROR "newlib is C and needs the C compiler beside ${CMAKE_CXX_COMPILER}; ${c_compiler} does not exist")
  endif()
  # The library's floating-point code is built as strictly as the project's:
  # cos, sin and sqrt are part of the report.
  set(cflags ${arg_FLAGS} -mcmodel=medany -Os -ffunction-sections -fdata-sections -fno-fast-math -ffp-contract=off)
  list(JOIN cflags " " cflags)

  # One directory per everything that makes a different library.
  file(SHA256 "${ANALYSER_NEWLIB_SOURCE}" source_hash)
  execute_process(COMMAND ${c_compiler} ${arg_FLAGS} -print-multi-directory
    OUTPUT_VARIABLE multilib OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(SHA256 key "${source_hash};${c_compiler};${CMAKE_CXX_COMPILER_VERSION};${cflags};${newlib_nano_options};source paths mapped")
  string(SUBSTRING "${key}" 0 12 key)
  string(REPLACE "/" "-" multilib_name "${multilib}")
  set(dir "${ANALYSER_NEWLIB_CACHE}/${multilib_name}-${key}")
  set(target_dir "${dir}/riscv64-unknown-elf")
  set(${prefix}_INCLUDE_DIR "${target_dir}/include" PARENT_SCOPE)
  set(${prefix}_LIBRARIES "${target_dir}/lib/libc.a" "${target_dir}/lib/libm.a" PARENT_SCOPE)

  # Two build trees configured at once must not build into one directory.
  file(MAKE_DIRECTORY "${ANALYSER_NEWLIB_CACHE}")
  file(LOCK "${dir}.lock" GUARD FUNCTION TIMEOUT 900)
  if(EXISTS "${dir}/complete")
    message(STATUS "newlib-nano for ${multilib}: ${dir}")
    return()
  endif()

  message(STATUS "newlib-nano for ${multilib}: building into ${dir} (about half a minute)")
  string(TIMESTAMP began "%s")
  set(work "${dir}.work")
  file(REMOVE_RECURSE "${dir}" "${work}")
  file(MAKE_DIRECTORY "${work}/source" "${work}/build")
  file(ARCHIVE_EXTRACT INPUT "${ANALYSER_NEWLIB_SOURCE}" DESTINATION "${work}/source")
  file(GLOB configure_script "${work}/source/*/configure")
  if(NOT configure_script)
    message(FATAL_ERROR "${ANALYSER_NEWLIB_SOURCE} holds no top-level configure script")
  endif()
  if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  else()
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  endif()

  set(log "${work}/build.log")
  foreach(step IN ITEMS configure build install)
    if(step STREQUAL "configure")
      # The library's asserts name their source files: named from the
      # source's own root, the images are the same bytes in every checkout
      # (with the build tree's path, their size changed with its length).
      set(command ${configure_script} --target=riscv64-unknown-elf --prefix=${dir} ${newlib_nano_options}
        CC_FOR_TARGET=${c_compiler} "CFLAGS_FOR_TARGET=${cflags} -fmacro-prefix-map=${work}/source/=")
    elseif(step STREQUAL "build")
      set(command make -j${jobs} all-target-newlib)
    else()
      # Into the build tree itself, whatever DESTDIR the environment has
      # for an install of the project.
      set(command make install-target-newlib DESTDIR=)
    endif()
    execute_process(COMMAND ${command} WORKING_DIRECTORY "${work}/build"
      OUTPUT_FILE "${log}.${step}" ERROR_FILE "${log}.${step}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(STRINGS "${log}.${step}" lines)
      list(LENGTH lines count)
      math(EXPR from "${count} - 30")
      if(from LESS 0)
        set(from 0)
      endif()
      list(SUBLIST lines ${from} 30 tail)
      list(JOIN tail "\n" tail)
      message(FATAL_ERROR "newlib-nano: ${step} failed (${status}); the end of ${log}.${step}:\n${tail}")
    endif()
  endforeach()
  foreach(library IN ITEMS libc.a libm.a)
    if(NOT EXISTS "${target_dir}/lib/${library}")
      message(FATAL_ERROR "newlib-nano: the build installed no ${target_dir}/lib/${library}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${work}")
  string(TIMESTAMP ended "%s")
  math(EXPR seconds "${ended} - ${began}")
  file(WRITE "${dir}/complete" "built in ${seconds} s with ${jobs} jobs: ${cflags}\n")
  message(STATUS "newlib-nano for ${multilib}: built in ${seconds} s with ${jobs} jobs")
endfunction()
