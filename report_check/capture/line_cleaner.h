// What a terminal program adds to each line it shows or logs: colour and
// cursor escape sequences, and a timestamp (or a line number, a port name)
// before every line. Removed before a line is parsed, and counted, so that
// the summary can say what was taken away.
#ifndef REPORT_CHECK_LINE_CLEANER_H
#define REPORT_CHECK_LINE_CLEANER_H

#include "capture/prefix_shape.h"
#include "capture/terminal_program.h"

#include <optional>
// GCC 12's own <regex>, inlined at -O1 with the sanitizers, warns that a
// std::function of its automaton may be used uninitialised: a false alarm
// in the library's code, not in this program's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <string_view>

struct CleanedInput {
    long escape_lines = 0;   // lines that held terminal escape sequences
    std::string prefix;      // the text before the first banner that later lines repeat
    long prefix_lines = 0;   // lines after a banner that carried a prefix of its shape
    long putty_headers = 0;  // PuTTY's log header lines, one each time the log was opened
    TerminalProgram program = TerminalProgram::unknown;  // what the header or the prefix shows
    std::string strip;       // the user's own pattern of a prefix (--strip); empty: none
    long strip_lines = 0;    // lines it took something from
};

// `pattern` is an ECMAScript regular expression that std::regex accepts.
bool is_strip_pattern(const std::string& pattern);

class LineCleaner {
public:
    // `strip`: a pattern that is_strip_pattern accepts, or empty; what it
    // matches at the start of each line (once its escape sequences are
    // gone) is removed before anything else is read of the line.
    explicit LineCleaner(const std::string& strip = std::string());

    // The line as the program printed it, as far as can be told; valid until
    // the next call. A carriage return before the line feed is kept.
    std::string_view clean(std::string_view line);
    const CleanedInput& summary() const { return summary_; }

private:
    std::string_view without_prefix(std::string_view line);
    std::string_view without_strip(std::string_view line);

    CleanedInput summary_;
    std::optional<std::regex> strip_;
    PrefixShape shape_;   // of the prefix of the last banner's line
    std::string before_;  // that prefix itself
    std::string buffer_;
};

// ANSI/VT100 control sequences removed: CSI (ESC [ ... final byte), OSC
// (ESC ] ... BEL or ESC \), and ESC with one more byte.
std::string without_escapes(std::string_view line);

#endif
