// Standard output for picolibc, whose stdio ends not in system calls but in
// a FILE that the program brings: one that hands each character to the
// board's console. Standard error is the same console.
#include "analyser_console.h"

#include <stdio.h>

namespace {

int put(char c, FILE*)
{
    return console_write(&c, 1) ? static_cast<unsigned char>(c) : EOF;
}

// picolibc's FDEV_SETUP_STREAM initialiser is C; these are its fields.
// constexpr, so that the FILE is in place before any constructor runs.
constexpr FILE make_console()
{
    FILE file{};
    file.flags = _FDEV_SETUP_WRITE;
    file.put = put;
    return file;
}

FILE console_file = make_console();

}  // namespace

// Declared by picolibc's <stdio.h>, outside its extern "C": a variable's
// name is the same in either linkage.
FILE* const stdin = nullptr;
FILE* const stdout = &console_file;
FILE* const stderr = &console_file;
