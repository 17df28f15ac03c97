/*
 * Reads a capture that may hold several starts of the report and picks the one to judge. Bytes
 * pass from text_ through decoder_ to splitter_, whose lines are cleaned and reach line(), which
 * hands them to parser_. Each banner closes the report before it through close_report(), which
 * stores it once however often it repeats, and a fresh parser takes over. finish() empties the
 * stages, closes the last report and moves the results out, so it is called once, after the last
 * feed().
 */
#include "capture/report_reader.h"

#include "capture/line_format.h"
#include "capture/terminal_program.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool same_line(const ReportLine& a, long a_from, const ReportLine& b, long b_from)
{
    return a.present == b.present && a.well_formed == b.well_formed && a.text == b.text &&
           a.whitespace_changed == b.whitespace_changed &&
           (!a.present || a.line_number - a_from == b.line_number - b_from);
}

// The same report line for line, each line where it stands from its banner:
// what a second run of the same program prints, with every verdict on it the
// same but for where it lies.
bool same_report(const Report& a, const Report& b)
{
    const long af = a.banner_line;
    const long bf = b.banner_line;
    // Totals come first, as they are cheap and settle most differences before the lines are
    // walked. What lies around a report, such as lines_before and lines_after, is left out on
    // purpose: it may differ between two equal runs.
    if (a.last_line - af != b.last_line - bf || a.report_bytes != b.report_bytes || a.complete != b.complete ||
        a.problem_count != b.problem_count || a.ends_mid_line != b.ends_mid_line || a.crlf_lines != b.crlf_lines ||
        a.text_before_banner_on_its_line != b.text_before_banner_on_its_line ||
        a.whitespace_changed_lines != b.whitespace_changed_lines || a.comma_decimal != b.comma_decimal ||
        a.section_at_end != b.section_at_end || a.out_of_order_lines != b.out_of_order_lines ||
        a.problems.size() != b.problems.size() || !same_line(a.tdh, af, b.tdh, bf)) {
        return false;
    }
    // The sizes were found equal above, so p is in range for both.
    for (std::size_t p = 0; p < a.problems.size(); p++) {
        if (a.problems[p].message != b.problems[p].message ||
            a.problems[p].line_number - af != b.problems[p].line_number - bf) {
            return false;
        }
    }
    for (std::size_t listing = 0; listing < a.listings.size(); listing++) {
        for (std::size_t n = 0; n < a.listings[listing].size(); n++) {
            if (!same_line(a.listings[listing][n], af, b.listings[listing][n], bf)) {
                return false;
            }
        }
    }
    return true;
}

// A number that two reports the same line for line share: the starts to
// compare a new report with in full are those of its number.
std::uint64_t fingerprint(const Report& r)
{
    // Covers only texts and positions, all of which same_report() compares too. Equal reports thus
    // get equal numbers, but an equal number proves nothing until same_report() agrees.
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    const auto add = [&hash](std::string_view bytes) {
        for (const char ch : bytes) {
            hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
        }
        // Marks the end of each piece, so that "ab" then "c" doesn't hash like "a" then "bc".
        hash = (hash ^ 0xff) * 1099511628211ULL;
    };
    for (const auto& listing : r.listings) {
        for (const ReportLine& entry : listing) {
            add(entry.text);
            add(std::to_string(entry.present ? entry.line_number - r.banner_line : -1));
        }
    }
    add(r.tdh.text);
    add(std::to_string(r.last_line - r.banner_line));
    return hash;
}

} // namespace

// The stages call each other through lambdas that hold this, which is why a reader can't be
// copied.
ReportReader::ReportReader(std::string source, const std::string& strip)
    : source_(std::move(source)),
      cleaner_(strip),
      splitter_([this](std::string_view text, long number, bool terminated, std::size_t length) {
          // The tag is looked for in the line as it came, before the cleaner can change its
          // beginning.
          if (!source_.empty() && text.substr(0, source_.size()) != source_) {
              other_source_lines_++;
              return;
          }
          line(cleaner_.clean(text), number, terminated, length);
      }),
      decoder_([this](const char* data, std::size_t size) {
          splitter_.feed(data, size);
          return true;
      }),
      text_([this](const char* data, std::size_t size) { return decoder_.feed(data, size); })
{
}

bool is_end_line(std::string_view line)
{
    line = without_line_end(line);
    // The fault line is matched by its beginning, as what follows varies; the exit line must match
    // whole.
    return line.rfind("hard fault at pc ", 0) == 0 || line == "program exited";
}

// parser_ is asked about its state before it gets this line, so banner_found() and complete()
// speak of the report so far. Passing the line on first would make the first banner look like a
// second one.
void ReportReader::line(std::string_view text, long number, bool terminated, std::size_t length)
{
    const std::string_view bare = without_line_end(text);
    const bool banner = ends_with_banner(bare);
    // A long line beside the reports is noise skipped; a banner's is the
    // noise before it on its line.
    if (length > max_line_length && (banner || !parser_.banner_found() || parser_.complete())) {
        note_long_line(number, length);
    }
    if (banner) {
        // Must come before the new start is added, because close_report() fills in the last entry
        // of starts_.
        if (parser_.banner_found()) {
            close_report();
        }
        // The log header goes to the start that follows it and is then cleared, so that a later
        // start doesn't inherit it.
        starts_.push_back({number, number, false, -1, -1, log_header_at_});
        log_header_at_ = 0;
    } else if (parser_.complete() && is_end_line(bare) && end_line_ == 0) {
        // The program did not stay idle after its report.
        end_line_ = number;
        end_text_ = std::string(bare);
    }
    // A header before the first banner is just the beginning of the log; only one after a banner
    // shows that the log was opened again.
    if (is_putty_log_header(bare) && parser_.banner_found()) {
        log_header_at_ = number;
    }
    parser_.line(text, number, terminated, length);
    // Kept apart from the parser, which is replaced at the next banner and forgets that a report
    // was complete.
    complete_ = complete_ || parser_.complete();
}

void ReportReader::note_long_line(long number, std::size_t length)
{
    if (long_lines_.count++ == 0) {
        long_lines_.first_line = number;
    }
    if (static_cast<long>(length) > long_lines_.longest) {
        long_lines_.longest = static_cast<long>(length);
        long_lines_.longest_line = number;
    }
}

// A report that repeats an earlier start's is kept once.
int ReportReader::kept_report(const Report& report, int& same_as)
{
    const std::uint64_t number = fingerprint(report);
    for (std::size_t kept = 0; kept < reports_.size(); kept++) {
        if (kept_.at(kept).fingerprint == number && same_report(reports_[kept], report)) {
            same_as = kept_[kept].first_start;
            return static_cast<int>(kept);
        }
    }
    // Tested after the search, so repeats of kept reports are still recognised when 256 are held.
    if (reports_.size() == kept_reports) {
        return -1;
    }
    reports_.push_back(report);
    kept_.push_back({number, static_cast<int>(starts_.size() - 1)});
    return static_cast<int>(reports_.size() - 1);
}

void ReportReader::close_report()
{
    Report report = parser_.finish();
    parser_ = ReportParser();
    // Only the first report's parser saw the lines before any banner; later parsers begin at a
    // banner, so these two values are saved here.
    if (starts_.size() == 1) {
        lines_before_ = report.lines_before;
        first_line_without_banner_ = report.first_report_line_without_banner;
    }
    ReportStart& start = starts_.back();
    start.last_line = report.last_line;
    start.complete = report.complete;
    start.report = kept_report(report, start.same_as);
    // Copied apart from reports_, as a first complete report that comes after 256 different
    // incomplete ones would not be kept there.
    if (report.complete && first_complete_.banner_line == 0) {
        first_complete_ = report;
    }
    last_ = std::move(report);
}

ReadResult ReportReader::finish()
{
    ReadResult result;
    // Emptied in the order the bytes flow, since each stage may still pass something on to the
    // next.
    text_.finish();
    decoder_.finish();
    splitter_.finish();
    if (parser_.banner_found()) {
        close_report();
    } else {
        result.report = parser_.finish();  // no banner: only what came before one
    }
    if (!starts_.empty()) {
        const bool any_complete = first_complete_.banner_line > 0;
        result.report = any_complete ? first_complete_ : last_;
        const long banner = result.report.banner_line;
        // A line holds at most one start, so the banner's line number identifies it.
        const auto judged = std::find_if(starts_.begin(), starts_.end(),
                                         [banner](const ReportStart& s) { return s.banner_line == banner; });
        const std::size_t at = static_cast<std::size_t>(judged - starts_.begin());
        result.judged_start = static_cast<int>(at);
        result.report.lines_before = at == 0 ? lines_before_ : 0;
        result.report.first_report_line_without_banner = first_line_without_banner_;
        result.report.restarted_at = at > 0 && !starts_[at - 1].complete ? banner : 0;
    }
    result.starts = std::move(starts_);
    result.reports = std::move(reports_);
    result.long_lines = long_lines_;
    result.encoding = text_.summary();
    result.decoded = decoder_.summary();
    result.cleaned = cleaner_.summary();
    result.end_line = end_line_;
    result.end_text = end_text_;
    result.source = source_;
    result.other_source_lines = other_source_lines_;
    return result;
}

ReadResult read_report(std::FILE* in, const std::string& strip)
{
    ReportReader reader(std::string(), strip);
    char chunk[4096];
    long bytes = 0;
    std::string text;
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytes += static_cast<long>(got);
        reader.feed(chunk, got);
        // Keeps only what still fits: with 4194000 of 4194304 bytes held, 304 of a full chunk are
        // added. The reader gets every byte regardless.
        text.append(chunk, std::min(got, kept_capture_bytes - std::min(kept_capture_bytes, text.size())));
    }
    ReadResult result = reader.finish();
    result.bytes = bytes;
    result.text = std::move(text);
    // fread returns 0 both at the end and on an error, so the two are told apart after the loop.
    result.read_error = std::ferror(in) != 0;
    return result;
}

ReadResult read_report(const char* data, std::size_t size, const std::string& source, const std::string& strip)
{
    ReportReader reader(source, strip);
    reader.feed(data, size);
    ReadResult result = reader.finish();
    result.bytes = static_cast<long>(size);
    result.text.assign(data, size);
    return result;
}
