// Reads a report line by line out of a capture: skips what comes before the
// banner and after the TDH line, checks the layout and the format of every
// line, and files each listing line under its index.
#ifndef REPORT_CHECK_REPORT_PARSER_H
#define REPORT_CHECK_REPORT_PARSER_H

#include "capture/report.h"

#include <cstddef>
#include <string_view>

class ReportParser {
public:
    // `length`: of the whole line; one longer than max_line_length arrives
    // as its last bytes (capture/line_splitter.h).
    void line(std::string_view text, long number, bool terminated, std::size_t length);
    Report finish();

    bool complete() const { return done_; }  // the TDH line has been read
    bool banner_found() const { return report_.banner_found; }

private:
    void start_report(long number, std::size_t length);
    void report_line(std::string_view text, long number, bool terminated);
    void begin_section(int section, long number);
    void listing_line(int listing, std::string_view text, long number);
    void misplaced_line(int listing, std::string_view text, long number, bool comparable, const double numbers[3]);
    void long_line(std::string_view text, long number, std::size_t length);
    void tdh_line(std::string_view text, long number);
    void problem(long number, std::string message);
    void judge_changed_blanks();
    int missing_lines(int listing) const;

    Report report_;
    bool in_report_ = false;
    bool done_ = false;
    int section_ = -1;  // -1 after the banner, 0..3 a listing, 4 the TDH line
    int blank_run_ = 0;
    int expected_index_ = 0;
};

// The report in a text held in memory, as the checker computes the expected one.
Report parse_report_text(std::string_view text);

#endif
