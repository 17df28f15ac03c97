/*
 * Composes the verdict on one capture as an ordered list of text pieces, each marked for standard
 * output or standard error. text_of decides which parts appear and in what order; write_text sends
 * its pieces to the two streams, and verdict_text joins them into one string. The parts that other
 * forms quote are functions outside the unnamed namespaces that return strings, so the wording is
 * the same everywhere. The verdict is only read here: comparisons, counts and states must be
 * filled in before the call.
 */
#include "render/text.h"

#include "capture/excerpt.h"
#include "capture/line_format.h"
#include "capture/line_splitter.h"
#include "render/joined_text.h"
#include "render/live_text.h"
#include "render/reading_text.h"
#include "render/text_format.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The text in the order it is written, each piece for standard output or
// standard error.
struct Text {
    // Neighbouring pieces differ in their stream, because to() opens a new one only on a change.
    // That keeps the order between the two streams, which two separate strings would lose.
    std::vector<std::pair<bool, std::string>> pieces;  // true: standard error

    std::string& out() { return to(false); }
    std::string& err() { return to(true); }
    // The reference points into the vector, and a later call for the other stream may move its
    // strings. Use it at once, as the callers do, and don't keep it.
    std::string& to(bool error)
    {
        if (pieces.empty() || pieces.back().first != error) {
            pieces.emplace_back(error, std::string());
        }
        return pieces.back().second;
    }
};

void print_where(Text& t, const Report& r, const CleanedInput& cleaned)
{
    appendf(t.out(), "report: lines %ld to %ld", r.banner_line, r.last_line);
    if (r.lines_before > 0) {
        appendf(t.out(), "; %ld line(s) before it ignored", r.lines_before);
    }
    // When a prefix or a --strip match was removed, cleaned_text reports that already, so the text
    // before the banner is not mentioned a second time.
    if (r.text_before_banner_on_its_line && cleaned.prefix_lines == 0 && cleaned.strip_lines == 0) {
        appendf(t.out(), "; text before the banner on its line ignored");
    }
    if (r.lines_after > 0) {
        appendf(t.out(), "; %ld line(s) after the TDH line ignored", r.lines_after);
    }
    if (r.crlf_lines > 0) {
        appendf(t.out(), "; CR LF line ends");
    }
    appendf(t.out(), "\n");
}

// The blank-separated words of a line.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, so no word is left over after the loop.
    for (const char c : text + " ") {
        if (c == ' ' || c == '\t') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // Blanks in a row, or at the start, push empty words: "a  b" gives "a", "", "b". They are
    // dropped here, which makes the result independent of spacing.
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

// The words of a well-formed line after its "indice N", those that differ
// from the other line's (all of them when `other` is null).
std::string differing_words(const std::vector<std::string>& words, const std::vector<std::string>* other)
{
    std::string shown;
    // Starts at 2 to pass over "indice" and its number. `other` is read at the same positions, so
    // it must have at least as many words; differing_line_text checks that the sizes are equal
    // before it passes one.
    for (std::size_t i = 2; i < words.size(); i++) {
        if (other == nullptr || (*other)[i] != words[i]) {
            shown += (shown.empty() ? "" : " ") + words[i];
        }
    }
    return shown;
}

void print_problems(Text& t, const char* name, const Report& r)
{
    for (const Problem& p : r.problems) {
        appendf(t.err(), "%s:%ld: %s\n", name, p.line_number, p.message.c_str());
    }
    // problem_count may be larger than the list that was kept. With 120 problems and 100 kept, 100
    // are printed and the last line says 20 more.
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        appendf(t.err(), "%s: %ld more layout problems not shown\n", name,
                r.problem_count - static_cast<long>(r.problems.size()));
    }
}

std::string source_text(const Verdict& v)
{
    std::string text;
    if (!v.source.empty()) {
        appendf(text, "source: the lines that begin with %s, one of %d sources whose lines alternate in this log (a "
                "logger of several ports tags each line with its port); judged as a capture of its own, the %ld "
                "line(s) of the others left out\n", excerpt(v.source).c_str(), v.sources, v.other_source_lines);
    }
    return text;
}

std::string long_lines_text(const LongLines& long_lines)
{
    std::string text;
    if (long_lines.count > 0) {
        appendf(text, "noise: %ld line(s) longer than %zu bytes beside the report skipped, the first at line %ld, the "
                "longest %ld bytes at line %ld\n", long_lines.count, max_line_length, long_lines.first_line,
                long_lines.longest, long_lines.longest_line);
    }
    return text;
}

// A capture in which no report could be read: the messages, then what a
// live read saw.
void print_unreadable(Text& t, const Verdict& v)
{
    t.err() += unreadable_text(v);
    // For these three reasons the noise and the live read are told as well; the others leave only
    // the message and the hints. The false given to live_text says that no TDH line was reached.
    if (v.unreadable == Unreadable::no_banner || v.unreadable == Unreadable::nothing_in_time ||
        v.unreadable == Unreadable::interrupted) {
        t.out() += long_lines_text(v.long_lines);
        t.out() += live_text(v.live, false);
    }
    for (const Hint& hint : v.hints) {
        appendf(t.out(), "hint: %s\n", hint.text.c_str());
    }
}

// The capture, what was removed from it, where its report lies, the noise
// beside it, and its table.
void print_capture(Text& t, const Verdict& v)
{
    // Built for every capture but printed only for a command whose live address is not empty. A
    // command without an address is described by its standard output instead.
    const std::string console = " (its console on tcp:" + v.live.address + ", read live)";
    appendf(t.out(), "capture: %s%s\n", v.capture.c_str(),
            v.read_as == ReadAs::command ? (v.live.address.empty() ? " (its standard output, read live)"
                                                                   : console.c_str())
            : v.read_as == ReadAs::live  ? " (read live, up to the TDH line)"
            : "");
    if (const std::string joined = joined_finding(v.joined); !joined.empty()) {
        appendf(t.out(), "joined: %s\n", joined.c_str());
    }
    t.out() += source_text(v);
    t.out() += reading_text(v);
    print_where(t, v.report, v.cleaned);
    t.out() += long_lines_text(v.long_lines);
    const TableMatch& table = v.table;
    // Table number 0 stands for no match at all, so it is tested before a signal_ name is formed
    // from the number.
    if (table.table == 0) {
        appendf(t.out(), "table: not identified, no sample line matches a test table\n");
    } else if (table.exact()) {
        // An exact match may rest on fewer samples than a full listing, when the capture was cut.
        // The words "that arrived" then keep "all 90 samples" from reading as a complete table.
        appendf(t.out(), "table: signal_%d (all %d samples%s)\n", table.table, table.matching,
                table.matching == listing_length ? "" : " that arrived");
    } else if (table.matching >= listing_length / 2) {
        // Half a listing is the limit for naming a likely table: 64 matches of 128 give "closest
        // is", 63 give "none of the four".
        appendf(t.out(), "table: closest is signal_%d (%d of 128 samples match)\n", table.table, table.matching);
    } else {
        appendf(t.out(), "table: none of the four (the closest, signal_%d, has %d of 128 samples)\n", table.table,
                table.matching);
    }
}

void print_expected(Text& t, const Verdict& v)
{
    if (v.expected_from == ExpectedFrom::reference_file) {
        appendf(t.out(), "compared with: the reference report given\n");
    } else if (v.expected_from == ExpectedFrom::computed) {
        appendf(t.out(), "compared with: %s\n", v.expected_source.described.c_str());
    } else {
        appendf(t.out(), "compared with: nothing: %s\n", v.expected_source.unavailable.c_str());
    }
}

void print_layout(Text& t, const Report& capture, const JoinedReport& joined)
{
    const bool correct = capture.problem_count == 0 && capture.whitespace_changed_lines == 0;
    // The line is put together from up to three parts, and each path ends it with one line feed.
    // Changed blanks alone end it themselves; with problems as well, they end in "; " and the
    // problem count closes the line.
    appendf(t.out(), "layout: %s", !correct ? "" : joined.column > 0 ? "correct once joined back\n" : "correct\n");
    if (capture.whitespace_changed_lines > 0) {
        appendf(t.out(), "%ld line(s) match their format only with their blanks collapsed (tabs as spaces, "
                "trailing spaces dropped)%s", capture.whitespace_changed_lines,
                capture.problem_count > 0 ? "; " : "\n");
    }
    if (capture.problem_count > 0) {
        appendf(t.out(), "%ld problem(s), listed with their line numbers on standard error\n", capture.problem_count);
    }
}

const char* result_text(Result result)
{
    return result == Result::identical ? "identical" : result == Result::different ? "different" : "not a report";
}

Text text_of(const Verdict& v)
{
    Text t;
    // expected_not_computed is let through because the capture itself did hold a report: its
    // problems, place and table are still shown before the message that ends the text.
    if (v.unreadable != Unreadable::none && v.unreadable != Unreadable::expected_not_computed) {
        print_unreadable(t, v);
        return t;
    }
    // Comes before the summary so that the numbered problems on standard error precede the
    // "layout:" line that refers to them.
    print_problems(t, v.capture.c_str(), v.report);
    print_capture(t, v);
    if (v.unreadable == Unreadable::expected_not_computed) {
        t.err() += unreadable_text(v);
        return t;
    }
    print_expected(t, v);
    print_layout(t, v.report, v.joined);
    // Without a comparison the listings and the TDH line have no verdict to show, so the text goes
    // straight to the live read and the other starts.
    if (!v.compared) {
        t.out() += live_text(v.live, v.report.complete);
        t.out() += reports_text(v);
        appendf(t.out(), "result: %s (nothing to compare with)\n", result_text(v.result));
        return t;
    }
    for (int listing = 0; listing < listing_count; listing++) {
        t.out() += listing_text(listing, v.comparison.listings[static_cast<std::size_t>(listing)], v.report);
    }
    t.out() += tdh_text(v);
    t.out() += live_text(v.live, v.report.complete);
    for (const Hint& hint : v.hints) {
        appendf(t.out(), "hint: %s\n", hint.text.c_str());
    }
    t.out() += after_text(v);
    t.out() += reports_text(v);
    appendf(t.out(), "result: %s\n", result_text(v.result));
    return t;
}

} // namespace

std::string listing_text(int listing, const ListingComparison& diff, const Report& capture)
{
    std::string text;
    appendf(text, "%-21s %s\n", listing_name(listing), listing_verdict(listing, diff).c_str());
    // The heading already says "missing"; going on would list lines that all say the same.
    if (diff.missing == listing_length) {
        return text;
    }
    // Shows at most shown_lines lines and counts the rest: of 64 differing lines, 5 are printed,
    // followed by "and 59 more differing lines".
    const std::size_t shown = diff.lines.size() < shown_lines ? diff.lines.size() : shown_lines;
    for (std::size_t i = 0; i < shown; i++) {
        appendf(text, "  %s\n", differing_line_text(listing, diff.lines[i], capture).c_str());
    }
    if (diff.lines.size() > shown) {
        appendf(text, "  and %zu more differing lines\n", diff.lines.size() - shown);
    }
    return text;
}

// What came after the TDH line: a board's fault or exit line.
std::string after_text(const Verdict& v)
{
    std::string text;
    if (v.end_line > 0) {
        appendf(text, "after the report: line %ld, %s: the program stopped after its TDH line; it should stay "
                "idle\n", v.end_line, excerpt(v.end_text).c_str());
    }
    return text;
}

namespace {

// A start's line in the list of starts: where it lies and its verdict.
std::string start_line(const Verdict& v, const OtherReport& other)
{
    std::string text;
    appendf(text, "report %d: lines %ld to %ld", other.number, other.started_at, other.last_line);
    if (other.log_reopened_at > 0) {
        appendf(text, ", after PuTTY opened its log again at line %ld (a log appended to)", other.log_reopened_at);
    }
    // Complete is asked first; only a start that is not complete gets a reason for its cut, and
    // the end of the capture is the reason left when no next start cut it.
    appendf(text, "%s: ", other.complete ? ", complete" : other.cut_by_next ? ", cut short by the next start"
                                                                            : ", cut short by the end of the capture");
    switch (other.state) {
    case OtherReport::State::identical:
        appendf(text, "identical\n");
        break;
    case OtherReport::State::identical_so_far:
        appendf(text, "identical as far as it goes\n");
        break;
    case OtherReport::State::not_compared:
        // One state covers two reasons. If the verdict was compared at all, this start was left
        // out by the limit on kept reports; otherwise there was nothing to compare any start with.
        if (v.compared) {
            appendf(text, "not compared: the capture holds more than %zu different reports\n", kept_reports);
        } else {
            appendf(text, "not compared: nothing to compare with\n");
        }
        break;
    case OtherReport::State::different:
        appendf(text, "different, %d listing line(s) differ%s", other.differing_lines,
                other.tdh_differs ? " and its TDH line" : "");
        // A null report marks a start that repeats the lines of an earlier one. It points to that
        // start by number, and differing_lines_of prints nothing for it.
        if (other.report == nullptr) {
            appendf(text, ", the same lines as report %d\n", other.same_as);
        } else {
            appendf(text, ", %ld layout problem(s)\n", other.problem_count);
        }
        break;
    }
    return text;
}

// The differing lines of a start that differs, named once: not again for
// the starts that repeat it.
std::string differing_lines_of(const Verdict& v, const OtherReport& other)
{
    std::string text;
    // Besides leaving out repeats, the null test guards the uses of other.report below.
    if (other.state != OtherReport::State::different || other.report == nullptr) {
        return text;
    }
    for (int listing = 0; listing < listing_count; listing++) {
        const ListingComparison& diff = other.comparison.listings[static_cast<std::size_t>(listing)];
        // `differing` includes the missing lines, so this asks for at least one line that arrived
        // and differs. A listing with 10 differing and 10 missing is passed over; one with 10
        // differing and 8 missing is shown.
        if (diff.differing > diff.missing) {
            text += "report " + std::to_string(other.number) + ": " + listing_text(listing, diff, *other.report);
        }
    }
    if (other.tdh_differs) {
        appendf(text, "report %d: %-21s differs: %s, expected '%s'\n", other.number, "TDH line",
                excerpt(other.report->tdh.text).c_str(), v.expected.tdh.text.c_str());
    }
    return text;
}

} // namespace

// One start in full, without the limit of 20 that reports_text puts on its list.
std::string other_report_text(const Verdict& v, const OtherReport& other)
{
    return start_line(v, other) + differing_lines_of(v, other);
}

std::string reports_text(const Verdict& v, bool with_differing_lines)
{
    std::string text;
    // A single start is the judged report, which the rest of the summary already describes.
    if (v.starts < 2) {
        return text;
    }
    appendf(text, "reports: %d in the capture%s: ", v.starts, v.compared ? ", each compared" : "");
    const long reopened = std::count_if(v.others.begin(), v.others.end(),
                                        [](const OtherReport& other) { return other.log_reopened_at > 0; });
    if (v.interleaved) {
        appendf(text, "the lines of two of them alternate, see the hint\n");
    } else if (reopened == v.starts - 1) {
        appendf(text, "a log appended to, which PuTTY opened again %ld time(s), each time before a report\n",
                reopened);
    } else {
        appendf(text, "the program started %d more time(s) after the first (a board in a reset loop, a watchdog, "
                "or a log kept across runs)\n", v.starts - 1);
    }
    constexpr int shown_reports = 20;
    // v.others holds the starts in order without the judged one, so `next` moves on only for the
    // other numbers. With 4 starts and number 2 judged, numbers 1, 3 and 4 take entries 0, 1 and
    // 2.
    std::size_t next = 0;
    for (int number = 1; number <= v.starts; number++) {
        if (number == v.judged_number) {
            if (number <= shown_reports) {
                appendf(text, "report %d: lines %ld to %ld, %s: the report judged above\n", number,
                        v.report.banner_line, v.report.last_line, v.report.complete ? "complete" : "cut short");
            }
            continue;
        }
        // Guards the access below if v.others has fewer entries than the number of starts calls
        // for.
        if (next == v.others.size()) {
            break;
        }
        const OtherReport& other = v.others[next++];
        if (number <= shown_reports) {
            text += start_line(v, other) + (with_differing_lines ? differing_lines_of(v, other) : "");
        }
    }
    if (v.starts > shown_reports) {
        // Counts how many of the first 20 numbers have an entry in v.others, which is where the
        // entries not listed begin. With 25 starts and number 3 judged, that is 19, and entries 19
        // to 23 are the 5 later reports.
        int shown = 0;
        for (int number = 1; number <= shown_reports; number++) {
            shown += number == v.judged_number ? 0 : 1;
        }
        // Indexed by the numeric value of the state. The message below relies on the order
        // identical, identical so far, different, not compared, so a change to the enumeration
        // must be made here too.
        int later[4] = {0, 0, 0, 0};
        for (std::size_t n = static_cast<std::size_t>(shown); n < v.others.size(); n++) {
            later[static_cast<int>(v.others[n].state)]++;
        }
        appendf(text, "and %d more reports: %d identical, %d identical as far as they go, %d different, %d not "
                "compared\n", v.starts - shown_reports, later[0], later[1], later[2], later[3]);
    }
    return text;
}

std::string tdh_text(const Verdict& v)
{
    std::string text;
    const std::string& captured = v.report.tdh.text;
    const std::string& expected = v.expected.tdh.text;
    switch (v.tdh) {
    case TdhState::missing:
        appendf(text, "%-21s missing, expected '%s'\n", "TDH line", expected.c_str());
        break;
    case TdhState::same_value:
        appendf(text, "%-21s identical: %s, the same value as the expected '%s'\n", "TDH line",
                excerpt(captured).c_str(), expected.c_str());
        break;
    case TdhState::identical:
        appendf(text, "%-21s identical: %s\n", "TDH line", captured.c_str());
        break;
    case TdhState::differs:
        appendf(text, "%-21s differs: %s, expected '%s'\n", "TDH line", excerpt(captured).c_str(),
                expected.c_str());
        break;
    }
    // The note is added whatever the state above was, even for a missing TDH line. Its label is
    // padded by hand to line up with the column that %-21s gives the other lines.
    if (v.tdh_note == TdhNote::undefined) {
        appendf(text, "TDH note:             undefined (not a number): the amplitude of bin 1 is zero and so "
                "are bins 2 to 25, and 0/0 has no value; any spelling of NaN (nan, -nan) is the same "
                "value here, its sign is the CPU's choice\n");
    } else if (v.tdh_note == TdhNote::infinite) {
        appendf(text, "TDH note:             infinite: the amplitude of bin 1 is zero while bins 2 to 25 are "
                "not, and a non-zero number divided by zero is an infinity, printed as the C library "
                "spells it\n");
    }
    return text;
}

std::string unreadable_text(const Verdict& v)
{
    const std::string name = v.capture;
    // Holds only a fixed sentence with its numbers and the banner. The capture's name can have any
    // length, so it is joined as a string and never passes through this buffer.
    char text[512];
    switch (v.unreadable) {
    case Unreadable::none:
        return std::string();
    // Both carry their own explanation in v.reason, which is printed as it stands.
    case Unreadable::cannot_read:
    case Unreadable::interrupted:
        return name + ": " + v.reason + "\n";
    case Unreadable::read_error:
        return name + ": read error\n";
    case Unreadable::expected_not_computed:
        return name + ": the expected report could not be computed\n";
    case Unreadable::nothing_in_time:
    case Unreadable::no_banner:
        break;
    }
    // Silence is told apart from bytes without a banner: the first points to the connection, the
    // second to what was sent, so the byte and line counts are given only there.
    if (v.unreadable == Unreadable::nothing_in_time && v.live.bytes == 0) {
        std::snprintf(text, sizeof text, ": nothing readable arrived in %g s: not a single byte\n", v.live.time_limit);
    } else if (v.unreadable == Unreadable::nothing_in_time) {
        std::snprintf(text, sizeof text,
                      ": nothing readable arrived in %g s: %ld byte(s) in %ld line(s), and no line ends with the "
                      "banner '%s'\n",
                      v.live.time_limit, v.live.bytes, v.live.lines, banner_text);
    } else {
        std::snprintf(text, sizeof text, ": not a report: no line ends with the banner '%s'\n", banner_text);
    }
    std::string message = name + text + encoding_text(v.encoding);
    if (v.decoded.form == CaptureForm::lava_log) {
        message += name + ": a LAVA job log, whose " + std::to_string(v.decoded.console_records) +
                   " console record(s) (lvl target) hold no banner\n";
    }
    // A positive number is the line where report text began without a banner. It is written as
    // name:line: like the layout problems.
    if (v.report.first_report_line_without_banner > 0) {
        message += name + ":" + std::to_string(v.report.first_report_line_without_banner) +
                   ": this line looks like a report line, but no banner came before it: the capture began after "
                   "the program had started; start capturing first, then reset the board\n";
    }
    return message;
}

std::string listing_verdict(int listing, const ListingComparison& diff)
{
    // A text from same_numbers_text replaces the whole summary, so it is asked for before the
    // counts are looked at.
    if (const std::string same = same_numbers_text(diff); !same.empty()) {
        return same;
    }
    if (diff.differing == 0) {
        return "identical";
    }
    // A listing of which nothing arrived gets one word; the counts below are for listings that
    // arrived at least in part.
    if (diff.missing == listing_length) {
        return "missing";
    }
    std::string text = std::to_string(diff.differing) + " of 128 lines differ";
    if (diff.missing > 0) {
        text += " (" + std::to_string(diff.missing) + " missing)";
    }
    text += ", first at index " + std::to_string(diff.first);
    // Only these two listings have a largest numeric difference added; the others end at the first
    // differing index.
    if (listing == spectrum_listing || listing == amplitude_listing) {
        char largest[96];
        // A negative index means that no line could be compared as numbers. It must be tested
        // first, because the branches below print the index.
        if (diff.largest_index < 0) {
            // An infinite difference is put in words, since %.6f would print it as "inf", which
            // says nothing about its cause.
            std::snprintf(largest, sizeof largest, ", no line with numbers on both sides");
        } else if (std::isinf(diff.largest)) {
            std::snprintf(largest, sizeof largest, ", an infinity or NaN where a number belongs (index %d)",
                          diff.largest_index);
        } else {
            // When not every line could be compared, the maximum covers only those that could, and
            // the added words say so.
            std::snprintf(largest, sizeof largest, ", largest difference %.6f at index %d%s", diff.largest,
                          diff.largest_index, diff.comparable ? "" : " among the readable lines");
        }
        text += largest;
    }
    return text;
}

std::string differing_line_text(int listing, const DifferingLine& line, const Report& capture)
{
    // Taken from the capture by the same listing and index; only its well_formed flag is used,
    // while the text comes from `line`.
    const ReportLine& got = capture.listings[static_cast<std::size_t>(listing)][static_cast<std::size_t>(line.index)];
    const std::vector<std::string> want = words_of(line.expected);
    const std::string index = "index " + std::to_string(line.index);
    // There are no captured words to compare with, so the null argument lists all the expected
    // ones after the index.
    if (line.missing) {
        return index + ": missing, expected " + differing_words(want, nullptr);
    }
    const std::vector<std::string> words = words_of(line.captured);
    const std::string where = "line " + std::to_string(line.line_number) + ", " + index + ": ";
    // Equal sizes let both word lists be read at the same positions, and more than two words leave
    // something after "indice N". For "indice 5 a:1 b:2" against "indice 5 a:1 b:3" the result is
    // "b:2, expected b:3".
    if (got.well_formed && words.size() == want.size() && words.size() > 2) {
        const std::string captured = differing_words(words, &want);
        if (!captured.empty()) {
            return where + captured + ", expected " + differing_words(want, &words);
        }
    }
    // A line whose words cannot be matched, or whose blanks alone differ.
    return where + excerpt(line.captured) + ", expected " + excerpt(line.expected);
}


void write_counts(const std::vector<Verdict>& verdicts, std::FILE* out)
{
    int counts[3] = {0, 0, 0};
    for (const Verdict& verdict : verdicts) {
        // The result's numeric value is the index, so the enumeration must keep to the values 0 to
        // 2; a fourth result needs a larger array and a place in the message.
        counts[static_cast<int>(verdict.result)]++;
    }
    std::fprintf(out, "checked %zu captures: %d identical, %d different, %d not a report\n", verdicts.size(),
                 counts[static_cast<int>(Result::identical)], counts[static_cast<int>(Result::different)],
                 counts[static_cast<int>(Result::not_a_report)]);
}

int write_text(const Verdict& verdict, std::FILE* out, std::FILE* err)
{
    for (const auto& [error, piece] : text_of(verdict).pieces) {
        // fputs rather than a printf call, because a piece can quote the capture, and a percent
        // sign in it must not be taken as a format.
        std::fputs(piece.c_str(), error ? err : out);
    }
    return verdict.status;
}

std::string verdict_text(const Verdict& verdict)
{
    std::string text;
    // The stream marks are dropped and the order kept, so error lines stand where they fall
    // between the parts of the summary.
    for (const auto& piece : text_of(verdict).pieces) {
        text += piece.second;
    }
    return text;
}
