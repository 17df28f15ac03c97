// Each cause the hints name, on captures of real builds that have that
// fault (tests/report_check/captures/README.md says how each was made and
// what it measured), and one, a few and more hand-edited lines: each gets
// its own hint and no other. The captures are checked as the command line
// does by default, against the report computed for the samples they list.
#include "capture/report_reader.h"
#include "expected/expected_report.h"
#include "file_text.h"
#include "judge/judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string capture_file(const std::string& name)
{
    return read_file(std::string(REPORT_CHECK_CAPTURE_DIR) + "/" + name);
}

std::string reference_file(int table)
{
    return read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_" + std::to_string(table) + ".txt");
}

// The text with its line `number` (from 1) replaced.
std::string with_line(const std::string& text, long number, const std::string& line)
{
    std::size_t start = 0;
    for (long n = 1; n < number; n++) {
        start = text.find('\n', start) + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(0, start) + line + text.substr(end);
}

std::vector<std::string> causes_of(const std::string& capture)
{
    const ReadResult read = read_report(capture.data(), capture.size());
    std::vector<std::string> causes;
    for (const Hint& hint : judge("capture", reading_of(read), nullptr).hints) {
        causes.emplace_back(hint.cause);
    }
    return causes;
}

struct CauseCase {
    const char* name;
    std::string capture;
    std::vector<std::string> causes;
};

TEST(HintsFitTheEvidence, EachCauseGetsItsHintAndNoOther)
{
    const std::string two = reference_file(2);
    const std::string three = reference_file(3);
    // Line 270 is spectrum index 5 of signal_2: result_i -13103.667969;
    // line 400 its amplitude; line 10 sample 5, 2967.
    const std::string spectrum_digit =
        with_line(two, 270, " indice 5\t result_r:-0.001205\t result_i:-13103.667970 ");
    const std::string three_lines = with_line(with_line(spectrum_digit, 400, " indice 5\t amplitude:13103.667970 "),
                                              10, " indice 5\t samples_r:2968\t samples_i:0 ");
    // A section break of two empty lines come with one, as LAVA's log makes
    // of a console that ends its lines in LF alone; in a capture that is not
    // a LAVA log it is no sign of LAVA.
    std::string lost_empty_line = two;
    lost_empty_line.erase(lost_empty_line.find("\n\n\n indice 0 correspond"), 1);
    const CauseCase cases[] = {
        {"fused multiply-add, signal_2", capture_file("fma_analyse_signal_2.txt"), {"fused_or_extended"}},
        {"fused multiply-add, signal_3", capture_file("fma_analyse_signal_3.txt"), {"fused_or_extended"}},
        {"fused multiply-add, a user's samples", capture_file("fma_analyse_samples_noisy_capture.txt"),
         {"fused_or_extended"}},
        {"x87, signal_2", capture_file("x87_analyse_signal_2.txt"), {"fused_or_extended"}},
        {"x87, signal_3", capture_file("x87_analyse_signal_3.txt"), {"fused_or_extended"}},
        {"picolibc's %f", capture_file("picolibc_analyse_signal_3.txt"), {"printf_rounds_twice"}},
        {"approximated root", capture_file("approximate_root_analyse_signal_2.txt"), {"approximate_root"}},
        {"double root printed", capture_file("wide_root_analyse_signal_2.txt"), {"wide_root"}},
        {"table rounded", capture_file("rounded_table_analyse_signal_2.txt"), {"table_rounded"}},
        {"table in single precision", capture_file("single_precision_table_analyse_signal_2.txt"),
         {"table_in_single_precision"}},
        {"one spectrum digit", spectrum_digit, {"few_lines"}},
        {"one amplitude digit", with_line(two, 400, " indice 5\t amplitude:13103.667970 "), {"few_lines"}},
        {"one sample off by one, the spectrum right", with_line(two, 10, " indice 5\t samples_r:2968\t samples_i:0 "),
         {"few_lines"}},
        {"entry 64 off by one, the spectrum right", with_line(two, 69, " indice 64\t samples_r:2047\t samples_i:0 "),
         {"few_lines"}},
        {"the TDH line alone", with_line(three, 525, "TDH : 0.245828"), {"few_lines"}},
        {"a garbled byte", with_line(two, 270, " indice 5\t result_r:-0.001205\t result_i:-13103.66#969 "),
         {"few_lines"}},
        {"three lines", three_lines, {"few_lines"}},
        // Four edited lines are more than a line's transmission, fewer than
        // any cause: no hint.
        {"four lines", with_line(three_lines, 525, "TDH : 0.194377"), {}},
        {"identical", two, {}},
        {"an empty line lost, not in a LAVA log", lost_empty_line, {}},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(causes_of(c.capture), c.causes);
    }
}

// The first `count` lines of the text.
std::string first_lines(const std::string& text, int count)
{
    std::size_t end = 0;
    for (int n = 0; n < count; n++) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Two reports' lines taken by turns, as one console shows two boards' lines.
std::string interleaved(const std::string& a, const std::string& b)
{
    const std::vector<std::string> first = lines_of(a);
    const std::vector<std::string> second = lines_of(b);
    std::string out;
    for (std::size_t n = 0; n < first.size() && n < second.size(); n++) {
        out += first[n] + second[n];
    }
    return out;
}

// Where several causes are found, the hints come in one order, the report's
// shape before the arithmetic: the order the checker's table tries them in.
TEST(HintsFitTheEvidence, SeveralCausesInOneOrder)
{
    const std::string fma = capture_file("fma_analyse_signal_2.txt");
    const CauseCase cases[] = {
        {"started twice, cut short, fused multiply-add", first_lines(fma, 100) + first_lines(fma, 450),
         {"cut_short", "started_twice", "fused_or_extended"}},
        {"two reports by turns, cut short", first_lines(interleaved(reference_file(2), fma), 900),
         {"cut_short", "two_sources"}},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(causes_of(c.capture), c.causes);
    }
}

// The hint for a few lines names them, with their line numbers.
TEST(HintsFitTheEvidence, FewLinesAreNamed)
{
    const std::string capture =
        with_line(with_line(reference_file(2), 270, " indice 5\t result_r:-0.001205\t result_i:-13103.667970 "), 525,
                  "TDH : 0.194377");
    const ReadResult read = read_report(capture.data(), capture.size());
    const Verdict verdict = judge("capture", reading_of(read), nullptr);
    ASSERT_EQ(verdict.hints.size(), 1U);
    EXPECT_EQ(verdict.hints[0].text.rfind("only 2 lines differ, line 270 (spectrum listing index 5), line 525 (the "
                                          "TDH line), and no fault of the computation changes so few",
                                          0),
              0U)
        << verdict.hints[0].text;
}

} // namespace
