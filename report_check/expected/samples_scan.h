// The parts of the samples-file reader that its shapes share: the tokens
// that hold the samples, with their lines, and the helpers that cut and
// show them. Only the reader's own files include this.
#ifndef REPORT_CHECK_SAMPLES_SCAN_H
#define REPORT_CHECK_SAMPLES_SCAN_H

#include "expected/samples_file.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace samples_scan {

constexpr std::size_t samples_needed = 128;

inline bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }
inline bool is_separator(char ch) { return is_blank(ch) || ch == ',' || ch == ';'; }
inline bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

struct Token {
    std::string_view text;
    long line;
};

struct Scan {
    std::vector<Token> tokens;
    std::string error;  // "line N: ...", or empty
    std::string note;   // how the text was read, when out of the ordinary, or empty
};

std::string shown(std::string_view token);
std::string at_line(long line);
std::string_view trimmed(std::string_view text);
// Up to 8 names, each quoted, then "..." if there are more.
std::string names_of(const std::vector<std::string_view>& names);

// [+-] digits , digits [e [+-] digits]: a number with a decimal comma.
bool is_decimal_comma(std::string_view token);

// The tokens between the text's one pair of `open` and `close`, its lines
// counted from first_line.
Scan delimited_tokens(std::string_view text, char open, char close, const std::string& only_one, long first_line = 1);
// Every token of a text without braces, brackets or columns.
Scan plain_tokens(std::string_view text);

// A text without braces or brackets but those of a header: a table's
// column, or a list (samples_table.cpp).
Scan plain_text_tokens(std::string_view text, const SamplesColumn& column);
// Whether every bracket and brace of the text is in a table's header.
bool brackets_in_header(std::string_view text);

// The offset of the '{' that opens the text if it is a JSON object, else
// npos; and the tokens of its list (samples_json.cpp).
std::size_t json_object_start(std::string_view text);
Scan json_tokens(std::string_view text, std::size_t start, const SamplesColumn& column);

} // namespace samples_scan

#endif
