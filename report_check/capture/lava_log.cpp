/*
 * Reads one line of a LAVA job log as a YAML flow mapping and takes the level and the message from
 * it. parse_lava_record() drives a RecordScanner over the line: open(), then key() and value() in
 * turn until key() returns false, then ended_cleanly() to tell a finished mapping from a broken
 * one. Double-quoted scalars go through decode_yaml_escapes(), which writes code points as UTF-8.
 * looks_like_lava_record() tests only how a line begins, and console_text() removes the backslash
 * still left before a quote after the YAML decoding.
 */
#include "capture/lava_log.h"

#include <cstdint>

namespace {

// The first byte's high bits tell the length and each later byte carries six bits: 0xa0 becomes c2
// a0, 0x2028 becomes e2 80 a8. Callers pass at most 0x10ffff, which fits in four bytes.
void append_utf8(std::uint32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Reads exactly count digits from the front and ignores what follows; too few digits or another
// character fail. At most eight are asked for, so value cannot overflow before the check against
// the last Unicode code point.
bool hex_digits(std::string_view text, std::size_t count, std::uint32_t& value)
{
    if (text.size() < count) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < count; i++) {
        const char ch = text[i];
        const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value <= 0x10ffff;
}

// The characters a single-letter escape stands for, or -1.
int simple_escape(char letter)
{
    // An int result keeps the NUL of '0' apart from the -1 for an unknown letter.
    switch (letter) {
    case '0': return '\0';
    case 'a': return '\a';
    case 'b': return '\b';
    case 't': return '\t';
    case '\t': return '\t';
    case 'n': return '\n';
    case 'v': return '\v';
    case 'f': return '\f';
    case 'r': return '\r';
    case 'e': return '\x1b';
    case ' ': return ' ';
    case '"': return '"';
    case '/': return '/';
    case '\\': return '\\';
    default: return -1;
    }
}

// A flow mapping read one entry at a time, as far as the records need.
class RecordScanner {
public:
    explicit RecordScanner(std::string_view text) : text_(text) {}

    bool open()
    {
        skip_spaces();
        return take('{');
    }
    // The next key, or false at the closing brace (or on a malformed line).
    bool key(std::string& key)
    {
        skip_spaces();
        if (at('}')) {
            pos_++;
            // Only this path sets closed_, since key() returns false on a malformed line as well.
            closed_ = true;
            return false;
        }
        if (!scalar(key, false) || !take(':')) {
            return false;
        }
        return true;
    }
    // The value after a key: a scalar decoded into `text`, or a nested
    // mapping or list skipped (then `is_text` is false).
    bool value(std::string& text, bool& is_text)
    {
        skip_spaces();
        is_text = !at('{') && !at('[');
        const bool read = is_text ? scalar(text, true) : skip_nested();
        skip_spaces();
        // A comma is consumed here, while a closing brace is left for key() to see; anything else,
        // the end of the text included, fails.
        if (at(',')) {
            pos_++;
        } else if (!at('}')) {
            return false;
        }
        return read;
    }
    // The whole line was one mapping and nothing follows it.
    bool ended_cleanly()
    {
        skip_spaces();
        return closed_ && pos_ == text_.size();
    }

private:
    bool at(char ch) const { return pos_ < text_.size() && text_[pos_] == ch; }
    bool take(char ch)
    {
        if (!at(ch)) {
            return false;
        }
        pos_++;
        return true;
    }
    void skip_spaces()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
            pos_++;
        }
    }

    bool scalar(std::string& out, bool in_value)
    {
        out.clear();
        if (at('"')) {
            const std::size_t start = ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"') {
                // An escape is stepped over as a pair so that \" does not end the scalar; a
                // backslash at the very end takes pos_ past the text, hence the >= below.
                pos_ += text_[pos_] == '\\' ? 2 : 1;
            }
            if (pos_ >= text_.size()) {
                return false;
            }
            // The view stops before the closing quote, and pos_ ends up behind it.
            return decode_yaml_escapes(text_.substr(start, pos_++ - start), out);
        }
        if (at('\'')) {
            // Between single quotes a backslash is an ordinary character and only a doubled quote
            // is special: 'it''s' gives it's.
            for (pos_++; pos_ < text_.size(); pos_++) {
                if (text_[pos_] == '\'' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    out += '\'';
                    pos_++;
                } else if (text_[pos_] == '\'') {
                    pos_++;
                    return true;
                } else {
                    out += text_[pos_];
                }
            }
            return false;
        }
        // A plain scalar ends at the flow indicators (and a key at its ':').
        const std::size_t start = pos_;
        // A value keeps its colons, so a plain 12:30:05 is read whole.
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
               !(!in_value && text_[pos_] == ':')) {
            pos_++;
        }
        std::string_view plain = text_.substr(start, pos_ - start);
        while (!plain.empty() && plain.back() == ' ') {
            plain.remove_suffix(1);
        }
        out = std::string(plain);
        return !out.empty();
    }

    bool skip_nested()
    {
        int depth = 0;
        while (pos_ < text_.size()) {
            const char ch = text_[pos_];
            // Double-quoted strings are read as a unit, so that brackets inside them do not change
            // the depth.
            if (ch == '"') {
                std::string ignored;
                if (!scalar(ignored, true)) {
                    return false;
                }
                continue;
            }
            pos_++;
            if (ch == '{' || ch == '[') {
                depth++;
            } else if ((ch == '}' || ch == ']') && --depth == 0) {
                return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool closed_ = false;
};

std::string_view record_text(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.remove_suffix(1);
    }
    if (line.rfind("- ", 0) == 0) {
        line.remove_prefix(2);
    }
    return line;
}

} // namespace

bool decode_yaml_escapes(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        const char letter = text[i];
        std::uint32_t code = 0;
        const std::size_t width = letter == 'x' ? 2 : letter == 'u' ? 4 : letter == 'U' ? 8 : 0;
        if (width > 0) {
            if (!hex_digits(text.substr(i + 1), width, code)) {
                return false;
            }
            append_utf8(code, out);
            // This leaves i on the last digit and the loop steps past it: for \x41, i goes from
            // the x to the 1.
            i += width;
        } else if (letter == 'N' || letter == '_' || letter == 'L' || letter == 'P') {
            append_utf8(letter == 'N' ? 0x85 : letter == '_' ? 0xa0 : letter == 'L' ? 0x2028 : 0x2029, out);
        } else if (const int ch = simple_escape(letter); ch >= 0) {
            out += static_cast<char>(ch);
        } else {
            return false;
        }
    }
    return true;
}

bool looks_like_lava_record(std::string_view first_line)
{
    const std::string_view text = record_text(first_line);
    // The line need not be complete, so the opening bytes of a capture are enough.
    return text.rfind("{\"dt\": ", 0) == 0 || text.rfind("{dt: ", 0) == 0;
}

std::optional<LavaRecord> parse_lava_record(std::string_view line)
{
    RecordScanner scanner(record_text(line));
    if (!scanner.open()) {
        return std::nullopt;
    }
    LavaRecord record;
    bool has_level = false;
    std::string key;
    std::string value;
    bool is_text = false;
    // Other keys are read and dropped, but a value that cannot be read rejects the whole record. A
    // later msg, or a later lvl that is text, replaces the earlier one.
    while (scanner.key(key)) {
        if (!scanner.value(value, is_text)) {
            return std::nullopt;
        }
        if (key == "lvl" && is_text) {
            record.level = value;
            has_level = true;
        } else if (key == "msg") {
            record.message_is_text = is_text;
            record.message = is_text ? value : std::string();
        }
    }
    if (!scanner.ended_cleanly() || !has_level) {
        return std::nullopt;
    }
    return record;
}

std::string console_text(std::string_view message, long& quotes_restored)
{
    std::string text;
    for (std::size_t i = 0; i < message.size(); i++) {
        // Just the backslash is dropped; the quote is copied on the next round. A backslash before
        // anything else stays, and the count adds up over calls.
        if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == '"') {
            quotes_restored++;
            continue;
        }
        text += message[i];
    }
    return text;
}
