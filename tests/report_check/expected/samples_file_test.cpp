// The samples-file reader on texts in memory, and the report computed for
// given samples: a new set replaces the last one, and samples equal to a
// table's give that table's report, whose text the committed reference
// files pin.
#include "expected/expected_report.h"
#include "file_text.h"
#include "expected/samples_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Copies the first 128 entries of a built-in table into an array, the form in which
// use_given_samples is handed a set here.
std::array<std::int16_t, 128> table_entries(int table)
{
    std::array<std::int16_t, 128> entries{};
    for (std::size_t n = 0; n < entries.size(); n++) {
        entries[n] = table_samples(table)[n];
    }
    return entries;
}

// Table 2 comes round again after table 3, so a report kept from an earlier set would fail on the
// second or third pass. The samples have to be set before the report is asked for, as
// given_samples names whichever set came last.
TEST(GivenSamples, EachNewSetGivesItsOwnReport)
{
    for (const int table : {2, 3, 2}) {
        use_given_samples(table_entries(table));
        const std::string reference = read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_" +
                                                std::to_string(table) + ".txt");
        EXPECT_EQ(computed_report_text(given_samples), reference) << "samples of signal_" << table;
        EXPECT_TRUE(computed_report(given_samples).complete);
    }
}

TEST(GivenSamples, TheFourTablesStayAsTheyAre)
{
    // Empty braces name no entry, which makes this a set unlike signal_2's; the report of table 2
    // must still match its file afterwards.
    use_given_samples({});
    EXPECT_NE(computed_report_text(given_samples), computed_report_text(2));
    EXPECT_EQ(computed_report_text(2), read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_2.txt"));
}

// As a checker computes a report for each capture's own samples: every time
// the whole text, also while other checkers compute theirs (the Windows
// build runs several copies of this test at once); the two tables in turn,
// so that a text from another process's run would show too.
TEST(GivenSamples, ComputedAgainAndAgain)
{
    const std::array<std::string, 2> reference = {
        read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_2.txt"),
        read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_3.txt")};
    // Mismatches are counted and checked once at the end, so a failure prints one number and not
    // whole reports run after run.
    int wrong = 0;
    for (int run = 0; run < 200; run++) {
        // The parity of the run picks both the table and its reference: run 0 takes table 2 and
        // reference[0], run 1 table 3 and reference[1].
        use_given_samples(table_entries(2 + run % 2));
        wrong += computed_report_text(given_samples) == reference[static_cast<std::size_t>(run % 2)] ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "of 200 reports";
}

// Consecutive integers with the separator between them and none after the last: numbers(-64, 3, ",
// ") gives "-64, -63, -62". A count of 0 gives an empty text.
std::string numbers(int first, int count, const char* separator)
{
    std::string text;
    for (int n = 0; n < count; n++) {
        text += (n == 0 ? "" : separator) + std::to_string(first + n);
    }
    return text;
}

// Each text spells the same 128 values, -64 to 63, so one loop can check them all: index n must
// hold n - 64.
TEST(SamplesText, AcceptedShapes)
{
    // In the initialiser case the 128 in brackets and the 3 after the closing brace must not count
    // as samples, nor the trailing comma add one. Braces inside a comment open nothing, and -6.4e1
    // is accepted because its value is the integer -64.
    const std::string ramp = numbers(-64, 128, ", ");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one a line", numbers(-64, 128, "\n") + "\n"},
        {"commas without spaces", numbers(-64, 128, ",")},
        {"comments of both kinds", "# capture\n" + numbers(-64, 128, " // x\n")},
        {"block comment", "/* a { b } */ " + ramp},
        {"C initialiser", "const int16_t adc[128] = {" + ramp + ",};\n// after\nint n = 3;\n"},
        {"exponent form", "-6.4e1 " + numbers(-63, 127, " ")},
    };
    for (const auto& c : cases) {
        const SamplesFile file = read_samples_text(c.text, "f");
        // A refused text ends the test here, before its samples are compared.
        ASSERT_TRUE(file.ok) << c.name << ": " << file.message;
        for (std::size_t n = 0; n < 128; n++) {
            EXPECT_EQ(file.samples[n], static_cast<int>(n) - 64) << c.name << ", index " << n;
        }
    }
}

TEST(SamplesText, EachErrorHasItsMessage)
{
    // Despite the name these are 0 to 126, one short of a full set: a single added token completes
    // the count, leaving that token as the only thing to refuse. Long tokens are quoted by their
    // first 24 characters and three dots.
    const std::string zeros = numbers(0, 127, " ");
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"not an integer", zeros + "\n\n12a", "f: line 3: '12a' is not an integer"},
        {"a fraction", "0.5 " + zeros, "f: line 1: '0.5' is not an integer"},
        {"above range", zeros + "\n32768", "f: value 32768 at line 2 is outside -32768 to 32767"},
        {"below range", "-32769\n" + zeros, "f: value -32769 at line 1 is outside -32768 to 32767"},
        {"too few", zeros, "f: 127 samples, 128 needed"},
        {"too many", zeros + " 1 2", "f: 129 samples, 128 needed"},
        {"empty", "", "f: no samples, 128 needed"},
        {"two initialisers", "a = {" + zeros + ", 1};\nb = {1};",
         "f: line 2: a second '{': the file must hold one brace-enclosed initialiser"},
        {"unclosed initialiser", "a = {" + zeros, "f: line 1: '{' is never closed"},
        {"stray brace", "1 }", "f: line 1: '}' without its '{'"},
        {"unclosed comment", "\n/* 1", "f: line 2: '/*' comment is never closed"},
        {"long token cut", "abcdefghijklmnopqrstuvwxyz0123",
         "f: line 1: 'abcdefghijklmnopqrstuvwx...' is not an integer"},
        {"long number out of range", "123456789012345678901234567890",
         "f: value 123456789012345678901234... at line 1 is outside -32768 to 32767"},
    };
    for (const auto& c : cases) {
        const SamplesFile file = read_samples_text(c.text, "f");
        EXPECT_FALSE(file.ok) << c.name;
        // The whole message is compared, so wording and line number are both pinned; for an
        // unclosed brace or comment the line is where it opens.
        EXPECT_EQ(file.message, c.message) << c.name;
    }
}

} // namespace
