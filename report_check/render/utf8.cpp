/*
 * Copies text while replacing the bytes that are not well-formed UTF-8, so that the result can go
 * into forms that require it.
 */
#include "render/utf8.h"

#include "capture/text_encoding.h"

std::string valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_character_length(text, i);
        if (length == 0) {
            out += replacement_character;
            // Moves on by one byte only, so a good character right after a bad byte is kept.
            i++;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}
