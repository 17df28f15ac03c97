// One row of the hints' table: what a hint detects in the verdict, and what
// it says then. Each family of causes (arithmetic.h, run.h, transport.h)
// defines its own rows beside its detectors; judge/hints.cpp puts them in
// the order they are tried.
#ifndef REPORT_CHECK_HINTS_RULE_H
#define REPORT_CHECK_HINTS_RULE_H

#include "judge/verdict.h"

#include <string>

// Which differences a hint accounts for.
enum class Explains {
    nothing,      // a fact about the capture, whatever else differs
    differences,  // the cause of the differences it detects
    unexplained,  // given only when no hint before it explains the differences
};

// A plain aggregate of pointers, so that every row is constant-initialised
// and the table of their addresses in another file is complete before any
// code runs.
struct HintRule {
    const char* cause;
    Explains explains;
    bool (*detects)(const Verdict&);
    const char* text;                       // the advice, when it is always the same,
    std::string (*worded)(const Verdict&);  // or its words, when they depend on the capture
};

#endif
