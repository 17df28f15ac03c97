/*
 * Passes the bytes of a capture through text_, decoder_ and splitter_ in turn, and each line cut
 * from them through cleaner_ into line(). There parser_ takes every line; once its report is
 * complete, a new banner starts later_, which then takes the lines as well. finish() flushes the
 * stages and gathers their results, and both read_report overloads drive one reader from start to
 * end.
 */
#include "capture/report_reader.h"

#include "capture/line_format.h"
#include "capture/terminal_program.h"

#include <algorithm>
#include <string>
#include <utility>

ReportReader::ReportReader()
    : splitter_([this](std::string_view text, long number, bool terminated) {
          line(cleaner_.clean(text), number, terminated);
      }),
      decoder_([this](const char* data, std::size_t size) { return splitter_.feed(data, size); }),
      text_([this](const char* data, std::size_t size) { return decoder_.feed(data, size); })
{
}

bool is_end_line(std::string_view line)
{
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line.rfind("hard fault at pc ", 0) == 0 || line == "program exited";
}

void ReportReader::line(std::string_view text, long number, bool terminated)
{
    // The line that completes the first report returns here too, so the search for an end line or
    // a new banner starts with the line after it.
    if (!parser_.complete()) {
        parser_.line(text, number, terminated);
        return;
    }
    // Ignored by the first report, but telling: the program did not stay idle.
    parser_.line(text, number, terminated);
    std::string_view bare = text;
    while (!bare.empty() && bare.back() == '\r') {
        bare.remove_suffix(1);
    }
    if (is_end_line(bare) && end_line_ == 0) {
        end_line_ = number;
        end_text_ = std::string(bare);
    }
    if (is_putty_log_header(bare)) {
        log_header_at_ = number;
    }
    const std::string_view banner(banner_text);
    if (bare.size() >= banner.size() && bare.substr(bare.size() - banner.size()) == banner) {
        log_reopened_at_ = log_header_at_;
        log_header_at_ = 0;
        later_ = ReportParser();
        started_again_at_ = number;
        starts_after_++;
    }
    if (started_again_at_ > 0) {
        later_.line(text, number, terminated);
    }
}

ReadResult ReportReader::finish()
{
    ReadResult result;
    // Finished in the order the data flows, and before parser_.finish(), because splitter_ can
    // still deliver a last line without a line feed.
    const bool fits = text_.finish() && decoder_.finish() && splitter_.finish();
    result.too_long_line = fits ? 0 : splitter_.too_long_line();
    result.report = parser_.finish();
    result.encoding = text_.summary();
    result.decoded = decoder_.summary();
    result.cleaned = cleaner_.summary();
    result.end_line = end_line_;
    result.end_text = end_text_;
    result.started_again_at = started_again_at_;
    result.starts_after = starts_after_;
    result.log_reopened_at = log_reopened_at_;
    if (started_again_at_ > 0) {
        result.later = later_.finish();
    }
    return result;
}

ReadResult read_report(std::FILE* in)
{
    ReportReader reader;
    char chunk[4096];
    bool fits = true;
    long bytes = 0;
    std::string text;
    for (std::size_t got; fits && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytes += static_cast<long>(got);
        fits = reader.feed(chunk, got);
        // The inner min keeps the unsigned subtraction from wrapping: with 4194000 bytes kept
        // there is room for 304 more, and once full nothing is added while reading goes on.
        text.append(chunk, std::min(got, kept_capture_bytes - std::min(kept_capture_bytes, text.size())));
    }
    ReadResult result = reader.finish();
    result.bytes = bytes;
    result.text = std::move(text);
    result.read_error = fits && std::ferror(in) != 0;
    return result;
}

ReadResult read_report(const char* data, std::size_t size)
{
    ReportReader reader;
    reader.feed(data, size);
    ReadResult result = reader.finish();
    result.text.assign(data, size);
    return result;
}
