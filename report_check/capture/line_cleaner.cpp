#include "capture/line_cleaner.h"

#include "capture/line_format.h"

namespace {

constexpr char escape = '\x1b';

std::string_view without_trailing_blanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool begins(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The beginning of a line the report prints, a board reset in the middle of
// it and the banner printed again right after: the report's own text, which
// no terminal program puts before its lines.
bool is_cut_report_line(std::string_view before)
{
    for (const std::string_view start : {std::string_view(" indice "), std::string_view("TDH : "),
                                         std::string_view(banner_text)}) {
        if (begins(start, before) || begins(before, start)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string without_escapes(std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); i++) {
        if (line[i] != escape) {
            out += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '[') {
            // Parameter and intermediate bytes up to the final byte, 0x40 to 0x7e.
            i += 2;
            while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e)) {
                i++;
            }
        } else if (i + 1 < line.size() && line[i + 1] == ']') {
            i += 2;
            while (i < line.size() && line[i] != '\a' && !(line[i] == escape && i + 1 < line.size() &&
                                                            line[i + 1] == '\\')) {
                i++;
            }
            if (i < line.size() && line[i] == escape) {
                i++;
            }
        } else {
            i++;
        }
    }
    return out;
}

bool is_strip_pattern(const std::string& pattern)
{
    try {
        std::regex(pattern, std::regex::ECMAScript);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

LineCleaner::LineCleaner(const std::string& strip)
{
    if (!strip.empty()) {
        strip_.emplace(strip, std::regex::ECMAScript);
        summary_.strip = strip;
    }
}

std::string_view LineCleaner::without_strip(std::string_view line)
{
    const std::string_view text = without_line_end(line);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, *strip_, std::regex_constants::match_continuous) ||
        match.length(0) == 0) {
        return line;
    }
    summary_.strip_lines++;
    return line.substr(static_cast<std::size_t>(match.length(0)));
}

std::string_view LineCleaner::clean(std::string_view line)
{
    if (line.find(escape) != std::string_view::npos) {
        buffer_ = without_escapes(line);
        line = buffer_;
        summary_.escape_lines++;
    }
    if (strip_) {
        line = without_strip(line);
    }
    const std::string_view text = without_line_end(line);
    if (is_putty_log_header(text)) {
        summary_.putty_headers++;
        summary_.program = TerminalProgram::putty;
    }
    if (ends_with_banner(text)) {
        // The text before a banner is the shape that each line's prefix
        // must have; lines of another shape are left as they came.
        // A prefix of blanks alone would take the report's own leading blank.
        const std::string_view before = text.substr(0, text.size() - std::string_view(banner_text).size());
        const bool none = without_trailing_blanks(before).empty() || is_cut_report_line(before);
        before_ = none ? std::string() : std::string(before);
        shape_ = PrefixShape(before_);
        return line;
    }
    return shape_.empty() ? line : without_prefix(line);
}

std::string_view LineCleaner::without_prefix(std::string_view line)
{
    const std::size_t length = shape_.length_in(without_line_end(line));
    if (length == 0) {
        return line;
    }
    if (summary_.prefix_lines++ == 0) {
        summary_.prefix = before_;
        if (summary_.program == TerminalProgram::unknown) {
            summary_.program = program_of_prefix(before_);
        }
    }
    return line.substr(length);
}
