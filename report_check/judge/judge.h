// The judging of one capture: its report found and checked, compared with
// the expected one, and every finding put into a Verdict.
#ifndef REPORT_CHECK_JUDGE_H
#define REPORT_CHECK_JUDGE_H

#include "capture/readings.h"
#include "expected/expected_source.h"
#include "judge/verdict.h"

#include <string>
#include <vector>

// `reference` null: compare with the report computed for the capture's table.
// `choice`: the expected report named on the command line (--table,
// --samples), or by default the one for the samples the capture lists.
Verdict judge(const char* name, const Reading& capture, const Report* reference, const ExpectedChoice& choice = {});

// The verdicts on a capture: one for each of its readings (capture/readings.h),
// that of a source of a log of several named by the source's tag.
std::vector<Verdict> judge_each_source(const char* name, const std::vector<Reading>& readings,
                                       const Report* reference, const ExpectedChoice& choice = {});

// The verdict on a capture that could not be read at all.
Verdict unreadable(const char* name, Unreadable why, std::string reason);

#endif
