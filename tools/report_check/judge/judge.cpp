#include "judge/judge.h"

#include "capture/wrapped_lines.h"
#include "expected/expected_report.h"
#include "judge/hints.h"

#include <cmath>
#include <utility>

namespace {

// The capture's facts, and whether a report could be read from it at all.
void take_capture(Verdict& v, const char* name, const ReadResult& read)
{
    v.capture = name;
    v.read_as = read.live.command ? ReadAs::command : read.live.live ? ReadAs::live : ReadAs::file;
    v.bytes = read.bytes;
    v.text = read.text;
    v.encoding = read.encoding;
    v.decoded = read.decoded;
    v.cleaned = read.cleaned;
    v.live = read.live;
    v.too_long_line = read.too_long_line;
    v.report = read.report;
    if (read.read_error) {
        v.unreadable = Unreadable::read_error;
    } else if (read.too_long_line > 0) {
        v.unreadable = Unreadable::line_too_long;
    } else if (!read.report.banner_found) {
        v.unreadable = read.live.timed_out ? Unreadable::nothing_in_time : Unreadable::no_banner;
    }
}

// The report the capture should equal: the reference given, or the one this
// project computes for the samples chosen.
void choose_expected_report(Verdict& v, const Report& listed, const Report* reference, const ExpectedChoice& choice)
{
    v.table = identify_table(listed);
    if (reference != nullptr) {
        v.expected_from = ExpectedFrom::reference_file;
        v.expected = *reference;
        v.expected_table = identify_table(*reference);
        return;
    }
    v.expected_source = choose_expected(listed, v.table, choice);
    if (v.expected_source.table == 0) {
        return;
    }
    const Report& computed = computed_report(v.expected_source.table);
    if (!computed.complete) {
        v.unreadable = Unreadable::expected_not_computed;
        return;
    }
    v.expected_from = ExpectedFrom::computed;
    v.expected = computed;
    v.expected_table = v.expected_source.expected_table;
}

TdhState tdh_state(const Report& capture, const Report& expected, const Comparison& comparison)
{
    if (!capture.tdh.present) {
        return TdhState::missing;
    }
    if (comparison.tdh_identical) {
        return capture.tdh.text == expected.tdh.text ? TdhState::identical : TdhState::same_value;
    }
    return TdhState::differs;
}

// With bin 1 zero the TDH figure divides by zero: 0/0 when bins 2 to 25 are
// zero too, an infinity when they are not.
TdhNote tdh_note(const Report& expected)
{
    const double bin_1 = expected.listings[amplitude_listing][1].value[0];
    if (!expected.tdh.well_formed || bin_1 != 0) {
        return TdhNote::none;
    }
    if (std::isnan(expected.tdh.value[0])) {
        return TdhNote::undefined;
    }
    return std::isinf(expected.tdh.value[0]) ? TdhNote::infinite : TdhNote::none;
}

// A banner after the TDH line is the program started again: its report,
// compared as far as it goes, must be right too.
SecondReport second_report(const ReadResult& read, const Report& expected)
{
    SecondReport second;
    second.started_at = read.started_again_at;
    second.starts = read.starts_after;
    second.log_reopened_at = read.log_reopened_at;
    if (read.started_again_at == 0) {
        return second;
    }
    // A capture that ends in the middle of a line has only part of it.
    second.report = read.later;
    Report& later = second.report;
    for (auto& listing : later.listings) {
        for (ReportLine& entry : listing) {
            if (later.ends_mid_line && !later.complete && entry.line_number == later.last_line) {
                entry.present = false;
            }
        }
    }
    second.comparison = compare_reports(later, expected);
    int differing = 0;
    int missing = 0;
    for (const ListingComparison& listing : second.comparison.listings) {
        differing += listing.differing;
        missing += listing.missing;
    }
    second.differing_lines = differing - missing;
    second.tdh_differs = later.complete && !second.comparison.tdh_identical;
    if (later.complete && second.comparison.identical() && later.problem_count == 0) {
        second.state = SecondReport::State::identical;
    } else if (!later.complete && differing == missing) {
        second.state = SecondReport::State::identical_so_far;
    } else {
        second.state = SecondReport::State::different;
    }
    return second;
}

// A capture read to its end whose lines were broken at one display column,
// joined back and read again: found when that leaves fewer layout problems.
struct Rejoined {
    bool found = false;
    JoinedLines lines;
    ReadResult read;
};

Rejoined rejoined(const ReadResult& read)
{
    Rejoined result;
    const bool whole_text = !read.live.live && read.bytes <= static_cast<long>(read.text.size());
    if (!whole_text || !read.report.banner_found || read.report.problem_count == 0) {
        return result;
    }
    result.lines = joined_at_wrap_column(read.text);
    if (result.lines.column == 0) {
        return result;
    }
    result.read = read_report(result.lines.text.data(), result.lines.text.size());
    result.found = result.read.report.banner_found && result.read.report.problem_count < read.report.problem_count;
    return result;
}

// The joined report's numbers against the expected ones, each line that
// still differs named by where it begins in the capture.
JoinedReport joined_report(const Rejoined& rejoined, const Report& expected)
{
    JoinedReport result;
    if (!rejoined.found) {
        return result;
    }
    const Report& report = rejoined.read.report;
    const Comparison comparison = compare_reports(report, expected);
    result.column = rejoined.lines.column;
    result.joined = rejoined.lines.joined;
    result.numbers_identical = report.complete && comparison.tdh_identical;
    for (int listing = 0; listing < listing_count; listing++) {
        for (const DifferingLine& line : comparison.listings[static_cast<std::size_t>(listing)].lines) {
            const auto at = static_cast<std::size_t>(line.line_number - 1);
            const std::vector<long>& first_line = rejoined.lines.first_line;
            result.differing.push_back({listing, line.index, line.missing || at >= first_line.size() ? 0 : first_line[at]});
            result.numbers_identical = false;
        }
    }
    result.tdh_differs = report.complete && !comparison.tdh_identical;
    return result;
}

// A live run is faulty beyond its report when the command ended by itself
// (the analysers idle until they are ended) or wrote to standard error
// (they never do).
bool run_faulty(const LiveRead& live) { return live.command && (live.ended_by_itself || live.stderr_bytes > 0); }

void compare(Verdict& v, const ReadResult& read, const Rejoined& rejoined)
{
    v.compared = true;
    v.comparison = compare_reports(v.report, v.expected);
    v.tdh = tdh_state(v.report, v.expected, v.comparison);
    v.tdh_note = tdh_note(v.expected);
    v.run_faulty = run_faulty(v.live);
    v.joined = joined_report(rejoined, v.expected);
    v.hints = hints(v);
    // What came after the TDH line: a board's fault or exit line is a fault
    // of the run, as --run judges a command that ends.
    v.end_line = read.end_line;
    v.end_text = read.end_text;
    v.second = second_report(read, v.expected);
}

Result result_of(const Verdict& v)
{
    if (v.unreadable != Unreadable::none) {
        return Result::not_a_report;
    }
    const bool after_faulty = v.end_line > 0 || (v.second.started_at > 0 &&
                                                 v.second.state == SecondReport::State::different);
    const bool identical = v.compared && v.comparison.identical() && v.report.problem_count == 0 &&
                           !v.run_faulty && !after_faulty;
    return identical ? Result::identical : Result::different;
}

int status_of(Result result)
{
    return result == Result::identical ? status_identical
           : result == Result::different ? status_different
                                         : status_not_a_report;
}

} // namespace

Verdict unreadable(const char* name, Unreadable why, std::string reason)
{
    Verdict v;
    v.capture = name;
    v.unreadable = why;
    v.reason = std::move(reason);
    v.result = Result::not_a_report;
    v.status = status_of(v.result);
    return v;
}

Verdict judge(const char* name, const ReadResult& read, const Report* reference, const ExpectedChoice& choice)
{
    Verdict v;
    take_capture(v, name, read);
    // Lines broken at one column are joined back to tell the table and the
    // samples that the capture lists.
    const Rejoined joined = v.unreadable == Unreadable::none ? rejoined(read) : Rejoined();
    if (v.unreadable == Unreadable::none) {
        choose_expected_report(v, joined.found ? joined.read.report : v.report, reference, choice);
    }
    if (v.unreadable == Unreadable::none && v.expected_from != ExpectedFrom::nothing) {
        compare(v, read, joined);
    }
    v.result = result_of(v);
    v.status = status_of(v.result);
    return v;
}
