// The whole check of one capture: read it, find and verify its report,
// compare it, print the summary. Returns the exit status.
#ifndef REPORT_CHECK_CHECK_H
#define REPORT_CHECK_CHECK_H

#include "report.h"

#include <cstddef>
#include <cstdio>

constexpr int status_identical = 0;
constexpr int status_different = 1;
constexpr int status_not_a_report = 2;

struct ReadResult {
    Report report;
    long too_long_line = 0;  // nonzero: the line that broke the length bound
    bool read_error = false;
};

ReadResult read_report(std::FILE* in);
ReadResult read_report(const char* data, std::size_t size);

// Prints the capture's failures to `err` and the summary to `out`.
// `reference` null: compare with the report computed for the capture's table.
int judge(const char* name, const ReadResult& capture, const Report* reference, std::FILE* out, std::FILE* err);

#endif
