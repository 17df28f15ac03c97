// The verdict as JSON, for scripts: one object per capture, with
// "format": "report_check verdict" and "version": 2 (an array of them for
// several captures), as verdict.schema.json beside this file describes.
#ifndef REPORT_CHECK_RENDER_JSON_H
#define REPORT_CHECK_RENDER_JSON_H

#include "judge/verdict.h"

#include <cstdio>
#include <vector>

bool write_json(const std::vector<Verdict>& verdicts, std::FILE* out);

#endif
