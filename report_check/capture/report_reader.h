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
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// What is kept of a capture's bytes: a report with its console log around it
// is some tens of kilobytes.
constexpr std::size_t kept_capture_bytes = 4 << 20;

// One start of the report in a capture: the lines from one banner to the
// next banner or to the end.
struct ReportStart {
    long banner_line = 0;
    long last_line = 0;        // the last line that belongs to its report
    bool complete = false;
    int report = -1;           // its report in ReadResult::reports; -1: more different ones came than are kept
    int same_as = -1;          // an earlier start whose report this one repeats line for line; -1: none
    long log_reopened_at = 0;  // a PuTTY log header since the start before: an appended log, opened again
};

struct ReadResult {
    // The report judged in full: the first complete one, or else the last
    // start; with no banner, what was read of the capture.
    Report report;
    int judged_start = -1;             // its place in `starts`
    std::vector<ReportStart> starts;   // every banner, in order
    std::vector<Report> reports;       // the report of each start, one that repeats an earlier start's kept once
    LongLines long_lines;
    bool read_error = false;
    long bytes = 0;        // of a capture read to its end
    std::string text;      // the bytes of the capture as read, the first kept_capture_bytes of them
    DecodedCapture decoded;  // the form it was recorded in (a LAVA job log), decoded first
    DecodedText encoding;  // the character encoding it was written in, decoded first
    CleanedInput cleaned;  // what a terminal program had added, and was removed
    LiveRead live;

    // After a complete report: a line that shows the program ended (the
    // boards' fault or exit line).
    long end_line = 0;
    std::string end_text;

    // Of a log of several sources read for one of them: its tag, and the
    // lines of the others, left out.
    std::string source;
    int sources = 0;
    long other_source_lines = 0;
};

// A line that a board prints when its program stops: a fault, or an exit.
bool is_end_line(std::string_view line);

// A capture read piece by piece, as a live input delivers it.
class ReportReader {
public:
    // `source`: only the lines that begin with this tag are read, those of
    // the other sources of the log left out (capture/source_tags.h).
    // `strip`: the user's pattern of a prefix (LineCleaner), or empty.
    explicit ReportReader(std::string source = std::string(), const std::string& strip = std::string());
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;

    void feed(const char* data, std::size_t size) { text_.feed(data, size); }
    bool complete() const { return complete_; }  // a report's TDH line has been read
    bool banner_found() const { return !starts_.empty() || parser_.banner_found(); }
    long lines() const { return splitter_.lines(); }
    ReadResult finish();

private:
    void line(std::string_view text, long number, bool terminated, std::size_t length);
    void note_long_line(long number, std::size_t length);
    void close_report();
    int kept_report(const Report& report, int& same_as);

    std::string source_;
    long other_source_lines_ = 0;
    ReportParser parser_;  // the report of the latest start, or what comes before the first banner
    LineCleaner cleaner_;
    LineSplitter splitter_;
    CaptureDecoder decoder_;  // before the splitter: a capture's own form decoded
    TextDecoder text_;        // before everything: UTF-16 or a byte-order mark undone, then decoder_
    std::vector<ReportStart> starts_;
    std::vector<Report> reports_;
    struct Kept {
        std::uint64_t fingerprint;
        int first_start;  // the start it was first read in
    };
    std::vector<Kept> kept_;  // of each report in reports_
    Report first_complete_;  // kept whatever else is kept: the report judged in full
    Report last_;
    bool complete_ = false;
    long first_line_without_banner_ = 0;
    long lines_before_ = 0;
    LongLines long_lines_;
    long end_line_ = 0;
    std::string end_text_;
    long log_header_at_ = 0;  // the last PuTTY log header since the latest start
};

ReadResult read_report(std::FILE* in, const std::string& strip = std::string());
ReadResult read_report(const char* data, std::size_t size, const std::string& source = std::string(),
                       const std::string& strip = std::string());

#endif
