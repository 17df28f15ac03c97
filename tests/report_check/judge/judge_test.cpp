// report_check in-process: whole captures made from the committed reference
// reports by the edits an engineer's port or console would make, judged.
//
// The references are the analysers' own reports, checked byte for byte by
// their end-to-end tests; the expected numbers below are read back from the
// edited text with sscanf, not with the checker's parser. They are also the
// expected side of every comparison here, given to the checker as reference
// reports, so that a fault in the engine fails only the one test that ties
// the checker to it, ExpectedReport.IsTheCommittedReferenceByteForByte
// (expected/expected_report_test.cpp).
#include "capture/line_cleaner.h"
#include "capture/line_format.h"
#include "capture/line_splitter.h"
#include "capture/report_parser.h"
#include "capture/report_reader.h"
#include "expected/expected_report.h"
#include "file_text.h"
#include "judge/compare.h"
#include "judge/judge.h"
#include "render/html.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string reference_text(int table)
{
    return read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_" + std::to_string(table) + ".txt");
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines, const char* end = "\n")
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// The report's line for index k of a listing, counted from 0: the banner and
// three empty lines come first, and every listing is followed by two.
std::size_t line_of(int listing, int index) { return static_cast<std::size_t>(4 + 130 * listing + index); }

struct Outcome {
    int status;
    std::string out;
    std::string err;
    Report report;
};

Outcome check(const std::string& capture, const Report* reference = nullptr)
{
    std::FILE* out = temporary_file();
    std::FILE* err = temporary_file();
    const ReadResult read = read_report(capture.data(), capture.size());
    const int status = write_text(judge("capture", reading_of(read), reference), out, err);
    return {status, slurp(out), slurp(err), read.report};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) {
        n++;
    }
    return n;
}

// The committed reference report of analyse_signal_<table>, as the checker
// reads it.
const Report& reference_report(int table)
{
    static std::map<int, Report> reports;
    if (reports.count(table) == 0) {
        const std::string text = reference_text(table);
        reports[table] = read_report(text.data(), text.size()).report;
    }
    return reports[table];
}

// A capture checked against the committed reference of analyse_signal_<table>.
Outcome check_against(const std::string& capture, int table) { return check(capture, &reference_report(table)); }

Comparison compared(const Outcome& outcome, int table)
{
    return compare_reports(outcome.report, reference_report(table));
}

// ---------------------------------------------------------------------------

class BothPrograms : public testing::TestWithParam<int> {
protected:
    std::string text() const { return reference_text(GetParam()); }
    std::vector<std::string> lines() const { return split(text()); }
};

TEST_P(BothPrograms, IdenticalCaptureIsIdentical)
{
    const Outcome plain = check_against(text(), GetParam());
    EXPECT_EQ(plain.status, status_identical) << plain.out << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_TRUE(has(plain.out, "table: signal_" + std::to_string(GetParam()) + " (all 128 samples)")) << plain.out;
    EXPECT_EQ(count_of(plain.out, "identical"), 6) << plain.out;  // four listings, TDH, result
    EXPECT_FALSE(has(plain.out, "hint:")) << plain.out;
}

TEST_P(BothPrograms, ConsoleCaptureWithCrLfAndNoiseIsIdentical)
{
    std::vector<std::string> body = lines();
    body.front() = "\x1b[0m[boot] ok " + body.front();  // the banner shares its line with a boot message
    const std::string capture = "U-Boot 2024.01\r\n\r\nStarting kernel ...\r\n" + join(body, "\r\n") +
                                "\r\n\x07user@board:~$ \r\n\r\n";
    const Outcome outcome = check_against(capture, GetParam());
    EXPECT_EQ(outcome.status, status_identical) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.report.lines_before, 3);
    EXPECT_EQ(outcome.report.banner_line, 4);
    EXPECT_EQ(outcome.report.last_line, 528);
    EXPECT_EQ(outcome.report.lines_after, 3);
    EXPECT_TRUE(outcome.report.text_before_banner_on_its_line);
    EXPECT_TRUE(has(outcome.out, "3 line(s) before it ignored")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "3 line(s) after the TDH line ignored")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "hint: the line ends are CR LF")) << outcome.out;
}

// A changed last digit in one line of each listing: that listing alone
// differs, in that one line, by what the edit changed.
TEST_P(BothPrograms, ChangedDigitIsFoundInEachListing)
{
    constexpr int index = 37;
    for (int listing = 0; listing < listing_count; listing++) {
        std::vector<std::string> body = lines();
        std::string& line = body[line_of(listing, index)];
        const std::string before = line;
        const std::size_t digit = line.find_last_of("0123456789");
        line[digit] = line[digit] == '9' ? '8' : static_cast<char>(line[digit] + 1);

        const Outcome outcome = check_against(join(body), GetParam());
        SCOPED_TRACE(listing_name(listing));
        EXPECT_EQ(outcome.status, status_different) << outcome.out;
        EXPECT_EQ(outcome.report.problem_count, 0) << outcome.err;
        const Comparison diff = compared(outcome, GetParam());
        for (int other = 0; other < listing_count; other++) {
            EXPECT_EQ(diff.listings[other].differing, other == listing ? 1 : 0) << listing_name(other);
        }
        EXPECT_EQ(diff.listings[listing].first, index);
        if (listing == spectrum_listing || listing == amplitude_listing) {
            const char* format = listing == spectrum_listing ? " indice %*d\t result_r:%lf\t result_i:%lf"
                                                             : " indice %*d\t amplitude:%lf";
            double was[2] = {0, 0};
            double now[2] = {0, 0};
            std::sscanf(before.c_str(), format, &was[0], &was[1]);
            std::sscanf(line.c_str(), format, &now[0], &now[1]);
            const double change = std::max(std::fabs(now[0] - was[0]), std::fabs(now[1] - was[1]));
            EXPECT_DOUBLE_EQ(diff.listings[listing].largest, change);
            EXPECT_TRUE(has(outcome.out, "1 of 128 lines differ, first at index 37, largest difference")) << outcome.out;
        }
        // The summary shows the line with the word that changed and the word
        // it replaced, and names no cause for one line.
        const std::size_t start = line.find_last_of(" \t", digit) + 1;
        const std::size_t end = line.find_first_of(" \t", digit);
        const std::string shown = "  line " + std::to_string(line_of(listing, index) + 1) + ", index 37: " +
                                  line.substr(start, end - start) + ", expected " + before.substr(start, end - start) +
                                  "\n";
        EXPECT_TRUE(has(outcome.out, shown)) << shown << outcome.out;
        EXPECT_EQ(count_of(outcome.out, "hint:"), 1) << outcome.out;
        EXPECT_TRUE(has(outcome.out, "hint: only one line differs, line " + std::to_string(line_of(listing, index) + 1) +
                                         " (" + listing_name(listing) + " index 37)"))
            << outcome.out;
    }
}

// A malformed line in each listing is reported at its line number and
// counts as one differing line, without upsetting the lines after it.
TEST_P(BothPrograms, MalformedLineIsReportedInEachListing)
{
    constexpr int index = 50;
    for (int listing = 0; listing < listing_count; listing++) {
        std::vector<std::string> body = lines();
        std::string& line = body[line_of(listing, index)];
        // Drop the space before the line feed, or add one where none belongs.
        line = listing == bit_reversal_listing ? line + " " : line.substr(0, line.size() - 1);

        const Outcome outcome = check_against(join(body), GetParam());
        SCOPED_TRACE(listing_name(listing));
        EXPECT_EQ(outcome.status, status_different);
        EXPECT_EQ(outcome.report.problem_count, 1) << outcome.err;
        const std::string where = "capture:" + std::to_string(line_of(listing, index) + 1) + ": malformed line in the " +
                                  listing_name(listing);
        EXPECT_TRUE(has(outcome.err, where)) << outcome.err;
        const Comparison diff = compared(outcome, GetParam());
        EXPECT_EQ(diff.listings[listing].differing, 1);
        EXPECT_EQ(diff.listings[listing].first, index);
        // A line that matches no format is shown whole, both sides quoted.
        EXPECT_TRUE(has(outcome.out, "  line " + std::to_string(line_of(listing, index) + 1) + ", index 50: '"))
            << outcome.out;
    }
}



TEST_P(BothPrograms, TruncatedCaptureIsCutShortWithTheFlushHint)
{
    // What an unflushed 4096-byte stream buffer leaves: the first block only.
    const std::string capture = text().substr(0, 4096);
    const Outcome outcome = check_against(capture, GetParam());
    EXPECT_EQ(outcome.status, status_different);
    EXPECT_FALSE(outcome.report.complete);
    EXPECT_TRUE(outcome.report.ends_mid_line);
    const long last = static_cast<long>(split(capture).size());
    EXPECT_TRUE(has(outcome.err, "capture:" + std::to_string(last) + ": the report ends in the middle of a line"))
        << outcome.err;
    EXPECT_TRUE(has(outcome.out, "hint: the report is cut short: it stops at line " + std::to_string(last))) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "never flushed")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "exactly 4096 bytes")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "TDH line              missing")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "table: signal_" + std::to_string(GetParam()) + " (all " +
                                  std::to_string(count_of(capture, "\n") - 4) + " samples that arrived)"))
        << outcome.out;
    EXPECT_TRUE(has(outcome.out, "spectrum listing      missing")) << outcome.out;
    // The lines that did arrive still compare equal; only the cut one differs.
    const Comparison cut = compared(outcome, GetParam());
    int arrived_but_differing = 0;
    for (const ListingComparison& listing : cut.listings) {
        arrived_but_differing += listing.differing - listing.missing;
    }
    EXPECT_EQ(arrived_but_differing, 1);

    // Cut after a whole line, in the spectrum listing, at no whole number of
    // buffers: where the capture ended, not a stream never flushed.
    const std::vector<std::string> body = lines();
    const std::string cut_at_line = join({body.begin(), body.begin() + line_of(spectrum_listing, 90)});
    ASSERT_NE(cut_at_line.size() % 512, 0u);
    const Outcome at_line = check_against(cut_at_line, GetParam());
    EXPECT_EQ(at_line.status, status_different);
    EXPECT_FALSE(at_line.report.ends_mid_line);
    EXPECT_TRUE(has(at_line.err, "the spectrum listing has 90 of its 128 lines")) << at_line.err;
    const std::string last_line = std::to_string(line_of(spectrum_listing, 89) + 1);
    EXPECT_TRUE(has(at_line.out, "hint: the report is cut short: it stops at line " + last_line +
                                     ", in the spectrum listing, where the capture ended, at byte " +
                                     std::to_string(cut_at_line.size()) + ", in line " + last_line + ": "))
        << at_line.out;
    EXPECT_FALSE(has(at_line.out, "flush")) << at_line.out;
    const Comparison diff = compared(at_line, GetParam());
    EXPECT_EQ(diff.listings[spectrum_listing].missing, 38);
    EXPECT_EQ(diff.listings[spectrum_listing].first, 90);
    EXPECT_EQ(diff.listings[amplitude_listing].missing, 128);
}

// Lines lost or added in the layout: each problem once, at its line, and
// the listings' lines still filed under their own indices.
TEST_P(BothPrograms, LayoutProblemsAreReportedOnceAtTheirLines)
{
    struct Edit {
        const char* what;
        std::size_t line;    // 0-based line of the reference to act on
        bool remove;         // remove it, or insert `inserted` before it
        const char* inserted;
        const char* problem;
        long problem_line;   // 1-based, in the edited capture
        long problems;       // all layout problems the edit causes
        int differing;       // listing lines that then differ from the reference
    };
    // A lost sample line is two problems, the index out of order and the
    // listing one line short, and the one line that differs; the noise line
    // is a malformed line and puts the next index out of order, while every
    // line of the listing still stands under its own index.
    const Edit edits[] = {
        {"sample line lost", line_of(samples_listing, 10), true, "", "index 11 where 10 was expected", 15, 2, 1},
        {"noise inside the bit-reversal listing", line_of(bit_reversal_listing, 3), false, "[  12.5] usb 1-1: reset",
         "index 3 where 4 was expected", 139, 2, 0},
        {"section break short", line_of(spectrum_listing, 0) - 1, true, "",
         "2 empty lines expected before the spectrum listing, found 1", 264, 1, 0},
        {"empty line inside the amplitude listing", line_of(amplitude_listing, 64), false, "",
         "1 empty line(s) inside the amplitude listing", 460, 1, 0},
        {"banner gap short", 1, true, "", "3 empty lines expected before the sample listing, found 2", 4, 1, 0},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        std::vector<std::string> body = lines();
        if (e.remove) {
            body.erase(body.begin() + static_cast<long>(e.line));
        } else {
            body.insert(body.begin() + static_cast<long>(e.line), e.inserted);
        }
        const Outcome outcome = check_against(join(body), GetParam());
        EXPECT_EQ(outcome.status, status_different);
        EXPECT_TRUE(has(outcome.err, "capture:" + std::to_string(e.problem_line) + ": " + e.problem)) << outcome.err;
        EXPECT_EQ(outcome.report.problem_count, e.problems) << outcome.err;
        const Comparison diff = compared(outcome, GetParam());
        int differing = 0;
        for (const ListingComparison& listing : diff.listings) {
            differing += listing.differing;
        }
        EXPECT_EQ(differing, e.differing) << outcome.out;
    }
}

TEST_P(BothPrograms, ReferenceFileIsUsedInsteadOfTheComputedReport)
{
    const Report& own = reference_report(GetParam());
    const int other_table = GetParam() == 2 ? 3 : 2;
    const Report& other = reference_report(other_table);
    EXPECT_EQ(check(text(), &own).status, status_identical);

    const Outcome mismatch = check(text(), &other);
    EXPECT_EQ(mismatch.status, status_different);
    EXPECT_TRUE(has(mismatch.out, "compared with: the reference report given")) << mismatch.out;
    EXPECT_TRUE(has(mismatch.out, "hint: the capture lists the samples of signal_" + std::to_string(GetParam()) +
                                      " and the reference those of signal_" + std::to_string(other_table)))
        << mismatch.out;
    // Every listing but the bit-reversal table differs between the programs.
    const Comparison diff = compare_reports(mismatch.report, other);
    EXPECT_GT(diff.listings[samples_listing].differing, 100);
    EXPECT_EQ(diff.listings[bit_reversal_listing].differing, 0);
    EXPECT_FALSE(diff.tdh_identical);
}

INSTANTIATE_TEST_SUITE_P(Reports, BothPrograms, testing::Values(2, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return "analyse_signal_" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------

TEST(NotAReport, EmptyGarbageAndOverlongInputsAreRejected)
{
    EXPECT_EQ(check("").status, status_not_a_report);
    EXPECT_TRUE(has(check("").err, "not a report")) << check("").err;

    std::mt19937 random(20261222);
    std::string garbage;
    for (int i = 0; i < 200000; i++) {
        garbage += static_cast<char>(random() % 256);
    }
    const Outcome noise = check(garbage);
    EXPECT_EQ(noise.status, status_not_a_report);
    EXPECT_TRUE(has(noise.out, "bytes are not text: the line is read at another baud rate or framing")) << noise.out;

    // Garbage in the middle of a good report is layout trouble, not a crash.
    std::string damaged = reference_text(2);
    for (std::size_t i = 6000; i < 6400; i++) {
        damaged[i] = static_cast<char>(random() % 256);
    }
    const Outcome mixed = check_against(damaged, 2);
    EXPECT_TRUE(mixed.status == status_different || mixed.status == status_not_a_report) << mixed.status;

    // A line too long for any report line, inside the report: a layout
    // problem of its own line.
    const std::string start = reference_text(2).substr(0, 100);
    const Outcome overlong = check(start + std::string(max_line_length + 1, 'A') + "\n");
    EXPECT_EQ(overlong.status, status_different);
    const std::string line = std::to_string(count_of(start, "\n") + 1);
    const std::size_t length = max_line_length + 1 + start.size() - start.rfind('\n') - 1;
    EXPECT_TRUE(has(overlong.err, "capture:" + line + ": a line of " + std::to_string(length) +
                                  " bytes in the sample listing, longer than any report line; it ends 'AAAA"))
        << overlong.err;
}

TEST(NotAReport, CaptureStartedTooLateIsNamed)
{
    std::vector<std::string> body = split(reference_text(3));
    body.erase(body.begin(), body.begin() + 20);
    const Outcome outcome = check(join(body));
    EXPECT_EQ(outcome.status, status_not_a_report);
    EXPECT_TRUE(has(outcome.err, "capture:1: this line looks like a report line, but no banner came before it"))
        << outcome.err;
}

// ---------------------------------------------------------------------------

std::string replaced_in_listing(std::string text, int listing, const std::string& from, const std::string& to)
{
    std::vector<std::string> body = split(text);
    for (int n = 0; n < listing_length; n++) {
        std::string& line = body[line_of(listing, n)];
        for (std::size_t p = line.find(from); p != std::string::npos; p = line.find(from, p + to.size())) {
            line.replace(p, from.size(), to);
        }
    }
    return join(body);
}

// Every result_i:X written as its negation, -0.000000 and 0.000000 included.
std::string conjugated(const std::string& text)
{
    std::vector<std::string> body = split(text);
    for (int n = 0; n < listing_length; n++) {
        std::string& line = body[line_of(spectrum_listing, n)];
        const std::size_t value = line.find("result_i:") + 9;
        if (line[value] == '-') {
            line.erase(value, 1);
        } else {
            line.insert(value, "-");
        }
    }
    return join(body);
}

std::string changed_sample(const std::string& text, int index, int value)
{
    std::vector<std::string> body = split(text);
    char line[96];
    std::snprintf(line, sizeof line, " indice %d\t samples_r:%d\t samples_i:0 ", index, value);
    body[line_of(samples_listing, index)] = line;
    return join(body);
}

// Samples widened without their sign: every negative entry plus 65536.
std::string unsigned_samples(const std::string& text)
{
    std::string out = text;
    for (int n = 0; n < listing_length; n++) {
        if (table_samples(3)[n] < 0) {
            out = changed_sample(out, n, table_samples(3)[n] + 65536);
        }
    }
    return out;
}

// The amplitude listing as a port prints it that takes the root in double
// and prints that, never narrowing it to the float it stores: each line off
// by at most half a unit in the float's last place.
std::string unnarrowed_amplitudes(const std::string& text, int table)
{
    std::vector<std::string> body = split(text);
    const ComputedValues& exact = computed_values(table);
    for (int n = 0; n < listing_length; n++) {
        const float re = exact.value[spectrum_listing][static_cast<std::size_t>(n)][0];
        const float im = exact.value[spectrum_listing][static_cast<std::size_t>(n)][1];
        const float p = re * re;
        const float q = im * im;
        const float s = p + q;
        char line[96];
        std::snprintf(line, sizeof line, " indice %d\t amplitude:%f ", n, std::sqrt(static_cast<double>(s)));
        body[line_of(amplitude_listing, n)] = line;
    }
    return join(body);
}

std::string first_lines(const std::string& text, std::size_t count)
{
    const std::vector<std::string> body = split(text);
    return join({body.begin(), body.begin() + static_cast<long>(count)});
}

// `text` with its line `number` (from 1) replaced.
std::string replaced_line(const std::string& text, std::size_t number, const std::string& line)
{
    std::vector<std::string> body = split(text);
    body.at(number - 1) = line;
    return join(body);
}

std::string with_crlf(const std::string& text) { return join(split(text), "\r\n"); }

struct HintCase {
    const char* name;
    std::string capture;
    int reference;     // the program whose committed report it is checked against; 0: none given
    std::string hint;  // empty: no hint at all
    std::string absent = {};  // a part the hint must not have
};

// The captures of known causes, each with the hint it must get alone.
std::vector<HintCase> familiar_patterns()
{
    const std::string captures = REPORT_CHECK_CAPTURE_DIR;
    const std::string two = reference_text(2);
    const std::string three = reference_text(3);
    return {
        {"fused multiply-add build", read_file(captures + "/fma_analyse_signal_2.txt"), 2, "fused multiply-add"},
        {"x87 build", read_file(captures + "/x87_analyse_signal_2.txt"), 2, "fused multiply-add or extended-precision"},
        {"positive exponent", conjugated(two), 2, "the transform uses the positive exponent"},
        {"sign of zero", replaced_in_listing(three, spectrum_listing, "-0.000000", "0.000000"), 3,
         "differ only in the sign of values that print as zero"},
        {"comma decimal separator", replaced_in_listing(two, amplitude_listing, ".", ","), 2,
         "comma as decimal separator"},
        {"unsigned samples", unsigned_samples(three), 3, "listed as large positive numbers"},
        // The spectrum is right, so the program had the right sample: its
        // line changed on the way.
        {"one sample off by one", changed_sample(two, 64, 2047), 2,
         "only one line differs, line 69 (sample listing index 64), and no fault of the computation"},
        // Without a reference: this hint belongs to the comparison with the
        // computed report, here of signal_4 on both sides.
        {"wrong table", computed_report_text(4), 0, "the samples are signal_4's"},
        {"started twice", two.substr(0, 9000) + two, 2, "the banner appears again at line"},
        {"a different spectrum", replaced_in_listing(two, spectrum_listing, "result_r:1.0", "result_r:3.0"), 2,
         ""},
        {"flawless", three, 3, ""},
        {"amplitudes printed before they are narrowed", unnarrowed_amplitudes(two, 2), 2,
         "the root is printed as the double it is computed in, before it is narrowed to float"},
        {"CR LF line ends on a different spectrum",
         with_crlf(replaced_in_listing(two, spectrum_listing, "result_r:1.0", "result_r:3.0")), 2, ""},
        {"cut after three 512-byte buffers", "boot\n" + two.substr(0, 1536), 2,
         "and the report part is exactly 1536 bytes, a whole number of buffers: this is what a standard output "
         "that is never flushed does"},
        {"cut after two 512-byte buffers", three.substr(0, 1024), 3, "exactly 1024 bytes, a whole number of buffers"},
        // Each CR counts once, as the stream wrote it.
        {"CR LF, the report part cut after four buffers", "boot\r\n" + with_crlf(two).substr(0, 2048), 2,
         "and the report part is exactly 2048 bytes, a whole number of buffers"},
        // Anywhere else the capture ended there; a stream never flushed
        // leaves whole buffers.
        {"cut in the middle of a line", two.substr(0, 1010), 2, "it stops at line 29, in the sample listing, in "
         "the middle of a line, where the capture ended, at byte 1010, in line 29: ", "flush"},
        {"cut after a whole line", first_lines(two, 300), 2,
         "it stops at line 300, in the spectrum listing, where the capture ended, at byte " +
             std::to_string(first_lines(two, 300).size()) + ", in line 300: ",
         "middle of a line"},
        {"cut after the bit-reversal listing", first_lines(two, line_of(bit_reversal_listing, 127) + 1), 2,
         "it stops at line 262, after the bit-reversal listing, before the spectrum listing, where the capture "
         "ended", "flush"},
        // A TDH line that differs alone: a figure computed otherwise changes
        // most of its digits (summed from bin 1: 1.018716), a byte changed on
        // its way one of them.
        {"TDH line alone, most of its digits", replaced_line(two, 525, "TDH : 1.018716"), 2,
         "only the TDH line differs, in 6 of its 14 characters, and every amplitude it is made of is right: the "
         "distortion figure is computed otherwise", "byte changed"},
        {"TDH line alone, one character", replaced_line(two, 525, "TDH : 0.194377"), 2,
         "only one line differs, line 525 (the TDH line), and no fault of the computation", "distortion"},
    };
}

TEST(Hints, FamiliarPatternsAreNamed)
{
    for (const HintCase& c : familiar_patterns()) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = c.reference == 0 ? check(c.capture) : check_against(c.capture, c.reference);
        if (c.hint.empty()) {
            EXPECT_FALSE(has(outcome.out, "hint:")) << outcome.out;
        } else {
            EXPECT_EQ(count_of(outcome.out, "hint:"), 1) << outcome.out;
            EXPECT_TRUE(has(outcome.out, c.hint)) << outcome.out;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(has(outcome.out, c.absent)) << outcome.out;
        }
    }
}

TEST(Hints, CommaDecimalsStillCompareAsNumbers)
{
    const Outcome outcome = check_against(replaced_in_listing(reference_text(3), spectrum_listing, ".", ","), 3);
    EXPECT_EQ(outcome.status, status_different);
    EXPECT_EQ(outcome.report.problem_count, 128);
    EXPECT_TRUE(has(outcome.err, "capture:265: comma as decimal separator in the spectrum listing")) << outcome.err;
    EXPECT_TRUE(has(outcome.out, "spectrum listing      128 of 128 lines differ, first at index 0, largest "
                                 "difference 0.000000")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "amplitude listing     identical")) << outcome.out;
}

TEST(Hints, FusedMultiplyAddCaptureDiffersWhereItShould)
{
    // Counted with diff against the reference when the capture was made.
    const Outcome outcome = check_against(read_file(std::string(REPORT_CHECK_CAPTURE_DIR) + "/fma_analyse_signal_2.txt"), 2);
    const Comparison diff = compared(outcome, 2);
    EXPECT_EQ(diff.listings[samples_listing].differing, 0);
    EXPECT_EQ(diff.listings[bit_reversal_listing].differing, 0);
    EXPECT_EQ(diff.listings[spectrum_listing].differing + diff.listings[amplitude_listing].differing, 123);
    EXPECT_TRUE(diff.tdh_identical);
    EXPECT_NEAR(diff.listings[spectrum_listing].largest, 0.003906, 1e-9);
    // The first five differing lines with both values (diff shows lines 266
    // and 268 of the capture first: result_r -0.006884 for -0.007735, and
    // -0.000272 for 0.000411), then how many more.
    EXPECT_TRUE(has(outcome.out, "spectrum listing      64 of 128 lines differ, first at index 1, largest difference "
                                 "0.003906 at index 63\n"
                                 "  line 266, index 1: result_r:-0.006884, expected result_r:-0.007735\n"
                                 "  line 268, index 3: result_r:-0.000272, expected result_r:0.000411\n"))
        << outcome.out;
    EXPECT_EQ(count_of(outcome.out, "\n  line 2"), 5) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "  and 59 more differing lines\namplitude listing     59 of 128")) << outcome.out;
}

// A program that started again after its report: the second report's
// differing lines are shown as the first one's are.
TEST(SecondReport, DifferingLinesAreShown)
{
    const std::string two = reference_text(2);
    std::vector<std::string> again = split(two);
    again[line_of(spectrum_listing, 5)] = " indice 5\t result_r:-0.001205\t result_i:-13103.667970 ";
    const Outcome outcome = check_against(two + join(again), 2);
    EXPECT_EQ(outcome.status, status_different);
    // The second report's banner is line 526, its spectrum index 5 line
    // 526 + 264 + 5.
    EXPECT_TRUE(has(outcome.out, "reports: 2 in the capture, each compared: the program started 1 more time(s) after "
                                 "the first (a board in a reset loop, a watchdog, or a log kept across runs)\n"
                                 "report 1: lines 1 to 525, complete: the report judged above\n"
                                 "report 2: lines 526 to 1050, complete: different, 1 listing line(s) differ, 0 layout "
                                 "problem(s)\n"
                                 "report 2: spectrum listing      1 of 128 lines differ, first at index 5, "
                                 "largest difference 0.000001 at index 5\n"
                                 "  line 795, index 5: result_i:-13103.667970, expected result_i:-13103.667969\n"
                                 "result: different\n"))
        << outcome.out;
}

// A board in a reset loop for a whole night prints the same report again
// and again: each start compared, each kept once. More different reports
// than the checker keeps cannot all be compared, and the result says so.
// With nothing to compare with, the starts are still listed, in every form.
TEST(SecondReport, StartsListedWithNothingToCompareWith)
{
    const std::string unreadable = "Calcul FFT 128 points!\n\n\n\n indice 0\t samples_r:x\t samples_i:0 \n";
    const std::string capture = unreadable + unreadable;
    const Outcome outcome = check(capture);
    EXPECT_EQ(outcome.status, status_different);
    EXPECT_TRUE(has(outcome.out, "reports: 2 in the capture: the program started 1 more time(s)")) << outcome.out;
    EXPECT_TRUE(has(outcome.out, "report 1: lines 1 to 5, cut short by the next start: not compared: nothing to "
                                 "compare with\nreport 2: lines 6 to 10, cut short: the report judged above\n"))
        << outcome.out;
    const ReadResult read = read_report(capture.data(), capture.size());
    std::FILE* page = temporary_file();
    ASSERT_TRUE(write_html({judge("capture", reading_of(read), nullptr)}, page));
    EXPECT_TRUE(has(slurp(page), "not compared: nothing to compare with"));
}

TEST(SecondReport, EveryStartComparedAndRepeatsKeptOnce)
{
    const std::string two = reference_text(2);
    std::string loop;
    for (int n = 0; n < 300; n++) {
        loop += two;
    }
    const Outcome repeated = check_against(loop, 2);
    EXPECT_EQ(repeated.status, status_identical);
    EXPECT_TRUE(has(repeated.out, "reports: 300 in the capture, each compared: the program started 299 more time(s)"))
        << repeated.out.substr(0, 2000);
    EXPECT_TRUE(has(repeated.out, "and 280 more reports: 280 identical, 0 identical as far as they go, 0 different, 0 "
                                  "not compared\nresult: identical\n"))
        << repeated.out.substr(repeated.out.size() - 600);

    // Each one different from every other: sample 5 takes the report's number.
    std::string distinct = two;
    const int starts = static_cast<int>(kept_reports) + 3;
    for (int n = 1; n < starts; n++) {
        distinct += changed_sample(two, 5, 10000 + n);
    }
    const Outcome many = check_against(distinct, 2);
    EXPECT_EQ(many.status, status_different);
    EXPECT_TRUE(has(many.out, "and " + std::to_string(starts - 20) + " more reports: 0 identical, 0 identical as "
                              "far as they go, " + std::to_string(starts - 20 - 3) + " different, 3 not compared\n"))
        << many.out.substr(many.out.size() - 600);
}

} // namespace
