#include "capture/wrapped_lines.h"

#include "capture/line_cleaner.h"
#include "capture/line_format.h"
#include "capture/report.h"

#include <map>

namespace {

constexpr int tab_width = 8;

// Several lines must end at the same column for it to be a window's edge
// or a log's wrapping width, and a narrower column would cut every line.
constexpr long fewest_broken = 4;
constexpr int narrowest = 20;

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

// The widest column at which several lines end: a wrap leaves every broken
// line exactly as wide as the window, and the rest narrower.
int wrap_column(const std::vector<int>& widths)
{
    std::map<int, long> lines_of_width;
    for (const int width : widths) {
        lines_of_width[width]++;
    }
    for (auto it = lines_of_width.rbegin(); it != lines_of_width.rend() && it->first >= narrowest; ++it) {
        if (it->second >= fewest_broken) {
            return it->first;
        }
    }
    return 0;
}

// The line ends with a whole line of the report, as printed: a line that
// happens to fill the column was not broken. (A piece without the line's
// trailing space would pass for whole once its blanks were collapsed.)
bool ends_a_report_line(std::string_view line)
{
    line = without_line_end(line);
    if (ends_with_banner(line)) {
        return true;
    }
    double numbers[3];
    const std::size_t tdh = line.rfind("TDH : ");
    if (tdh != std::string_view::npos && match_format(line.substr(tdh), tdh_format, numbers)) {
        return true;
    }
    const std::size_t entry = line.rfind(" indice ");
    if (entry == std::string_view::npos) {
        return false;
    }
    const std::string_view tail = line.substr(entry);
    for (int listing = 0; listing < listing_count; listing++) {
        if (match_format(tail, listing_format(listing), numbers)) {
            return true;
        }
    }
    return false;
}

// The line of width `width` was broken at `column` before `next`: it fills
// the column, or the tab that begins `next` would have gone past it.
bool broken_before(std::string_view line, int width, std::string_view next, int column)
{
    if (ends_a_report_line(line)) {
        return false;
    }
    if (width == column) {
        return true;
    }
    const int tab_stop = (width / tab_width + 1) * tab_width;
    return width < column && width > column - tab_width && !next.empty() && next[0] == '\t' && tab_stop > column;
}

} // namespace

int display_width(std::string_view line)
{
    const std::string visible = without_escapes(without_line_end(line));
    int column = 0;
    for (const char ch : visible) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\t') {
            column = (column / tab_width + 1) * tab_width;
        } else if (byte < 0x80 || byte >= 0xc0) {
            column++;  // a UTF-8 continuation byte, 0x80 to 0xbf, takes no column of its own
        }
    }
    return column;
}

JoinedLines joined_at_wrap_column(std::string_view text)
{
    JoinedLines result;
    const std::vector<std::string_view> lines = lines_of(text);
    std::vector<int> widths;
    widths.reserve(lines.size());
    for (const std::string_view line : lines) {
        widths.push_back(display_width(line));
    }
    const int column = wrap_column(widths);
    if (column == 0) {
        return result;
    }
    for (std::size_t n = 0; n < lines.size();) {
        result.first_line.push_back(static_cast<long>(n) + 1);
        std::string whole(lines[n]);
        int width = widths[n];
        std::size_t next = n + 1;
        // A piece that fills the column again was broken again.
        // Each piece is appended in place: rebuilding the joined line for
        // every piece would make a long run of full-width lines quadratic.
        for (; next < lines.size() && broken_before(lines[next - 1], width, lines[next], column); next++) {
            whole.resize(without_line_end(whole).size());
            whole += lines[next];
            width = widths[next];
        }
        result.joined += next > n + 1 ? 1 : 0;
        result.text += whole;
        if (next < lines.size() || text.back() == '\n') {
            result.text += '\n';
        }
        n = next;
    }
    result.column = result.joined > 0 ? column : 0;
    result.capture_lines = static_cast<long>(lines.size());
    return result;
}
