// The verdict on a capture whose lines were broken at one column (a log with
// a timestamp before each line, wrapped at 80 columns): the report judged is
// the joined one, every line it names is named by where it begins in the
// capture, and the join is said first. The capture is folded here as
// coreutils fold does, and where each line of the report went is kept apart
// from the checker's own join.
#include "capture/report_reader.h"
#include "file_text.h"
#include "judge/judge.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int width = 80;
const std::string stamp = "2026-12-22T09:31:50.302+0000 ";

// The capture, and for each line of the report its first and last line in
// the capture, from 1.
struct Folded {
    std::string text;
    std::vector<long> first;
    std::vector<long> last;
};

// Each line of `report` with the stamp before it, broken where a character
// would pass column `width` (a tab counted to the next multiple of 8).
Folded folded(const std::string& report)
{
    Folded out;
    long line = 1;
    for (std::size_t start = 0; start < report.size();) {
        const std::size_t end = std::min(report.find('\n', start), report.size());
        const std::string whole = stamp + report.substr(start, end - start);
        out.first.push_back(line);
        int column = 0;
        for (const char ch : whole) {
            const int after = ch == '\t' ? (column / 8 + 1) * 8 : column + 1;
            if (after > width) {
                out.text += '\n';
                line++;
                column = ch == '\t' ? 8 : 1;
            } else {
                column = after;
            }
            out.text += ch;
        }
        out.text += '\n';
        out.last.push_back(line++);
        start = end + 1;
    }
    return out;
}

std::string reference_text()
{
    return read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_3.txt");
}

// The line of the report that holds index `index` of a listing, from 0: the
// banner and three empty lines come first, and every listing is followed by
// two.
std::size_t report_line(int listing, int index) { return static_cast<std::size_t>(4 + 130 * listing + index); }

struct Judged {
    Verdict verdict;
    std::string out;
    std::string err;
};

Judged judged(const std::string& capture)
{
    static const std::string reference = reference_text();
    static const Report expected = read_report(reference.data(), reference.size()).report;
    const ReadResult read = read_report(capture.data(), capture.size());
    Judged j{judge("capture", reading_of(read), &expected), "", ""};
    std::FILE* out = temporary_file();
    std::FILE* err = temporary_file();
    write_text(j.verdict, out, err);
    j.out = slurp(out);
    j.err = slurp(err);
    return j;
}

std::string second_line(const std::string& text)
{
    const std::size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

// The listing lines of the report that the fold broke.
long broken_lines(const Folded& f, int listing)
{
    long count = 0;
    for (int index = 0; index < listing_length; index++) {
        const std::size_t n = report_line(listing, index);
        count += f.last[n] > f.first[n] ? 1 : 0;
    }
    return count;
}

long all_broken(const Folded& f)
{
    long count = 0;
    for (std::size_t n = 0; n < f.first.size(); n++) {
        count += f.last[n] > f.first[n] ? 1 : 0;
    }
    return count;
}

TEST(JoinedVerdict, WholeNumbersJudgedAsJoinedAndTheJoinSaidFirst)
{
    const Folded f = folded(reference_text());
    ASSERT_GT(broken_lines(f, spectrum_listing), 0);
    const Judged j = judged(f.text);
    const Verdict& v = j.verdict;
    EXPECT_EQ(v.status, status_different);
    EXPECT_EQ(v.joined.column, width);
    EXPECT_EQ(v.joined.joined, all_broken(f));
    EXPECT_EQ(v.report.problem_count, 0) << j.err;
    EXPECT_EQ(j.err, "");
    EXPECT_EQ(v.report.last_line, f.last.back());
    EXPECT_EQ(v.report.tdh.line_number, f.first.back());
    for (int listing = 0; listing < listing_count; listing++) {
        const ListingComparison& diff = v.comparison.listings[static_cast<std::size_t>(listing)];
        EXPECT_EQ(diff.differing, 0) << listing_name(listing);
        EXPECT_EQ(diff.broken, broken_lines(f, listing)) << listing_name(listing);
        const ReportLine& last = v.report.listings[static_cast<std::size_t>(listing)][listing_length - 1];
        EXPECT_EQ(last.line_number, f.first[report_line(listing, listing_length - 1)]) << listing_name(listing);
    }
    EXPECT_EQ(second_line(j.out), "joined: " + std::to_string(all_broken(f)) + " line(s) of the capture broken "
              "at column 80 joined back: the report is read from the joined lines, each named by the line of the "
              "capture where it begins");
    EXPECT_NE(j.out.find("spectrum listing      same numbers, but " +
                         std::to_string(broken_lines(f, spectrum_listing)) + " of 128 lines broken at column 80\n"),
              std::string::npos) << j.out;
    EXPECT_EQ(j.out.find("\n  line "), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("every number of the report is identical to the expected one"), std::string::npos);
}

// A capture line of the report, changed: `at` counts from the end of the
// line (1: its last character).
std::string changed_in_capture(const std::string& text, long line, std::size_t at, char to)
{
    std::size_t start = 0;
    for (long n = 1; n < line; n++) {
        start = text.find('\n', start) + 1;
    }
    std::string changed = text;
    changed[text.find('\n', start) - at] = to;
    return changed;
}

// A digit changed in the last piece of a broken line, or a line after the
// broken ones made malformed: each is named by its line in the capture.
TEST(JoinedVerdict, WhatDiffersIsNamedByTheCaptureLineItBeginsAt)
{
    const Folded f = folded(reference_text());
    const std::size_t spectrum_20 = report_line(spectrum_listing, 20);
    const std::size_t amplitude_100 = report_line(amplitude_listing, 100);
    ASSERT_GT(f.last[spectrum_20], f.first[spectrum_20]);
    ASSERT_GT(f.first[spectrum_20], static_cast<long>(spectrum_20) + 1) << "no line broken before it";
    const struct {
        const char* name;
        std::string capture;
        std::function<void(const Judged&)> verify;
    } cases[] = {
        {"a digit of the last piece", changed_in_capture(f.text, f.last[spectrum_20], 2, '9'),
         [&](const Judged& j) {
             const ListingComparison& diff = j.verdict.comparison.listings[spectrum_listing];
             ASSERT_EQ(diff.lines.size(), 1u);
             EXPECT_EQ(diff.lines[0].index, 20);
             EXPECT_EQ(diff.lines[0].line_number, f.first[spectrum_20]);
             EXPECT_NE(j.out.find("\n  line " + std::to_string(f.first[spectrum_20]) + ", index 20: "),
                       std::string::npos) << j.out;
         }},
        {"a malformed amplitude line", changed_in_capture(f.text, f.first[amplitude_100], 1, '?'),
         [&](const Judged& j) {
             EXPECT_EQ(j.verdict.report.problem_count, 1) << j.err;
             EXPECT_NE(j.err.find("capture:" + std::to_string(f.first[amplitude_100]) + ": malformed line in the "
                                  "amplitude listing"), std::string::npos) << j.err;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.capture, f.text);
        const Judged j = judged(c.capture);
        EXPECT_EQ(j.verdict.status, status_different);
        EXPECT_EQ(second_line(j.out).rfind("joined: ", 0), 0u) << j.out;
        c.verify(j);
    }
}

} // namespace
