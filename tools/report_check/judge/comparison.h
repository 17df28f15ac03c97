// Line-by-line comparison of a captured report with the expected one, and
// the worded hints for differences whose cause is a familiar one.
#ifndef REPORT_CHECK_COMPARISON_H
#define REPORT_CHECK_COMPARISON_H

#include "expected/expected_report.h"
#include "capture/live_read.h"
#include "capture/report.h"

#include <array>
#include <string>
#include <vector>

struct ListingComparison {
    int differing = 0;  // missing lines included
    int missing = 0;
    int first = -1;     // first differing index
    bool comparable = true;  // every differing line had numbers on both sides
    double largest = 0.0;    // largest difference of a number, over the differing lines
    int largest_index = -1;
    int blanks_only = 0;     // lines equal once their blanks are collapsed, not counted as differing
};

struct Comparison {
    std::array<ListingComparison, listing_count> listings;
    bool tdh_identical = false;
    bool identical() const;
};

Comparison compare_reports(const Report& capture, const Report& expected);

struct HintContext {
    const Report& capture;
    const Report& expected;
    const Comparison& comparison;
    TableMatch capture_table;
    TableMatch expected_table;
    bool against_reference_file;
    const LiveRead* live = nullptr;  // null or not live: a capture read to its end
    long file_bytes = 0;             // the size of a capture read to its end
};

std::vector<std::string> hints(const HintContext& context);

#endif
