#include "render/html_text.h"

#include <cstdio>
#include <vector>

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when the
// first byte begins none: no overlong forms, surrogates or code points
// beyond U+10FFFF.
std::size_t utf8_length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = first < 0x80 ? 1 : first >= 0xc2 && first <= 0xdf ? 2 : first >= 0xe0 && first <= 0xef ? 3
                                          : first >= 0xf0 && first <= 0xf4 ? 4 : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; i++) {
        if ((byte(i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    // The second byte's range that excludes overlong forms, surrogates and
    // code points past U+10FFFF.
    const unsigned char second = length > 1 ? byte(1) : 0x80;
    const bool in_range = (first == 0xe0 && second >= 0xa0) || (first == 0xed && second <= 0x9f) ||
                          (first == 0xf0 && second >= 0x90) || (first == 0xf4 && second <= 0x8f) ||
                          (first != 0xe0 && first != 0xed && first != 0xf0 && first != 0xf4);
    return in_range ? length : 0;
}

void append_character(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
}

// The length of the character at the start of `text` as it is shown, 0 for
// a byte that is no text: a control character but the tab (and the line
// feed, in `lines`), or a byte of no valid UTF-8 sequence.
std::size_t shown_length(std::string_view text, bool lines)
{
    const auto c = static_cast<unsigned char>(text[0]);
    if ((c < 0x20 && c != '\t' && !(lines && c == '\n')) || c == 0x7f) {
        return 0;
    }
    return utf8_length(text);
}

// Noise is shown as one span, not a span for each byte, so that a capture of
// bytes that are no text (a wrong baud rate, a binary dump) makes a page a
// few times its size, not thirty. It runs from a byte that is no text to the
// last such byte before a stretch of `text_between` characters of text; the
// shorter stretches inside it (the "[0m" of an escape sequence) are part of
// it. Of a long one only the beginning is shown, with its length.
constexpr int text_between = 8;
constexpr std::size_t noise_shown = 32;

std::size_t noise_end(std::string_view text, std::size_t start, bool lines)
{
    std::size_t end = start + 1;
    for (std::size_t at = end; at < text.size();) {
        if (shown_length(text.substr(at), lines) == 0) {
            end = ++at;
            continue;
        }
        int characters = 0;
        std::size_t length = 0;
        while (at < text.size() && characters < text_between && (length = shown_length(text.substr(at), lines)) > 0) {
            at += length;
            characters++;
        }
        if (characters == text_between || at == text.size()) {
            break;
        }
    }
    return end;
}

void append_noise(std::string& out, std::string_view noise, bool lines)
{
    out += "<span class=\"byte\">";
    std::size_t i = 0;
    while (i < noise.size() && i < noise_shown) {
        const std::size_t length = shown_length(noise.substr(i), lines);
        if (length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(noise[i]));
            out += hex;
            i++;
        } else {
            for (const char c : noise.substr(i, length)) {
                append_character(out, c);
            }
            i += length;
        }
    }
    if (i < noise.size()) {
        out += " \xe2\x80\xa6 " + std::to_string(noise.size()) + " bytes, mostly no text";
    }
    out += "</span>";
}

// Words and the runs of blanks and colons between them, in order.
std::vector<std::string_view> pieces(std::string_view text)
{
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ':'; };
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= text.size(); i++) {
        if (i == text.size() || separator(text[i]) != separator(text[start])) {
            out.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return out;
}

// Marks what lies between the longest common start and end of the two,
// never inside a UTF-8 character.
void mark_piece(std::string_view a, std::string_view b, MarkedPair& out)
{
    const auto continuation = [](std::string_view s, std::size_t i) {
        return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80;
    };
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start]) {
        start++;
    }
    while (start > 0 && (continuation(a, start) || continuation(b, start))) {
        start--;
    }
    std::size_t end = 0;
    while (end < a.size() - start && end < b.size() - start && a[a.size() - 1 - end] == b[b.size() - 1 - end]) {
        end++;
    }
    while (end > 0 && (continuation(a, a.size() - end) || continuation(b, b.size() - end))) {
        end--;
    }
    const auto marked = [&](std::string_view s) {
        const std::string_view middle = s.substr(start, s.size() - start - end);
        return html_escaped(s.substr(0, start)) + (middle.empty() ? "" : "<mark>" + html_escaped(middle) + "</mark>") +
               html_escaped(s.substr(s.size() - end));
    };
    out.captured += marked(a);
    out.expected += marked(b);
}

} // namespace

std::string html_escaped(std::string_view text, bool lines)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = shown_length(text.substr(i), lines);
        if (length == 0) {
            const std::size_t end = noise_end(text, i, lines);
            append_noise(out, text.substr(i, end - i), lines);
            i = end;
        } else if (length == 1) {
            append_character(out, text[i]);
            i++;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

MarkedPair marked_difference(std::string_view captured, std::string_view expected)
{
    MarkedPair out;
    const std::vector<std::string_view> a = pieces(captured);
    const std::vector<std::string_view> b = pieces(expected);
    if (a.size() != b.size()) {
        mark_piece(captured, expected, out);
        return out;
    }
    for (std::size_t i = 0; i < a.size(); i++) {
        mark_piece(a[i], b[i], out);
    }
    return out;
}
