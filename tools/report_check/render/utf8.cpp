/*
 * Copies text byte for byte where it is well-formed UTF-8 and puts replacement_character in place
 * of each byte that starts no valid sequence.
 */
#include "render/utf8.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min_second = 0x80;
    unsigned max_second = 0xbf;
    // ASCII would end at 0 too, so the caller handles bytes below 0x80 first. 0xc0 and 0xc1 could
    // only start overlong forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        min_second = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        max_second = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        min_second = lead == 0xf0 ? 0x90 : 0x80;
        max_second = lead == 0xf4 ? 0x8f : 0xbf;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut short by the end of text is not read past it.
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

} // namespace

std::string valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text, i);
        if (length == 0) {
            out += replacement_character;
            // Skips one byte only, so what follows is tried afresh: e2 82 41 gives two
            // replacements, then A.
            i++;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}
