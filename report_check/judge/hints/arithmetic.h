// The rows of the hints' table whose causes are in the arithmetic of the
// port: the table generated otherwise or its samples held unsigned, the C
// library's rounding, the transform's zero signs, exponent and precision
// (fused multiply-add, x87), the root approximated or printed wide, and the
// distortion step.
#ifndef REPORT_CHECK_HINTS_ARITHMETIC_H
#define REPORT_CHECK_HINTS_ARITHMETIC_H

#include "judge/hints/rule.h"

extern const HintRule unsigned_samples_hint;
extern const HintRule table_rounded_hint;
extern const HintRule table_in_single_precision_hint;
extern const HintRule printf_rounds_twice_hint;
extern const HintRule zero_signs_hint;
extern const HintRule positive_exponent_hint;
extern const HintRule fused_or_extended_hint;
extern const HintRule approximate_root_hint;
extern const HintRule wide_root_hint;
extern const HintRule distortion_step_hint;

#endif
