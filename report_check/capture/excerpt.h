// How a line of a capture is quoted in a message: its bytes as they are,
// tabs, carriage returns and other bytes that would not show named, a long
// line cut. The parser quotes lines in its problems, the verdict in its
// findings, both the same way.
#ifndef REPORT_CHECK_EXCERPT_H
#define REPORT_CHECK_EXCERPT_H

#include <string>
#include <string_view>

std::string excerpt(std::string_view text);

#endif
