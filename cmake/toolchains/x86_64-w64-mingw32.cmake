# Cross build for 64-bit Windows with mingw-w64 (the POSIX-threads variant,
# whose std::this_thread works); the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw-w64's own C99 printf instead of msvcrt.dll's: like glibc it rounds a
# value that lies exactly halfway at the sixth decimal to even (the reports
# hold 6 and 5 such values), where Microsoft's msvcrt.dll rounds it away from
# zero. Wine's msvcrt rounds like glibc, so the run under Wine cannot show
# the difference; the define is what holds on Windows itself.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
# Static: the programs then need no DLL beyond Windows' own (no libstdc++,
# libgcc or libwinpthread beside them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine quiet, and in a prefix of its own below the build tree, so that the
# tests neither touch nor depend on the user's ~/.wine. env execs Wine, which
# in turn becomes the Windows process: the tests see the program's own PID.
# tests/CMakeLists.txt starts and stops this prefix around the tests.
set(ANALYSER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${ANALYSER_WINE_PREFIX} WINEDEBUG=-all wine)
