// A capture whose long lines were broken at one display column: copied from
// a terminal window of that width, or written by a log that wraps (fold -w
// 80 does). The pieces are joined back so that the report's numbers can be
// compared, and each joined line remembers where it began in the capture.
#ifndef REPORT_CHECK_WRAPPED_LINES_H
#define REPORT_CHECK_WRAPPED_LINES_H

#include <string>
#include <string_view>
#include <vector>

struct JoinedLines {
    int column = 0;    // where the lines were broken; 0: no such column found
    long joined = 0;   // lines made whole again from two pieces or more
    std::string text;  // the capture with those lines joined
    std::vector<long> first_line;  // of each line of `text`, from 1: its line in the capture
    long capture_lines = 0;
};

// The width of a line on a display, from column 0: a tab moves to the next
// multiple of 8, a UTF-8 character takes one column, escape sequences none.
int display_width(std::string_view line);

// The lines of `text` broken at the one column where several lines end,
// joined: a line that fills that column exactly, or whose next piece begins
// with a tab that would have crossed it, goes on in the line after it.
JoinedLines joined_at_wrap_column(std::string_view text);

#endif
