// The rows of the hints' table whose causes are on the way from the board
// to the capture: the capture cut short, the device shared with another
// reader, two sources in one log, lines wrapped or their whitespace changed,
// LAVA's log, the line ends, the baud rate, and a line or a few changed on
// the way.
#ifndef REPORT_CHECK_HINTS_TRANSPORT_H
#define REPORT_CHECK_HINTS_TRANSPORT_H

#include "judge/hints/rule.h"

extern const HintRule cut_short_hint;
extern const HintRule two_sources_hint;
extern const HintRule whitespace_changed_hint;
extern const HintRule wrapped_lines_hint;
extern const HintRule shared_device_hint;
extern const HintRule lava_joined_line_feeds_hint;
extern const HintRule crlf_line_ends_hint;
extern const HintRule few_lines_hint;
extern const HintRule baud_rate_hint;

#endif
