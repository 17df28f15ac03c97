/*
 * Decodes a capture that arrives in chunks and passes it on to a sink, UTF-16 turned into UTF-8
 * and other bytes as they are. feed() collects the first bytes in pending_ until can_decide() is
 * satisfied; decide() then settles the encoding, drops a mark and feeds the held bytes again, this
 * time down the settled path. UTF-16 goes from decode() through unit() and write() into out_,
 * while pending_ now carries half a code unit from one chunk to the next. finish() has to follow
 * the last chunk, since bytes still undecided and a lone high surrogate come out there. A false
 * from the sink is handed back to the caller.
 */
#include "capture/text_encoding.h"

namespace {

// Enough code units to tell UTF-16 by its zero bytes; a banner line is longer.
constexpr std::size_t decision_bytes = 64;
// Fewer could be chance (a few bytes of noise with zeros among them).
constexpr std::size_t least_units_without_mark = 8;

constexpr unsigned replacement_character = 0xfffd;

// The step through unsigned char matters where char is signed: 0xff would otherwise widen to a
// huge value and fail every comparison with a byte.
unsigned byte_at(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool starts_with(const std::string& bytes, const char* mark, std::size_t size)
{
    return bytes.size() >= size && bytes.compare(0, size, mark, size) == 0;
}

// Every code unit of `bytes` an ASCII character other than NUL, its high
// byte at `high` (0 or 1) in each pair.
bool ascii_units(const std::string& bytes, int high)
{
    // An odd last byte is left out of the count, so a capture cut within a code unit can still be
    // recognised: 17 bytes are tested as 8 units.
    const std::size_t units = bytes.size() / 2;
    if (units < least_units_without_mark) {
        return false;
    }
    for (std::size_t u = 0; u < units; u++) {
        const unsigned hi = byte_at(bytes, 2 * u + static_cast<std::size_t>(high));
        const unsigned lo = byte_at(bytes, 2 * u + static_cast<std::size_t>(1 - high));
        if (hi != 0 || lo == 0 || lo >= 0x80) {
            return false;
        }
    }
    return true;
}

// Whether the first bytes of a capture tell its encoding already. A live
// read must not wait for bytes that may come late: a capture whose first two
// bytes are neither a byte-order mark nor hold a zero is plain, and a mark
// is known as soon as it is whole; only a zero among the first two waits
// for the code units that tell UTF-16 from noise.
bool can_decide(const std::string& bytes)
{
    if (bytes.size() >= decision_bytes) {
        return true;
    }
    // One byte cannot rule a mark in or out, so a single byte waits for a second one or for
    // finish().
    if (bytes.size() < 2) {
        return false;
    }
    const unsigned first = byte_at(bytes, 0);
    // EF BB waits for its third byte, while EF followed by anything but BB is decided at once.
    if (first == 0xef) {
        return bytes.size() >= 3 || byte_at(bytes, 1) != 0xbb;
    }
    if ((first == 0xff && byte_at(bytes, 1) == 0xfe) || (first == 0xfe && byte_at(bytes, 1) == 0xff)) {
        return true;
    }
    return first != 0 && byte_at(bytes, 1) != 0;
}

} // namespace

// `i` must be inside the text, as the lead byte is read before any check. The lead gives the
// length and narrows the range of the second byte, where the forbidden forms differ from the
// allowed ones; later bytes need only be 0x80 to 0xbf.
std::size_t utf8_character_length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min_second = 0x80;
    unsigned max_second = 0xbf;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        min_second = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        max_second = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // F0 followed by 80 to 8F would encode a value below U+10000, which has a shorter form.
        min_second = lead == 0xf0 ? 0x90 : 0x80;
        max_second = lead == 0xf4 ? 0x8f : 0xbf;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so that a character cut off by the end of the text gives 0
    // before its second byte is read.
    if (i + length > text.size() || byte(i + 1) < min_second || byte(i + 1) > max_second) {
        return 0;
    }
    for (std::size_t k = 2; k < length; k++) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) {
            return 0;
        }
    }
    return length;
}

const char* encoding_name(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8_bom: return "UTF-8 with a byte-order mark";
    case TextEncoding::utf16le_bom: return "UTF-16LE with a byte-order mark";
    case TextEncoding::utf16be_bom: return "UTF-16BE with a byte-order mark";
    case TextEncoding::utf16le: return "UTF-16LE without a byte-order mark";
    case TextEncoding::utf16be: return "UTF-16BE without a byte-order mark";
    case TextEncoding::undecided:
    case TextEncoding::plain: break;
    }
    return "plain bytes";
}

bool is_utf16(TextEncoding encoding)
{
    // An undecided encoding gives false here, just as plain does, so feed() and finish() test for
    // undecided before they ask this.
    return encoding == TextEncoding::utf16le_bom || encoding == TextEncoding::utf16be_bom ||
           encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be;
}

bool TextDecoder::feed(const char* data, std::size_t size)
{
    if (summary_.encoding == TextEncoding::undecided) {
        pending_.append(data, size);
        // True without a call to the sink means that the bytes are being held and more are wanted.
        return !can_decide(pending_) || decide(false);
    }
    if (!is_utf16(summary_.encoding)) {
        return sink_(data, size);
    }
    return decode(data, size);
}

bool TextDecoder::finish()
{
    // A capture too short to decide on is judged by what came; decide(true) then calls finish()
    // again with the encoding settled, which takes the branch below.
    if (summary_.encoding == TextEncoding::undecided) {
        return decide(true);
    }
    if (is_utf16(summary_.encoding)) {
        // A high surrogate still waiting has lost its partner, so it becomes U+FFFD. An odd last
        // byte is noted in the summary but writes nothing.
        if (high_surrogate_ != 0) {
            high_surrogate_ = 0;
            summary_.invalid_units++;
            write(replacement_character);
        }
        summary_.odd_last_byte = !pending_.empty();
        pending_.clear();
        // decode() leaves out_ empty, so what is here is the replacement character just written.
        if (!out_.empty()) {
            const std::string text = std::move(out_);
            out_.clear();
            return sink_(text.data(), text.size());
        }
    }
    return true;
}

// Marks are tried before the zero bytes, and plain is what remains. Each path sets an encoding
// other than undecided, which is what keeps the feed() below from coming back here.
bool TextDecoder::decide(bool at_end)
{
    std::size_t mark = 0;
    if (starts_with(pending_, "\xef\xbb\xbf", 3)) {
        summary_.encoding = TextEncoding::utf8_bom;
        mark = 3;
    } else if (starts_with(pending_, "\xff\xfe", 2)) {
        summary_.encoding = TextEncoding::utf16le_bom;
        mark = 2;
    } else if (starts_with(pending_, "\xfe\xff", 2)) {
        summary_.encoding = TextEncoding::utf16be_bom;
        mark = 2;
    } else if (ascii_units(pending_, 1)) {
        summary_.encoding = TextEncoding::utf16le;
    } else if (ascii_units(pending_, 0)) {
        summary_.encoding = TextEncoding::utf16be;
    } else {
        summary_.encoding = TextEncoding::plain;
    }
    // The held bytes are moved aside and pending_ emptied before they are fed, because decode()
    // appends its input to pending_ and would otherwise see them twice.
    std::string bytes = pending_.substr(mark);
    pending_.clear();
    const bool more = feed(bytes.data(), bytes.size());
    // Once the sink has refused more, finish() is skipped, so nothing further is sent to it.
    return more && (!at_end || finish());
}

bool TextDecoder::decode(const char* data, std::size_t size)
{
    // A byte left from the last chunk comes first: 41, then 00 42 00 in the next chunk, is read as
    // 41 00 42 00, little-endian "AB".
    pending_.append(data, size);
    const bool little = summary_.encoding == TextEncoding::utf16le_bom || summary_.encoding == TextEncoding::utf16le;
    const std::size_t whole = pending_.size() / 2 * 2;
    for (std::size_t i = 0; i < whole; i += 2) {
        const unsigned first = byte_at(pending_, i);
        const unsigned second = byte_at(pending_, i + 1);
        unit(little ? first | second << 8 : first << 8 | second);
    }
    pending_.erase(0, whole);
    if (out_.empty()) {
        return true;
    }
    // A moved-from string has no specified content, hence the clear() before out_ is used again.
    const std::string text = std::move(out_);
    out_.clear();
    return sink_(text.data(), text.size());
}

// Joins surrogate pairs across calls, and so across chunks. Zero in high_surrogate_ can mean "none
// waiting" because a high surrogate is at least 0xd800.
void TextDecoder::unit(unsigned value)
{
    const bool high = value >= 0xd800 && value < 0xdc00;
    const bool low = value >= 0xdc00 && value < 0xe000;
    if (high_surrogate_ != 0) {
        const unsigned first = high_surrogate_;
        high_surrogate_ = 0;
        if (low) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 =
            // U+1F600.
            write(0x10000 + ((first - 0xd800) << 10) + (value - 0xdc00));
            return;
        }
        // Only the waiting surrogate is replaced; the present unit goes on to be judged by itself,
        // so D83D 0041 gives U+FFFD and then "A".
        summary_.invalid_units++;
        write(replacement_character);
    }
    if (high) {
        high_surrogate_ = value;
    } else if (low) {
        summary_.invalid_units++;
        write(replacement_character);
    } else {
        write(value);
    }
}

// The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC. unit()
// passes no surrogate on, so none is encoded here.
void TextDecoder::write(unsigned code_point)
{
    if (code_point < 0x80) {
        out_ += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out_ += static_cast<char>(0xc0 | code_point >> 6);
        out_ += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out_ += static_cast<char>(0xe0 | code_point >> 12);
        out_ += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
        out_ += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out_ += static_cast<char>(0xf0 | code_point >> 18);
        out_ += static_cast<char>(0x80 | (code_point >> 12 & 0x3f));
        out_ += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
        out_ += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}
