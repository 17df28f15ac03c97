// What the analysers need from the platform they run on, kept to two calls so
// that each platform (hosted POSIX, Windows, a bare-metal board) brings its
// own in one file.
#ifndef ANALYSER_PLATFORM_H
#define ANALYSER_PLATFORM_H

// Called before the first line of the report: makes sure that an output that
// cannot be written (a closed pipe, a full device) loses the text but does
// not end the process, and that an output which only cannot take more for
// the moment (a slow reader) delays the text instead of losing it.
void prepare_output();

// Called after the report has been flushed: leaves the output as
// prepare_output found it, then stays alive without using the CPU, writes
// and reads nothing, and never returns. The process ends only when it is
// ended from outside.
[[noreturn]] void idle_forever();

#endif
