// The verdict as one HTML page for a person: self-contained (its style and
// pictures inline, no script, nothing fetched), so that it opens from disk
// anywhere, and safe whatever the capture holds.
#ifndef REPORT_CHECK_RENDER_HTML_H
#define REPORT_CHECK_RENDER_HTML_H

#include "judge/verdict.h"

#include <cstdio>
#include <vector>

// One section per verdict: the result in words and colour, the capture's
// facts and the hints, each listing with its differing lines side by side
// and its identical ones folded, the amplitude spectrum, and the text verdict.
bool write_html(const std::vector<Verdict>& verdicts, std::FILE* out);

#endif
