# Bare-metal Arm Cortex-M with Clang in place of GCC, for the board that
# ANALYSER_BOARD names: the board's settings, the QEMU command and the rest
# are arm-none-eabi.cmake's. The libraries stay those of the GNU Arm Embedded
# toolchain (newlib-nano, libstdc++, libgcc), of the multilib that
# arm-none-eabi-gcc picks for the board's core flags.
#
# Clang compiles; arm-none-eabi-g++ links. Clang's own bare-metal driver
# knows neither the GNU multilib directories nor --specs=nano.specs (it
# ignores the option), so it would link the wrong C library or none; the GNU
# driver, given the same core flags, finds them all, and the board's link
# options mean the same as with GCC.
include(${CMAKE_CURRENT_LIST_DIR}/arm-none-eabi.cmake)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET arm-none-eabi)

find_program(ARM_NONE_EABI_GXX arm-none-eabi-g++ REQUIRED)

# The GNU binary tools, as with GCC: LLVM 14's objdump does not read the
# core and FPU from an object's build attributes and decodes the
# floating-point instructions as garbage.
foreach(tool IN ITEMS AR RANLIB NM OBJDUMP OBJCOPY READELF STRIP)
  string(TOLOWER ${tool} name)
  find_program(CMAKE_${tool} arm-none-eabi-${name} REQUIRED)
endforeach()

# The include directories come from the GNU compiler, in its order: first
# newlib-nano's configuration header where the board links newlib-nano (its
# newlib.h: a smaller struct _reent among others; GCC's nano.specs puts it
# there), then the C++ library's (the multilib's own bits/ among them), then
# GCC's private headers, which Clang's own headers replace, then the C
# library's. The first two go before Clang's headers (-isystem) and the C
# library's after them (-idirafter), as GCC has them, since libstdc++'s
# <cmath> and <cstdlib> reach newlib's headers by #include_next.
# ANALYSER_NEWLIB_NANO (boards/cortex-m/CMakeLists.txt) is ON unless set OFF.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANALYSER_NEWLIB_NANO)
set(gnu_specs)
if(NOT DEFINED ANALYSER_NEWLIB_NANO OR ANALYSER_NEWLIB_NANO)
  set(gnu_specs --specs=nano.specs)
endif()
execute_process(
  COMMAND ${ARM_NONE_EABI_GXX} ${BOARD_CPU_FLAGS} -mthumb ${gnu_specs} -xc++ -E -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE gnu_search RESULT_VARIABLE failed)
execute_process(
  COMMAND ${ARM_NONE_EABI_GXX} ${BOARD_CPU_FLAGS} -mthumb -print-file-name=include
  OUTPUT_VARIABLE gnu_private_include OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT gnu_search MATCHES "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list")
  message(FATAL_ERROR "${ARM_NONE_EABI_GXX} did not list its include directories:\n${gnu_search}")
endif()
string(REGEX REPLACE "\n" ";" gnu_dirs "${CMAKE_MATCH_1}")
file(REAL_PATH "${gnu_private_include}" gnu_private_include)

set(include_flags -nostdlibinc)
set(placement -isystem)
foreach(dir IN LISTS gnu_dirs)
  string(STRIP "${dir}" dir)
  file(REAL_PATH "${dir}" dir)
  if(dir STREQUAL gnu_private_include OR dir STREQUAL "${gnu_private_include}-fixed")
    set(placement -idirafter)
  else()
    list(APPEND include_flags ${placement} ${dir})
  endif()
endforeach()
if(placement STREQUAL "-isystem")
  message(FATAL_ERROR "GCC's own include directory ${gnu_private_include} is not in its search list:\n${gnu_search}")
endif()

# -fshort-enums: the GNU libraries were built with arm-none-eabi-gcc's enum
# size, the smallest type that holds the values; Clang's default for this
# target is int. The core flags are GCC's, which Clang reads alike.
list(JOIN BOARD_CPU_FLAGS " " cpu_flags)
list(JOIN include_flags " " include_flags)
set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -mthumb -fshort-enums -ffunction-sections -fdata-sections ${include_flags}")

# The flags above are cached at the first configure. A build tree made for
# one C library would go on compiling against its headers after a switch to
# the other; a CMAKE_CXX_FLAGS given by hand replaces them all. A hand-made
# value without the core flags is refused by the board support
# (boards/cortex-m/CMakeLists.txt); one with them but without the headers,
# here.
if(DEFINED CACHE{CMAKE_CXX_FLAGS})
  string(FIND " ${CMAKE_CXX_FLAGS} " " ${include_flags} " at)
  set(core_flags_kept TRUE)
  foreach(flag IN LISTS BOARD_CPU_FLAGS)
    string(FIND " ${CMAKE_CXX_FLAGS} " " ${flag} " flag_at)
    if(flag_at EQUAL -1)
      set(core_flags_kept FALSE)
    endif()
  endforeach()
  if(at EQUAL -1 AND CMAKE_CXX_FLAGS MATCHES "(^| )-nostdlibinc( |$)")
    message(FATAL_ERROR "This build tree's CMAKE_CXX_FLAGS hold the headers of another configuration "
      "(the C library, ANALYSER_NEWLIB_NANO, or the board changed): configure a fresh build tree.\n  CMAKE_CXX_FLAGS: ${CMAKE_CXX_FLAGS}\n"
      "  headers now: ${include_flags}")
  elseif(at EQUAL -1 AND core_flags_kept)
    message(FATAL_ERROR "CMAKE_CXX_FLAGS ('${CMAKE_CXX_FLAGS}') lacks the C and C++ library headers that this "
      "toolchain file adds: add to the flags, do not replace them (the headers: ${include_flags})")
  endif()
endif()

# The link: the GNU driver with the core flags, which select the multilib,
# and the link options; Clang's compile flags stay off its command line.
# ANALYSER_LINK_DRIVER names it for the tests that link probes of their own.
set(ANALYSER_LINK_DRIVER ${ARM_NONE_EABI_GXX} ${BOARD_CPU_FLAGS} -mthumb)
list(JOIN ANALYSER_LINK_DRIVER " " link_driver)
set(CMAKE_CXX_LINK_EXECUTABLE
  "${link_driver} <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# A mismatch between Clang's objects and the GNU libraries (an enum size,
# say) shows only as a warning of GNU ld, which compares their build
# attributes: here it fails the link. Clang marks its objects' stack as not
# executable (.note.GNU-stack) and the libraries' objects carry no such note,
# which GNU ld also warns about, once per object; a bare-metal image has no
# executable stack to speak of, so the link says so.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--fatal-warnings -Wl,-z,noexecstack")
