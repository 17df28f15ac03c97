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
    result.found = result.read.report.banner_found && result.read.report.problem_count < read.report.problem_count;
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
