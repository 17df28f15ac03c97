// Line-by-line comparison of a captured report with the expected one: per
// listing, how many lines differ and every one of them with both texts.
#ifndef REPORT_CHECK_COMPARE_H
#define REPORT_CHECK_COMPARE_H

#include "capture/report.h"

#include <array>
#include <string>
#include <vector>

// A listing line that differs: where it is in the listing and in the
// capture, and both texts, without their line ends.
struct DifferingLine {
    int index = 0;
    long line_number = 0;  // in the capture; 0 when the line is missing
    bool missing = false;
    std::string captured;  // empty when missing
    std::string expected;
};

struct ListingComparison {
    int differing = 0;  // missing lines included
    int missing = 0;
    int first = -1;     // first differing index
    bool comparable = true;  // every differing line had numbers on both sides
    double largest = 0.0;    // largest difference of a number, over the differing lines
    int largest_index = -1;
    int blanks_only = 0;     // lines equal once their blanks are collapsed, not counted as differing
    int broken = 0;          // lines equal once joined back, the capture having broken them, not counted as differing
    int broken_at = 0;       // the display column the capture broke them at
    std::vector<DifferingLine> lines;  // every differing line, by index
};

struct Comparison {
    std::array<ListingComparison, listing_count> listings;
    bool tdh_identical = false;
    bool identical() const;
};

Comparison compare_reports(const Report& capture, const Report& expected);

// |a - b|, 0 for two NaNs, infinite for one.
double difference(double a, double b);

#endif
