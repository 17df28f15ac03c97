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

// A live read of a device: the places where pieces of the report are
// missing, when what arrived is the report in order with pieces taken by
// another reader; 0 otherwise. The search is the costliest measure of the
// hints, so the judge takes it once and the hints read it from the verdict.
int shared_device_gaps(const Verdict& verdict);

#endif
