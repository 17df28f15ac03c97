// What the checker knows about one report, read from a capture or computed:
// every listing line by index, the TDH line, and what was wrong with the
// layout, each problem with its line number in the capture.
#ifndef REPORT_CHECK_REPORT_H
#define REPORT_CHECK_REPORT_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

enum Listing { samples_listing, bit_reversal_listing, spectrum_listing, amplitude_listing };
constexpr int listing_count = 4;
constexpr int listing_length = 128;

struct ReportLine {
    bool present = false;  // a line stood in this place
    bool well_formed = false;  // ... and matched its format, so value[] holds its numbers
    long line_number = 0;
    std::string text;  // without line end
    double value[2] = {0.0, 0.0};  // samples_r/samples_i, entry, result_r/result_i, amplitude, TDH
    bool whitespace_changed = false;  // matched only with its blanks collapsed (tabs as spaces, say)
    int broken_at = 0;  // the display column the capture broke it at, its pieces joined back; 0: whole
};

struct Problem {
    long line_number;
    std::string message;
};

struct Report {
    bool banner_found = false;
    long banner_line = 0;
    long last_line = 0;         // last line that belongs to the report
    long lines_before = 0;      // ignored text before the banner
    long lines_after = 0;       // ignored text after the TDH line
    bool text_before_banner_on_its_line = false;
    long first_report_line_without_banner = 0;  // a listing line seen before any banner
    long restarted_at = 0;      // this report's banner, when an earlier start was cut short by it
    long crlf_lines = 0;        // report lines that ended in CR LF
    long report_lines = 0;
    bool complete = false;      // the TDH line was reached
    bool ends_mid_line = false; // the last report line had no line feed
    long report_bytes = 0;      // from the banner's first byte to the end of the report
    bool comma_decimal = false; // some value used a comma as decimal separator
    long whitespace_changed_lines = 0;  // lines whose tabs or trailing blanks a copy changed
    int section_at_end = -1;    // where an incomplete report stopped: -1 before the samples, 4 at TDH
    long out_of_order_lines = 0;  // listing lines with another index than the next, or after a later listing

    std::array<std::array<ReportLine, listing_length>, listing_count> listings;
    ReportLine tdh;

    std::vector<Problem> problems;  // the first max_problems kept
    long problem_count = 0;
};

constexpr std::size_t max_problems = 50;

// "sample listing", "bit-reversal listing", ...: a listing as messages name it.
const char* listing_name(int listing);

// The numbers on a line of the listing: 2 (real and imaginary part, or a
// sample's two parts) or 1 (an entry, an amplitude).
int numbers_on_line(int listing);

const ReportLine& line_at(const Report& report, int listing, int index);

// Of the reports in one capture, how many different ones are kept. A board
// in a reset loop prints the same report again and again, kept once; a
// report is some tens of kilobytes as the checker holds it.
constexpr std::size_t kept_reports = 256;

// Lines longer than max_line_length outside every report: noise beside it,
// skipped (inside a report such a line is a layout problem of its own).
struct LongLines {
    long count = 0;
    long first_line = 0;
    long longest = 0;  // bytes
    long longest_line = 0;
};

#endif
