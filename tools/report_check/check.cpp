/*
 * Reads a capture into a report and judges it against an expected one. Both read_report overloads
 * go through read_with, which joins a LineSplitter to a ReportParser; judge() then takes the
 * result, identifies the test table, picks the report to compare with and prints the findings.
 * What makes a capture unusable goes to err, as do the layout problems; the summary goes to out,
 * and the return value is the exit status.
 */
#include "check.h"

#include "comparison.h"
#include "expected_report.h"
#include "line_splitter.h"
#include "report_parser.h"

#include <cmath>

namespace {

// Feed gets the splitter and returns false to stop. The splitter's finish() runs only after a full
// feed and before parser.finish(), because it may still deliver an unterminated last line. After a
// stop, the parser still closes its report with the lines it had.
template <typename Feed>
ReadResult read_with(Feed feed)
{
    ReportParser parser;
    LineSplitter splitter([&parser](std::string_view line, long number, bool terminated) {
        parser.line(line, number, terminated);
    });
    ReadResult result;
    const bool fits = feed(splitter) && splitter.finish();
    result.too_long_line = fits ? 0 : splitter.too_long_line();
    result.report = parser.finish();
    return result;
}

void print_where(std::FILE* out, const Report& r)
{
    std::fprintf(out, "report: lines %ld to %ld", r.banner_line, r.last_line);
    if (r.lines_before > 0) {
        std::fprintf(out, "; %ld line(s) before it ignored", r.lines_before);
    }
    if (r.text_before_banner_on_its_line) {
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

void print_listing(std::FILE* out, int listing, const ListingComparison& diff)
{
    std::fprintf(out, "%-21s ", listing_name(listing));
    if (diff.differing == 0) {
        std::fprintf(out, "identical\n");
        return;
    }
    // Tested before the count is printed, so that a listing of which nothing arrived reads as
    // missing and not as 128 differing lines.
    if (diff.missing == listing_length) {
        std::fprintf(out, "missing\n");
        return;
    }
    std::fprintf(out, "%d of 128 lines differ", diff.differing);
    if (diff.missing > 0) {
        std::fprintf(out, " (%d missing)", diff.missing);
    }
    std::fprintf(out, ", first at index %d", diff.first);
    // Only these two listings get a size of difference. A negative largest_index means there was
    // no pair of numbers to compare; an infinite largest is put in words, as %.6f would print only
    // inf.
    if (listing == spectrum_listing || listing == amplitude_listing) {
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

void print_problems(const char* name, const Report& r, std::FILE* err)
{
    for (const Problem& p : r.problems) {
        std::fprintf(err, "%s:%ld: %s\n", name, p.line_number, p.message.c_str());
    }
    // The count can exceed the stored list: with 25 counted and 20 stored, this reports 5 more.
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        std::fprintf(err, "%s: %ld more layout problems not shown\n", name,
                     r.problem_count - static_cast<long>(r.problems.size()));
    }
}

} // namespace

ReadResult read_report(std::FILE* in)
{
    bool read_error = false;
    ReadResult result = read_with([in, &read_error](LineSplitter& splitter) {
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
            if (!splitter.feed(chunk, got)) {
                return false;
            }
        }
        // fread returns 0 both at the end and on an error, so ferror tells them apart. An overlong
        // line leaves the loop earlier and keeps read_error false.
        read_error = std::ferror(in) != 0;
        return true;
    });
    result.read_error = read_error;
    return result;
}

ReadResult read_report(const char* data, std::size_t size)
{
    return read_with([data, size](LineSplitter& splitter) { return splitter.feed(data, size); });
}

// A read error, an overlong line and a missing banner each return status 2 before anything is
// written to out, because the rest relies on a report having been found.
int judge(const char* name, const ReadResult& read, const Report* reference, std::FILE* out, std::FILE* err)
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
        std::fprintf(err, "%s: not a report: no line ends with the banner '%s'\n", name, "Calcul FFT 128 points!");
        if (capture.first_report_line_without_banner > 0) {
            std::fprintf(err,
                         "%s:%ld: this line looks like a report line, but no banner came before it: the capture "
                         "began after the program had started; start capturing first, then reset the board\n",
                         name, capture.first_report_line_without_banner);
        }
        return status_not_a_report;
    }
    print_problems(name, capture, err);

    const TableMatch table = identify_table(capture);
    std::fprintf(out, "capture: %s\n", name);
    print_where(out, capture);
    if (table.table == 0) {
        std::fprintf(out, "table: not identified, no sample line matches a test table\n");
    } else if (table.exact()) {
        // If only 100 samples arrived and all of them match, this reads "all 100 samples that
        // arrived".
        std::fprintf(out, "table: signal_%d (all %d samples%s)\n", table.table, table.matching,
                     table.matching == listing_length ? "" : " that arrived");
    } else {
        std::fprintf(out, "table: closest is signal_%d (%d of 128 samples match)\n", table.table, table.matching);
    }

    TableMatch expected_table;
    const Report* expected = reference;
    // A given reference takes precedence, and its own table is identified because hints() receives
    // it beside the capture's. Without a reference even a closest match selects the computed
    // report: 120 of 128 samples matching signal_2 still means a comparison with signal_2.
    if (reference != nullptr) {
        expected_table = identify_table(*reference);
        std::fprintf(out, "compared with: the reference report given\n");
    } else if (table.table != 0) {
        expected = &computed_report(table.table);
        expected_table = table;
        if (!expected->complete) {
            std::fprintf(err, "%s: the expected report for signal_%d could not be computed\n", name, table.table);
            return status_not_a_report;
        }
        std::fprintf(out, "compared with: the report this project computes for signal_%d\n", table.table);
    }
    // With problems, the empty string leaves the line open for the count printed next.
    std::fprintf(out, "layout: %s", capture.problem_count == 0 ? "correct\n" : "");
    if (capture.problem_count > 0) {
        std::fprintf(out, "%ld problem(s), listed with their line numbers on standard error\n", capture.problem_count);
    }
    // Null only when no reference was given and no table was identified. The capture is still a
    // report, so the status is 1, not 2.
    if (expected == nullptr) {
        std::fprintf(out, "result: different (nothing to compare with)\n");
        return status_different;
    }

    const Comparison comparison = compare_reports(capture, *expected);
    for (int listing = 0; listing < listing_count; listing++) {
        print_listing(out, listing, comparison.listings[static_cast<std::size_t>(listing)]);
    }
    if (!capture.tdh.present) {
        std::fprintf(out, "%-21s missing, expected '%s'\n", "TDH line", expected->tdh.text.c_str());
    } else if (comparison.tdh_identical) {
        std::fprintf(out, "%-21s identical: %s\n", "TDH line", capture.tdh.text.c_str());
    } else {
        std::fprintf(out, "%-21s differs: %s, expected '%s'\n", "TDH line", excerpt(capture.tdh.text).c_str(),
                     expected->tdh.text.c_str());
    }
    for (const std::string& hint : hints({capture, *expected, comparison, table, expected_table, reference != nullptr})) {
        std::fprintf(out, "hint: %s\n", hint.c_str());
    }
    // Hints do not affect the result, but layout does: a capture whose values all match yet has
    // one layout problem counts as different, status 1.
    const bool identical = comparison.identical() && capture.problem_count == 0;
    std::fprintf(out, "result: %s\n", identical ? "identical" : "different");
    return identical ? status_identical : status_different;
}
