// A capture is outside input: its bytes need not be UTF-8, and the forms
// that carry them (JSON, XML, a page) must be.
#ifndef REPORT_CHECK_UTF8_H
#define REPORT_CHECK_UTF8_H

#include <string>
#include <string_view>

// U+FFFD, in UTF-8.
constexpr const char* replacement_character = "\xef\xbf\xbd";

// `text` with each byte that begins no well-formed UTF-8 character (an
// overlong form, a surrogate, a stray continuation byte, a cut sequence)
// replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

#endif
