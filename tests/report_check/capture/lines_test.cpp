// The reading of a capture's lines in-process: the line formats, the bounded
// line reader, and the cleaning of what a terminal adds to a line.
#include "capture/excerpt.h"
#include "capture/line_cleaner.h"
#include "capture/line_format.h"
#include "capture/line_splitter.h"
#include "capture/prefix_shape.h"
#include "capture/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct FormatCase {
    const char* text;
    int listing;  // -1: the TDH line
    bool matches;
    double first, second;  // the numbers after the index
};

TEST(LineFormat, AcceptsOnlyWhatPrintfWrites)
{
    const FormatCase cases[] = {
        {" indice 0\t samples_r:2048\t samples_i:0 ", samples_listing, true, 2048, 0},
        {" indice 97\t samples_r:-115\t samples_i:0 ", samples_listing, true, -115, 0},
        {" indice 07\t samples_r:2048\t samples_i:0 ", samples_listing, false, 0, 0},   // leading zero
        {" indice 1\t samples_r:-0\t samples_i:0 ", samples_listing, false, 0, 0},     // %d never writes -0
        {" indice 1\t samples_r:2048\t samples_i:0", samples_listing, false, 0, 0},    // no space before LF
        {" indice 1 samples_r:2048 samples_i:0 ", samples_listing, false, 0, 0},      // spaces for tabs
        {" indice 1\t samples_r:+2048\t samples_i:0 ", samples_listing, false, 0, 0},
        {" indice 1 correspond a 64", bit_reversal_listing, true, 64, 0},
        {" indice 1 correspond a 64 ", bit_reversal_listing, false, 0, 0},
        {"indice 1 correspond a 64", bit_reversal_listing, false, 0, 0},
        {" indice 1\t result_r:-0.007735\t result_i:-131004.960938 ", spectrum_listing, true, -0.007735, -131004.960938},
        {" indice 9\t result_r:-0.000000\t result_i:0.000000 ", spectrum_listing, true, -0.0, 0},
        {" indice 1\t result_r:-0.00773\t result_i:-131004.960938 ", spectrum_listing, false, 0, 0},   // 5 decimals
        {" indice 1\t result_r:-0.0077350\t result_i:-131004.960938 ", spectrum_listing, false, 0, 0}, // 7 decimals
        {" indice 1\t result_r:-0,007735\t result_i:-131004,960938 ", spectrum_listing, false, 0, 0},
        {" indice 1\t result_r:-7.735e-03\t result_i:0.000000 ", spectrum_listing, false, 0, 0},
        {" indice 1\t result_r:00.007735\t result_i:0.000000 ", spectrum_listing, false, 0, 0},
        {" indice 1\t result_r:.007735\t result_i:0.000000 ", spectrum_listing, false, 0, 0},
        {" indice 2\t amplitude:1.000000 ", amplitude_listing, true, 1, 0},
        {" indice 2\t amplitude:nan ", amplitude_listing, true, NAN, 0},
        {" indice 2\t amplitude:1.000000 x", amplitude_listing, false, 0, 0},
        {"TDH : 0.194376", -1, true, 0.194376, 0},
        {"TDH : -nan", -1, true, NAN, 0},
        {"TDH : 0.194376 ", -1, false, 0, 0},
        {"TDH: 0.194376", -1, false, 0, 0},
    };
    for (const FormatCase& c : cases) {
        double numbers[3] = {-1, -1, -1};
        const char* format = c.listing < 0 ? tdh_format : listing_format(c.listing);
        EXPECT_EQ(match_format(c.text, format, numbers), c.matches) << excerpt(c.text);
        if (c.matches) {
            const double* values = c.listing < 0 ? numbers : numbers + 1;
            EXPECT_TRUE(std::isnan(c.first) ? std::isnan(values[0]) : values[0] == c.first) << excerpt(c.text);
            if (c.listing == samples_listing || c.listing == spectrum_listing) {
                EXPECT_EQ(values[1], c.second) << excerpt(c.text);
            }
        }
    }
}

// A line longer than the bound arrives as its last bytes with its whole
// length, and the lines after it as they came: what ends a long line (a
// banner after a progress bar redrawn with CR) is what a console shows.
TEST(LineSplitter, DeliversLinesAndTheEndOfEachLongerOne)
{
    std::vector<std::string> lines;
    std::vector<bool> ended;
    std::vector<std::size_t> lengths;
    LineSplitter splitter([&](std::string_view line, long, bool terminated, std::size_t length) {
        lines.emplace_back(line);
        ended.push_back(terminated);
        lengths.push_back(length);
    });
    const std::string longest(max_line_length, 'x');
    const std::string tail = "\rdone";
    const std::string longer = std::string(3 * max_line_length + 7, 'y') + tail;
    const std::string text = "a\r\n\n" + longest + "\n" + longer + "\nlast";
    splitter.feed(text.data(), text.size());
    splitter.finish();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "a\r");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], longest);
    EXPECT_EQ(lines[3], longer.substr(longer.size() - max_line_length));
    EXPECT_EQ(lines[4], "last");
    EXPECT_EQ(ended, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(lengths, (std::vector<std::size_t>{2, 0, max_line_length, longer.size(), 4}));
    EXPECT_EQ(splitter.lines(), 5);
}

// The sequences terminals and terminal programs send: colours and cursor
// moves (CSI), window titles and links (OSC, ended by BEL or by ST), and
// two-byte escapes. Only they go; the text between them stays as it was.
TEST(LineCleaner, RemovesTerminalEscapeSequencesOnly)
{
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"\x1b[32m indice 1\t amplitude:2.000000 \x1b[0m", " indice 1\t amplitude:2.000000 "},
        {"\x1b[1;38;5;208mTDH : 0.194376\x1b[m", "TDH : 0.194376"},
        {"\x1b[2K\x1b[1GCalcul FFT 128 points!", "Calcul FFT 128 points!"},
        {"\x1b]0;ttyUSB0\aTDH : 1.000000", "TDH : 1.000000"},
        {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ text", "link text"},
        {"\x1b" "7saved\x1b" "8\x1b" "c", "saved"},
        {"plain [32m text\r", "plain [32m text\r"},
        {"cut short \x1b[3", "cut short "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(without_escapes(c.line), c.text) << excerpt(c.line);
    }
}

// A prefix is the banner line's text before the banner; a line carries it
// when it has the same characters but for its numbers, which may grow.
TEST(LineCleaner, RemovesThePrefixOfTheBannersShapeOnly)
{
    LineCleaner cleaner;
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"boot: ok", "boot: ok"},  // before the banner: nothing known yet
        {"[09:59:58.120] Calcul FFT 128 points!", "[09:59:58.120] Calcul FFT 128 points!"},
        {"", ""},
        {"[09:59:59.997]  indice 0\t samples_r:2048\t samples_i:0 ", " indice 0\t samples_r:2048\t samples_i:0 "},
        {"[10:00:00.004]  indice 1\r", " indice 1\r"},
        {"[1:00:00.004]  indice 2", " indice 2"},                 // a clock without its leading zero
        {"[1:00.004]  indice 2", "[1:00.004]  indice 2"},         // a field short
        {"(09:59:59.997)  indice 3", "(09:59:59.997)  indice 3"}, // other characters
        {"[09:59:5x.997]  indice 4", "[09:59:5x.997]  indice 4"}, // a letter for a digit
        {"[09:59", "[09:59"},
    };
    for (const auto& [line, text] : lines) {
        EXPECT_EQ(std::string(cleaner.clean(line)), text) << excerpt(line);
    }
    EXPECT_EQ(cleaner.summary().prefix, "[09:59:58.120] ");
    EXPECT_EQ(cleaner.summary().prefix_lines, 3);

    // Blanks alone before the banner are no prefix: the listing lines begin with one.
    LineCleaner blanks;
    blanks.clean(" Calcul FFT 128 points!");
    EXPECT_EQ(std::string(blanks.clean(" indice 0")), " indice 0");
    EXPECT_EQ(blanks.summary().prefix_lines, 0);
}

struct ShapeCase {
    const char* prefix;  // before the banner
    const char* line;    // a later line, its line end left out
    const char* rest;    // what is left of it; null: it does not carry the prefix
};

// The numbers of a prefix grow and the spaces that pad them shrink; its
// words and separators stay, and the report's own text is never taken.
TEST(PrefixShape, TakesThePrefixWhateverTheWidthOfItsNumbers)
{
    const ShapeCase cases[] = {
        {"I (5) adc: ", "I (152034) adc:  indice 0\t samples_r:2048", " indice 0\t samples_r:2048"},
        {"I (5) adc: ", "I (1520) adc: ", ""},
        {"I (5) adc: ", "I (1520) adc:", ""},  // an empty line's prefix without its trailing blank
        {"I (5) adc: ", "I () adc:  indice 0", nullptr},
        {"I (5) adc: ", "W (5) adc:  indice 0", nullptr},
        {"I (5) adc: ", "I(5) adc:  indice 0", nullptr},  // a separator's blank is no number's pad
        {"I (5) adc: ", "I (5) adc:TDH : 0.194376", nullptr},
        {"I (5) adc: ", "I (5) adc", nullptr},
        {"[    0.008610] ", "[12345.678901] TDH : 0.194376", "TDH : 0.194376"},
        {"[    0.008610] ", "[123456.000001]  indice 0", " indice 0"},
        {"[    0.008610] ", "[   12.5]", ""},
        {"[0.008610] ", "[12.345678]  indice 9", " indice 9"},
        {"[0.008610] ", "[12,345678]  indice 9", nullptr},
        {"     1\t", "    10\t indice 8", " indice 8"},
        {"     1\t", "100000\t", ""},
        {"     1\t", " indice 0\t samples_r:2048", nullptr},
        {"     1\t", "    10 indice 8", nullptr},
        {"12 ", "123  indice 0", " indice 0"},
        {"12 ", " indice 0", nullptr},
        {"[2017-06-04 21:12:40.123] ", "[2017-06-04 21:12:43.791]", ""},
        {"[5]  ", "[12] ", ""},  // one of two trailing blanks dropped
        {"[Sun Jun  4 21:12:40.123 2017] ", "[Sun Jun 14 21:12:40.123 2017] TDH : 0", "TDH : 0"},
        {"[2017-06-04 21:12:40.123] ", "[2017-06-04 21:12:43.791]TDH : 0.194376", nullptr},
        {"Jan 03 17:00:00 host analyse_signal_2[9]: ", "Jan 03 17:00:01 host analyse_signal_2[12345]: TDH : 0",
         "TDH : 0"},
    };
    for (const ShapeCase& c : cases) {
        const std::string_view line(c.line);
        const std::size_t length = PrefixShape(c.prefix).length_in(line);
        if (c.rest == nullptr) {
            EXPECT_EQ(length, 0u) << excerpt(c.prefix) << " in " << excerpt(line);
        } else {
            EXPECT_EQ(std::string(line.substr(length)), c.rest) << excerpt(c.prefix) << " in " << excerpt(line);
            EXPECT_GT(length, 0u) << excerpt(c.prefix) << " in " << excerpt(line);
        }
    }
}

} // namespace
