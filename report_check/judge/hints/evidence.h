// What the comparison shows that the detectors of more than one family of
// causes read: a computation's fault and a capture's are told apart by the
// same counts of differing lines.
#ifndef REPORT_CHECK_HINTS_EVIDENCE_H
#define REPORT_CHECK_HINTS_EVIDENCE_H

#include "judge/verdict.h"

// The comparison of one listing with the expected one.
const ListingComparison& listing_diff(const Verdict& v, int listing);

// No line of any listing differs, the TDH line left aside: what differs
// then was done after the listings (the distortion step) or to what is not
// a number (whitespace).
bool listings_identical(const Verdict& v);

#endif
