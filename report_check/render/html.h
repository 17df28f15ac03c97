// The verdict as one HTML page for a person: self-contained (its style and
// pictures inline, no script, nothing fetched), so that it opens from disk
// anywhere, and safe whatever the capture holds.
#ifndef REPORT_CHECK_RENDER_HTML_H
#define REPORT_CHECK_RENDER_HTML_H

#include "judge/verdict.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// Of a capture's text, the page shows its first MiB.
constexpr std::size_t html_capture_bytes = 1 << 20;

// One section per verdict: the result in words and colour, the capture's
// facts and the hints, each listing with its differing lines side by side
// and its identical ones folded, the amplitude spectrum, and the text verdict.
bool write_html(const std::vector<Verdict>& verdicts, std::FILE* out);

#endif
