// The formats of the report's lines, and a matcher that accepts a line only
// if printf could have written it with that format: same literal bytes, %d
// without leading zeros, %f with exactly six decimals.
#ifndef REPORT_CHECK_LINE_FORMAT_H
#define REPORT_CHECK_LINE_FORMAT_H

#include <string>
#include <string_view>

constexpr const char* banner_text = "Calcul FFT 128 points!";
constexpr const char* tdh_format = "TDH : %f";

// A line without the carriage returns before its line feed.
std::string_view without_line_end(std::string_view line);

// The line, its line end left out, ends with the banner: what the program
// printed, whatever a terminal program or a noise put before it.
bool ends_with_banner(std::string_view line);

// The format of each listing's lines, without the line feed, indexed by Listing.
const char* listing_format(int listing);

// Up to three numbers, in the order of the format's conversions.
bool match_format(std::string_view text, const char* format, double numbers[3]);

// Every run of spaces and tabs as one space, and none at the end: what is
// left of a line once a terminal window's copy has turned its tabs into
// spaces and dropped its trailing blanks.
std::string collapsed_blanks(std::string_view text);

// The format shown quoted and with its tabs visible, for messages.
std::string shown_format(int listing);

#endif
