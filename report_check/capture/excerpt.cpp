/*
 * Quotes a capture line in printable ASCII. The limit of 80 counts input bytes, not output
 * characters, and a backslash becomes \x5c so that it cannot be mistaken for an escape.
 */
#include "capture/excerpt.h"

#include <cstdio>

std::string excerpt(std::string_view text)
{
    constexpr std::size_t shown = 80;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < shown; i++) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\t') {
            out += "<TAB>";
        } else if (ch == '\r') {
            out += "<CR>";
        } else if (ch < 0x20 || ch >= 0x7f || ch == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += text.size() > shown ? "'..." : "'";
    return out;
}
