/*
 * Words what a terminal window did to a report's lines, returning an empty string where there is
 * nothing to tell.
 */
#include "render/joined_text.h"

std::string joined_finding(const JoinedReport& joined)
{
    if (joined.column == 0) {
        return "";
    }
    return std::to_string(joined.joined) + " line(s) of the capture broken at column " +
           std::to_string(joined.column) + " joined back: the report is read from the joined lines, each "
           "named by the line of the capture where it begins";
}

std::string same_numbers_text(const ListingComparison& diff)
{
    // A single differing number silences the sentence, since "same numbers" would then be untrue.
    if (diff.differing > 0 || (diff.blanks_only == 0 && diff.broken == 0)) {
        return "";
    }
    const std::string broken = "broken at column " + std::to_string(diff.broken_at);
    if (diff.blanks_only == 0) {
        return "same numbers, but " + std::to_string(diff.broken) + " of 128 lines " + broken;
    }
    const std::string blanks = std::to_string(diff.blanks_only) + " of 128 lines with their whitespace changed";
    // Three lines with changed whitespace and two broken ones give "3 of 128 lines with their
    // whitespace changed, 2 broken at column 80".
    return "same numbers, but " + blanks + (diff.broken > 0 ? ", " + std::to_string(diff.broken) + " " + broken : "");
}
