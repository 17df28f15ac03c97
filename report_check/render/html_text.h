// Text from a capture made safe to stand in an HTML page: a capture is
// outside input, so every byte of it is shown as text and none can become
// markup, a script or a broken character.
#ifndef REPORT_CHECK_RENDER_HTML_TEXT_H
#define REPORT_CHECK_RENDER_HTML_TEXT_H

#include <string>
#include <string_view>

// The text as HTML character data, fit for an element or a quoted
// attribute: & < > " ' as references; valid UTF-8 kept; each byte of an
// invalid sequence, and each control character but the tab (and the line
// feed, with `lines`: text of several lines, for a <pre>), as a visible
// \xNN. Such bytes, with the short stretches of text between them, stand
// in one span of class "byte"; of more than 32 bytes, their first 32 and
// "\u2026 N bytes, mostly no text".
std::string html_escaped(std::string_view text, bool lines = false);

// Both lines of a differing pair, escaped, the characters in which each
// differs from the other in <mark>: word by word (blanks and colons part
// words) when both have as many words, else over the whole line, from the
// first differing character to the last.
struct MarkedPair {
    std::string captured;
    std::string expected;
};
MarkedPair marked_difference(std::string_view captured, std::string_view expected);

#endif
