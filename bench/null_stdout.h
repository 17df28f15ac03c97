// Sends the C standard output (printf, puts) of the analysis steps to a
// stream that formats as usual and then discards the bytes, so that a
// measurement sees the cost of formatting but no system call. C++ streams
// (Google Benchmark's console output) keep writing to the real standard
// output: they hold the original FILE, and only the variable stdout changes.
// Relies on glibc, where stdout is an ordinary, assignable variable.
#ifndef NULL_STDOUT_H
#define NULL_STDOUT_H

#include <cstdio>

class NullStdout {
public:
    NullStdout();
    ~NullStdout();
    NullStdout(const NullStdout&) = delete;
    NullStdout& operator=(const NullStdout&) = delete;

    // Bytes written since construction (flushes the stream first).
    unsigned long long bytes_written();

private:
    std::FILE* saved_;
    std::FILE* null_;
};

#endif
