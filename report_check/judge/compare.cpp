/*
 * Pairs the captured and expected reports by position, line n of a listing with line n of the same
 * listing. Text decides whether a pair is equal, equal but for blanks, or differing; parsed
 * numbers only measure how far differing lines are apart. The TDH line is judged separately, after
 * the listings.
 */
#include "judge/compare.h"

#include "capture/line_format.h"

#include <cmath>

double difference(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) ? 0.0 : HUGE_VAL;
    }
    // Equality comes first because subtracting two equal infinities gives NaN, not 0.
    return a == b ? 0.0 : std::fabs(a - b);
}

bool Comparison::identical() const
{
    for (const ListingComparison& listing : listings) {
        // Missing lines need no test here, since each is also counted in differing.
        if (listing.differing > 0 || listing.blanks_only > 0 || listing.broken > 0) {
            return false;
        }
    }
    return tdh_identical;
}

Comparison compare_reports(const Report& capture, const Report& expected)
{
    Comparison result;
    for (int listing = 0; listing < listing_count; listing++) {
        ListingComparison& diff = result.listings[static_cast<std::size_t>(listing)];
        for (int n = 0; n < listing_length; n++) {
            const ReportLine& got = line_at(capture, listing, n);
            const ReportLine& want = line_at(expected, listing, n);
            const bool same_text = got.present && want.present && got.text == want.text;
            const bool blanks_only = got.present && want.present && !same_text && got.whitespace_changed &&
                                     collapsed_blanks(got.text) == collapsed_blanks(want.text);
            // A line can count as both broken and blanks_only; broken_at keeps the column of the
            // last such line.
            if ((same_text || blanks_only) && got.broken_at > 0) {
                diff.broken++;
                diff.broken_at = got.broken_at;
            }
            diff.blanks_only += blanks_only ? 1 : 0;
            if (same_text || blanks_only) {
                continue;
            }
            diff.differing++;
            diff.missing += got.present ? 0 : 1;
            diff.first = diff.first < 0 ? n : diff.first;
            diff.lines.push_back({n, got.present ? got.line_number : 0, !got.present,
                                  got.present ? got.text : std::string(), want.text});
            // The line stays counted and recorded, but its numbers never reach largest.
            if (!got.well_formed || !want.well_formed) {
                diff.comparable = false;
                continue;
            }
            for (int k = 0; k < numbers_on_line(listing); k++) {
                const double d = difference(got.value[k], want.value[k]);
                // The negative index lets the first number in even at distance 0: -0.000000
                // against 0.000000 differs as text, yet gives largest 0 with a valid index.
                if (diff.largest_index < 0 || d > diff.largest) {
                    diff.largest = d;
                    diff.largest_index = n;
                }
            }
        }
    }
    // The sign of a NaN is the CPU's choice and its spelling the C library's:
    // 0/0 is the same undefined value however it is printed.
    const bool both_nan = capture.tdh.well_formed && expected.tdh.well_formed && std::isnan(capture.tdh.value[0]) &&
                          std::isnan(expected.tdh.value[0]);
    result.tdh_identical =
        capture.tdh.present && expected.tdh.present && (capture.tdh.text == expected.tdh.text || both_nan);
    return result;
}
