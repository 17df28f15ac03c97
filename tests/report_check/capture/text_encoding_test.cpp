// The decoding of a capture's character encoding, fed as a live input
// delivers it: in pieces of any size, a code unit split between two. The
// UTF-16 here is made by hand (each ASCII byte and a zero beside it) and the
// UTF-8 of other characters written out byte by byte, not by the decoder's
// own rules.
#include "capture/terminal_program.h"
#include "capture/text_encoding.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Decoded {
    std::string text;
    DecodedText summary;
};

// `bytes` decoded, fed `piece` bytes at a time.
Decoded decode(const std::string& bytes, std::size_t piece)
{
    Decoded out;
    TextDecoder decoder([&out](const char* data, std::size_t size) {
        out.text.append(data, size);
        return true;
    });
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        EXPECT_TRUE(decoder.feed(bytes.data() + at, std::min(piece, bytes.size() - at)));
    }
    EXPECT_TRUE(decoder.finish());
    out.summary = decoder.summary();
    return out;
}

std::string utf16(const std::string& ascii, bool little)
{
    std::string out;
    for (const char c : ascii) {
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

std::string report_text()
{
    return read_file(std::string(REPORT_CHECK_REFERENCE_DIR) + "/analyse_signal_2.txt");
}

} // namespace

TEST(TextDecoder, Utf16InEveryPieceSizeIsTheReport)
{
    const std::string report = report_text();
    const struct {
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"\xff\xfe" + utf16(report, true), TextEncoding::utf16le_bom},
        {"\xfe\xff" + utf16(report, false), TextEncoding::utf16be_bom},
        {utf16(report, true), TextEncoding::utf16le},
        {utf16(report, false), TextEncoding::utf16be},
        {"\xef\xbb\xbf" + report, TextEncoding::utf8_bom},
        {report, TextEncoding::plain},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
            const Decoded got = decode(c.bytes, piece);
            EXPECT_EQ(got.summary.encoding, c.encoding) << encoding_name(c.encoding) << ", pieces of " << piece;
            EXPECT_TRUE(got.text == report) << encoding_name(c.encoding) << ", pieces of " << piece;
            EXPECT_FALSE(got.summary.odd_last_byte);
            EXPECT_EQ(got.summary.invalid_units, 0);
        }
    }
}

TEST(TextDecoder, OtherCharactersBecomeUtf8AndBrokenUnitsAreCounted)
{
    const struct {
        std::string bytes;  // UTF-16BE after its mark
        std::string text;
        long invalid;
        bool odd;
    } cases[] = {
        {std::string("\0e\0\xe9", 4), "e\xc3\xa9", 0, false},                       // U+00E9
        {std::string("\x20\xac", 2), "\xe2\x82\xac", 0, false},                     // U+20AC
        {std::string("\xd8\x3d\xde\x00", 4), "\xf0\x9f\x98\x80", 0, false},         // U+1F600, a surrogate pair
        {std::string("\xde\x00\0a", 4), "\xef\xbf\xbd" "a", 1, false},              // a low surrogate alone
        {std::string("\xd8\x3d\0a", 4), "\xef\xbf\xbd" "a", 1, false},              // a high one before no low
        {std::string("\0a\xd8\x3d", 4), "a\xef\xbf\xbd", 1, false},                 // a high one at the end
        {std::string("\0a\0", 3), "a", 0, true},                                    // half a unit at the end
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {1, 3, 64}) {
            const Decoded got = decode("\xfe\xff" + c.bytes, piece);
            EXPECT_EQ(got.text, c.text);
            EXPECT_EQ(got.summary.invalid_units, c.invalid);
            EXPECT_EQ(got.summary.odd_last_byte, c.odd);
        }
    }
}

// Zero bytes alone do not make UTF-16: noise on a line, or too few units to tell.
TEST(TextDecoder, NoiseWithZerosStaysPlain)
{
    const std::string noisy[] = {
        std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0Calcul FFT 128 points!\n", 40),
        std::string(70, '\0') + "Calcul FFT 128 points!\n",  // a line of NUL bytes, as an idle UART can give
        std::string("C\0a\0l\0", 6),
        std::string("ind\0e 40\t samples_r:2048\t samples_i:0 \nmore text after it\n", 58),
    };
    for (const std::string& bytes : noisy) {
        const Decoded got = decode(bytes, 1);
        EXPECT_EQ(got.summary.encoding, TextEncoding::plain);
        EXPECT_EQ(got.text, bytes);
    }
}

TEST(TerminalProgram, HeaderAndTimestampsNameTheirProgram)
{
    EXPECT_TRUE(is_putty_log_header("=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 2026.12.22 10:00:05 =~=~=~=~=~=~=~=~=~=~=~=\r"));
    EXPECT_FALSE(is_putty_log_header("=~=~=~=~=~=~=~=~=~=~=~= PuTTY log 2026-12-22 10:00:05 =~=~=~=~=~=~=~=~=~=~=~="));
    EXPECT_FALSE(is_putty_log_header("PuTTY log 2026.12.22 10:00:05"));
    const struct {
        const char* prefix;
        TerminalProgram program;
    } cases[] = {
        {"[2017-06-04 21:12:40.123] ", TerminalProgram::tera_term},
        {"[Sun Jun  4 21:12:40.123 2017] ", TerminalProgram::tera_term},
        {"[Sun Jun 14 21:12:40.123 2017] ", TerminalProgram::tera_term},
        {"[0 00:00:01.234] ", TerminalProgram::tera_term},
        {"[12 00:00:01.234] ", TerminalProgram::tera_term},
        {"23:24:14.141 -> ", TerminalProgram::arduino_ide},
        {"[21:12:40.123] ", TerminalProgram::unknown},        // tio
        {"[2017-06-04 21:12:40] ", TerminalProgram::unknown}, // no milliseconds
        {"23:24:14.141 > ", TerminalProgram::unknown},
        {"", TerminalProgram::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(program_of_prefix(c.prefix), c.program) << c.prefix;
    }
}
