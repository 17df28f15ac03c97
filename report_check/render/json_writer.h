// A JSON text built piece by piece: objects, arrays, strings escaped as
// JSON wants them (and a capture's bytes that are not UTF-8 replaced, so
// that the text stays valid), numbers as numbers.
#ifndef REPORT_CHECK_JSON_WRITER_H
#define REPORT_CHECK_JSON_WRITER_H

#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);  // the next value is this member's

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(long number);
    JsonWriter& value(int number) { return value(static_cast<long>(number)); }
    JsonWriter& value(double number);  // null for an infinity or NaN, which JSON cannot hold
    JsonWriter& value(bool truth);
    JsonWriter& null();

    // A member holding a line number, an index or a time that may be absent:
    // null when `number` is below zero.
    JsonWriter& count_or_null(long number);

    const std::string& text() const { return text_; }

private:
    void before_value();

    std::string text_;
    std::vector<bool> first_;  // per open object or array: no member written yet
    bool after_key_ = false;
};

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

#endif
