/*
 * Reads a captured console report, compares it with an expected one and prints the verdict. Bytes
 * given to ReportReader pass through the decoder, the line splitter and the cleaner into line(),
 * which feeds the first report's parser and, once that report is complete, also looks for an end
 * line or a new banner. finish() comes after the last feed and gathers what these parts found into
 * one ReadResult. judge() takes that result, turns away input without a banner, prints its
 * findings to out and the layout problems to err, and returns a status. Besides the comparison and
 * the layout problems, run_faulty and judge_after can make the result different.
 */
#include "judge/check.h"

#include "judge/comparison.h"
#include "expected/expected_report.h"
#include "expected/expected_source.h"
#include "capture/line_format.h"
#include "capture/line_splitter.h"
#include "capture/report_parser.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Reports what the cleaner took away before parsing. Both parts are silent at a count of zero, so
// a capture that needed no cleaning adds no line to the output.
void print_cleaned(std::FILE* out, const CleanedInput& cleaned)
{
    if (cleaned.escape_lines > 0) {
        std::fprintf(out, "escapes: terminal escape sequences (colours, cursor moves) removed from %ld line(s)\n",
                     cleaned.escape_lines);
    }
    if (cleaned.prefix_lines > 0) {
        std::fprintf(out, "prefix: %s before each line, as a terminal program's timestamp, removed from %ld line(s) "
                     "after the banner's (its digits may change from line to line)\n",
                     excerpt(cleaned.prefix).c_str(), cleaned.prefix_lines);
    }
}

// Section breaks that came with fewer empty lines than the report has.
long short_breaks(const Report& r)
{
    // Counts only the problems whose message was kept in r.problems, so the result can be lower
    // than the real number when r.problem_count is larger than that list.
    long count = 0;
    for (const Problem& p : r.problems) {
        // The message text itself is parsed here, so its wording in the parser and these search
        // strings must change together. The message starts with the expected count, and 8 is the
        // length of ", found ". With "2 empty lines expected before the ..., found 1", atol reads
        // 2 at the start and 1 after the marker; 1 < 2, so it counts. A break with too many empty
        // lines does not.
        const std::size_t found = p.message.rfind(", found ");
        if (p.message.find(" empty lines expected before the ") != std::string::npos && found != std::string::npos &&
            std::atol(p.message.c_str() + found + 8) < std::atol(p.message.c_str())) {
            count++;
        }
    }
    return count;
}

// What a capture recorded in a form of its own was, and what that form had
// already done to the console text.
void print_decoded(std::FILE* out, const DecodedCapture& decoded)
{
    if (decoded.form != CaptureForm::lava_log) {
        return;
    }
    std::fprintf(out, "decoded: a LAVA job log%s: the %ld console record(s) (lvl target) of its %ld read as the "
                 "console's lines, the rest skipped; LAVA dropped every CR and joined two line feeds in a row into "
                 "one before it logged the console, so line numbers count console records\n",
                 decoded.output_yaml ? " (a server's output.yaml)" : "", decoded.console_records, decoded.records);
    if (decoded.quotes_restored > 0) {
        std::fprintf(out, "decoded: %ld '\"' that LAVA had logged as '\\\"' restored\n", decoded.quotes_restored);
    }
    if (decoded.malformed_records > 0) {
        std::fprintf(out, "decoded: %ld line(s) of the log are not LAVA records and were skipped, the first at line "
                     "%ld of the log\n", decoded.malformed_records, decoded.first_malformed);
    }
}

// A LAVA log's report that lost empty lines: named for what LAVA did to it.
void print_lava_breaks(std::FILE* out, const DecodedCapture& decoded, const Report& r, bool listings_identical)
{
    // Forced to zero for other capture forms: there a lost empty line cannot be put down to LAVA,
    // and the layout problems already name it.
    const long breaks = decoded.form == CaptureForm::lava_log ? short_breaks(r) : 0;
    if (breaks == 0) {
        return;
    }
    // "Nothing else differs" is claimed only if the comparison found no difference and the short
    // breaks account for all of problem_count. Since breaks come from the kept messages and
    // problem_count from all of them, a problem without a kept message withholds the claim.
    std::fprintf(out, "lava: %ld section break(s) with fewer empty lines than the report's%s: LAVA joins two line "
                 "feeds in a row into one, so a console that ends its lines in LF alone (no CR) loses empty lines in "
                 "LAVA's log; that is LAVA's doing, not the port's: have the console send CR LF, or check the board's "
                 "console itself\n", breaks,
                 listings_identical && breaks == r.problem_count ? ", and nothing else differs" : "");
}

void print_where(std::FILE* out, const Report& r, const CleanedInput& cleaned)
{
    std::fprintf(out, "report: lines %ld to %ld", r.banner_line, r.last_line);
    if (r.lines_before > 0) {
        std::fprintf(out, "; %ld line(s) before it ignored", r.lines_before);
    }
    // When a prefix was removed from the lines, print_cleaned has already described that text, so
    // it is not mentioned a second time here.
    if (r.text_before_banner_on_its_line && cleaned.prefix_lines == 0) {
        std::fprintf(out, "; text before the banner on its line ignored");
    }
    if (r.lines_after > 0) {
        std::fprintf(out, "; %ld line(s) after the TDH line ignored", r.lines_after);
    }
    if (r.crlf_lines > 0) {
        std::fprintf(out, "; CR LF line ends");
    }
    std::fprintf(out, "\n");
}

// Prints one line for one listing, from the mildest finding to the worst. The early returns
// matter: the tail of the function assumes that at least one line differs and that at least one
// line arrived.
void print_listing(std::FILE* out, int listing, const ListingComparison& diff)
{
    std::fprintf(out, "%-21s ", listing_name(listing));
    // Whitespace-only changes are counted apart from differing, so they are named here only if no
    // line differs in earnest; otherwise the count of differing lines takes precedence.
    if (diff.differing == 0 && diff.blanks_only > 0) {
        std::fprintf(out, "same numbers, but %d of 128 lines with their whitespace changed\n", diff.blanks_only);
        return;
    }
    if (diff.differing == 0) {
        std::fprintf(out, "identical\n");
        return;
    }
    if (diff.missing == listing_length) {
        std::fprintf(out, "missing\n");
        return;
    }
    std::fprintf(out, "%d of 128 lines differ", diff.differing);
    // Missing lines are already part of differing: 5 differing of which 2 never arrived prints "5
    // of 128 lines differ (2 missing)".
    if (diff.missing > 0) {
        std::fprintf(out, " (%d missing)", diff.missing);
    }
    std::fprintf(out, ", first at index %d", diff.first);
    // A largest difference is printed only for the two listings of computed fractional values; for
    // samples and bit-reversal indices the count and the first index are enough.
    if (listing == spectrum_listing || listing == amplitude_listing) {
        // The index stays negative when no differing line could be read as numbers on both sides,
        // and then diff.largest means nothing. The infinite case comes from difference(), which
        // returns HUGE_VAL when just one side is NaN, and would print badly with %.6f.
        if (diff.largest_index < 0) {
            std::fprintf(out, ", no line with numbers on both sides");
        } else if (std::isinf(diff.largest)) {
            std::fprintf(out, ", an infinity or NaN where a number belongs (index %d)", diff.largest_index);
        } else {
            std::fprintf(out, ", largest difference %.6f at index %d%s", diff.largest, diff.largest_index,
                         diff.comparable ? "" : " among the readable lines");
        }
    }
    std::fprintf(out, "\n");
}

// Writes each kept problem as name:line: message. The parser may count more problems than it
// keeps, so the remainder is given as a number: 120 counted and 100 kept gives "20 more".
void print_problems(const char* name, const Report& r, std::FILE* err)
{
    for (const Problem& p : r.problems) {
        std::fprintf(err, "%s:%ld: %s\n", name, p.line_number, p.message.c_str());
    }
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        std::fprintf(err, "%s: %ld more layout problems not shown\n", name,
                     r.problem_count - static_cast<long>(r.problems.size()));
    }
}

// Below one second the value is scaled to milliseconds: 0.25 gives "250.0 ms", 1.5 gives "1.50 s".
// snprintf cuts off at the buffer's size, so an absurdly large value is shortened instead of
// overrunning it.
std::string duration(double seconds)
{
    char text[32];
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}

// A live run is faulty beyond its report when the command ended by itself
// (the analysers idle until they are ended) or wrote to standard error
// (they never do).
bool run_faulty(const LiveRead& live) { return live.command && (live.ended_by_itself || live.stderr_bytes > 0); }

// Prints nothing for a capture read from a file. The first part tells how the wait for the TDH
// line went, the second, for a command only, how its processes ended and what they wrote to
// standard error.
void print_live(std::FILE* out, const LiveRead& live, bool complete)
{
    if (!live.live) {
        return;
    }
    // A negative time means that the TDH line did not come. The other branches then give the
    // reason, except for a command that ended by itself, which the "run:" line below reports.
    if (live.tdh_seconds >= 0) {
        std::fprintf(out, "live: TDH line %s after %s (banner after %s)\n", duration(live.tdh_seconds).c_str(),
                     live.times_from, duration(live.banner_seconds).c_str());
    } else if (live.timed_out) {
        std::fprintf(out, "live: the time limit of %g s passed before the TDH line came\n", live.time_limit);
    } else if (!complete && !live.ended_by_itself) {
        std::fprintf(out, "live: the input ended before the TDH line\n");
    }
    if (!live.command) {
        return;
    }
    if (live.ended_by_itself) {
        // The process that ended last can be another than the one started, for instance a child of
        // a launcher; its pid is added only when the two differ.
        const std::string last =
            live.ended_pid != live.pid ? " (pid " + std::to_string(live.ended_pid) + ", the last of its processes)" : "";
        std::fprintf(out, "run: pid %ld ended by itself, %s%s, after line %ld, %s\n", live.pid,
                     live.how_it_ended.c_str(), last.c_str(), live.ended_after_line,
                     complete ? "after the TDH line: the program should stay alive after its report"
                              : "before the report was complete");
    } else if (live.left_running) {
        std::fprintf(out, "run: pid %ld was still running and was ended with %s\n", live.pid, live.ended_with);
    } else {
        // A launcher such as setsid, or a shell that put the program in the
        // background: the program it left behind is the one that counts.
        std::string pids;
        for (const long pid : live.left_pids) {
            pids += (pids.empty() ? "" : ", ") + std::to_string(pid);
        }
        std::fprintf(out, "run: pid %ld ended %s and left %zu process(es) running (pid %s), ended with %s\n",
                     live.pid, live.how_it_ended.c_str(), live.left_pids.size(), pids.c_str(), live.ended_with);
    }
    if (live.allowed_stderr_lines > 0) {
        std::fprintf(out, "run: %ld line(s) on standard error seen and allowed (--allow-stderr), the first %s\n",
                     live.allowed_stderr_lines, excerpt(live.allowed_stderr_first).c_str());
    }
    if (live.stderr_bytes > 0) {
        // Only the first line is quoted. Without a line feed find returns npos, and substr then
        // takes the whole text.
        const std::string& text = live.stderr_text;
        const std::size_t line_end = text.find('\n');
        std::fprintf(out, "run: %ld byte(s) on standard error before it was ended, the first line %s\n",
                     live.stderr_bytes, excerpt(text.substr(0, line_end)).c_str());
    }
}

// What came after the TDH line of a capture: a board's fault or exit line
// is a fault of the run, as --run judges a command that ends; a new banner is
// the program started again, whose report must be right as far as it goes.
// True when it makes the result different.
bool judge_after(std::FILE* out, const ReadResult& read, const Report& expected)
{
    bool faulty = false;
    // A zero end_line means that no such line was seen after the report.
    if (read.end_line > 0) {
        std::fprintf(out, "after the report: line %ld, %s: the program stopped after its TDH line; it should stay "
                     "idle\n", read.end_line, excerpt(read.end_text).c_str());
        faulty = true;
    }
    if (read.started_again_at == 0) {
        return faulty;
    }
    std::fprintf(out, "after the report: the program started again at line %ld", read.started_again_at);
    if (read.starts_after > 1) {
        std::fprintf(out, " (the last of %ld new starts, the one checked)", read.starts_after);
    }
    std::fprintf(out, "\n");
    // A capture that ends in the middle of a line has only part of it.
    Report later = read.later;
    // Works on a copy, since read is const. Marking the cut line as absent makes it count as
    // missing instead of different: "12.3" cut from "12.345678" says nothing about the program.
    for (auto& listing : later.listings) {
        for (ReportLine& entry : listing) {
            if (later.ends_mid_line && !later.complete && entry.line_number == later.last_line) {
                entry.present = false;
            }
        }
    }
    const Comparison comparison = compare_reports(later, expected);
    int differing = 0;
    int missing = 0;
    for (const ListingComparison& listing : comparison.listings) {
        differing += listing.differing;
        missing += listing.missing;
    }
    // A missing line is also counted in differing, so equal sums mean that each line that did
    // arrive is right apart from its whitespace. A second report cut after 100 good samples has 28
    // missing there and 28 differing, and is no fault. One wrong line makes differing larger and
    // lands in the last branch.
    if (later.complete && comparison.identical() && later.problem_count == 0) {
        std::fprintf(out, "second report: identical\n");
    } else if (!later.complete && differing == missing) {
        std::fprintf(out, "second report: identical as far as it goes, cut short by the end of the capture at line "
                     "%ld\n", later.last_line);
    } else {
        // The subtraction leaves the lines that arrived with other contents. The TDH line is
        // mentioned only for a complete report, as a cut one has none to judge.
        std::fprintf(out, "second report: different, %d listing line(s) differ%s, %ld layout problem(s)\n",
                     differing - missing, later.complete && !comparison.tdh_identical ? " and its TDH line" : "",
                     later.problem_count);
        faulty = true;
    }
    return faulty;
}

} // namespace

// Wires the stages together: the decoder hands console text to the splitter, and the splitter
// hands each line, cleaned, to line(). The decoder's callback returns the splitter's answer so
// that a refusal can travel back to the caller of feed. Both callbacks hold this, so they would
// point to the old object if a reader were copied or moved.
ReportReader::ReportReader()
    : splitter_([this](std::string_view text, long number, bool terminated) {
          line(cleaner_.clean(text), number, terminated);
      }),
      decoder_([this](const char* data, std::size_t size) { return splitter_.feed(data, size); })
{
}

// The fault line is matched by its start, because an address follows; the exit line must match
// whole. "program exited\r" counts, "program exited early" does not.
bool is_end_line(std::string_view line)
{
    while (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line.rfind("hard fault at pc ", 0) == 0 || line == "program exited";
}

// Up to the end of the first report only parser_ sees the lines. The check comes before the line
// is parsed, so the TDH line that completes the report is not itself examined as something that
// came afterwards.
void ReportReader::line(std::string_view text, long number, bool terminated)
{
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
    // Only the first end line is kept. Its text is copied because bare is merely a view into the
    // caller's line.
    if (is_end_line(bare) && end_line_ == 0) {
        end_line_ = number;
        end_text_ = std::string(bare);
    }
    const std::string_view banner(banner_text);
    // An ends-with test, so a banner with other text before it on its line still counts as a new
    // start.
    if (bare.size() >= banner.size() && bare.substr(bare.size() - banner.size()) == banner) {
        // Each new banner discards what the previous restart had produced, so later_ describes the
        // last start. This must precede the call below, which gives the banner line itself to the
        // fresh parser.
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
    // The stages are finished in the order the data flows, and both before the parsers, so that a
    // line still held back can reach them. If the decoder fails, the splitter is not finished.
    const bool fits = decoder_.finish() && splitter_.finish();
    result.too_long_line = fits ? 0 : splitter_.too_long_line();
    result.report = parser_.finish();
    result.decoded = decoder_.summary();
    result.cleaned = cleaner_.summary();
    result.end_line = end_line_;
    result.end_text = end_text_;
    result.started_again_at = started_again_at_;
    result.starts_after = starts_after_;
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
    // Reading stops as soon as a chunk is refused, as the input is then no report whatever
    // follows. bytes includes the refused chunk.
    for (std::size_t got; fits && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytes += static_cast<long>(got);
        fits = reader.feed(chunk, got);
    }
    ReadResult result = reader.finish();
    result.bytes = bytes;
    // Left false when the reader refused the data, so that judge reports the overlong line and not
    // a read error.
    result.read_error = fits && std::ferror(in) != 0;
    return result;
}

ReadResult read_report(const char* data, std::size_t size)
{
    ReportReader reader;
    // The answer of feed is not needed here: there is nothing more to read, and finish() finds out
    // by itself whether the lines fitted.
    reader.feed(data, size);
    return reader.finish();
}

// Judges one capture against reference or, when that is null, against a computed report picked by
// choose_expected. Returns status_not_a_report if there is nothing to judge or the expected report
// cannot be computed, otherwise identical or different.
int judge(const char* name, const ReadResult& read, const Report* reference, std::FILE* out, std::FILE* err,
          const ExpectedChoice& choice)
{
    if (read.read_error) {
        std::fprintf(err, "%s: read error\n", name);
        return status_not_a_report;
    }
    if (read.too_long_line > 0) {
        std::fprintf(err, "%s:%ld: line longer than %zu bytes: not a captured report\n", name, read.too_long_line,
                     max_line_length);
        return status_not_a_report;
    }
    const Report& capture = read.report;
    if (!capture.banner_found) {
        if (read.live.timed_out && read.live.bytes == 0) {
            std::fprintf(err, "%s: nothing readable arrived in %g s: not a single byte\n", name,
                         read.live.time_limit);
        } else if (read.live.timed_out) {
            std::fprintf(err,
                         "%s: nothing readable arrived in %g s: %ld byte(s) in %ld line(s), and no line ends "
                         "with the banner '%s'\n",
                         name, read.live.time_limit, read.live.bytes, read.live.lines, banner_text);
        } else {
            std::fprintf(err, "%s: not a report: no line ends with the banner '%s'\n", name, banner_text);
        }
        if (read.decoded.form == CaptureForm::lava_log) {
            std::fprintf(err, "%s: a LAVA job log, whose %ld console record(s) (lvl target) hold no banner\n", name,
                         read.decoded.console_records);
        }
        if (capture.first_report_line_without_banner > 0) {
            std::fprintf(err,
                         "%s:%ld: this line looks like a report line, but no banner came before it: the capture "
                         "began after the program had started; start capturing first, then reset the board\n",
                         name, capture.first_report_line_without_banner);
        }
        print_live(out, read.live, false);
        return status_not_a_report;
    }
    print_problems(name, capture, err);

    const TableMatch table = identify_table(capture);
    std::fprintf(out, "capture: %s%s\n", name,
                 read.live.command ? " (its standard output, read live)"
                 : read.live.live  ? " (read live, up to the TDH line)"
                                   : "");
    print_decoded(out, read.decoded);
    print_cleaned(out, read.cleaned);
    print_where(out, capture, read.cleaned);
    if (table.table == 0) {
        std::fprintf(out, "table: not identified, no sample line matches a test table\n");
    } else if (table.exact()) {
        // exact() can hold with fewer than 128 matches when the capture is cut short, hence the
        // addition "that arrived".
        std::fprintf(out, "table: signal_%d (all %d samples%s)\n", table.table, table.matching,
                     table.matching == listing_length ? "" : " that arrived");
    } else if (table.matching >= listing_length / 2) {
        // Half of the listing, 64 of 128 samples, is the bound for naming a closest table; below
        // it the match is reported as none.
        std::fprintf(out, "table: closest is signal_%d (%d of 128 samples match)\n", table.table, table.matching);
    } else {
        std::fprintf(out, "table: none of the four (the closest, signal_%d, has %d of 128 samples)\n", table.table,
                     table.matching);
    }

    TableMatch expected_table;
    const Report* expected = reference;
    if (reference != nullptr) {
        expected_table = identify_table(*reference);
        std::fprintf(out, "compared with: the reference report given\n");
    } else if (const ExpectedSource source = choose_expected(capture, table, choice); source.table != 0) {
        expected = &computed_report(source.table);
        expected_table = source.expected_table;
        if (!expected->complete) {
            std::fprintf(err, "%s: the expected report could not be computed\n", name);
            return status_not_a_report;
        }
        std::fprintf(out, "compared with: %s\n", source.described.c_str());
    } else {
        std::fprintf(out, "compared with: nothing: %s\n", source.unavailable.c_str());
    }
    // The line is put together from up to three pieces: "correct" only if both counts are zero,
    // otherwise the whitespace count, the problem count, or both joined by "; ". Exactly one piece
    // ends the line.
    std::fprintf(out, "layout: %s", capture.problem_count == 0 && capture.whitespace_changed_lines == 0 ? "correct\n" : "");
    if (capture.whitespace_changed_lines > 0) {
        std::fprintf(out, "%ld line(s) match their format only with their blanks collapsed (tabs as spaces, "
                     "trailing spaces dropped)%s", capture.whitespace_changed_lines,
                     capture.problem_count > 0 ? "; " : "\n");
    }
    if (capture.problem_count > 0) {
        std::fprintf(out, "%ld problem(s), listed with their line numbers on standard error\n", capture.problem_count);
    }
    // Without an expected report nothing has been proved, so the result is different even if the
    // layout is faultless.
    if (expected == nullptr) {
        print_live(out, read.live, capture.complete);
        std::fprintf(out, "result: different (nothing to compare with)\n");
        return status_different;
    }

    const Comparison comparison = compare_reports(capture, *expected);
    for (int listing = 0; listing < listing_count; listing++) {
        print_listing(out, listing, comparison.listings[static_cast<std::size_t>(listing)]);
    }
    if (!capture.tdh.present) {
        // The tests go from missing to equal value with another spelling, then equal text, then
        // different. compare_reports accepts unequal texts only when both are NaN, so the second
        // case is one such as "-nan" against "nan".
        std::fprintf(out, "%-21s missing, expected '%s'\n", "TDH line", expected->tdh.text.c_str());
    } else if (comparison.tdh_identical && capture.tdh.text != expected->tdh.text) {
        std::fprintf(out, "%-21s identical: %s, the same value as the expected '%s'\n", "TDH line",
                     excerpt(capture.tdh.text).c_str(), expected->tdh.text.c_str());
    } else if (comparison.tdh_identical) {
        std::fprintf(out, "%-21s identical: %s\n", "TDH line", capture.tdh.text.c_str());
    } else {
        std::fprintf(out, "%-21s differs: %s, expected '%s'\n", "TDH line", excerpt(capture.tdh.text).c_str(),
                     expected->tdh.text.c_str());
    }
    print_tdh_note(out, *expected);
    print_live(out, read.live, capture.complete);
    for (const std::string& hint :
         hints({capture, *expected, comparison, table, expected_table, reference != nullptr, &read.live,
                read.bytes})) {
        std::fprintf(out, "hint: %s\n", hint.c_str());
    }
    print_lava_breaks(out, read.decoded, capture, comparison.identical());
    // Called before the verdict and not inside it: it also prints, and && would skip it whenever
    // an earlier condition had already failed.
    const bool after_faulty = judge_after(out, read, *expected);
    const bool identical =
        comparison.identical() && capture.problem_count == 0 && !run_faulty(read.live) && !after_faulty;
    std::fprintf(out, "result: %s\n", identical ? "identical" : "different");
    return identical ? status_identical : status_different;
}
