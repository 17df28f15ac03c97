// report_check's command line: one table of its options, which the parser,
// the checks of their values and --help all read.
#ifndef REPORT_CHECK_COMMAND_LINE_H
#define REPORT_CHECK_COMMAND_LINE_H

#include "expected/expected_source.h"
#include "judge/verdict.h"
#include "live/live_input.h"
#include "render/render.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// A form of the verdict asked for beside the text, and the file it goes to
// ("-": standard output, the text then going to standard error).
struct VerdictFile {
    const char* option;
    VerdictWriter write;
    const char* path;
    std::size_t capture_bytes_shown;  // of the capture's bytes, how many the form shows
};

struct Options {
    std::vector<const char*> captures;  // "-": standard input
    char** command = nullptr;           // --run: the command and its arguments, null-terminated
    const char* reference_path = nullptr;
    const char* samples_path = nullptr;
    const char* column = nullptr;       // --column: of the samples file's table
    ExpectedChoice choice;
    bool print_expected = false;
    LiveOptions live;
    std::vector<VerdictFile> files;
};

// Reads the command line into `options`, and a samples file it names.
// Returns -1 to go on, or the exit status after --help, or after a message
// (and the usage) on standard error.
int read_command_line(int argc, char** argv, Options& options);

#endif
