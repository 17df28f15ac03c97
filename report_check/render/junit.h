// The verdict as JUnit XML, as CI servers read test reports (GitLab's
// artifacts:reports:junit, Jenkins' junit step, the GitHub test-report
// actions): one <testsuite> per capture, one <testcase> per check of it, a
// failing check's <failure> saying what differs with both values, and the
// text verdict in <system-out>.
#ifndef REPORT_CHECK_RENDER_JUNIT_H
#define REPORT_CHECK_RENDER_JUNIT_H

#include "judge/verdict.h"

#include <cstdio>
#include <vector>

bool write_junit(const std::vector<Verdict>& verdicts, std::FILE* out);

#endif
