/*
 * Renders verdicts as one HTML page that needs no other file. write_html writes the head, a
 * contents list when there are several verdicts, and then one section for each, which
 * verdict_section assembles from string fragments. Those fragments are joined as they are, so text
 * from a capture, a report or the command line is escaped where it enters one; fact and row take
 * finished markup and do not escape it. The helpers only read the verdict and keep no state
 * between calls.
 */
#include "render/html.h"

#include "render/html_spectrum.h"
#include "render/html_style.h"
#include "render/html_text.h"
#include "render/joined_text.h"
#include "render/reading_text.h"
#include "render/text.h"
#include "render/text_format.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Nothing may load or run: no script at all, styles and pictures inline.
constexpr const char* page_policy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:";

// The names are CSS classes for the header, so they have to agree with the selectors in
// html_style.
const char* result_class(Result result)
{
    return result == Result::identical ? "identical" : result == Result::different ? "different" : "not-a-report";
}

// In words, with a sign that says it without colour too.
const char* result_words(Result result)
{
    return result == Result::identical   ? "&#10003; identical"
           : result == Result::different ? "&#10007; different"
                                         : "! not a report";
}

// The words go in unescaped because result_words returns character entities; the capture's name
// comes from outside and is escaped.
std::string result_header(const Verdict& v)
{
    return std::string("<header class=\"result ") + result_class(v.result) + "\"><h1 class=\"result-text\">" +
           result_words(v.result) + "</h1><p><span class=\"capture-name\">" + html_escaped(v.capture) +
           "</span> &middot; exit status " + std::to_string(v.status) + "</p></header>\n";
}

// `html` is inserted as markup, so a caller with plain text escapes it first. `name` is not
// escaped either and has to be a plain label.
std::string fact(const char* name, const std::string& html)
{
    return std::string("<dt>") + name + "</dt><dd>" + html + "</dd>\n";
}

std::string how_read(const Verdict& v)
{
    if (v.read_as == ReadAs::command) {
        return "the standard output of the command, read live";
    }
    if (v.read_as == ReadAs::live) {
        return "read live, up to the TDH line";
    }
    // A count of 0 is left out: 2048 bytes read gives "a file, read to its end (2048 bytes)", 0
    // gives only the words.
    return "a file, read to its end" + (v.bytes > 0 ? " (" + std::to_string(v.bytes) + " bytes)" : std::string());
}

// The text's lines on what was undone to the capture, a fact each, named by
// the word that begins the line.
std::string reading_facts(const Verdict& v)
{
    std::string html;
    const std::string text = reading_text(v);
    // Each line is cut at its first ": ", so "name: a: b" becomes the fact "name" with the text
    // "a: b". The loop relies on reading_text to put ": " in every line and a newline at the end
    // of every line, the last one included.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const std::size_t colon = line.find(": ");
        html += fact(line.substr(0, colon).c_str(), html_escaped(line.substr(colon + 2)));
        at = end + 1;
    }
    return html;
}

// Table 0 stands for no match. For table 3, an exact match of 100 samples in a listing cut short
// reads "signal_3 (all 100 samples that arrived)", while 120 matches that are not exact read
// "closest is signal_3 (120 of 128 samples match)".
std::string table_fact(const TableMatch& table)
{
    if (table.table == 0) {
        return "not identified, no sample line matches a test table";
    }
    const std::string name = "signal_" + std::to_string(table.table);
    const std::string matching = std::to_string(table.matching);
    return table.exact() ? name + " (all " + matching + " samples" +
                               (table.matching == listing_length ? ")" : " that arrived)")
                         : "closest is " + name + " (" + matching + " of 128 samples match)";
}

std::string expected_fact(const Verdict& v)
{
    if (v.expected_from == ExpectedFrom::reference_file) {
        return "the reference report given";
    }
    // The escaping encloses the whole choice, so both the description and the reason why nothing
    // was available pass through it.
    return html_escaped(v.expected_from == ExpectedFrom::computed ? v.expected_source.described
                                                                  : "nothing: " + v.expected_source.unavailable);
}

std::string layout_fact(const Report& r, const JoinedReport& joined)
{
    if (r.problem_count == 0) {
        // Changed blanks take precedence over joining: a joined report with such lines is
        // described by their count, and "correct once joined back" appears only when there are
        // none.
        return r.whitespace_changed_lines == 0 ? (joined.column > 0 ? "correct once joined back" : "correct")
                                               : std::to_string(r.whitespace_changed_lines) +
                                                     " line(s) match their format only with their blanks collapsed";
    }
    std::string html = std::to_string(r.problem_count) + " problem(s)<ul class=\"problems\">";
    for (const Problem& p : r.problems) {
        html += "<li>line " + std::to_string(p.line_number) + ": " + html_escaped(p.message) + "</li>";
    }
    // problem_count can exceed the number of problems kept in the list. With 50 counted and 20
    // kept, 20 items are followed by "and 30 more".
    if (r.problem_count > static_cast<long>(r.problems.size())) {
        html += "<li>and " + std::to_string(r.problem_count - static_cast<long>(r.problems.size())) + " more</li>";
    }
    return html + "</ul>";
}

std::string where_fact(const Report& r)
{
    std::string html = "lines " + std::to_string(r.banner_line) + " to " + std::to_string(r.last_line);
    if (r.lines_before > 0) {
        html += "; " + std::to_string(r.lines_before) + " line(s) before it ignored";
    }
    if (r.lines_after > 0) {
        html += "; " + std::to_string(r.lines_after) + " line(s) after the TDH line ignored";
    }
    return html + (r.complete ? "" : "; incomplete, no TDH line");
}

std::string after_fact(const Verdict& v)
{
    std::string html;
    // An end_line of 0 means no such line was found; the empty result makes facts leave the entry
    // out.
    if (v.end_line > 0) {
        html += "line " + std::to_string(v.end_line) + ": <code>" + html_escaped(v.end_text) +
                "</code>: the program stopped after its TDH line. ";
    }
    return html;
}

// Every start of the report, each with its verdict, as the text words it;
// the differing lines of each are shown below, as the first report's are.
std::string reports_fact(const Verdict& v)
{
    const std::string text = reports_text(v, false);
    if (text.empty()) {
        return "";
    }
    std::string html = "<ul class=\"reports\">";
    // Each newline closes one list item, so the text from reports_text has to end with one for the
    // loop to finish.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        html += "<li>" + html_escaped(std::string_view(text).substr(start, end - start)) + "</li>";
        start = end + 1;
    }
    return html + "</ul>";
}

// What only a live read shows; the text verdict below has all of it.
std::string live_fact(const LiveRead& live)
{
    char quiet[32];
    // %g drops trailing zeros, so 2.0 is shown as "2 s" and 2.5 as "2.5 s".
    std::snprintf(quiet, sizeof quiet, "%g s", live.quiet_after);
    // The first condition that holds names the end of the read. A TDH line that arrived comes
    // first, so a time limit or interruption also recorded does not replace it here.
    std::string html = live.tdh_seconds >= 0 ? "the TDH line after " + duration(live.tdh_seconds)
                       : live.timed_out      ? "the time limit passed before the TDH line"
                       : live.fell_quiet     ? "nothing came for " + std::string(quiet) + " before the TDH line"
                       : !live.interrupted.empty() ? "interrupted by " + html_escaped(live.interrupted) +
                                                        " before the TDH line"
                                             : "the input ended before the TDH line";
    if (!live.address.empty()) {
        html += "; read over TCP from <code>" + html_escaped(live.address) + "</code>";
    }
    if (live.telnet_bytes > 0) {
        html += "; telnet negotiation removed: " + std::to_string(live.telnet_bytes) + " bytes";
    }
    // What follows describes how a command ended and what it wrote to standard error, which a port
    // or a connection does not have.
    if (!live.command) {
        return html;
    }
    if (live.ended_by_itself) {
        html += "; the command ended by itself, " + html_escaped(live.how_it_ended);
    } else {
        html += "; the command was still running and was ended with " + html_escaped(live.ended_with);
    }
    if (live.stderr_bytes > 0) {
        html += "; " + std::to_string(live.stderr_bytes) + " byte(s) on standard error: <code>" +
                html_escaped(live.stderr_text) + "</code>";
    }
    return html;
}

// The entries appear in the order they are appended. Optional ones are built first and added only
// when not empty, so the list holds no label without a value.
std::string facts(const Verdict& v)
{
    std::string html = "<dl class=\"facts\">\n" + fact("capture", "<code>" + html_escaped(v.capture) + "</code>");
    if (const std::string joined = joined_finding(v.joined); !joined.empty()) {
        html += fact("joined", html_escaped(joined));
    }
    html += fact("read", how_read(v)) + reading_facts(v);
    if (!v.source.empty()) {
        html += fact("source", "the lines that begin with <code>" + html_escaped(v.source) + "</code>, one of " +
                                   std::to_string(v.sources) + " sources whose lines alternate in this log");
    }
    if (!v.reason.empty()) {
        html += fact("why", html_escaped(v.reason));
    }
    // Position, table, expected report and layout have a meaning only once a banner was found;
    // without one, the entries above, such as the reason, have to explain the result.
    if (v.report.banner_found) {
        html += fact("report", where_fact(v.report)) + fact("table", table_fact(v.table)) +
                fact("compared with", expected_fact(v)) + fact("layout", layout_fact(v.report, v.joined));
    }
    if (v.live.live) {
        html += fact("live", live_fact(v.live));
    }
    // The TDH state is shown only after a comparison, since without one there is no result to
    // report. The last branch covers the remaining state, where the value agrees but its spelling
    // does not.
    if (v.compared) {
        const std::string tdh = v.tdh == TdhState::missing    ? "missing"
                                : v.tdh == TdhState::differs  ? "differs"
                                : v.tdh == TdhState::identical ? "identical"
                                                               : "the same value, spelled otherwise";
        html += fact("TDH line", tdh);
    }
    if (const std::string after = after_fact(v); !after.empty()) {
        html += fact("after the report", after);
    }
    if (const std::string reports = reports_fact(v); !reports.empty()) {
        html += fact("reports", reports);
    }
    return html + "</dl>\n";
}

std::string hints(const Verdict& v)
{
    if (v.hints.empty()) {
        return "";
    }
    std::string html = "<h2>Hints</h2><ul class=\"hints\">";
    for (const Hint& hint : v.hints) {
        html += "<li>" + html_escaped(hint.text) + "</li>";
    }
    return html + "</ul>\n";
}

} // namespace

namespace {

// `classes` is appended directly to "row", so it is either empty or begins with a space, as in "
// differs". A line number of 0 leaves its cell blank, and `cells` is markup that the caller has
// already escaped.
std::string row(const std::string& classes, int index, long line_number, const std::string& cells)
{
    return "<div class=\"row" + classes + "\"><span class=\"num index\">" + std::to_string(index) +
           "</span><span class=\"num line-number\">" + (line_number > 0 ? std::to_string(line_number) : "") +
           "</span>" + cells + "</div>\n";
}

std::string differing_row(const DifferingLine& line)
{
    // A missing line has no position in the capture, so 0 is passed to blank the number, and the
    // expected text is shown whole because there is nothing to mark it against.
    if (line.missing) {
        return row(" differs", line.index, 0,
                   "<span class=\"text captured missing\">missing</span><span class=\"text expected\">" +
                       html_escaped(line.expected) + "</span>");
    }
    // marked_difference returns both sides with their markup in place, so its results are inserted
    // without escaping; doing it here would show the tags as text.
    const MarkedPair marked = marked_difference(line.captured, line.expected);
    return row(" differs", line.index, line.line_number,
               "<span class=\"text captured\">" + marked.captured + "</span><span class=\"text expected\">" +
                   marked.expected + "</span>");
}

// Lines `first` to `last` of a listing, equal on both sides: folded under
// their count, opened with a click.
std::string identical_run(int listing, int first, int last, const Report& capture)
{
    // Both ends are included: 0 to 2 gives "3 identical lines (index 0 to 2)", and 4 to 4 gives "1
    // identical line (index 4)".
    const int count = last - first + 1;
    std::string html = "<details class=\"same\"><summary>" + std::to_string(count) + " identical line" +
                       (count == 1 ? "" : "s") + " (index " + std::to_string(first) +
                       (count == 1 ? "" : " to " + std::to_string(last)) + ")</summary>\n";
    for (int index = first; index <= last; index++) {
        // The text is taken from the capture alone, as it stands for both columns.
        const ReportLine& line = line_at(capture, listing, index);
        html += row("", index, line.line_number, "<span class=\"text both\">" + html_escaped(line.text) + "</span>");
    }
    return html + "</details>\n";
}

std::string listing_lines(int listing, const ListingComparison& diff, const Report& capture)
{
    std::string html = "<div class=\"lines\"><div class=\"row head\"><span>index</span><span>line</span>"
                       "<span>captured</span><span>expected</span></div>\n";
    // With differences at 3 and 4, the loop folds 0 to 2, shows row 3, then row 4 with no run
    // between them, and the code after it folds 5 to the last index. This needs diff.lines in
    // ascending order of index, and an index absent from it is shown as identical.
    int next = 0;  // the first index not yet shown
    for (const DifferingLine& line : diff.lines) {
        if (line.index > next) {
            html += identical_run(listing, next, line.index - 1, capture);
        }
        html += differing_row(line);
        next = line.index + 1;
    }
    // Closes the listing after the last difference, or folds all of it when there was none; a
    // difference at the last index leaves nothing to add.
    if (next < listing_length) {
        html += identical_run(listing, next, listing_length - 1, capture);
    }
    return html + "</div>\n";
}

// `report` goes into the data-report attribute unescaped. The callers pass "first" for the main
// report and "report-" with a number for the others, which keeps the blocks apart.
std::string listings(const Comparison& comparison, const Report& capture, const char* report)
{
    std::string html = std::string("<div class=\"listings\" data-report=\"") + report + "\">\n";
    for (int listing = 0; listing < listing_count; listing++) {
        const ListingComparison& diff = comparison.listings[static_cast<std::size_t>(listing)];
        html += std::string("<section class=\"listing\"><h3>") + listing_name(listing) +
                ": <span class=\"summary\">" + html_escaped(listing_verdict(listing, diff)) + "</span></h3>\n" +
                listing_lines(listing, diff, capture) + "</section>\n";
    }
    return html + "</div>\n";
}

std::string tdh_lines(const Verdict& v)
{
    // A value that is equal but spelled otherwise does not get the tdh-differs class, though
    // marked_difference still compares the two spellings.
    const bool differs = v.tdh == TdhState::differs || v.tdh == TdhState::missing;
    const MarkedPair marked = marked_difference(v.report.tdh.text, v.expected.tdh.text);
    return "<section class=\"listing tdh\"><h3>TDH line</h3><div class=\"lines\">" +
           row(differs ? " tdh-differs" : "", 0, v.report.tdh.line_number,
               v.tdh == TdhState::missing
                   ? "<span class=\"text captured missing\">missing</span><span class=\"text expected\">" +
                         html_escaped(v.expected.tdh.text) + "</span>"
                   : "<span class=\"text captured\">" + marked.captured + "</span><span class=\"text expected\">" +
                         marked.expected + "</span>") +
           "</div></section>\n";
}

std::string spectrum(const Verdict& v)
{
    const ListingComparison& amplitudes = v.comparison.listings[amplitude_listing];
    // Null pointers tell spectrum_svg that there is no expected report or comparison, so that it
    // is not given the unfilled members of an uncompared verdict.
    return "<h2>Amplitude spectrum</h2>\n" +
           spectrum_svg(v.report, v.compared ? &v.expected : nullptr, v.compared ? &amplitudes : nullptr) + "\n";
}

// The differing lines of each other report that differs, once for those
// that repeat it.
std::string other_reports(const Verdict& v)
{
    std::string html;
    for (const OtherReport& other : v.others) {
        // Only reports in the different state that carry their own data get a block; the rest are
        // still named in the list that reports_fact makes.
        if (other.state != OtherReport::State::different || other.report == nullptr) {
            continue;
        }
        const std::string number = std::to_string(other.number);
        html += "<h2>Report " + number + ", from line " + std::to_string(other.started_at) + "</h2>\n" +
                listings(other.comparison, *other.report, ("report-" + number).c_str());
    }
    return html;
}

// The verdict exactly as the text renderer words it, standard error's lines
// included, so that the page leaves nothing of it out.
std::string text_verdict(const Verdict& v)
{
    return "<details class=\"text\"><summary>The verdict as text</summary><pre class=\"text-verdict\">" +
           html_escaped(verdict_text(v), true) + "</pre></details>\n";
}

// Every byte of the capture as read, the lines around the report too. A
// capture can be large: folded, and only its first MiB, with the count of
// bytes left out. A newline right after <pre> is not part of its text, so
// one stands there before the capture's own.
std::string capture_bytes(const Verdict& v)
{
    const std::string_view shown = std::string_view(v.text).substr(0, html_capture_bytes);
    if (shown.empty()) {
        return "";
    }
    // v.text may already have been cut to the bytes a form shows, so the total comes from the
    // count made while reading, and the larger of the two is used. A 3 MiB file of which 1 MiB is
    // shown gives 3145728 in total and 2097152 left out.
    const long total = std::max(v.read_as == ReadAs::file ? v.bytes : v.live.bytes, static_cast<long>(v.text.size()));
    const long left_out = total - static_cast<long>(shown.size());
    std::string html = "<details class=\"capture\"><summary>The capture as read, " + std::to_string(total) +
                       " bytes" + (left_out > 0 ? ", the first " + std::to_string(shown.size()) + " shown" : "") +
                       "</summary><pre class=\"capture-bytes\">\n";
    html += html_escaped(shown, true) + "</pre>";
    if (left_out > 0) {
        html += "<p class=\"left-out\">" + std::to_string(left_out) + " more byte(s) not shown.</p>";
    }
    return html + "</details>\n";
}

std::string verdict_section(const Verdict& v, std::size_t number)
{
    // The number becomes the section's id, which the links in contents point to.
    std::string html = "<section class=\"verdict\" id=\"capture-" + std::to_string(number) + "\">\n" +
                       result_header(v) + facts(v) + hints(v);
    // A report that was found but not compared still gets its spectrum; the listings and the TDH
    // line need both sides, so they wait for `compared`.
    if (v.report.banner_found) {
        html += spectrum(v);
    }
    if (v.compared) {
        html += "<h2>Listings</h2>\n" + listings(v.comparison, v.report, "first") + tdh_lines(v);
    }
    return html + other_reports(v) + text_verdict(v) + capture_bytes(v) + "</section>\n";
}

// Of several captures: how many of each result, and a link to each section.
std::string contents(const std::vector<Verdict>& verdicts)
{
    // The value of Result serves as the index, so its values have to stay within 0 to 2; a further
    // result would need a larger array and its own words in the summary.
    int counts[3] = {0, 0, 0};
    std::string links;
    for (std::size_t i = 0; i < verdicts.size(); i++) {
        counts[static_cast<int>(verdicts[i].result)]++;
        // Numbering starts at 1 here and in write_html; the two have to agree or the links lead to
        // the wrong section.
        links += "<li><a href=\"#capture-" + std::to_string(i + 1) + "\">" + html_escaped(verdicts[i].capture) +
                 "</a>: " + result_words(verdicts[i].result) + "</li>";
    }
    return "<nav class=\"contents\"><p class=\"counts\">checked " + std::to_string(verdicts.size()) +
           " captures: " + std::to_string(counts[static_cast<int>(Result::identical)]) + " identical, " +
           std::to_string(counts[static_cast<int>(Result::different)]) + " different, " +
           std::to_string(counts[static_cast<int>(Result::not_a_report)]) + " not a report</p><ul>" + links +
           "</ul></nav>\n";
}

} // namespace

bool write_html(const std::vector<Verdict>& verdicts, std::FILE* out)
{
    std::string title = "report_check";
    if (verdicts.size() == 1) {
        // Only a single capture is named in the title. It is added raw, because the whole title is
        // escaped when the head is built.
        title += ": " + verdicts[0].capture;
    }
    // The policy allows the inline style element but no script and no outside resource, so
    // anything of that kind added to the page would be blocked by the browser until page_policy
    // changes too.
    std::string head = std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                                   "<meta http-equiv=\"Content-Security-Policy\" content=\"") + page_policy +
                       "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       html_escaped(title) + "</title>\n<style>" + html_style + "</style></head>\n<body><main>\n";
    if (verdicts.size() > 1) {
        head += contents(verdicts);
    }
    // Each section is written once it is made: a page of many large
    // captures is never held whole.
    const auto written = [out](const std::string& part) {
        return std::fwrite(part.data(), 1, part.size(), out) == part.size();
    };
    bool ok = written(head);
    // A short write ends the loop, so no further section is made for a file that cannot take it.
    // The result is then false, and what was already written stays in `out`, which the caller
    // closes.
    for (std::size_t i = 0; i < verdicts.size() && ok; i++) {
        ok = written(verdict_section(verdicts[i], i + 1));
    }
    return ok && written("</main></body></html>\n");
}
