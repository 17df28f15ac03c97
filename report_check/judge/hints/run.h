// The rows of the hints' table whose causes are in how the program ran and
// what it printed besides its numbers: its numeric locale, a start again
// before its report was complete, the table its build chose or the
// reference it is compared with, and an emulator's notice on standard
// error.
#ifndef REPORT_CHECK_HINTS_RUN_H
#define REPORT_CHECK_HINTS_RUN_H

#include "judge/hints/rule.h"

extern const HintRule comma_decimal_hint;
extern const HintRule started_twice_hint;
extern const HintRule other_programs_table_hint;
extern const HintRule reference_of_another_table_hint;
extern const HintRule emulator_notice_hint;

#endif
