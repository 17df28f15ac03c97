// Text from a capture on the HTML page: what is escaped, what is kept, and
// which characters of a differing pair are marked. The UTF-8 cases are those
// of the Unicode standard's table of well-formed byte sequences (its 3.9,
// table 3-7): each lead byte's allowed second bytes at their bounds.
#include "render/html_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Noise as the page shows it: one span, each byte that is no text as \xNN.
std::string noise(const std::string& shown) { return "<span class=\"byte\">" + shown + "</span>"; }

TEST(HtmlText, MarkupAndQuotesBecomeReferences)
{
    EXPECT_EQ(html_escaped("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
    EXPECT_EQ(html_escaped("&amp; \"a\" 'b'"), "&amp;amp; &quot;a&quot; &#39;b&#39;");
    EXPECT_EQ(html_escaped(" indice 5\t amplitude:1.000000 "), " indice 5\t amplitude:1.000000 ");
}

TEST(HtmlText, ControlCharactersShownAsBytes)
{
    EXPECT_EQ(html_escaped(std::string("a\0b", 3)), "a" + noise("\\x00") + "b");
    // The "[0m" of an escape sequence is part of the noise around it.
    EXPECT_EQ(html_escaped("\r\x1b[0m\x7f"), noise("\\x0D\\x1B[0m\\x7F"));
}

// Bytes that are no text, and stretches of fewer than 8 characters between
// them, stand in one span; more than 32 bytes of it, as its first 32 and
// its length. Eight characters in a row end it. The line feed is text only
// in text of several lines.
TEST(HtmlText, NoiseShownAsOneSpanWithItsLength)
{
    const std::string zeros(40, '\0');
    std::string first_32;
    for (int i = 0; i < 32; i++) {
        first_32 += "\\x00";
    }
    EXPECT_EQ(html_escaped(zeros), noise(first_32 + " \u2026 40 bytes, mostly no text"));
    EXPECT_EQ(html_escaped(std::string(32, '\0')), noise(first_32));
    EXPECT_EQ(html_escaped("\xff" "abcdefg" "\xfe" "abcdefgh" "\xfd"),
              noise("\\xFFabcdefg\\xFE") + "abcdefgh" + noise("\\xFD"));
    EXPECT_EQ(html_escaped("\xff<&>\xfe" " tail"), noise("\\xFF&lt;&amp;&gt;\\xFE") + " tail");
    EXPECT_EQ(html_escaped("\xff" "ab\ncd" "\xfe"), noise("\\xFFab\\x0Acd\\xFE"));
    EXPECT_EQ(html_escaped("line 1\nline 2\n", true), "line 1\nline 2\n");
    EXPECT_EQ(html_escaped("\xff\n\xfe\n", true), noise("\\xFF\n\\xFE") + "\n");
}

// Random bytes, as a wrong baud rate gives them, make a page a few times
// their size at most, not a span of 30 bytes for each.
TEST(HtmlText, NoiseKeepsThePageSmall)
{
    std::string bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 1 << 20; i++) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    EXPECT_LT(html_escaped(bytes, true).size(), bytes.size());
}

TEST(HtmlText, ValidUtf8KeptInvalidShownByteForByte)
{
    struct Case {
        const char* text;
        std::string shown;
    };
    const Case cases[] = {
        {"\xc2\xb5", "\xc2\xb5"},                              // U+00B5, the smallest two-byte lead
        {"\xc1\xbf", noise("\\xC1\\xBF")},                 // overlong two-byte form
        {"\xe0\xa0\x80", "\xe0\xa0\x80"},                      // U+0800
        {"\xe0\x9f\xbf", noise("\\xE0\\x9F\\xBF")},  // overlong three-byte form
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                      // U+D7FF, the last before the surrogates
        {"\xed\xa0\x80", noise("\\xED\\xA0\\x80")},  // a surrogate
        {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},              // U+10000
        {"\xf0\x8f\xbf\xbf", noise("\\xF0\\x8F\\xBF\\xBF")},  // overlong four-byte form
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},              // U+10FFFF
        {"\xf4\x90\x80\x80", noise("\\xF4\\x90\\x80\\x80")},  // past U+10FFFF
        {"\xf5\x80", noise("\\xF5\\x80")},
        {"\xe2\x82", noise("\\xE2\\x82")},                 // cut short at the end
        {"\xe2\x82<", noise("\\xE2\\x82") + "&lt;"},       // cut short by markup, which stays escaped
        {"\xff\xfe", noise("\\xFF\\xFE")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(html_escaped(c.text), c.shown) << c.text;
    }
}

TEST(HtmlText, DifferingCharactersMarkedWordByWord)
{
    struct Case {
        const char* captured;
        const char* expected;
        const char* captured_marked;
        const char* expected_marked;
    };
    const Case cases[] = {
        // From the first to the last differing digit, in each number that differs.
        {" indice 5\t result_r:-0.000564 result_i:-13103.666992 ",
         " indice 5\t result_r:-0.001205 result_i:-13103.667969 ",
         " indice 5\t result_r:-0.00<mark>0564</mark> result_i:-13103.66<mark>6992</mark> ",
         " indice 5\t result_r:-0.00<mark>1205</mark> result_i:-13103.66<mark>7969</mark> "},
        // A sign only one side has.
        {" indice 2\t result_r:0.123456 ", " indice 2\t result_r:0.124456 ", " indice 2\t result_r:0.12<mark>3</mark>456 ",
         " indice 2\t result_r:0.12<mark>4</mark>456 "},
        {" indice 70\t result_i:-0.000000 ", " indice 70\t result_i:0.000000 ",
         " indice 70\t result_i:<mark>-</mark>0.000000 ", " indice 70\t result_i:0.000000 "},
        // Words that do not pair up: the whole line's differing stretch, escaped.
        {"<b>x</b> 1 2", " indice 1\t 3 ", "<mark>&lt;b&gt;x&lt;/b&gt; 1 2</mark>", "<mark> indice 1\t 3 </mark>"},
        // Never inside a character: both differ in the second byte of é and è.
        {"caf\xc3\xa9", "caf\xc3\xa8", "caf<mark>\xc3\xa9</mark>", "caf<mark>\xc3\xa8</mark>"},
    };
    for (const Case& c : cases) {
        const MarkedPair marked = marked_difference(c.captured, c.expected);
        EXPECT_EQ(marked.captured, c.captured_marked) << c.captured;
        EXPECT_EQ(marked.expected, c.expected_marked) << c.expected;
    }
}

} // namespace
