#include "capture/readings.h"

#include "capture/source_tags.h"
#include "capture/text_encoding.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Printable ASCII, tabs and line ends, and the bytes of UTF-8 characters (a
// port may print any).
void count_text_bytes(Reading& reading, const std::string& bytes)
{
    constexpr std::size_t looked_at = 64 * 1024;
    const std::size_t size = std::min(bytes.size(), looked_at);
    long text = 0;
    for (std::size_t i = 0; i < size; i++) {
        const unsigned char ch = static_cast<unsigned char>(bytes[i]);
        const bool printable = (ch >= 0x20 && ch < 0x7f) || ch == '\t' || ch == '\r' || ch == '\n';
        if (printable) {
            text++;
            continue;
        }
        const std::size_t length = utf8_character_length(bytes, i);
        if (length > 0) {
            text += static_cast<long>(length);
            i += length - 1;
        }
    }
    reading.text_bytes = text;
    reading.bytes_looked_at = static_cast<long>(size);
}

// Only a capture read to its end, every byte of it kept, can be read again.
bool whole_text(const ReadResult& read)
{
    return !read.live.live && read.bytes <= static_cast<long>(read.text.size());
}

// The lines of the joined text as the capture numbers them: a line where
// its first piece is, the end of a report where its last piece is.
class CaptureLines {
public:
    explicit CaptureLines(const JoinedLines& lines) : lines_(lines) {}

    long first(long n) const { return n >= 1 && n <= size() ? lines_.first_line[index(n)] : n; }
    long last(long n) const
    {
        return n >= 1 && n < size() ? lines_.first_line[index(n + 1)] - 1 : n == size() ? lines_.capture_lines : n;
    }
    void renumber(long& n) const { n = first(n); }

    void renumber(Report& report, bool mark_broken) const
    {
        for (auto& listing : report.listings) {
            for (ReportLine& line : listing) {
                renumber(line, mark_broken);
            }
        }
        renumber(report.tdh, mark_broken);
        for (Problem& problem : report.problems) {
            renumber(problem.line_number);
        }
        renumber(report.banner_line);
        renumber(report.restarted_at);
        renumber(report.first_report_line_without_banner);
        report.last_line = last(report.last_line);
    }

private:
    long size() const { return static_cast<long>(lines_.first_line.size()); }
    static std::size_t index(long n) { return static_cast<std::size_t>(n - 1); }
    void renumber(ReportLine& line, bool mark_broken) const
    {
        if (line.present && mark_broken && last(line.line_number) > first(line.line_number)) {
            line.broken_at = lines_.column;
        }
        renumber(line.line_number);
    }

    const JoinedLines& lines_;
};

// Every line number of a reading of the joined text made the capture's, so
// that the verdict names the lines a person finds in the capture. Only the
// report judged in full has its broken lines marked: the finding is said
// once, there.
void in_capture_lines(ReadResult& read, const JoinedLines& lines)
{
    const CaptureLines capture(lines);
    capture.renumber(read.report, true);
    for (Report& report : read.reports) {
        capture.renumber(report, false);
    }
    for (ReportStart& start : read.starts) {
        capture.renumber(start.banner_line);
        capture.renumber(start.log_reopened_at);
        start.last_line = capture.last(start.last_line);
    }
    capture.renumber(read.long_lines.first_line);
    capture.renumber(read.long_lines.longest_line);
    capture.renumber(read.end_line);
}

long well_formed_lines(const Report& report)
{
    long count = 0;
    for (const auto& listing : report.listings) {
        for (const ReportLine& line : listing) {
            count += line.present && line.well_formed ? 1 : 0;
        }
    }
    return count;
}

// The join is kept when it leaves fewer layout problems and unmakes no line
// that read: lines that only happen to share a width (each with a comma for
// a decimal point, a problem of its own) are not pieces, and joined they
// would be judged in place of the report as printed.
JoinedReading joined_reading(const ReadResult& read)
{
    JoinedReading result;
    if (!whole_text(read) || read.read_error || !read.report.banner_found || read.report.problem_count == 0) {
        return result;
    }
    result.lines = joined_at_wrap_column(read.text);
    if (result.lines.column == 0) {
        return result;
    }
    result.read = read_report(result.lines.text.data(), result.lines.text.size(), std::string(), read.cleaned.strip);
    const Report& joined = result.read.report;
    result.found = joined.banner_found && joined.problem_count < read.report.problem_count &&
                   well_formed_lines(joined) >= well_formed_lines(read.report);
    if (result.found) {
        in_capture_lines(result.read, result.lines);
    }
    return result;
}

} // namespace

Reading reading_of(ReadResult read)
{
    Reading reading;
    reading.joined = joined_reading(read);
    count_text_bytes(reading, read.live.live && !read.live.command ? read.live.received : read.text);
    reading.read = std::move(read);
    return reading;
}

std::vector<Reading> readings_of(ReadResult read)
{
    const std::vector<std::string> tags = whole_text(read) ? source_tags(read.text) : std::vector<std::string>{};
    std::vector<Reading> readings;
    if (tags.empty()) {
        readings.push_back(reading_of(std::move(read)));
        return readings;
    }
    for (const std::string& tag : tags) {
        ReadResult source = read_report(read.text.data(), read.text.size(), tag, read.cleaned.strip);
        source.sources = static_cast<int>(tags.size());
        readings.push_back(reading_of(std::move(source)));
    }
    return readings;
}
