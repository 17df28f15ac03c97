// The report that this project's own analysis run prints for a test table:
// computed by the engine and driver linked in, never by a copy of them.
#ifndef REPORT_CHECK_EXPECTED_REPORT_H
#define REPORT_CHECK_EXPECTED_REPORT_H

#include "capture/report.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int table_count = 4;

// Beside the four tables, one set of samples of the user's: those a capture
// lists or a samples file holds. Its report has this number.
constexpr int given_samples = table_count + 1;

// Makes `samples` the ones whose report computed_report(given_samples)
// gives; the report is computed again for each new set.
void use_given_samples(const std::array<std::int16_t, 128>& samples);

// signal_1 to signal_4, by number 1 to 4, and the given samples.
const std::int16_t* table_samples(int table);

// The exact text run_analysis prints for table 1 to 4 or for the given
// samples, computed once per set and process. Empty if standard output
// could not be redirected.
const std::string& computed_report_text(int table);

// The same, read into a Report.
const Report& computed_report(int table);

// The floats behind the computed report's spectrum and amplitude lines, as
// the engine left them: value[listing][index][k] for the k-th number of the
// line (result_r, result_i; amplitude). Only the spectrum and amplitude
// listings are filled.
struct ComputedValues {
    std::array<std::array<std::array<float, 2>, listing_length>, listing_count> value{};
};
const ComputedValues& computed_values(int table);

struct TableMatch {
    int table = 0;     // 1..4, or 0 when no sample line matched any table
    int matching = 0;  // sample lines equal to that table's entries
    int readable = 0;  // well-formed sample lines, all of which a cut-short capture may match
    bool exact() const { return table != 0 && matching == readable; }
};

// The table whose entries the sample listing holds, or the closest one.
TableMatch identify_table(const Report& report);

#endif
