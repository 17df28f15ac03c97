// A form of the verdict beside the text: one function of this type in a
// file of its own in render/, and one row in the option table of
// command_line.cpp that names it and the file it writes.
#ifndef REPORT_CHECK_RENDER_H
#define REPORT_CHECK_RENDER_H

#include "judge/verdict.h"

#include <cstdio>
#include <vector>

// Writes the verdicts of one run, one per capture in the order given, to
// `out`. False when they could not be written.
using VerdictWriter = bool (*)(const std::vector<Verdict>& verdicts, std::FILE* out);

#endif
