# Clang for bare-metal Cortex-M, with the libraries of the GNU Arm Embedded
# toolchain: newlib(-nano), libstdc++ and libgcc, each of the multilib that
# arm-none-eabi-gcc picks for the core flags. Not used on its own:
# arm-none-eabi.cmake includes it when ARM_NONE_EABI_COMPILER is Clang, after
# setting ARM_NONE_EABI_CPU_FLAGS.
#
# Clang compiles; arm-none-eabi-g++ links. Clang's own bare-metal driver
# knows neither the GNU multilib directories nor --specs=nano.specs (it
# ignores the option), so it would link the wrong C library or none; the GNU
# driver, given the same core flags, finds them all, and the board's link
# options mean the same as with GCC.
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET arm-none-eabi)

find_program(ARM_NONE_EABI_GXX arm-none-eabi-g++ REQUIRED)

# The include directories come from the GNU compiler, in its order: first the
# C++ library's (the multilib's own bits/ among them), then GCC's private
# headers, which Clang's own headers replace, then the C library's. The C++
# directories go before Clang's headers (-isystem) and the C library's after
# them (-idirafter), as GCC has them, since libstdc++'s <cmath> and <cstdlib>
# reach newlib's headers by #include_next.
execute_process(
  COMMAND ${ARM_NONE_EABI_GXX} ${ARM_NONE_EABI_CPU_FLAGS} -mthumb -xc++ -E -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE gnu_search RESULT_VARIABLE failed)
execute_process(
  COMMAND ${ARM_NONE_EABI_GXX} ${ARM_NONE_EABI_CPU_FLAGS} -mthumb -print-file-name=include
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

list(JOIN ARM_NONE_EABI_CPU_FLAGS " " cpu_flags)
list(JOIN include_flags " " include_flags)
set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -mthumb -fshort-enums -ffunction-sections -fdata-sections ${include_flags}")

# The link: the GNU driver with the core flags, which select the multilib,
# and the link options; Clang's compile flags stay off its command line.
set(CMAKE_CXX_LINK_EXECUTABLE
  "${ARM_NONE_EABI_GXX} ${cpu_flags} -mthumb <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# Clang marks its objects' stack as not executable (.note.GNU-stack); the
# GNU libraries' objects carry no such note, and GNU ld then warns about each
# of them. A bare-metal image has no executable stack to speak of.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,-z,noexecstack)
