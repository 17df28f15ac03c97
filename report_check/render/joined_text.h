// The words every form of the verdict uses for a capture whose numbers are
// right but whose lines a terminal window changed: broken at one column and
// joined back, or their blanks changed.
#ifndef REPORT_CHECK_RENDER_JOINED_TEXT_H
#define REPORT_CHECK_RENDER_JOINED_TEXT_H

#include "judge/compare.h"
#include "judge/verdict.h"

#include <string>

// The join, said before anything read from the joined lines: "128 line(s) of
// the capture broken at column 80 joined back: ...", without a full stop;
// empty when no lines were joined.
std::string joined_finding(const JoinedReport& joined);

// A listing none of whose numbers differs but some of whose lines do: "same
// numbers, but 128 of 128 lines broken at column 80"; empty for a listing
// whose lines are all the expected ones.
std::string same_numbers_text(const ListingComparison& diff);

#endif
