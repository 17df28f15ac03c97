#include "judge/hints.h"

#include "judge/hints/arithmetic.h"
#include "judge/hints/rule.h"
#include "judge/hints/run.h"
#include "judge/hints/transport.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// Every hint the checker gives, each tried on its own, in this order, which
// is the order they are shown in: the report's shape first (cut short, its
// numbers' locale, its starts, two sources in one log), then which samples
// were analysed, the computation's causes from the table to the root, what
// the way to the capture did to its lines (and an emulator's notice on
// standard error), the distortion step, and last the few lines that no
// cause before them explains. The families of causes
// interleave in it, so each row is named here rather than taken by family.
const HintRule* const hint_rules[] = {
    &cut_short_hint,
    &comma_decimal_hint,
    &started_twice_hint,
    &two_sources_hint,
    &other_programs_table_hint,
    &reference_of_another_table_hint,
    &unsigned_samples_hint,
    &table_rounded_hint,
    &table_in_single_precision_hint,
    &printf_rounds_twice_hint,
    &zero_signs_hint,
    &positive_exponent_hint,
    &fused_or_extended_hint,
    &approximate_root_hint,
    &wide_root_hint,
    &whitespace_changed_hint,
    &wrapped_lines_hint,
    &emulator_notice_hint,
    &shared_device_hint,
    &lava_joined_line_feeds_hint,
    &crlf_line_ends_hint,
    &distortion_step_hint,
    &few_lines_hint,
};

// What a capture in which no banner came is, when its bytes tell it.
const HintRule* const unreadable_hint_rules[] = {
    &baud_rate_hint,
};

std::vector<Hint> hints_of(const Verdict& v, const HintRule* const* rules, std::size_t count)
{
    std::vector<Hint> found;
    bool explained = false;
    for (std::size_t r = 0; r < count; r++) {
        const HintRule& rule = *rules[r];
        if (rule.explains == Explains::unexplained && explained) {
            continue;
        }
        if (rule.detects(v)) {
            found.push_back({rule.cause, rule.worded != nullptr ? rule.worded(v) : std::string(rule.text)});
            explained = explained || rule.explains == Explains::differences;
        }
    }
    return found;
}

} // namespace

std::vector<Hint> unreadable_hints(const Verdict& v)
{
    return hints_of(v, unreadable_hint_rules, std::size(unreadable_hint_rules));
}

std::vector<Hint> hints(const Verdict& v) { return hints_of(v, hint_rules, std::size(hint_rules)); }
