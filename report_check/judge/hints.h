// The hints: causes of differences that the checker recognises, each with
// its advice. What each detects, and its words, are a row beside its
// detector in judge/hints/, one file for each family of causes;
// judge/hints.cpp tries the rows in their order.
#ifndef REPORT_CHECK_HINTS_H
#define REPORT_CHECK_HINTS_H

#include "judge/verdict.h"

#include <vector>

// A live read of a device: the places where pieces of the report are
// missing, when what arrived is the report in order with pieces taken by
// another reader; 0 otherwise. The search is the costliest measure of the
// hints, so the judge takes it once and the hints read it from the verdict.
int shared_device_gaps(const Verdict& verdict);

// The hints that apply to a verdict whose comparison is done.
std::vector<Hint> hints(const Verdict& verdict);

// The hints that apply to a verdict on a capture in which no banner came.
std::vector<Hint> unreadable_hints(const Verdict& verdict);

#endif
