// A capture read into its report: its bytes cut into lines, each line
// cleaned of what a terminal program added, the report found and parsed, and
// what came after it.
#ifndef REPORT_CHECK_REPORT_READER_H
#define REPORT_CHECK_REPORT_READER_H

#include "capture/capture_decoder.h"
#include "capture/line_cleaner.h"
#include "capture/line_splitter.h"
#include "capture/live_read.h"
#include "capture/report.h"
#include "capture/report_parser.h"
#include "capture/text_encoding.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// What is kept of a capture's bytes: a report with its console log around it
// is some tens of kilobytes.
constexpr std::size_t kept_capture_bytes = 4 << 20;

struct ReadResult {
    Report report;
    long too_long_line = 0;  // nonzero: the line that broke the length bound
    bool read_error = false;
    long bytes = 0;        // of a capture read to its end
    std::string text;      // the bytes of the capture as read, the first kept_capture_bytes of them
    DecodedCapture decoded;  // the form it was recorded in (a LAVA job log), decoded first
    DecodedText encoding;  // the character encoding it was written in, decoded first
    CleanedInput cleaned;  // what a terminal program had added, and was removed
    LiveRead live;

    // After a complete report: a line that shows the program ended (the
    // boards' fault or exit line), and a banner that began the report again.
    long end_line = 0;
    std::string end_text;
    long started_again_at = 0;  // the last such banner
    long starts_after = 0;      // how many came
    long log_reopened_at = 0;   // a PuTTY log header between the first report and that banner
    Report later;               // the report that the last of them began
};

// A line that a board prints when its program stops: a fault, or an exit.
bool is_end_line(std::string_view line);

// A capture read piece by piece, as a live input delivers it.
class ReportReader {
public:
    ReportReader();
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;

    // False once a line broke the length bound; nothing more is read then.
    bool feed(const char* data, std::size_t size) { return text_.feed(data, size); }
    bool complete() const { return parser_.complete(); }
    bool banner_found() const { return parser_.banner_found(); }
    long lines() const { return splitter_.lines(); }
    ReadResult finish();

private:
    void line(std::string_view text, long number, bool terminated);

    ReportParser parser_;
    LineCleaner cleaner_;
    LineSplitter splitter_;
    CaptureDecoder decoder_;  // before the splitter: a capture's own form decoded
    TextDecoder text_;        // before everything: UTF-16 or a byte-order mark undone, then decoder_
    ReportParser later_;     // the report begun again after a complete one
    long end_line_ = 0;
    std::string end_text_;
    long started_again_at_ = 0;
    long starts_after_ = 0;
    long log_header_at_ = 0;       // the last PuTTY log header after the first report
    long log_reopened_at_ = 0;
};

ReadResult read_report(std::FILE* in);
ReadResult read_report(const char* data, std::size_t size);

#endif
