// What a live read saw, as the text verdict says it and the JUnit test
// cases of a live read quote it: when the TDH line came or why it did not,
// the console's TCP connection, and what became of a command of --run.
#ifndef REPORT_CHECK_RENDER_LIVE_TEXT_H
#define REPORT_CHECK_RENDER_LIVE_TEXT_H

#include "capture/live_read.h"

#include <string>

// Each line ended; empty for a capture that was not read live. `complete`:
// the report was read to its TDH line.
std::string live_text(const LiveRead& live, bool complete);

#endif
