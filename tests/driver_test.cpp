// The analysis run in-process: the report's layout from its own rules, the
// listings against independent oracles, and the amplitude and distortion
// steps on prepared spectra.
#include "Signaux.h"
#include "analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename Step>
std::string captured(Step step)
{
    testing::internal::CaptureStdout();
    step();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line feed";
    return lines;
}

std::string format(const char* pattern, int index, double value)
{
    char line[128];
    std::snprintf(line, sizeof line, pattern, index, value);
    return line;
}

int reverse_bits(int value)
{
    int reversed = 0;
    for (int b = 0; b < 7; b++) {
        reversed = (reversed << 1) | ((value >> b) & 1);
    }
    return reversed;
}

struct RunCase {
    const char* program;
    void (*run)();  // run_analysis for the program's table
    const std::int16_t* table;
    const char* tdh_line;
    float tdh;  // the stored figure
};

class FullRun : public testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        report = captured(GetParam().run);
        lines = split_lines(report);
    }

    std::string report;
    std::vector<std::string> lines;
};

// Line numbers (0-based) where each 128-line listing starts: banner text and
// its empty line, then a section break (two empty lines) before each listing.
constexpr std::size_t samples_at = 4;
constexpr std::size_t reversal_at = samples_at + 128 + 2;
constexpr std::size_t spectrum_at = reversal_at + 128 + 2;
constexpr std::size_t amplitude_at = spectrum_at + 128 + 2;
constexpr std::size_t tdh_at = amplitude_at + 128 + 2;

TEST_P(FullRun, LayoutFollowsItsRules)
{
    ASSERT_EQ(lines.size(), 525U);
    EXPECT_EQ(report.substr(0, 26), "Calcul FFT 128 points!\n\n\n\n") << "banner, then three empty lines";
    for (std::size_t start : {reversal_at, spectrum_at, amplitude_at, tdh_at}) {
        EXPECT_EQ(lines[start - 2], "") << "section break before line " << start;
        EXPECT_EQ(lines[start - 1], "") << "section break before line " << start;
    }
    for (int k = 0; k < 128; k++) {
        const std::string index = " indice " + std::to_string(k);
        const auto at = static_cast<std::size_t>(k);
        EXPECT_EQ(lines[samples_at + at].rfind(index + "\t samples_r:", 0), 0U) << lines[samples_at + at];
        EXPECT_EQ(lines[reversal_at + at].rfind(index + " correspond a ", 0), 0U) << lines[reversal_at + at];
        EXPECT_EQ(lines[spectrum_at + at].rfind(index + "\t result_r:", 0), 0U) << lines[spectrum_at + at];
        EXPECT_EQ(lines[amplitude_at + at].rfind(index + "\t amplitude:", 0), 0U) << lines[amplitude_at + at];
    }
    EXPECT_EQ(lines[tdh_at], GetParam().tdh_line);
}

TEST_P(FullRun, SampleAndReversalListingsFromTheirOracles)
{
    ASSERT_EQ(lines.size(), 525U);
    for (int k = 0; k < 128; k++) {
        const auto at = static_cast<std::size_t>(k);
        EXPECT_EQ(lines[samples_at + at], " indice " + std::to_string(k) + "\t samples_r:" +
                                              std::to_string(GetParam().table[k]) + "\t samples_i:0 ");
        EXPECT_EQ(lines[reversal_at + at],
                  " indice " + std::to_string(k) + " correspond a " + std::to_string(reverse_bits(k)));
    }
}

TEST_P(FullRun, SpectrumAndAmplitudeListingsShowTheStoredFloats)
{
    ASSERT_EQ(lines.size(), 525U);
    for (int k = 0; k < 128; k++) {
        const auto at = static_cast<std::size_t>(k);
        char expected[160];
        std::snprintf(expected, sizeof expected, " indice %d\t result_r:%f\t result_i:%f ", k,
                      static_cast<double>(result_r[at]), static_cast<double>(result_i[at]));
        EXPECT_EQ(lines[spectrum_at + at], expected);
        const float p = result_r[at] * result_r[at];
        const float q = result_i[at] * result_i[at];
        const float narrowed = static_cast<float>(std::sqrt(static_cast<double>(p + q)));
        EXPECT_EQ(amplitude_f[at], narrowed) << "bin " << k;
        EXPECT_EQ(lines[amplitude_at + at], format(" indice %d\t amplitude:%f ", k, static_cast<double>(narrowed)));
    }
}

// The printed figure has six decimals; the stored float is pinned exactly
// (nine digits name one float). The values come from tests/float32_oracle.py
// --values, the run computed again in Python with every float operation
// rounded on its own, whose listings equal the reference reports. A TDH
// divided in float instead of double moves analyse_signal_3's by one unit in
// the last place.
TEST_P(FullRun, StoredFigureIsExact)
{
    EXPECT_EQ(TDH, GetParam().tdh);
}

// The committed reference reports were produced by this build and accepted
// only after the tests above (rule-built tables, per-bit reversal, layout)
// and the exact-DFT and check-value tests of the engine had passed, and
// after their TDH lines and bins 0, 1 and 64 had been read against the
// known check values. They pin every digit, so that any change to a single
// rounding step shows up here and in the end-to-end tests.
TEST_P(FullRun, EqualsTheReferenceReport)
{
    const std::string path = std::string(ANALYSER_REFERENCE_DIR) + "/" + GetParam().program + ".txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream reference;
    reference << file.rdbuf();
    EXPECT_TRUE(reference.str() == report) << "report differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, FullRun,
                         testing::Values(RunCase{"analyse_signal_2", run_analysis<signal_2>, signal_2, "TDH : 0.194376", 0.194376349F},
                                         RunCase{"analyse_signal_3", run_analysis<signal_3>, signal_3, "TDH : 0.245827", 0.245826587F}),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.program); });

TEST(FullRunValues, Signal2AmplitudesOfBinZeroAndEvenBinsAreExact)
{
    captured(run_analysis<signal_2>);
    EXPECT_EQ(amplitude_f[0], 262081.0F);
    for (int k = 2; k <= 126; k += 2) {
        EXPECT_EQ(amplitude_f[k], 1.0F) << "bin " << k;
    }
}

TEST(FullRunValues, NegativeSamplesReachTheTransform)
{
    const std::string report = captured(run_analysis<signal_3>);
    EXPECT_NE(report.find(" indice 89\t samples_r:-35\t samples_i:0 \n"), std::string::npos);
    EXPECT_EQ(samples_r[92], -130);
    EXPECT_EQ(result_r[0], 262096.0F);  // the sum of all samples, negatives included
}

class Steps : public testing::Test {
protected:
    void SetUp() override
    {
        std::fill(std::begin(result_r), std::end(result_r), 0.0F);
        std::fill(std::begin(result_i), std::end(result_i), 0.0F);
        std::fill(std::begin(amplitude_f), std::end(amplitude_f), 0.0F);
        accumulator = 123.0F;  // a stale sum must not leak into the figure
    }
    static std::string distortion() { return captured(distortion_step); }
};

TEST_F(Steps, AmplitudeListingShowsTheNarrowedRoot)
{
    result_r[3] = 3.0F;
    result_i[3] = -4.0F;
    result_r[7] = 10000000.0F;  // root 14142135.62..., stored as 14142136
    result_i[7] = 10000000.0F;
    const std::vector<std::string> lines = split_lines(captured(amplitude_step));
    ASSERT_EQ(lines.size(), 128U);
    EXPECT_EQ(lines[0], " indice 0\t amplitude:0.000000 ");
    EXPECT_EQ(lines[3], " indice 3\t amplitude:5.000000 ");
    EXPECT_EQ(lines[7], " indice 7\t amplitude:14142136.000000 ");
    EXPECT_EQ(lines[127], " indice 127\t amplitude:0.000000 ");
}

TEST_F(Steps, OnlyBinsTwoToTwentyFiveCount)
{
    amplitude_f[1] = 4.0F;
    amplitude_f[2] = 1.0F;
    amplitude_f[25] = 1.0F;
    EXPECT_EQ(distortion(), "TDH : 0.353553\n");
    const float reference = TDH;
    amplitude_f[0] = 1.0e6F;
    for (int k = 26; k < 128; k++) {
        amplitude_f[k] = 1000.0F + static_cast<float>(k);
    }
    distortion();
    EXPECT_EQ(TDH, reference);
    EXPECT_EQ(accumulator, 2.0F);
}

// The line shows the stored float, not the double ratio it was narrowed from.
// With one harmonic of 8.0018 over a fundamental of 1 the two print
// differently: the float 8.00179958 as 8.001800, the double 8.00179938 as
// 8.001799 (worked out with Python's struct, rounding each step to float32).
// The built-in tables never reach such a case.
TEST_F(Steps, PrintedFigureIsTheStoredFloat)
{
    amplitude_f[1] = 1.0F;
    amplitude_f[3] = 8.0018F;
    EXPECT_EQ(distortion(), "TDH : 8.001800\n");
    EXPECT_EQ(TDH, 8.00179958F);
}

TEST_F(Steps, FigureVariesInverselyWithTheFundamental)
{
    amplitude_f[1] = 3.0F;
    amplitude_f[3] = 0.5F;
    amplitude_f[5] = 0.25F;
    distortion();
    const float single = TDH;
    amplitude_f[1] = 6.0F;
    distortion();
    EXPECT_EQ(TDH, single / 2.0F);
}

TEST_F(Steps, NoHarmonicsGiveExactlyZero)
{
    amplitude_f[0] = 5000.0F;
    amplitude_f[1] = 131000.0F;
    amplitude_f[64] = 7.0F;
    EXPECT_EQ(distortion(), "TDH : 0.000000\n");
    EXPECT_EQ(TDH, 0.0F);
    EXPECT_FALSE(std::signbit(TDH));
}

TEST_F(Steps, ZeroSpectrumGivesZeroAmplitudesAndNotANumber)
{
    const std::vector<std::string> lines = split_lines(captured(amplitude_step));
    ASSERT_EQ(lines.size(), 128U);
    for (int k = 0; k < 128; k++) {
        EXPECT_EQ(lines[static_cast<std::size_t>(k)], " indice " + std::to_string(k) + "\t amplitude:0.000000 ");
    }
    const std::string line = distortion();
    EXPECT_TRUE(std::isnan(TDH));
    EXPECT_EQ(line.rfind("TDH : ", 0), 0U);
    EXPECT_NE(line.find("nan"), std::string::npos) << line;
}

TEST_F(Steps, ZeroFundamentalWithHarmonicsGivesInfinity)
{
    amplitude_f[2] = 1.0F;
    distortion();
    EXPECT_EQ(TDH, std::numeric_limits<float>::infinity());
}

}  // namespace
