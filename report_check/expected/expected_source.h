// Where the expected report of a check comes from: one of the four tables
// (the one the capture lists, or the one named with --table), the samples of
// a samples file (--samples), or the samples the capture itself lists.
#ifndef REPORT_CHECK_EXPECTED_SOURCE_H
#define REPORT_CHECK_EXPECTED_SOURCE_H

#include "expected/expected_report.h"
#include "capture/report.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// What the command line asked for.
struct ExpectedChoice {
    int table = 0;             // 1..4 with --table; 0 otherwise
    bool samples_file = false; // --samples: the given samples are the file's
    std::string samples_name;  // the file's name and how it was read, for the summary
};

struct ExpectedSource {
    int table = 0;              // 1..4 or given_samples; 0 when nothing can be computed
    TableMatch expected_table;  // what the hints know of the expected samples
    std::string described;      // the rest of the summary's "compared with:" line
    std::string unavailable;    // why nothing can be computed, when table is 0
};

// Checks the command line's choice of expected report and reads the
// samples file, if any, taking the column named (null: none) of a table.
// Returns -1 to go on, or the exit status after a
// message on standard error.
int prepare_expected(const char* samples_path, const char* column, const char* reference_path, bool print,
                     ExpectedChoice& choice);

// --print: the expected report, byte for byte, on standard output.
int print_expected_report(const ExpectedChoice& choice);

// The table name's number: "signal_1" to "signal_4" give 1 to 4, else 0.
int table_by_name(const std::string& name);

// A capture that lists mostly one table's samples is a report of that table,
// wrong samples and all; one that lists other samples is checked against the
// report of exactly those samples.
ExpectedSource choose_expected(const Report& capture, const TableMatch& listed, const ExpectedChoice& choice);

#endif
