// Lines broken at one display column and joined back, on texts in memory:
// how wide a line is on a display, which column is taken for the wrap, and
// which lines are joined.
#include "capture/wrapped_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WrappedLines, DisplayWidth)
{
    const struct {
        const char* line;
        int width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\t", 8},
        {"1234567\tx", 9},
        {"12345678\tx", 17},
        {" indice 36\t result_r:1.820679\t result_i:-0.000000 ", 60},
        {"\x1b[32mgreen\x1b[0m", 5},
        {"\xc3\xa9t\xc3\xa9", 3},  // "été" in UTF-8
        {"line\r", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_width(c.line), c.width) << c.line;
    }
}

// Lines of 26 columns, 4 of them broken at 24: the pieces go back together.
TEST(WrappedLines, JoinsWhatFillsTheColumn)
{
    const std::string full(24, 'a');
    std::string text;
    for (int n = 0; n < 4; n++) {
        text += full + "\nbc\n";
    }
    text += "short\n";
    const JoinedLines joined = joined_at_wrap_column(text);
    EXPECT_EQ(joined.column, 24);
    EXPECT_EQ(joined.joined, 4);
    const std::string line = full + "bc\n";
    EXPECT_EQ(joined.text, line + line + line + line + "short\n");
    EXPECT_EQ(joined.first_line, (std::vector<long>{1, 3, 5, 7, 9}));
    EXPECT_EQ(joined.capture_lines, 9);
}

// fold -w 28 breaks a line of 26 characters and a tab before the tab, which
// would go to column 32: the first piece is 26 wide, and the next begins
// with the tab.
TEST(WrappedLines, JoinsBeforeATabThatWouldCrossTheColumn)
{
    const std::string before_tab(26, 'a');
    std::string text;
    for (int n = 0; n < 4; n++) {
        text += std::string(28, 'b') + "\nc\n";  // fills the column
        text += before_tab + "\n\td\n";
    }
    const JoinedLines joined = joined_at_wrap_column(text);
    EXPECT_EQ(joined.column, 28);
    EXPECT_EQ(joined.joined, 8);
    EXPECT_NE(joined.text.find("\n" + before_tab + "\td\n"), std::string::npos) << joined.text;
}

// A line that fills the column but is a whole report line was not broken,
// and a text without several lines of one width (four) has no wrap column.
TEST(WrappedLines, LeavesWholeLinesAlone)
{
    const std::string whole = " indice 1\t samples_r:2248\t samples_i:0 ";  // 41 columns
    std::string text;
    for (int n = 0; n < 4; n++) {
        text += whole + "\n" + whole + "\n";
    }
    EXPECT_EQ(joined_at_wrap_column(text).column, 0);
    const std::string full(24, 'a');
    EXPECT_EQ(joined_at_wrap_column(full + "\nbc\n" + full + "\nbc\n").column, 0);
}

} // namespace
