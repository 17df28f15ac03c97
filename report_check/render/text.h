// The verdict as text for a person at a terminal: the summary on one
// stream, the capture's failures with their line numbers on another.
#ifndef REPORT_CHECK_RENDER_TEXT_H
#define REPORT_CHECK_RENDER_TEXT_H

#include "judge/verdict.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Returns the verdict's exit status.
int write_text(const Verdict& verdict, std::FILE* out, std::FILE* err);

// The parts of the summary that other forms quote, each line ended: a
// listing's line and its differing lines, the TDH line (and its note), what
// came after the report, and the capture's other starts of the report, each
// with its verdict (a test case's text). What a live read saw is
// render/live_text.h's.
std::string listing_text(int listing, const ListingComparison& diff, const Report& capture);
std::string tdh_text(const Verdict& verdict);
std::string after_text(const Verdict& verdict);
// Every start of the report in the capture, the judged one among them, each
// on a line, and under each that differs its differing lines when asked.
std::string reports_text(const Verdict& verdict, bool with_differing_lines = true);
std::string other_report_text(const Verdict& verdict, const OtherReport& other);

// The whole text, standard error's lines and the summary as a terminal
// shows them.
std::string verdict_text(const Verdict& verdict);

// Why no report could be judged, as standard error says it: one or two
// lines, each ended. Empty when one was.
std::string unreadable_text(const Verdict& verdict);

// The last line after several verdicts: how many of each result.
void write_counts(const std::vector<Verdict>& verdicts, std::FILE* out);

// The differing lines the summary shows of each listing; the rest are counted.
constexpr std::size_t shown_lines = 5;

// A listing's summary: "identical", or "64 of 128 lines differ, first at
// index 1, largest difference 0.003906 at index 63".
std::string listing_verdict(int listing, const ListingComparison& diff);

// A differing line with both values, only the words that differ when the
// line is well formed: "line 270, index 5: result_i:-13103.667970, expected
// result_i:-13103.667969".
std::string differing_line_text(int listing, const DifferingLine& line, const Report& capture);

#endif
