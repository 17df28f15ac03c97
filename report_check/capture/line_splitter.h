// Cuts a byte stream into lines without ever holding more than one bounded
// line: a capture from a serial console may be anything, binary noise
// included, and must not make the checker grow.
#ifndef REPORT_CHECK_LINE_SPLITTER_H
#define REPORT_CHECK_LINE_SPLITTER_H

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

// Longest line kept whole, line feed excluded. The longest report line is
// under 100 bytes; anything near this bound is not a report line.
constexpr std::size_t max_line_length = 4096;

class LineSplitter {
public:
    // Receives each line without its line feed (a carriage return before it
    // is left in place), its number from 1, whether a line feed ended it,
    // and its length. A line longer than max_line_length arrives as its last
    // max_line_length bytes: what ends such a line (a banner after a
    // bootloader's progress bar redrawn with CR, or after a run of NUL bytes)
    // is what a console shows of it.
    using Sink = std::function<void(std::string_view line, long number, bool terminated, std::size_t length)>;

    explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

    void feed(const char* data, std::size_t size);
    void finish();

    long lines() const { return number_; }  // delivered so far

private:
    void deliver(bool terminated);

    Sink sink_;
    std::array<char, max_line_length> buffer_{};  // a ring once the line is longer
    std::size_t length_ = 0;                      // of the line so far, all of it
    long number_ = 0;
};

#endif
