// The verdict as text for a person at a terminal: the summary on one
// stream, the capture's failures with their line numbers on another.
#ifndef REPORT_CHECK_RENDER_TEXT_H
#define REPORT_CHECK_RENDER_TEXT_H

#include "judge/verdict.h"

#include <cstdio>

// Returns the verdict's exit status.
int write_text(const Verdict& verdict, std::FILE* out, std::FILE* err);

#endif
