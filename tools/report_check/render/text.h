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
