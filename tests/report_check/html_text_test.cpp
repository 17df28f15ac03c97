// Text from a capture on the HTML page: what is escaped, what is kept, and
// which characters of a differing pair are marked. The UTF-8 cases are those
// of the Unicode standard's table of well-formed byte sequences (its 3.9,
// table 3-7): each lead byte's allowed second bytes at their bounds.
#include "render/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string byte(const char* hex) { return std::string("<span class=\"byte\">\\x") + hex + "</span>"; }

TEST(HtmlText, MarkupAndQuotesBecomeReferences)
{
    EXPECT_EQ(html_escaped("<script>alert(1)</script>"), "&lt;script&gt;alert(1)&lt;/script&gt;");
    EXPECT_EQ(html_escaped("&amp; \"a\" 'b'"), "&amp;amp; &quot;a&quot; &#39;b&#39;");
    EXPECT_EQ(html_escaped(" indice 5\t amplitude:1.000000 "), " indice 5\t amplitude:1.000000 ");
}

TEST(HtmlText, ControlCharactersShownAsBytes)
{
    EXPECT_EQ(html_escaped(std::string("a\0b", 3)), "a" + byte("00") + "b");
    EXPECT_EQ(html_escaped("\r\x1b[0m\x7f"), byte("0D") + byte("1B") + "[0m" + byte("7F"));
}

TEST(HtmlText, ValidUtf8KeptInvalidShownByteForByte)
{
    struct Case {
        const char* text;
        std::string shown;
    };
    const Case cases[] = {
        {"\xc2\xb5", "\xc2\xb5"},                              // U+00B5, the smallest two-byte lead
        {"\xc1\xbf", byte("C1") + byte("BF")},                 // overlong two-byte form
        {"\xe0\xa0\x80", "\xe0\xa0\x80"},                      // U+0800
        {"\xe0\x9f\xbf", byte("E0") + byte("9F") + byte("BF")},  // overlong three-byte form
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                      // U+D7FF, the last before the surrogates
        {"\xed\xa0\x80", byte("ED") + byte("A0") + byte("80")},  // a surrogate
        {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},              // U+10000
        {"\xf0\x8f\xbf\xbf", byte("F0") + byte("8F") + byte("BF") + byte("BF")},  // overlong four-byte form
        {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},              // U+10FFFF
        {"\xf4\x90\x80\x80", byte("F4") + byte("90") + byte("80") + byte("80")},  // past U+10FFFF
        {"\xf5\x80", byte("F5") + byte("80")},
        {"\xe2\x82", byte("E2") + byte("82")},                 // cut short at the end
        {"\xe2\x82<", byte("E2") + byte("82") + "&lt;"},       // cut short by markup, which stays escaped
        {"\xff\xfe", byte("FF") + byte("FE")},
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
