// The test tables against the rule they are built from, and against the
// check values and invariants that describe them.
#include "Signaux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// One sine term of a table: order is the number of full cycles across the 128 entries, amplitude
// its weight before scaling by 2047.
struct Harmonic {
    int order;
    double amplitude;
};

// A table with the terms that generate it and literal expected values, so the table is checked
// both by recomputation and against fixed numbers.
struct TableCase {
    const char* name;
    const std::int16_t* table;
    std::vector<Harmonic> harmonics;
    std::array<int, 8> first_eight;
    int at32, at64, at96, at127;
    long sum;
    int minimum, maximum, below_zero, above_4095;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<TableCase>& table_cases()
{
    static const std::vector<TableCase> cases = {
        {"signal_1", signal_1, {{1, 1.0}, {3, 1.0 / 3}, {5, 1.0 / 5}},
         {2048, 2348, 2639, 2915, 3166, 3389, 3577, 3727}, 3822, 2048, 273, 1747, 262081, 139, 3956, 0, 0},
        {"signal_2", signal_2, {{1, 1.0}, {3, 1.0 / 6}, {5, 1.0 / 10}},
         {2048, 2248, 2444, 2631, 2807, 2967, 3109, 3232}, 3958, 2048, 137, 1847, 262081, 137, 3958, 0, 0},
        {"signal_3", signal_3, {{1, 1.0}, {5, 1.0 / 5}, {7, 1.0 / 7}},
         {2048, 2346, 2627, 2874, 3074, 3220, 3307, 3338}, 4211, 2048, -115, 1749, 262096, -130, 4226, 15, 15},
        {"signal_4", signal_4, {{1, 1.0}, {7, 1.0 / 7}, {11, 1.0 / 11}},
         {2048, 2342, 2598, 2785, 2888, 2914, 2881, 2823}, 3616, 2048, 479, 1753, 262093, -245, 4341, 12, 12},
    };
    return cases;
}

// The rule, evaluated in double precision and truncated toward zero.
std::int16_t rule_entry(const std::vector<Harmonic>& harmonics, int n)
{
    const double pi = std::acos(-1.0);
    double sum = 0.0;
    for (const Harmonic& h : harmonics) {
        // For signal_1 at n = 32 the three sines are 1, -1 and 1, so the sum is 1 - 1/3 + 1/5 =
        // 0.8667, and the entry is 1774.07 + 2048, cut to 3822.
        sum += h.amplitude * std::sin(2.0 * pi * h.order * n / 128.0);
    }
    // The offset is added before truncating, so the direction of the cut depends on the sign of
    // the finished entry, not on that of the sine sum.
    return static_cast<std::int16_t>(std::trunc(sum * 2047.0 + 2048.0));
}

class TableTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableTest, EveryEntryFollowsTheRule)
{
    const TableCase& t = GetParam();
    for (int n = 0; n < 128; n++) {
        // Entries 0 and 64 are exactly 2048; a rounding of sin(pi) below zero
        // must not truncate them to 2047.
        const std::int16_t expected = (n == 0 || n == 64) ? std::int16_t{2048} : rule_entry(t.harmonics, n);
        EXPECT_EQ(t.table[n], expected) << t.name << " entry " << n;
    }
}

TEST_P(TableTest, CheckValues)
{
    const TableCase& t = GetParam();
    for (int n = 0; n < 8; n++) {
        EXPECT_EQ(t.table[n], t.first_eight[static_cast<std::size_t>(n)]) << t.name << " entry " << n;
    }
    EXPECT_EQ(t.table[32], t.at32);
    EXPECT_EQ(t.table[64], t.at64);
    EXPECT_EQ(t.table[96], t.at96);
    EXPECT_EQ(t.table[127], t.at127);
    // The 0L start value makes the running total a long. For signal_1 the sum is 4096 from entries
    // 0 and 64 plus 63 pairs of 4095, which is 262081; each negative entry adds 1, so signal_3
    // with 15 of them reaches 262096.
    EXPECT_EQ(std::accumulate(t.table, t.table + 128, 0L), t.sum);
}

TEST_P(TableTest, RangeAndOvershoot)
{
    const TableCase& t = GetParam();
    EXPECT_EQ(*std::min_element(t.table, t.table + 128), t.minimum);
    EXPECT_EQ(*std::max_element(t.table, t.table + 128), t.maximum);
    // Both limits are strict: entries of exactly 0 or 4095 are not counted.
    EXPECT_EQ(std::count_if(t.table, t.table + 128, [](std::int16_t v) { return v < 0; }), t.below_zero);
    EXPECT_EQ(std::count_if(t.table, t.table + 128, [](std::int16_t v) { return v > 4095; }), t.above_4095);
}

TEST_P(TableTest, SymmetryInvariants)
{
    const TableCase& t = GetParam();
    EXPECT_EQ(t.table[0], 2048);
    EXPECT_EQ(t.table[64], 2048);
    // The mirror and pair rules hold because every harmonic order is odd; an even order would
    // break them. Starting at 1 also keeps 128 - n inside the table.
    for (int n = 1; n <= 63; n++) {
        EXPECT_EQ(t.table[64 - n], t.table[n]) << t.name << " first half mirrored about 32, n = " << n;
        EXPECT_EQ(t.table[128 - n], t.table[64 + n]) << t.name << " second half mirrored about 96, n = " << n;
        // Truncation toward zero moves a negative value up, hence 4096.
        const int pair = t.table[n] + t.table[n + 64];
        // The exact values of a pair add up to 4096. Two positive ones lose 1 in fractions:
        // 2348.04 and 1747.96 give 2348 + 1747 = 4095. With a negative partner the cuts cancel: in
        // signal_3, 4131 at 25 and -35 at 89 give 4096.
        EXPECT_EQ(pair, t.table[n + 64] < 0 ? 4096 : 4095) << t.name << " n = " << n;
    }
}

// The lambda supplies the last part of each test's name, so the table names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllTables, TableTest, testing::ValuesIn(table_cases()),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(Truncation, TowardZeroOnBothSides)
{
    struct Entry {
        const std::int16_t* table;
        int n;
        int value;
    };
    // These literals do not go through rule_entry, so they also hold the rounding direction if
    // that function changes. Rounding down would turn -6.004 into -7.
    const Entry entries[] = {
        {signal_1, 1, 2348},  // 2348.04 goes down
        {signal_1, 127, 1747},  // 1747.96 goes down, not up to 1748
        {signal_3, 89, -35},  // -35.94 goes up, not down to -36
        {signal_3, 25, 4131},
        {signal_3, 1, 2346},
        {signal_3, 65, 1749},
        {signal_4, 92, -6},  // -6.004
        {signal_4, 96, 479},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.table[e.n], e.value) << "entry " << e.n;
    }
}

}  // namespace
