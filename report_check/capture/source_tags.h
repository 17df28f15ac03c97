// Two boards in one log: a logger that records several ports into one file
// puts each port's name before each of its lines ("[ttyACM0] ",
// "[ttyACM1] "). The tags are told from a terminal program's timestamp by
// coming back: a clock never shows a time again once it has moved on, a
// port's name comes back each time that port sends a line.
#ifndef REPORT_CHECK_SOURCE_TAGS_H
#define REPORT_CHECK_SOURCE_TAGS_H

#include <string>
#include <string_view>
#include <vector>

// The tags of a log whose lines alternate between two or more sources, each
// the text before one of its banners; empty for a log of one source.
std::vector<std::string> source_tags(std::string_view text);

#endif
