/*
 * Writes a finished verdict as plain text: facts and results go to one stream, problems with their
 * line numbers to the other. write_text leads the way and leaves early when no report was read,
 * when the expected one could not be computed, or when there is nothing to compare with; otherwise
 * it prints the capture, the listings, the TDH line, the run, the hints and the result in that
 * order. The small print functions each write their own lines and mostly stay silent when their
 * count is zero. Nothing is judged anew here, and the status returned is the one the verdict
 * already carries.
 */
#include "render/text.h"

#include "capture/line_format.h"
#include "capture/line_splitter.h"
#include "capture/report_parser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The encoding a capture was decoded from; nothing for plain bytes.
void print_encoding(std::FILE* out, const DecodedText& text)
{
    // Stays empty only for an encoding without a case below, which would then be printed without a
    // note on its origin.
    const char* written_by = "";
    switch (text.encoding) {
    case TextEncoding::utf8_bom: written_by = ", as Notepad and PowerShell's Out-File -Encoding utf8 write"; break;
    case TextEncoding::utf16le_bom: written_by = ", as Windows PowerShell 5.1's '>' and Out-File write"; break;
    case TextEncoding::utf16be_bom: written_by = ", as Notepad's \"Unicode big endian\" and Tera Term's UTF-16 log write"; break;
    // Without a byte order mark nothing points to the program that wrote the text, so the note
    // says how the encoding was recognised instead.
    case TextEncoding::utf16le:
    case TextEncoding::utf16be: written_by = ", told by its zero bytes"; break;
    case TextEncoding::undecided:
    case TextEncoding::plain: return;
    }
    std::fprintf(out, "encoding: %s%s; decoded, and its lines read as text%s\n", encoding_name(text.encoding),
                 written_by, text.encoding == TextEncoding::utf8_bom ? " after the mark" : "");
    // Each such unit became one U+FFFD in the decoded text, so a line holding one can show up as
    // different although the rest of it is right.
    if (text.invalid_units > 0) {
        std::fprintf(out, "encoding: %ld code unit(s) that are no character (a lone surrogate) read as U+FFFD\n",
                     text.invalid_units);
    }
    if (text.odd_last_byte) {
        std::fprintf(out, "encoding: the capture ends with half a code unit, an odd byte, which was dropped\n");
    }
}

// One line for each kind of thing removed before parsing, so that a reader who compares the
// messages with the raw log knows why the text is not the same.
void print_cleaned(std::FILE* out, const CleanedInput& cleaned)
{
    if (cleaned.putty_headers > 0) {
        std::fprintf(out, "log: %ld PuTTY log header line(s), one each time PuTTY opened the log\n",
                     cleaned.putty_headers);
    }
    if (cleaned.escape_lines > 0) {
        std::fprintf(out, "escapes: terminal escape sequences (colours, cursor moves) removed from %ld line(s)\n",
                     cleaned.escape_lines);
    }
    if (cleaned.prefix_lines > 0) {
        // PuTTY is left out along with unknown, so a prefix found in a PuTTY log is put down to "a
        // terminal program" and not to PuTTY.
        const bool known = cleaned.program != TerminalProgram::unknown && cleaned.program != TerminalProgram::putty;
        std::fprintf(out, "prefix: %s before each line, as %s's timestamp, removed from %ld line(s) "
                     "after the banner's (its digits may change from line to line)\n",
                     excerpt(cleaned.prefix).c_str(), known ? program_name(cleaned.program) : "a terminal program",
                     cleaned.prefix_lines);
    }
}

void print_where(std::FILE* out, const Report& r, const CleanedInput& cleaned)
{
    std::fprintf(out, "report: lines %ld to %ld", r.banner_line, r.last_line);
    if (r.lines_before > 0) {
        std::fprintf(out, "; %ld line(s) before it ignored", r.lines_before);
    }
    // When prefixes were removed, print_cleaned has already accounted for the text before the
    // banner, so it is not called ignored here as well.
    if (r.text_before_banner_on_its_line && cleaned.prefix_lines == 0) {
        std::fprintf(out, "; text before the banner on its line ignored");
    }
    if (r.lines_after > 0) {
        std::fprintf(out, "; %ld line(s) after the TDH line ignored", r.lines_after);
    }
    if (r.crlf_lines > 0) {
        std::fprintf(out, "; CR LF line ends");
    }
    std::fprintf(out, "\n");
}

// The blank-separated words of a line.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word; without it, a word at the end of the line would never be
    // stored.
    for (const char c : text + " ") {
        // Only blanks and tabs separate words. Two in a row store an empty word, so "a  b" first
        // gives "a", "", "b".
        if (c == ' ' || c == '\t') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // Drops the empty words, which leaves the result the same however many blanks stand between
    // two words.
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

// The words of a well-formed line after its "indice N", those that differ
// from the other line's (all of them when `other` is null).
std::string differing_words(const std::vector<std::string>& words, const std::vector<std::string>* other)
{
    std::string shown;
    // Starts at 2 to pass over "indice" and the number. If other is given it must have at least as
    // many words as words has, because it is read at the same index; the caller checks that the
    // sizes are equal. For "indice 3 1.0 2.0" against "indice 3 1.0 2.5" the result is "2.0".
    for (std::size_t i = 2; i < words.size(); i++) {
        if (other == nullptr || (*other)[i] != words[i]) {
            shown += (shown.empty() ? "" : " ") + words[i];
        }
    }
    return shown;
}

// Prints the one-line verdict of a listing and then its first differing lines. The capture passed
// in must be the report that diff was made from, as differing_line_text looks the lines up in it.
void print_listing(std::FILE* out, int listing, const ListingComparison& diff, const Report& capture)
{
    std::fprintf(out, "%-21s %s\n", listing_name(listing), listing_verdict(listing, diff).c_str());
    // The verdict has already said "missing"; naming every absent line after it would add nothing.
    if (diff.missing == listing_length) {
        return;
    }
    const std::size_t shown = diff.lines.size() < shown_lines ? diff.lines.size() : shown_lines;
    for (std::size_t i = 0; i < shown; i++) {
        std::fprintf(out, "  %s\n", differing_line_text(listing, diff.lines[i], capture).c_str());
    }
    // If 12 lines differ and 5 are shown, this reports 7 more.
    if (diff.lines.size() > shown) {
        std::fprintf(out, "  and %zu more differing lines\n", diff.lines.size() - shown);
    }
}

// Uses the form name:line: message, which many editors can jump to. The stored list can be shorter
// than problem_count, so the rest is given as a number.
void print_problems(const char* name, const Report& r, std::FILE* err)
{
    for (const Problem& p : r.problems) {
        std::fprintf(err, "%s:%ld: %s\n", name, p.line_number, p.message.c_str());
    }
    // The size is cast to long so that both sides are signed. With 60 problems counted and 50
    // stored, the line says 10 more.
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        std::fprintf(err, "%s: %ld more layout problems not shown\n", name,
                     r.problem_count - static_cast<long>(r.problems.size()));
    }
}

// Below one second the unit is milliseconds: 0.0123 gives "12.3 ms", and 2.5 gives "2.50 s".
std::string duration(double seconds)
{
    char text[32];
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}

// First tells how the reading went, then, for --run only, how the command ended and what it wrote
// to standard error. A capture read from a file prints nothing. The argument complete says whether
// the report was whole, which changes the wording for an early end.
void print_live(std::FILE* out, const LiveRead& live, bool complete)
{
    if (!live.live) {
        return;
    }
    // A negative time means that no TDH line came, so 0 is still a valid time.
    if (live.tdh_seconds >= 0) {
        std::fprintf(out, "live: TDH line %s after %s (banner after %s)\n", duration(live.tdh_seconds).c_str(),
                     live.times_from, duration(live.banner_seconds).c_str());
    } else if (live.timed_out) {
        // Tested before the next branch because a read that timed out is incomplete too and would
        // be described there as an input that ended.
        std::fprintf(out, "live: the time limit of %g s passed before the TDH line came\n", live.time_limit);
    } else if (!complete && !live.ended_by_itself) {
        // When the command ended by itself this stays silent, since the run line below says the
        // same with the pid and the way it ended.
        std::fprintf(out, "live: the input ended before the TDH line\n");
    }
    if (!live.command) {
        return;
    }
    if (live.ended_by_itself) {
        // The pids differ when the process started was not the last one to end, for example when a
        // shell handed the work to a child. Then the last one is named as well.
        const std::string last =
            live.ended_pid != live.pid ? " (pid " + std::to_string(live.ended_pid) + ", the last of its processes)" : "";
        // This is a fault even after a complete report: run_faulty in the judge makes the result
        // different, and the text gives the reason.
        std::fprintf(out, "run: pid %ld ended by itself, %s%s, after line %ld, %s\n", live.pid,
                     live.how_it_ended.c_str(), last.c_str(), live.ended_after_line,
                     complete ? "after the TDH line: the program should stay alive after its report"
                              : "before the report was complete");
    } else if (live.left_running) {
        std::fprintf(out, "run: pid %ld was still running and was ended with %s\n", live.pid, live.ended_with);
    } else {
        // A launcher such as setsid, or a shell that put the program in the
        // background: the program it left behind is the one that counts.
        std::string pids;
        // Gives a list such as "412, 415", with the comma put before every pid but the first.
        for (const long pid : live.left_pids) {
            pids += (pids.empty() ? "" : ", ") + std::to_string(pid);
        }
        std::fprintf(out, "run: pid %ld ended %s and left %zu process(es) running (pid %s), ended with %s\n",
                     live.pid, live.how_it_ended.c_str(), live.left_pids.size(), pids.c_str(), live.ended_with);
    }
    // run_faulty does not look at this count, so allowed lines are reported here without changing
    // the result.
    if (live.allowed_stderr_lines > 0) {
        std::fprintf(out, "run: %ld line(s) on standard error seen and allowed (--allow-stderr), the first %s\n",
                     live.allowed_stderr_lines, excerpt(live.allowed_stderr_first).c_str());
    }
    if (live.stderr_bytes > 0) {
        const std::string& text = live.stderr_text;
        // Without a line end find gives npos, and substr then takes the whole text, so an
        // unfinished first line is shown too.
        const std::size_t line_end = text.find('\n');
        std::fprintf(out, "run: %ld byte(s) on standard error before it was ended, the first line %s\n",
                     live.stderr_bytes, excerpt(text.substr(0, line_end)).c_str());
    }
}

// What came after the TDH line: a board's fault or exit line, and a banner
// that began the report again.
void print_after(std::FILE* out, const Verdict& v)
{
    if (v.end_line > 0) {
        std::fprintf(out, "after the report: line %ld, %s: the program stopped after its TDH line; it should stay "
                     "idle\n", v.end_line, excerpt(v.end_text).c_str());
    }
    const SecondReport& second = v.second;
    // Line numbers start at 1, so 0 stands for no second banner, and the fields below have no
    // meaning then.
    if (second.started_at == 0) {
        return;
    }
    if (second.log_reopened_at > 0) {
        std::fprintf(out, "after the report: PuTTY opened its log again at line %ld (a log appended to), and the "
                     "report began again at line %ld", second.log_reopened_at, second.started_at);
    } else {
        std::fprintf(out, "after the report: the program started again at line %ld", second.started_at);
    }
    // Only the last start is checked. With three new starts the text says "the last of 3 new
    // starts", so the state below does not speak for the two before it.
    if (second.starts > 1) {
        std::fprintf(out, " (the last of %ld new starts, the one checked)", second.starts);
    }
    std::fprintf(out, "\n");
    switch (second.state) {
    case SecondReport::State::identical:
        std::fprintf(out, "second report: identical\n");
        break;
    // A second report cut short by the end of the capture does not spoil the result: result_of
    // counts only the state different as a fault.
    case SecondReport::State::identical_so_far:
        std::fprintf(out, "second report: identical as far as it goes, cut short by the end of the capture at line "
                     "%ld\n", second.report.last_line);
        break;
    case SecondReport::State::different:
        // differing_lines leaves out the missing ones, so a second report that is both wrong and
        // cut short is not blamed here for the lines that never came.
        std::fprintf(out, "second report: different, %d listing line(s) differ%s, %ld layout problem(s)\n",
                     second.differing_lines, second.tdh_differs ? " and its TDH line" : "",
                     second.report.problem_count);
        for (int listing = 0; listing < listing_count; listing++) {
            const ListingComparison& diff = second.comparison.listings[static_cast<std::size_t>(listing)];
            // Skips a listing whose differences are all missing lines. With 40 differing and 40
            // missing nothing is printed; with 41 and 40 one line arrived wrong, so the listing is
            // shown.
            if (diff.differing > diff.missing) {
                std::fprintf(out, "second report: ");
                print_listing(out, listing, diff, second.report);
            }
        }
        break;
    }
}

// A capture in which no report could be read.
void print_unreadable(const Verdict& v, std::FILE* out, std::FILE* err)
{
    // Goes from the causes that leave nothing more to say, which return at once, to those where a
    // banner was not found, which go on to the encoding, the start of the capture and the run.
    const char* name = v.capture.c_str();
    // Only these two causes carry their own reason text, so they are printed from it.
    if (v.unreadable == Unreadable::cannot_read || v.unreadable == Unreadable::interrupted) {
        std::fprintf(err, "%s: %s\n", name, v.reason.c_str());
        return;
    }
    if (v.unreadable == Unreadable::read_error) {
        std::fprintf(err, "%s: read error\n", name);
        return;
    }
    if (v.unreadable == Unreadable::line_too_long) {
        std::fprintf(err, "%s:%ld: line longer than %zu bytes: not a captured report\n", name, v.too_long_line,
                     max_line_length);
        return;
    }
    // Silence is told apart from unreadable text because the remedy differs: no bytes at all
    // points to the connection, bytes without a banner to the speed or to the wrong program.
    if (v.unreadable == Unreadable::nothing_in_time && v.live.bytes == 0) {
        std::fprintf(err, "%s: nothing readable arrived in %g s: not a single byte\n", name, v.live.time_limit);
    } else if (v.unreadable == Unreadable::nothing_in_time) {
        std::fprintf(err,
                     "%s: nothing readable arrived in %g s: %ld byte(s) in %ld line(s), and no line ends "
                     "with the banner '%s'\n",
                     name, v.live.time_limit, v.live.bytes, v.live.lines, banner_text);
    } else {
        std::fprintf(err, "%s: not a report: no line ends with the banner '%s'\n", name, banner_text);
    }
    // Goes to the error stream here, next to the message it helps to explain, while print_capture
    // sends the same lines to the normal output.
    print_encoding(err, v.encoding);
    // Report lines without a banner mean that the start was lost, a common case with a board that
    // was already running, so the advice is given with the line found.
    if (v.report.first_report_line_without_banner > 0) {
        std::fprintf(err,
                     "%s:%ld: this line looks like a report line, but no banner came before it: the capture "
                     "began after the program had started; start capturing first, then reset the board\n",
                     name, v.report.first_report_line_without_banner);
    }
    // No report was read, so complete is false whatever the run did.
    print_live(out, v.live, false);
}

// The capture, what was removed from it, where its report lies, and its table.
void print_capture(const Verdict& v, std::FILE* out)
{
    std::fprintf(out, "capture: %s%s\n", v.capture.c_str(),
                 v.read_as == ReadAs::command ? " (its standard output, read live)"
                 : v.read_as == ReadAs::live  ? " (read live, up to the TDH line)"
                                              : "");
    print_encoding(out, v.encoding);
    print_cleaned(out, v.cleaned);
    print_where(out, v.report, v.cleaned);
    const TableMatch& table = v.table;
    // Table 0 stands for no match at all; the other branches may rely on a table number from 1 up.
    if (table.table == 0) {
        std::fprintf(out, "table: not identified, no sample line matches a test table\n");
    } else if (table.exact()) {
        // exact() can also hold when some sample lines are missing: with 100 lines, all matching,
        // the text becomes "all 100 samples that arrived".
        std::fprintf(out, "table: signal_%d (all %d samples%s)\n", table.table, table.matching,
                     table.matching == listing_length ? "" : " that arrived");
    } else if (table.matching >= listing_length / 2) {
        // Half of the samples is the limit for calling a table the closest: 64 of 128 still names
        // it here, while 63 falls to the last branch and counts as none of the four.
        std::fprintf(out, "table: closest is signal_%d (%d of 128 samples match)\n", table.table, table.matching);
    } else {
        std::fprintf(out, "table: none of the four (the closest, signal_%d, has %d of 128 samples)\n", table.table,
                     table.matching);
    }
}

void print_expected(const Verdict& v, std::FILE* out)
{
    if (v.expected_from == ExpectedFrom::reference_file) {
        std::fprintf(out, "compared with: the reference report given\n");
    } else if (v.expected_from == ExpectedFrom::computed) {
        std::fprintf(out, "compared with: %s\n", v.expected_source.described.c_str());
    } else {
        // No expected report was chosen, and unavailable holds the reason. write_text then stops
        // before the listings.
        std::fprintf(out, "compared with: nothing: %s\n", v.expected_source.unavailable.c_str());
    }
}

void print_layout(const Report& capture, std::FILE* out)
{
    // Ends the line only when the layout is correct. Otherwise one or both of the parts below
    // follow on the same line, and the last one printed must end it.
    std::fprintf(out, "layout: %s", capture.problem_count == 0 && capture.whitespace_changed_lines == 0 ? "correct\n" : "");
    if (capture.whitespace_changed_lines > 0) {
        // Ends with "; " when problems follow and with a line end when none do, so 3 changed lines
        // and 2 problems still make one line of output.
        std::fprintf(out, "%ld line(s) match their format only with their blanks collapsed (tabs as spaces, "
                     "trailing spaces dropped)%s", capture.whitespace_changed_lines,
                     capture.problem_count > 0 ? "; " : "\n");
    }
    if (capture.problem_count > 0) {
        std::fprintf(out, "%ld problem(s), listed with their line numbers on standard error\n", capture.problem_count);
    }
}

// Says how the captured TDH line compares and then, if the figure is no ordinary number, why that
// is to be expected.
void print_tdh(const Verdict& v, std::FILE* out)
{
    const std::string& captured = v.report.tdh.text;
    const std::string& expected = v.expected.tdh.text;
    switch (v.tdh) {
    case TdhState::missing:
        std::fprintf(out, "%-21s missing, expected '%s'\n", "TDH line", expected.c_str());
        break;
    // The texts differ but the values count as equal, as with "nan" and "-nan", so both spellings
    // are shown to explain why this is no difference.
    case TdhState::same_value:
        std::fprintf(out, "%-21s identical: %s, the same value as the expected '%s'\n", "TDH line",
                     excerpt(captured).c_str(), expected.c_str());
        break;
    case TdhState::identical:
        // Printed as it is because it equals the expected text. In the other cases the captured
        // text can be anything, so it goes through excerpt.
        std::fprintf(out, "%-21s identical: %s\n", "TDH line", captured.c_str());
        break;
    case TdhState::differs:
        std::fprintf(out, "%-21s differs: %s, expected '%s'\n", "TDH line", excerpt(captured).c_str(),
                     expected.c_str());
        break;
    }
    // The note is drawn from the expected report alone, so it appears even when the captured TDH
    // line is missing or differs.
    if (v.tdh_note == TdhNote::undefined) {
        std::fprintf(out, "TDH note:             undefined (not a number): the amplitude of bin 1 is zero and so "
                          "are bins 2 to 25, and 0/0 has no value; any spelling of NaN (nan, -nan) is the same "
                          "value here, its sign is the CPU's choice\n");
    } else if (v.tdh_note == TdhNote::infinite) {
        std::fprintf(out, "TDH note:             infinite: the amplitude of bin 1 is zero while bins 2 to 25 are "
                          "not, and a non-zero number divided by zero is an infinity, printed as the C library "
                          "spells it\n");
    }
}

const char* result_text(Result result)
{
    return result == Result::identical ? "identical" : result == Result::different ? "different" : "not a report";
}

} // namespace

// Sums up one listing in a few words, testing the special cases first. For 5 differing lines, 2 of
// them missing and the first at 17, the text starts "5 of 128 lines differ (2 missing), first at
// index 17".
std::string listing_verdict(int listing, const ListingComparison& diff)
{
    // Lines that differ only in their blanks are not part of differing. They are mentioned only
    // when nothing else is wrong, so this test must come before the one for "identical".
    if (diff.differing == 0 && diff.blanks_only > 0) {
        return "same numbers, but " + std::to_string(diff.blanks_only) + " of 128 lines with their whitespace changed";
    }
    if (diff.differing == 0) {
        return "identical";
    }
    // Missing lines are counted in differing too, so without this test an absent listing would
    // read as one with all its lines different.
    if (diff.missing == listing_length) {
        return "missing";
    }
    std::string text = std::to_string(diff.differing) + " of 128 lines differ";
    if (diff.missing > 0) {
        text += " (" + std::to_string(diff.missing) + " missing)";
    }
    text += ", first at index " + std::to_string(diff.first);
    // A largest difference is given for these two listings only; the others end with the first
    // index.
    if (listing == spectrum_listing || listing == amplitude_listing) {
        char largest[96];
        // The index keeps its starting value of -1 when no differing line had numbers on both
        // sides, and largest is then no measurement.
        if (diff.largest_index < 0) {
            std::snprintf(largest, sizeof largest, ", no line with numbers on both sides");
        } else if (std::isinf(diff.largest)) {
            // Must be tested before the next branch, which would print the infinity as if it were
            // a measured difference.
            std::snprintf(largest, sizeof largest, ", an infinity or NaN where a number belongs (index %d)",
                          diff.largest_index);
        } else {
            // When some differing lines could not be read as numbers, the figure covers only the
            // others, and the added words say so.
            std::snprintf(largest, sizeof largest, ", largest difference %.6f at index %d%s", diff.largest,
                          diff.largest_index, diff.comparable ? "" : " among the readable lines");
        }
        text += largest;
    }
    return text;
}

std::string differing_line_text(int listing, const DifferingLine& line, const Report& capture)
{
    const ReportLine& got = capture.listings[static_cast<std::size_t>(listing)][static_cast<std::size_t>(line.index)];
    const std::vector<std::string> want = words_of(line.expected);
    const std::string index = "index " + std::to_string(line.index);
    // A missing line has no captured text and no line number to show, so it is settled before
    // those are used.
    if (line.missing) {
        return index + ": missing, expected " + differing_words(want, nullptr);
    }
    const std::vector<std::string> words = words_of(line.captured);
    const std::string where = "line " + std::to_string(line.line_number) + ", " + index + ": ";
    // Equal word counts are what allows differing_words to read both lists at the same index. More
    // than two words are needed because the first two are never compared.
    if (got.well_formed && words.size() == want.size() && words.size() > 2) {
        const std::string captured = differing_words(words, &want);
        // Empty when the words after the first two are all equal. An empty text before "expected"
        // would tell the reader nothing, so the whole lines are shown instead.
        if (!captured.empty()) {
            return where + captured + ", expected " + differing_words(want, &words);
        }
    }
    // A line whose words cannot be matched, or whose blanks alone differ.
    return where + excerpt(line.captured) + ", expected " + excerpt(line.expected);
}

int write_text(const Verdict& v, std::FILE* out, std::FILE* err)
{
    // A failed computation of the expected report is let through, because the capture itself was
    // read and its layout problems and table are still worth printing.
    if (v.unreadable != Unreadable::none && v.unreadable != Unreadable::expected_not_computed) {
        print_unreadable(v, out, err);
        return v.status;
    }
    print_problems(v.capture.c_str(), v.report, err);
    print_capture(v, out);
    if (v.unreadable == Unreadable::expected_not_computed) {
        std::fprintf(err, "%s: the expected report could not be computed\n", v.capture.c_str());
        return v.status;
    }
    print_expected(v, out);
    print_layout(v.report, out);
    // Without a comparison the listings, the TDH state and the hints were never filled in;
    // printing them would show their starting values, which look like "identical". The result is
    // not identical here, as result_of asks for a comparison.
    if (!v.compared) {
        print_live(out, v.live, v.report.complete);
        std::fprintf(out, "result: %s (nothing to compare with)\n", result_text(v.result));
        return v.status;
    }
    for (int listing = 0; listing < listing_count; listing++) {
        print_listing(out, listing, v.comparison.listings[static_cast<std::size_t>(listing)], v.report);
    }
    print_tdh(v, out);
    print_live(out, v.live, v.report.complete);
    for (const Hint& hint : v.hints) {
        std::fprintf(out, "hint: %s\n", hint.text.c_str());
    }
    // Comes after the hints and just before the result, since a fault after the TDH line can be
    // the only reason for a result of different.
    print_after(out, v);
    std::fprintf(out, "result: %s\n", result_text(v.result));
    return v.status;
}

// Adds one closing line for several captures, with one count for each result.
void write_counts(const std::vector<Verdict>& verdicts, std::FILE* out)
{
    // Indexed by the value of Result, so its values must stay within 0 to 2; a new result needs a
    // larger array and its own place in the text.
    int counts[3] = {0, 0, 0};
    for (const Verdict& verdict : verdicts) {
        counts[static_cast<int>(verdict.result)]++;
    }
    std::fprintf(out, "checked %zu captures: %d identical, %d different, %d not a report\n", verdicts.size(),
                 counts[static_cast<int>(Result::identical)], counts[static_cast<int>(Result::different)],
                 counts[static_cast<int>(Result::not_a_report)]);
}
