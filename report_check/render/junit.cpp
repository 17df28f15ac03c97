/*
 * Turns verdicts into one JUnit XML document, built in memory and written in a single call. For
 * each capture checks_of gathers the checks, each starting as passed and changed to failed or
 * skipped where the verdict says so, and suite prints them as one test suite. The counts stand in
 * opening elements, so the checks are collected before their XML is put together. Names, messages
 * and bodies stay raw in a Check, and suite escapes them through xml as it prints.
 */
#include "render/junit.h"

#include "render/joined_text.h"
#include "render/live_text.h"
#include "render/text.h"
#include "render/utf8.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One check of a capture, as one test case.
struct Check {
    enum class State { passed, failed, skipped };

    std::string name;
    State state = State::passed;
    std::string message;  // failed: what differs, in one line; skipped: why
    std::string body;     // failed: the lines that show it, and the hints
};

// Text for an attribute or an element: the markup characters escaped, bytes
// that are not UTF-8 replaced, and control characters, which XML 1.0 cannot
// hold at all, written as \xNN.
std::string xml(const std::string& text)
{
    // Replacing bad bytes first lets the loop below go byte by byte: bytes from 0x80 up belong to
    // whole characters and are copied as they are.
    std::string valid = valid_utf8(text);
    // U+FFFE and U+FFFF are UTF-8 but no XML character.
    for (const char* never : {"\xef\xbf\xbe", "\xef\xbf\xbf"}) {
        // Both sequences are three bytes long, hence the 3. The search resumes at the replacement
        // itself, so the loop ends only if replacement_character does not contain the bytes
        // sought.
        for (std::size_t at = valid.find(never); at != std::string::npos; at = valid.find(never, at)) {
            valid.replace(at, 3, replacement_character);
        }
    }
    std::string out;
    for (const char byte : valid) {
        const unsigned char c = static_cast<unsigned char>(byte);
        // One pass over the input, so the ampersand of an entity just written is not escaped a
        // second time.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // An XML parser turns a bare carriage return into a newline; written as a character
        // reference it survives.
        case '\r': out += "&#13;"; break;
        default:
            // Newline and tab are legal in XML 1.0 and stay. Byte 0x1b, for example, becomes the
            // four characters \x1b.
            if (c < 0x20 && c != '\n' && c != '\t') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

Check passed(const std::string& name) { return {name, Check::State::passed, {}, {}}; }

// Text without a newline comes back whole, since find then gives npos.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string hints_text(const Verdict& v)
{
    std::string text;
    for (const Hint& hint : v.hints) {
        text += "hint: " + hint.text + "\n";
    }
    return text;
}

// An unreadable capture fails here with its reason and returns before the report is looked at.
// Otherwise a layout problem, a line matched only with blanks collapsed, or a joined column other
// than 0 is enough to fail.
Check layout_check(const Verdict& v)
{
    Check check = passed("layout");
    if (v.unreadable != Unreadable::none) {
        check.state = Check::State::failed;
        check.body = unreadable_text(v);
        check.message = first_line(check.body);
        return check;
    }
    const Report& r = v.report;
    if (r.problem_count == 0 && r.whitespace_changed_lines == 0 && v.joined.column == 0) {
        return check;
    }
    // A capture judged as joined back says so first: its problems are the joined lines'.
    check.state = Check::State::failed;
    const std::string joined = joined_finding(v.joined);
    // front() needs at least one stored problem whenever problem_count is above zero. The blanks
    // get their summary only when there is no layout problem.
    const std::string problems =
        r.problem_count > 0 ? std::to_string(r.problem_count) + " layout problem(s), the first at line " +
                                  std::to_string(r.problems.front().line_number) + ": " + r.problems.front().message
        : r.whitespace_changed_lines > 0
            ? std::to_string(r.whitespace_changed_lines) + " line(s) match their format only with their blanks collapsed"
            : "";
    check.message = joined.empty() ? problems : joined;
    check.body = joined.empty() ? "" : joined + "\n";
    for (const Problem& p : r.problems) {
        check.body += v.capture + ":" + std::to_string(p.line_number) + ": " + p.message + "\n";
    }
    // problem_count may exceed the stored list: with 120 counted and 100 stored, the body says
    // that 20 more are not shown.
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        check.body += std::to_string(r.problem_count - static_cast<long>(r.problems.size())) +
                      " more layout problems not shown\n";
    }
    // With no problem listed above, this summary is what tells of the collapsed blanks; with
    // problems listed it would repeat the first of them.
    check.body += r.problems.empty() && !problems.empty() ? problems + "\n" : "";
    check.body += hints_text(v);
    return check;
}

// Why the checks of the report's contents cannot apply, or nothing.
std::string not_comparable(const Verdict& v)
{
    if (v.unreadable != Unreadable::none) {
        return "no report was read";
    }
    return v.compared ? std::string() : "nothing to compare with: " + v.expected_source.unavailable;
}

Check listing_check(const Verdict& v, int listing)
{
    Check check = passed(listing_name(listing));
    // An empty reason means the comparison was made. Otherwise the check is skipped rather than
    // failed, so an unreadable capture, which already fails in layout_check, is not counted again
    // for each listing.
    if (const std::string why = not_comparable(v); !why.empty()) {
        return {check.name, Check::State::skipped, why, {}};
    }
    const ListingComparison& diff = v.comparison.listings[static_cast<std::size_t>(listing)];
    // Lines that differ only in blanks and broken lines fail the check just as differing ones do.
    if (diff.differing == 0 && diff.blanks_only == 0 && diff.broken == 0) {
        return check;
    }
    check.state = Check::State::failed;
    check.message = listing_verdict(listing, diff);
    // The counts can be above zero while no line is stored, so front() is guarded.
    if (!diff.lines.empty()) {
        check.message += "; " + differing_line_text(listing, diff.lines.front(), v.report);
    }
    check.body = listing_text(listing, diff, v.report) + hints_text(v);
    return check;
}

Check tdh_check(const Verdict& v)
{
    Check check = passed("TDH line");
    if (const std::string why = not_comparable(v); !why.empty()) {
        return {check.name, Check::State::skipped, why, {}};
    }
    // The same value passes as well as an identical line.
    if (v.tdh == TdhState::identical || v.tdh == TdhState::same_value) {
        return check;
    }
    check.state = Check::State::failed;
    check.body = tdh_text(v) + hints_text(v);
    check.message = first_line(check.body);
    return check;
}

// The checks that only a live read has: the report within the time limit,
// and for --run the program still running after it and its standard error.
void live_checks(const Verdict& v, std::vector<Check>& checks)
{
    const LiveRead& live = v.live;
    // A capture that could not be read at all gets no live checks; one unreadable for another
    // reason still does.
    if (!live.live || v.unreadable == Unreadable::cannot_read) {
        return;
    }
    // The same text serves as the body of each live check that fails, so one failure also shows
    // what else the read saw.
    const std::string saw = live_text(live, v.report.complete);
    Check in_time = passed("report within the time limit");
    if (!v.report.complete) {
        in_time.state = Check::State::failed;
        // live_text can be empty for an incomplete report, for instance when the input ended by
        // itself with neither a command nor an address; the reason for the unreadable capture then
        // stands in.
        in_time.body = saw.empty() ? unreadable_text(v) : saw;
        in_time.message = first_line(in_time.body);
    }
    checks.push_back(in_time);
    if (!live.command) {
        return;
    }
    Check running = passed("program still running after its report");
    // A program ended by the checker, or one that left other processes running, passes here: what
    // fails is ended_by_itself.
    if (live.ended_by_itself) {
        running.state = Check::State::failed;
        running.body = saw;
        running.message = "pid " + std::to_string(live.pid) + " ended by itself, " + live.how_it_ended +
                          ", after line " + std::to_string(live.ended_after_line);
    }
    checks.push_back(running);
    Check stderr_check = passed("standard error");
    // Standard error that was allowed is held in fields of its own and does not fail this check;
    // stderr_bytes alone decides.
    if (live.stderr_bytes > 0) {
        stderr_check.state = Check::State::failed;
        stderr_check.body = saw;
        stderr_check.message = std::to_string(live.stderr_bytes) + " byte(s) on standard error, the first line " +
                               first_line(live.stderr_text);
    }
    checks.push_back(stderr_check);
}

Check after_check(const Verdict& v)
{
    Check check = passed("after the report");
    if (const std::string why = not_comparable(v); !why.empty()) {
        return {check.name, Check::State::skipped, why, {}};
    }
    // An end_line of 0 means there is nothing to report, so the check passes.
    if (v.end_line == 0) {
        return check;
    }
    check.state = Check::State::failed;
    check.body = after_text(v);
    check.message = first_line(check.body);
    return check;
}

// The order here is the order of the test cases. A capture gives listing_count + 3 of them, plus
// none, one or three from live_checks, plus one for each other report.
std::vector<Check> checks_of(const Verdict& v)
{
    std::vector<Check> checks{layout_check(v)};
    for (int listing = 0; listing < listing_count; listing++) {
        checks.push_back(listing_check(v, listing));
    }
    checks.push_back(tdh_check(v));
    live_checks(v, checks);
    checks.push_back(after_check(v));
    // Every other start of the report in the capture, a test case of its own.
    for (const OtherReport& other : v.others) {
        Check check = passed("report " + std::to_string(other.number) + ", from line " +
                             std::to_string(other.started_at));
        // Unlike the listings of the main report, another report that was not compared counts as
        // failed, not skipped. Its remaining states pass.
        if (other.state == OtherReport::State::different || other.state == OtherReport::State::not_compared) {
            check.state = Check::State::failed;
            check.body = other_report_text(v, other);
            check.message = first_line(check.body);
        }
        checks.push_back(check);
    }
    return checks;
}

std::string suite(const Verdict& v, const std::vector<Check>& checks)
{
    int failures = 0;
    int skipped = 0;
    for (const Check& check : checks) {
        failures += check.state == Check::State::failed ? 1 : 0;
        skipped += check.state == Check::State::skipped ? 1 : 0;
    }
    // A negative tdh_seconds means that no time was taken, so the suite shows 0.000, as it does
    // for a capture that was not read live.
    const double seconds = v.live.live && v.live.tdh_seconds >= 0 ? v.live.tdh_seconds : 0;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    std::string out = "  <testsuite name=\"" + xml(v.capture) + "\" tests=\"" + std::to_string(checks.size()) +
                      "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
                      std::to_string(skipped) + "\" time=\"" + time + "\">\n";
    for (const Check& check : checks) {
        out += "    <testcase classname=\"" + xml(v.capture) + "\" name=\"" + xml(check.name) + "\" time=\"0\"";
        // A passed check is closed at once; the other states need a child element and a closing
        // one.
        if (check.state == Check::State::passed) {
            out += "/>\n";
            continue;
        }
        out += ">\n";
        if (check.state == Check::State::skipped) {
            out += "      <skipped message=\"" + xml(check.message) + "\"/>\n";
        } else {
            out += "      <failure message=\"" + xml(check.message) + "\" type=\"" + xml(check.name) + "\">" +
                   xml(check.body) + "</failure>\n";
        }
        out += "    </testcase>\n";
    }
    // The whole text verdict goes in even when every check passed.
    out += "    <system-out>" + xml(verdict_text(v)) + "</system-out>\n";
    return out + "  </testsuite>\n";
}

} // namespace

bool write_junit(const std::vector<Verdict>& verdicts, std::FILE* out)
{
    // The suites are gathered first because the root element, written ahead of them, carries the
    // totals over all captures. With no verdicts the result is still a complete document, with
    // zero tests.
    std::string suites;
    std::size_t tests = 0;
    int failures = 0;
    int skipped = 0;
    for (const Verdict& v : verdicts) {
        const std::vector<Check> checks = checks_of(v);
        tests += checks.size();
        for (const Check& check : checks) {
            failures += check.state == Check::State::failed ? 1 : 0;
            skipped += check.state == Check::State::skipped ? 1 : 0;
        }
        suites += suite(v, checks);
    }
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"report_check\" tests=\"" +
                             std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                             "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\">\n" + suites +
                             "</testsuites>\n";
    // A short write gives false. True means the stream took all the bytes, which may still be in
    // its buffer, so an error can yet show when the caller flushes or closes it.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}
