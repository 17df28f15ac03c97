#include "judge/judge.h"

#include "expected/expected_report.h"
#include "judge/hints.h"
#include "judge/hints/transport.h"

#include <cmath>
#include <utility>

namespace {

// Two reports whose lines alternate in one log (two boards that one logger
// records, two programs on one console): the start that takes both has
// each index twice, or out of turn, in half a listing at least.
constexpr long interleaved_least_lines = listing_length / 2;

bool interleaved(const ReadResult& read)
{
    bool found = read.report.out_of_order_lines >= interleaved_least_lines;
    for (const Report& report : read.reports) {
        found = found || report.out_of_order_lines >= interleaved_least_lines;
    }
    return found;
}

// The read whose report is judged: the one with the capture's broken lines
// joined back when that leaves fewer layout problems, its lines numbered as
// the capture numbers them.
const ReadResult& judged_read(const Reading& reading)
{
    return reading.joined.found ? reading.joined.read : reading.read;
}

// The capture's facts, and whether a report could be read from it at all.
void take_capture(Verdict& v, const char* name, const Reading& reading)
{
    const ReadResult& read = reading.read;
    const ReadResult& judged = judged_read(reading);
    v.capture = name;
    v.source = read.source;
    v.sources = read.sources;
    v.other_source_lines = read.other_source_lines;
    v.read_as = read.live.command ? ReadAs::command : read.live.live ? ReadAs::live : ReadAs::file;
    v.bytes = read.bytes;
    v.text = read.text;
    v.encoding = read.encoding;
    v.decoded = read.decoded;
    v.cleaned = read.cleaned;
    v.live = read.live;
    v.long_lines = read.long_lines;
    v.report = judged.report;
    v.starts = static_cast<int>(judged.starts.size());
    v.judged_number = judged.judged_start + 1;
    v.interleaved = interleaved(judged);
    if (reading.joined.found) {
        v.joined = {reading.joined.lines.column, reading.joined.lines.joined};
    }
    v.text_bytes = reading.text_bytes;
    v.bytes_looked_at = reading.bytes_looked_at;
    if (read.read_error) {
        v.unreadable = Unreadable::read_error;
    } else if (!read.report.banner_found && !read.live.interrupted.empty()) {
        v.unreadable = Unreadable::interrupted;
        v.reason = "interrupted by " + read.live.interrupted + " before any banner came";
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

// Another start's report against the expected one, as far as it goes. A
// report cut short has only part of its last line when the capture ends in
// the middle of it, or when it is the beginning of the line expected there
// (a board reset as it printed it).
void compare_other(OtherReport& other, Report later, bool at_capture_end, const Report& expected)
{
    for (std::size_t listing = 0; listing < later.listings.size(); listing++) {
        for (std::size_t n = 0; n < later.listings[listing].size(); n++) {
            ReportLine& entry = later.listings[listing][n];
            const std::string& whole = expected.listings[listing][n].text;
            const bool begins_it =
                entry.text.size() < whole.size() && whole.compare(0, entry.text.size(), entry.text) == 0;
            if (!later.complete && entry.line_number == later.last_line &&
                ((at_capture_end && later.ends_mid_line) || begins_it)) {
                entry.present = false;
            }
        }
    }
    other.comparison = compare_reports(later, expected);
    int differing = 0;
    int missing = 0;
    for (const ListingComparison& listing : other.comparison.listings) {
        differing += listing.differing;
        missing += listing.missing;
    }
    other.differing_lines = differing - missing;
    other.tdh_differs = later.complete && !other.comparison.tdh_identical;
    if (later.complete && other.comparison.identical() && later.problem_count == 0) {
        other.state = OtherReport::State::identical;
    } else if (!later.complete && differing == missing && later.out_of_order_lines == 0) {
        other.state = OtherReport::State::identical_so_far;
    } else {
        other.state = OtherReport::State::different;
    }
    other.problem_count = later.problem_count;
    // Only the lines of a start that differs are shown: the others share one
    // empty report, so that a night of resets does not hold every start.
    static const auto no_lines = std::make_shared<const Report>();
    other.report = other.state == OtherReport::State::different ? std::make_shared<const Report>(std::move(later))
                                                                : no_lines;
}

// Every start of the report but the one judged in full, each compared with
// `expected` (null: nothing to compare with); a start that repeats an
// earlier one line for line has that one's verdict, its lines named there.
std::vector<OtherReport> other_reports(const ReadResult& read, const Report* expected)
{
    std::vector<OtherReport> others;
    std::vector<int> compared_as(read.reports.size(), -1);  // the other that holds each kept report's lines
    for (std::size_t s = 0; s < read.starts.size(); s++) {
        const ReportStart& start = read.starts[s];
        const bool judged = static_cast<int>(s) == read.judged_start;
        OtherReport other;
        other.number = static_cast<int>(s) + 1;
        other.started_at = start.banner_line;
        other.last_line = start.last_line;
        other.complete = start.complete;
        other.cut_by_next = !start.complete && s + 1 < read.starts.size();
        other.log_reopened_at = start.log_reopened_at;
        other.same_as = start.same_as + 1;
        if (start.report < 0 || expected == nullptr) {
            other.state = OtherReport::State::not_compared;
        } else if (const int held = compared_as[static_cast<std::size_t>(start.report)]; held >= 0) {
            const OtherReport& earlier = others[static_cast<std::size_t>(held)];
            other.state = earlier.state;
            other.differing_lines = earlier.differing_lines;
            other.tdh_differs = earlier.tdh_differs;
            other.problem_count = earlier.problem_count;
        } else {
            compare_other(other, read.reports[static_cast<std::size_t>(start.report)], !other.cut_by_next, *expected);
            if (judged) {
                other.report = nullptr;  // the verdict itself holds the judged report's lines
            }
            compared_as[static_cast<std::size_t>(start.report)] = static_cast<int>(others.size());
        }
        others.push_back(std::move(other));
    }
    // The judged start was needed above only for the starts that repeat it.
    if (read.judged_start >= 0) {
        others.erase(others.begin() + read.judged_start);
    }
    return others;
}

// A live run is faulty beyond its report when the command ended by itself
// (the analysers idle until they are ended) or wrote to standard error
// (they never do).
bool run_faulty(const LiveRead& live) { return live.command && (live.ended_by_itself || live.stderr_bytes > 0); }

void compare(Verdict& v, const ReadResult& read)
{
    v.compared = true;
    v.comparison = compare_reports(v.report, v.expected);
    v.tdh = tdh_state(v.report, v.expected, v.comparison);
    v.tdh_note = tdh_note(v.expected);
    v.run_faulty = run_faulty(v.live);
    v.shared_device_gaps = shared_device_gaps(v);
    v.hints = hints(v);
    // What came after the TDH line: a board's fault or exit line is a fault
    // of the run, as --run judges a command that ends.
    v.end_line = read.end_line;
    v.end_text = read.end_text;
    v.others = other_reports(read, &v.expected);
}

Result result_of(const Verdict& v)
{
    if (v.unreadable != Unreadable::none) {
        return Result::not_a_report;
    }
    bool after_faulty = v.end_line > 0;
    for (const OtherReport& other : v.others) {
        after_faulty = after_faulty || other.state == OtherReport::State::different ||
                       other.state == OtherReport::State::not_compared;
    }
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

Verdict judge(const char* name, const Reading& reading, const Report* reference, const ExpectedChoice& choice)
{
    Verdict v;
    take_capture(v, name, reading);
    const ReadResult& read = judged_read(reading);
    if (v.unreadable == Unreadable::none) {
        choose_expected_report(v, v.report, reference, choice);
    }
    if (v.unreadable == Unreadable::none && v.expected_from != ExpectedFrom::nothing) {
        compare(v, read);
    } else {
        v.others = other_reports(read, nullptr);  // listed, with nothing to compare them with
    }
    if (v.unreadable == Unreadable::no_banner || v.unreadable == Unreadable::nothing_in_time) {
        v.hints = unreadable_hints(v);
    }
    v.result = result_of(v);
    v.status = status_of(v.result);
    return v;
}

std::vector<Verdict> judge_each_source(const char* name, const std::vector<Reading>& readings,
                                       const Report* reference, const ExpectedChoice& choice)
{
    std::vector<Verdict> verdicts;
    for (const Reading& reading : readings) {
        const std::string& tag = reading.read.source;
        const std::string named = tag.empty() ? std::string(name) : std::string(name) + ", the lines tagged '" + tag + "'";
        verdicts.push_back(judge(named.c_str(), reading, reference, choice));
    }
    return verdicts;
}
