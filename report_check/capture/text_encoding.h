// The character encoding of a capture, undone before anything else reads
// it. Most captures are ASCII (or UTF-8) and pass through unchanged; Windows
// programs often write UTF-16 instead: Windows PowerShell 5.1's '>' and
// Out-File write UTF-16LE with a byte-order mark, Notepad's "Unicode big
// endian" and Tera Term's UTF-16 log UTF-16BE. Those are turned into UTF-8,
// whose ASCII the report is, and a UTF-8 byte-order mark is dropped.
//
// UTF-16 without a byte-order mark is told by its zero bytes: the report's
// characters are ASCII, so every second byte of its first bytes is zero,
// the high byte of each code unit.
#ifndef REPORT_CHECK_TEXT_ENCODING_H
#define REPORT_CHECK_TEXT_ENCODING_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class TextEncoding {
    undecided,
    plain,          // bytes as they came: ASCII, UTF-8 or anything else
    utf8_bom,       // UTF-8 after a byte-order mark
    utf16le_bom,    // FF FE, then little-endian code units
    utf16be_bom,    // FE FF, then big-endian code units
    utf16le,        // no mark, told by the zero high bytes
    utf16be,
};

struct DecodedText {
    TextEncoding encoding = TextEncoding::undecided;
    long invalid_units = 0;    // lone surrogates, each written as U+FFFD
    bool odd_last_byte = false;  // UTF-16 that ended half-way through a code unit
};

// The length of the well-formed UTF-8 character at text[i] (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8_character_length(std::string_view text, std::size_t i);

// The name of an encoding, as the summary says it ("UTF-16LE with a
// byte-order mark").
const char* encoding_name(TextEncoding encoding);
bool is_utf16(TextEncoding encoding);

class TextDecoder {
public:
    // Receives the capture's text; returns false when it takes no more.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit TextDecoder(Sink sink) : sink_(std::move(sink)) {}

    bool feed(const char* data, std::size_t size);
    bool finish();
    const DecodedText& summary() const { return summary_; }

private:
    bool decide(bool at_end);
    bool decode(const char* data, std::size_t size);
    void unit(unsigned value);
    void write(unsigned code_point);

    Sink sink_;
    DecodedText summary_;
    std::string pending_;  // bytes not yet decided on, or half a code unit
    std::string out_;
    unsigned high_surrogate_ = 0;
};

#endif
