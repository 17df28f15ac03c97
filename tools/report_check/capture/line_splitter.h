// Cuts a byte stream into lines without ever holding more than one bounded
// line: a capture from a serial console may be anything, binary noise
// included, and must not make the checker grow.
#ifndef REPORT_CHECK_LINE_SPLITTER_H
#define REPORT_CHECK_LINE_SPLITTER_H

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

// Longest line accepted, line feed excluded. The longest report line is
// under 100 bytes; anything near this bound is not a report line.
constexpr std::size_t max_line_length = 4096;

class LineSplitter {
public:
    // Receives each line without its line feed (a carriage return before it
    // is left in place), its number from 1, and whether a line feed ended it.
    using Sink = std::function<void(std::string_view line, long number, bool terminated)>;

    explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

    // Both return false once a line longer than max_line_length was met;
    // too_long_line() then names it and nothing more is delivered.
    bool feed(const char* data, std::size_t size);
    bool finish();

    long too_long_line() const { return too_long_ ? number_ + 1 : 0; }
    long lines() const { return number_; }  // delivered so far

private:
    Sink sink_;
    std::array<char, max_line_length> buffer_{};
    std::size_t length_ = 0;
    long number_ = 0;
    bool too_long_ = false;
};

#endif
