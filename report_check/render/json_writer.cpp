/*
 * Builds JSON as one growing string: each call appends its piece at once, and the order of calls
 * is the order of the text. Commas come from a stack with one flag per open object or array, so
 * every begin call needs its own end call, in nested order. Strings, keys included, go through
 * json_string for escaping.
 */
#include "render/json_writer.h"

#include "render/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char byte : valid_utf8(text)) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// For {"a":1,"b":2} the first key finds the flag true and adds no comma, its value finds
// after_key_ set and just clears it, and the second key adds the comma.
void JsonWriter::before_value()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        text_ += first_.back() ? "" : ",";
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::begin_object()
{
    before_value();
    text_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object()
{
    text_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_array()
{
    before_value();
    text_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array()
{
    text_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    before_value();
    text_ += json_string(name) + ":";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    before_value();
    text_ += json_string(text);
    return *this;
}

JsonWriter& JsonWriter::value(long number)
{
    before_value();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    // This test comes before before_value because null() calls that itself: a second call after a
    // key would put a comma behind the colon.
    if (!std::isfinite(number)) {
        return null();
    }
    before_value();
    // The shortest text that reads back as the same double.
    char digits[32];
    // The shortest form of a double takes at most 24 characters, so the buffer holds it and the
    // error code is not read.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text_.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::value(bool truth)
{
    before_value();
    text_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    before_value();
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::count_or_null(long number) { return number < 0 ? null() : value(number); }
