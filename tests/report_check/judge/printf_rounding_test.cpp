// The hint for a C library whose %f rounds values just under half a unit of
// the sixth decimal up: the real capture of picolibc on a Cortex-M3, and
// edits of it and of the reference that must not get the hint.
//
// The capture's README says how it was made and which three floats it
// prints wrongly (indices 10, 18 and 102 of the spectrum, result_i); the
// values used below were printed with %.7e from the host build, and are
// checked here against the engine's floats before they are relied on.
#include "capture/report_reader.h"
#include "expected/expected_report.h"
#include "file_text.h"
#include "judge/judge.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string capture_path = std::string(REPORT_CHECK_CAPTURE_DIR) + "/picolibc_analyse_signal_3.txt";
const std::string reference_path = std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_3.txt";

// The text of one spectrum line, index n of signal_3's report.
std::string spectrum_line(const std::string& report, int n)
{
    const std::string start = " indice " + std::to_string(n) + "\t result_r:";
    const std::size_t at = report.find(start);
    EXPECT_NE(at, std::string::npos) << start;
    return report.substr(at, report.find('\n', at) - at);
}

std::string with_line(std::string report, int n, const std::string& line)
{
    const std::string old = spectrum_line(report, n);
    return report.replace(report.find(old), old.size(), line);
}

std::string with_result_i(const std::string& report, int n, const char* printed)
{
    const std::string line = spectrum_line(report, n);
    const std::size_t value = line.find("result_i:") + 9;
    return with_line(report, n, line.substr(0, value) + printed + " ");
}

struct Outcome {
    int status;
    std::string out;
};

Outcome check(const std::string& capture, const Report* reference = nullptr)
{
    std::FILE* out = temporary_file();
    std::FILE* err = temporary_file();
    const ReadResult read = read_report(capture.data(), capture.size());
    const int status = write_text(judge("capture", reading_of(read), reference), out, err);
    std::fclose(err);
    return {status, slurp(out)};
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) {
        n++;
    }
    return n;
}

const char* const rounding_hint = "the port's C library rounds %f wrongly for these values";

TEST(PrintfRounding, TheValuesOfTheCaptureAreWhereItsREADMESays)
{
    const ComputedValues& exact = computed_values(3);
    const int indices[] = {10, 18, 102};
    for (const int n : indices) {
        const double value = exact.value[spectrum_listing][static_cast<std::size_t>(n)][1];
        EXPECT_GE(std::fabs(value), 4.5e-7) << n;
        EXPECT_LT(std::fabs(value), 5e-7) << n;
    }
    // Just outside the range on either side: printed correctly as 0.000000
    // (34: 4.02e-7) and as -0.000001 (116: -5.07e-7).
    EXPECT_LT(std::fabs(exact.value[spectrum_listing][34][1]), 4.5e-7);
    EXPECT_GE(std::fabs(exact.value[spectrum_listing][116][1]), 5e-7);
    EXPECT_NE(spectrum_line(read_file(reference_path), 116).find("result_i:-0.000001 "), std::string::npos);
}

TEST(PrintfRounding, PicolibcCaptureGetsTheHintAndNothingElse)
{
    const Outcome outcome = check(read_file(capture_path));
    EXPECT_EQ(outcome.status, status_different);
    EXPECT_EQ(count_of(outcome.out, "hint:"), 1) << outcome.out;
    EXPECT_EQ(count_of(outcome.out, rounding_hint), 1) << outcome.out;
    EXPECT_NE(outcome.out.find("spectrum listing      3 of 128 lines differ, first at index 10"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("amplitude listing     identical"), std::string::npos) << outcome.out;
}

struct Case {
    const char* name;
    std::string capture;
    bool hint;
};

TEST(PrintfRounding, OnlyExactlyThoseDifferencesGetTheHint)
{
    const std::string capture = read_file(capture_path);
    const std::string reference = read_file(reference_path);
    const Case cases[] = {
        {"one of the three lines alone", with_result_i(reference, 18, "0.000001"), true},
        {"a value under 4.5e-7 rounded up", with_result_i(capture, 34, "0.000001"), false},
        {"a negative one printed without its sign", with_result_i(capture, 102, "0.000001"), false},
        {"rounded up by two units", with_result_i(capture, 10, "0.000002"), false},
        {"and a value that really differs", with_result_i(capture, 5, "-26199.792969"), false},
        {"and a sample that differs",
         [&] {
             std::string text = capture;
             const std::string line = " indice 7\t samples_r:3338\t samples_i:0 ";
             return text.replace(text.find(line), line.size(), " indice 7\t samples_r:3339\t samples_i:0 ");
         }(),
         false},
        {"the reference itself", reference, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = check(c.capture);
        EXPECT_EQ(count_of(outcome.out, rounding_hint), c.hint ? 1 : 0) << outcome.out;
    }
}

TEST(PrintfRounding, HintAlsoAgainstTheReferenceFile)
{
    const std::string reference_text = read_file(reference_path);
    const ReadResult reference = read_report(reference_text.data(), reference_text.size());
    ASSERT_TRUE(reference.report.complete);
    const Outcome outcome = check(read_file(capture_path), &reference.report);
    EXPECT_EQ(count_of(outcome.out, "hint:"), 1) << outcome.out;
    EXPECT_EQ(count_of(outcome.out, rounding_hint), 1) << outcome.out;
}

} // namespace
