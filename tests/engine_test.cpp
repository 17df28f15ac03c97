// The bit-reversed ordering and the transform, against independent oracles:
// a per-bit reversal, an exact DFT in long double, and the known check values
// of the small transforms and of the drifting twiddles.
#include "Signaux.h"
#include "fft.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <vector>

// The engine reads this table by name; the analysis run defines it.
#include "analysis.h"

namespace {

int reverse_bits(int value, int bits)
{
    int reversed = 0;
    for (int b = 0; b < bits; b++) {
        reversed = (reversed << 1) | ((value >> b) & 1);
    }
    return reversed;
}

TEST(BitReverse, MatchesPerBitReversal)
{
    std::array<std::uint16_t, 128> table{};
    bit_reverse(table.data());
    for (int k = 0; k < 128; k++) {
        EXPECT_EQ(table[static_cast<std::size_t>(k)], reverse_bits(k, 7)) << "entry " << k;
    }
}

TEST(BitReverse, KnownEntries)
{
    std::array<std::uint16_t, 128> table{};
    bit_reverse(table.data());
    const int first16[] = {0, 64, 32, 96, 16, 80, 48, 112, 8, 72, 40, 104, 24, 88, 56, 120};
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(table[static_cast<std::size_t>(k)], first16[k]) << "entry " << k;
    }
    EXPECT_EQ(table[64], 1);
    EXPECT_EQ(table[127], 127);
}

TEST(BitReverse, IsAnInvolutionWithSixteenFixedPoints)
{
    std::array<std::uint16_t, 128> table{};
    bit_reverse(table.data());
    std::vector<int> fixed;
    for (int k = 0; k < 128; k++) {
        ASSERT_LT(table[static_cast<std::size_t>(k)], 128);
        EXPECT_EQ(table[table[static_cast<std::size_t>(k)]], k);
        if (table[static_cast<std::size_t>(k)] == k) {
            fixed.push_back(k);
        }
    }
    EXPECT_EQ(fixed, (std::vector<int>{0, 8, 20, 28, 34, 42, 54, 62, 65, 73, 85, 93, 99, 107, 119, 127}));
}

TEST(BitReverse, IgnoresPreviousContents)
{
    std::array<std::uint16_t, 128> clean{};
    std::array<std::uint16_t, 128> dirty{};
    dirty.fill(0xBEEF);
    bit_reverse(clean.data());
    bit_reverse(dirty.data());
    EXPECT_EQ(clean, dirty);
}

class ReOrderTest : public testing::Test {
protected:
    void SetUp() override { bit_reverse(indice); }

    void reorder(const std::int16_t* xr, const std::int16_t* xi)
    {
        // Stale contents must play no part.
        rr.fill(12345.0F);
        ri.fill(-777.0F);
        re_order_sample(xr, xi, rr.data(), ri.data());
    }

    std::array<float, 128> rr{};
    std::array<float, 128> ri{};
};

TEST_F(ReOrderTest, ScattersToTheReversedPositionKeepingSigns)
{
    std::array<std::int16_t, 128> xr{};
    std::array<std::int16_t, 128> xi{};
    for (int t = 0; t < 128; t++) {
        xr[static_cast<std::size_t>(t)] = static_cast<std::int16_t>(t * 251 - 16000);  // negative and positive
        xi[static_cast<std::size_t>(t)] = static_cast<std::int16_t>(-t);
    }
    xr[5] = -32768;
    xr[6] = 32767;
    reorder(xr.data(), xi.data());
    for (int t = 0; t < 128; t++) {
        const auto at = static_cast<std::size_t>(reverse_bits(t, 7));
        EXPECT_EQ(rr[at], static_cast<float>(xr[static_cast<std::size_t>(t)])) << "natural index " << t;
        EXPECT_EQ(ri[at], static_cast<float>(xi[static_cast<std::size_t>(t)])) << "natural index " << t;
    }
    EXPECT_EQ(rr[0], xr[0]);
    EXPECT_EQ(rr[64], xr[1]);
    EXPECT_EQ(rr[1], xr[64]);
    EXPECT_EQ(rr[127], xr[127]);
}

TEST_F(ReOrderTest, TestTablesArriveInBitReversedOrder)
{
    const std::array<std::int16_t, 128> zero{};
    reorder(signal_2, zero.data());
    const float expected_2[] = {2048, 2048, 3958, 137, 3591, 504, 3591, 504};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(rr[static_cast<std::size_t>(k)], expected_2[k]) << "signal_2 entry " << k;
    }
    for (float v : ri) {
        EXPECT_EQ(v, 0.0F);
    }
    reorder(signal_3, zero.data());
    const float expected_3[] = {2048, 2048, 4211, -115, 2999, 1096, 2999, 1096};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(rr[static_cast<std::size_t>(k)], expected_3[k]) << "signal_3 entry " << k;
    }
}

// An n-point input given in natural order, placed in bit-reversed order.
struct Points {
    std::vector<float> x;
    std::vector<float> y;
};

Points bit_reversed(const std::vector<float>& natural_x, int m)
{
    const std::size_t n = natural_x.size();
    Points p{std::vector<float>(n), std::vector<float>(n, 0.0F)};
    for (std::size_t t = 0; t < n; t++) {
        p.x[static_cast<std::size_t>(reverse_bits(static_cast<int>(t), m))] = natural_x[t];
    }
    return p;
}

TEST(Fft, TwoPoints)
{
    float x[] = {3.0F, 5.0F};
    float y[] = {1.0F, -2.0F};
    fft(2, 1, x, y);
    EXPECT_EQ(x[0], 8.0F);
    EXPECT_EQ(x[1], -2.0F);
    EXPECT_EQ(y[0], -1.0F);
    EXPECT_EQ(y[1], 3.0F);
}

TEST(Fft, FourPointImpulseShowsTheNegativeExponent)
{
    float x[] = {0.0F, 0.0F, 1.0F, 0.0F};  // impulse at natural index 1, bit-reversed
    float y[] = {0.0F, 0.0F, 0.0F, 0.0F};
    fft(4, 2, x, y);
    // The quarter-turn cosine is that of the float angle -1.57079637, not 0.
    // Nine significant digits name one float: the values are exact.
    EXPECT_EQ(x[0], 1.0F);
    EXPECT_EQ(y[0], 0.0F);
    EXPECT_EQ(x[1], -4.37113883e-08F);
    EXPECT_EQ(y[1], -1.0F);
    EXPECT_EQ(x[2], -1.0F);
    EXPECT_EQ(y[2], 0.0F);
    EXPECT_EQ(x[3], 4.37113883e-08F);
    EXPECT_EQ(y[3], 1.0F);
}

TEST(Fft, ZeroPassesLeaveTheInput)
{
    float x[] = {1.5F, -2.0F, 7.0F};
    float y[] = {0.25F, 3.0F, -9.0F};
    fft(1, 0, x, y);
    fft(3, -1, x, y);
    EXPECT_EQ(x[0], 1.5F);
    EXPECT_EQ(x[2], 7.0F);
    EXPECT_EQ(y[1], 3.0F);
    EXPECT_EQ(y[2], -9.0F);
}

TEST(Fft, ImpulseAtZeroIsFlat)
{
    std::vector<float> natural(128, 0.0F);
    natural[0] = 1.0F;
    Points p = bit_reversed(natural, 7);
    fft(128, 7, p.x.data(), p.y.data());
    for (int k = 0; k < 128; k++) {
        EXPECT_EQ(p.x[static_cast<std::size_t>(k)], 1.0F) << "bin " << k;
        EXPECT_EQ(p.y[static_cast<std::size_t>(k)], 0.0F) << "bin " << k;
    }
}

TEST(Fft, ConstantInputGoesToBinZeroOnly)
{
    for (float v : {1.0F, -3.0F, 2047.0F}) {
        Points p{std::vector<float>(128, v), std::vector<float>(128, 0.0F)};
        fft(128, 7, p.x.data(), p.y.data());
        EXPECT_EQ(p.x[0], 128.0F * v);
        EXPECT_EQ(p.y[0], 0.0F);
        for (int k = 1; k < 128; k++) {
            const float re = p.x[static_cast<std::size_t>(k)];
            const float im = p.y[static_cast<std::size_t>(k)];
            EXPECT_TRUE(re == 0.0F && !std::signbit(re)) << "v " << v << " bin " << k << " re " << re;
            EXPECT_TRUE(im == 0.0F && !std::signbit(im)) << "v " << v << " bin " << k << " im " << im;
        }
    }
}

// With a unit impulse at natural index 1, the last pass meets a top half of
// zeros and a bottom half of ones, so bin j (j < n/2) holds that pass's
// twiddle c + i*s exactly: the accumulated angle becomes visible. The
// known eight digits of each twiddle, extended to the nine that name one
// float by tests/float32_oracle.py --values, the run computed again in
// Python with every float operation rounded on its own.
TEST(Fft, TwiddlesDriftWithTheAccumulatedAngle)
{
    struct Twiddle {
        int n2, j;
        float c, s;
    };
    const Twiddle rows[] = {
        {4, 1, -4.37113883e-08F, -1.0F},
        {8, 2, -4.37113883e-08F, -1.0F},
        {16, 4, -4.37113883e-08F, -1.0F},
        {32, 8, 7.54979013e-08F, -1.0F},
        {64, 16, -1.62920685e-07F, -1.0F},
        // 32 float additions of e, not the float value of 32 * e, whose
        // cosine would be -4.37113883e-08.
        {128, 32, -4.01339264e-07F, -1.0F},
        {128, 63, -0.99879539F, -0.0490693934F},
        // Further rows: twiddles whose cosine or sine, taken by this C
        // library's float cosf or sinf of the same angle, comes out one unit
        // in the last place away from cos or sin in double rounded to float.
        // From the same Python computation.
        {64, 3, 0.956940353F, -0.290284663F},
        {128, 11, 0.857728601F, -0.514102757F},
        {128, 33, -0.0490680933F, -0.99879545F},
        {128, 37, -0.242980659F, -0.970031142F},
    };
    for (const Twiddle& t : rows) {
        int m = 0;
        while ((1 << m) < t.n2) {
            m++;
        }
        std::vector<float> natural(static_cast<std::size_t>(t.n2), 0.0F);
        natural[1] = 1.0F;
        Points p = bit_reversed(natural, m);
        fft(t.n2, m, p.x.data(), p.y.data());
        const float c = p.x[static_cast<std::size_t>(t.j)];
        const float s = p.y[static_cast<std::size_t>(t.j)];
        EXPECT_EQ(c, t.c) << "n2 " << t.n2 << " j " << t.j << ": c " << std::setprecision(9) << c;
        EXPECT_EQ(s, t.s) << "n2 " << t.n2 << " j " << t.j << ": s " << std::setprecision(9) << s;
    }
}

struct SignalCase {
    const char* name;
    const std::int16_t* table;
    float bin0, bin64;
    float bin1_r, bin1_i;
};

class SignalSpectrum : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        std::vector<float> natural(GetParam().table, GetParam().table + 128);
        p = bit_reversed(natural, 7);
        fft(128, 7, p.x.data(), p.y.data());
    }
    Points p;
};

TEST_P(SignalSpectrum, StaysCloseToTheExactDft)
{
    // Exact DFT in long double. The single-precision result, with its drifting
    // twiddles, stays within about 0.12 of it in every bin; a wrong twiddle,
    // sign or ordering moves some bin by hundreds or more.
    const long double pi = std::acos(-1.0L);
    long double worst = 0.0L;
    for (int k = 0; k < 128; k++) {
        long double re = 0.0L;
        long double im = 0.0L;
        for (int t = 0; t < 128; t++) {
            const long double angle = -2.0L * pi * static_cast<long double>((k * t) % 128) / 128.0L;
            re += GetParam().table[t] * std::cos(angle);
            im += GetParam().table[t] * std::sin(angle);
        }
        const long double dr = std::fabs(re - p.x[static_cast<std::size_t>(k)]);
        const long double di = std::fabs(im - p.y[static_cast<std::size_t>(k)]);
        worst = std::max(worst, std::max(dr, di));
        EXPECT_LT(dr, 0.2L) << "bin " << k << " real";
        EXPECT_LT(di, 0.2L) << "bin " << k << " imaginary";
    }
    RecordProperty("largest_error", std::to_string(static_cast<double>(worst)));
}

TEST_P(SignalSpectrum, KnownBins)
{
    const SignalCase& s = GetParam();
    // Bins 0 and 64 pass through twiddles 1 + 0i only: exact for integers.
    EXPECT_EQ(p.x[0], s.bin0);
    EXPECT_EQ(p.y[0], 0.0F);
    EXPECT_EQ(p.x[64], s.bin64);
    EXPECT_EQ(p.y[64], 0.0F);
    // Exact twiddles or double-precision arithmetic give other values here.
    // The real part's nine known digits name one float: it is exact.
    EXPECT_EQ(p.x[1], s.bin1_r);
    EXPECT_EQ(p.y[1], s.bin1_i);
}

INSTANTIATE_TEST_SUITE_P(
    TestTables, SignalSpectrum,
    testing::Values(SignalCase{"signal_2", signal_2, 262081.0F, 1.0F, -0.00773538044F, -131004.9609375F},
                    SignalCase{"signal_3", signal_3, 262096.0F, 0.0F, -0.00482776761F, -130985.7578125F}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
