// The hints: causes of differences that the checker recognises, each with
// its advice. What each detects, and its words, are a row beside its
// detector in judge/hints/, one file for each family of causes;
// judge/hints.cpp tries the rows in their order.
#ifndef REPORT_CHECK_HINTS_H
#define REPORT_CHECK_HINTS_H

#include "judge/verdict.h"

#include <vector>

// The hints that apply to a verdict whose comparison is done.
std::vector<Hint> hints(const Verdict& verdict);

// The hints that apply to a verdict on a capture in which no banner came.
std::vector<Hint> unreadable_hints(const Verdict& verdict);

#endif
