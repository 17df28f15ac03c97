/*
 * Sorts the lines of a capture into a Report, one call of line() for each line in order, then a
 * single finish(), which moves the report out. Lines before the banner are only counted; from the
 * banner on, report_line() takes a line's kind from its label and lets section_ move forward only.
 * begin_section() checks the layout at each change of section, while listing_line() files a line
 * under its index, or under expected_index_ when it can't be read. Faults in the report don't stop
 * the reading: they go through problem() into the report.
 */
#include "capture/report_parser.h"

#include "capture/excerpt.h"
#include "capture/line_format.h"
#include "capture/line_splitter.h"

#include <algorithm>
#include <string>

namespace {

// Sections are ordered numbers, with these two on either side of the listings 0 to 3, so that
// "later in the report" is a plain comparison and section_ + 1 is the next one due.
constexpr int before_samples = -1;
constexpr int tdh_section = 4;

// Added to listing_count, so one int holds either a listing or one of these. A kind of 4 is
// therefore an empty line, while a section of 4 is the TDH line: the two scales must not be mixed.
enum Kind { empty_line, banner_line, tdh_kind, other_line };  // listings are 0..3

bool contains(std::string_view text, const char* word) { return text.find(word) != std::string_view::npos; }

// Which part of the report a line means to be, from its label alone, so that
// a damaged line is still counted where it belongs.
int kind_of(std::string_view text)
{
    if (text.empty()) {
        return listing_count + empty_line;
    }
    // Tested before the labels, because other text may stand before the banner on its line and
    // could contain one of them.
    if (ends_with_banner(text)) {
        return listing_count + banner_line;
    }
    if (text.substr(0, 3) == "TDH") {
        return listing_count + tdh_kind;
    }
    if (contains(text, "samples_r") || contains(text, "samples_i")) {
        return samples_listing;
    }
    if (contains(text, "correspond")) {
        return bit_reversal_listing;
    }
    if (contains(text, "result_r") || contains(text, "result_i")) {
        return spectrum_listing;
    }
    if (contains(text, "amplitude")) {
        return amplitude_listing;
    }
    return listing_count + other_line;
}

const char* section_name(int section)
{
    if (section == before_samples) {
        return "banner";
    }
    return section == tdh_section ? "TDH line" : listing_name(section);
}

// A comma where printf should have written a point: the port changed its
// numeric locale.
bool matches_with_comma(std::string_view text, const char* format, double numbers[3])
{
    // Called after the format has failed on the text as it stands, so without a comma there is
    // nothing new to try.
    if (text.find(',') == std::string_view::npos) {
        return false;
    }
    std::string pointed(text);
    for (char& ch : pointed) {
        if (ch == ',') {
            ch = '.';
        }
    }
    return match_format(pointed, format, numbers);
}

} // namespace

void ReportParser::problem(long number, std::string message)
{
    // Counts every problem, also those past the first 50 that are kept.
    report_.problem_count++;
    if (report_.problems.size() < max_problems) {
        report_.problems.push_back({number, std::move(message)});
    }
}

void ReportParser::line(std::string_view text, long number, bool terminated, std::size_t length)
{
    const bool crlf = !text.empty() && text.back() == '\r';
    const std::size_t line_ends = text.size();
    while (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    // A long line arrives as its tail only, so the CRs are subtracted from the given length
    // instead of measuring the text: "abc" with two CRs comes as 5 and leaves 3.
    length -= line_ends - text.size();  // the line without its CRs, as long as it came
    // After the TDH line even a new banner counts as text after the report; ReportReader starts a
    // fresh parser for each banner.
    if (done_) {
        report_.lines_after++;
        return;
    }
    const int kind = kind_of(text);
    // Only the first banner starts the report. A second one given to the same parser goes on to
    // report_line() and is treated as foreign text.
    if (kind == listing_count + banner_line && !in_report_) {
        start_report(number, length);
    } else if (!in_report_) {
        report_.lines_before++;
        // 0 stands for none seen yet, so the first such line sticks.
        if (kind < listing_count && report_.first_report_line_without_banner == 0) {
            report_.first_report_line_without_banner = number;
        }
        return;
    } else if (length > max_line_length) {
        long_line(text, number, length);
    } else {
        report_line(text, number, terminated);
    }
    report_.report_lines++;
    report_.last_line = number;
    // The CR and the line feed are added back, since length has neither: "abc" ended by CR LF
    // counts 5 bytes.
    report_.report_bytes += static_cast<long>(length) + (crlf ? 1 : 0) + (terminated ? 1 : 0);
    report_.crlf_lines += crlf ? 1 : 0;
    report_.ends_mid_line = !terminated;
}

void ReportParser::start_report(long number, std::size_t length)
{
    in_report_ = true;
    report_.banner_found = true;
    report_.banner_line = number;
    // line() adds the whole line's length after this call, so the text before the banner is taken
    // off in advance: with 5 bytes of it, report_bytes goes to -5 and ends at the banner's own
    // size plus its line end.
    const std::size_t prefix = length - std::string_view(banner_text).size();
    report_.text_before_banner_on_its_line = prefix > 0;
    // Only the banner's own bytes count towards the report.
    report_.report_bytes -= static_cast<long>(prefix);
}

// Empty lines are only counted here and judged when the next line shows whether they stood inside
// a listing or between two sections.
void ReportParser::report_line(std::string_view text, long number, bool terminated)
{
    const int kind = kind_of(text);
    if (kind == listing_count + empty_line) {
        blank_run_++;
        return;
    }
    if (kind < listing_count) {
        if (kind == section_) {
            if (blank_run_ > 0) {
                problem(number, std::to_string(blank_run_) + " empty line(s) inside the " + listing_name(kind));
            }
        } else if (kind > section_) {
            begin_section(kind, number);
        } else {
            // The line is reported but not filed, and the section and expected index stay as they
            // were, so the current listing goes on undisturbed.
            report_.out_of_order_lines++;
            problem(number, std::string("a line of the ") + listing_name(kind) + " after the " +
                                section_name(section_) + " began: " + excerpt(text));
            blank_run_ = 0;
            return;
        }
        blank_run_ = 0;
        listing_line(kind, text, number);
    } else if (kind == listing_count + tdh_kind) {
        begin_section(tdh_section, number);
        tdh_line(text, number);
        // Set even if the TDH line was malformed: reaching it is what makes the report complete.
        done_ = true;
        if (!terminated) {
            problem(number, "the TDH line has no line feed");
        }
    } else if (section_ >= 0) {
        // Foreign text inside a listing, most likely in place of a line.
        blank_run_ = 0;
        // The text fails the listing's format and takes the expected place. If index 7 was due, it
        // fills place 7, and a following line with index 8 is still in order.
        listing_line(section_, text, number);
    } else {
        problem(number, "text between the banner and the sample listing: " + excerpt(text));
    }
}

// A malformed line filed in a place counts as present; only places that got no line are missing.
int ReportParser::missing_lines(int listing) const
{
    int missing = 0;
    for (const ReportLine& entry : report_.listings[static_cast<std::size_t>(listing)]) {
        missing += entry.present ? 0 : 1;
    }
    return missing;
}

// Called before the new section's first line is filed, while section_ and blank_run_ still
// describe the one being left.
void ReportParser::begin_section(int section, long number)
{
    if (section_ >= 0 && section_ < listing_count) {
        const int missing = missing_lines(section_);
        if (missing > 0) {
            problem(number, std::string("the ") + listing_name(section_) + " has " +
                                std::to_string(listing_length - missing) + " of its 128 lines");
        }
    }
    // Going from the samples (0) straight to the amplitudes (3) reports listings 1 and 2 as
    // missing.
    for (int skipped = section_ + 1; skipped < section; skipped++) {
        problem(number, std::string("the ") + listing_name(skipped) + " is missing");
    }
    // Three empty lines are due only between the banner and the samples; every other change of
    // section wants two, also when listings were skipped.
    const int wanted = section_ == before_samples && section == samples_listing ? 3 : 2;
    if (blank_run_ != wanted) {
        problem(number, std::to_string(wanted) + " empty lines expected before the " + section_name(section) +
                            ", found " + std::to_string(blank_run_));
    }
    section_ = section;
    blank_run_ = 0;
    expected_index_ = 0;
}

// Tries the exact format, then the format with blanks collapsed, then commas read as points. The
// first two file the line under its own index; whatever is left is reported and filed by
// misplaced_line().
void ReportParser::listing_line(int listing, std::string_view text, long number)
{
    auto& entries = report_.listings[static_cast<std::size_t>(listing)];
    double numbers[3];
    if (match_format(text, listing_format(listing), numbers)) {
        const double index = numbers[0];
        // The range is checked before the number is used as an array index; a line outside it is
        // reported and not filed.
        if (index < 0 || index >= listing_length) {
            problem(number, "index " + std::to_string(static_cast<long>(index)) + " outside 0 to 127 in the " +
                                listing_name(listing));
            return;
        }
        const int at = static_cast<int>(index);
        // One gap gives one message, as the expected index then follows the line read: 7 where 5
        // was due makes 8 the next. Places 5 and 6 stay absent and show up in missing_lines().
        if (at != expected_index_) {
            report_.out_of_order_lines++;
            problem(number, "index " + std::to_string(at) + " where " + std::to_string(expected_index_) +
                                " was expected in the " + listing_name(listing));
        }
        ReportLine& entry = entries[static_cast<std::size_t>(at)];
        // Only a well-formed entry blocks the place. A malformed line put there by guess is
        // replaced by the line that really carries the index.
        if (entry.well_formed) {
            // With indexes 0 1 3 2 3, the 2 sets the expected index back to 3, so the second 3 is
            // in order yet repeated and is counted here.
            report_.out_of_order_lines += at == expected_index_ ? 1 : 0;  // counted above otherwise
            problem(number, "index " + std::to_string(at) + " repeated in the " + listing_name(listing));
            return;
        }
        entry = {true, true, number, std::string(text), {numbers[1], numbers[2]}};
        expected_index_ = at + 1;
        return;
    }
    // Both text and format are collapsed, so that tabs and spaces compare equal. If the index is
    // out of range or its place is taken, the line falls through and is reported below.
    if (match_format(collapsed_blanks(text), collapsed_blanks(listing_format(listing)).c_str(), numbers) &&
        numbers[0] >= 0 && numbers[0] < listing_length) {
        // Numbers intact, blanks changed: a copy from a terminal window if
        // every line with tabs has them changed (see finish).
        const int at = static_cast<int>(numbers[0]);
        ReportLine& entry = entries[static_cast<std::size_t>(at)];
        if (!entry.present) {
            entry = {true, true, number, std::string(text), {numbers[1], numbers[2]}, true};
            report_.whitespace_changed_lines++;
            expected_index_ = at + 1;
            return;
        }
    }
    const bool comma = matches_with_comma(text, listing_format(listing), numbers);
    report_.comma_decimal = report_.comma_decimal || comma;
    problem(number, std::string(comma ? "comma as decimal separator" : "malformed line") + " in the " +
                        listing_name(listing) + ": " + excerpt(text) + ", expected " + shown_format(listing));
    misplaced_line(listing, text, number, comma, numbers);
}

// Kept in the place it most likely took, so that it counts as a difference;
// with a comma its numbers still compare.
void ReportParser::misplaced_line(int listing, std::string_view text, long number, bool comparable,
                                  const double numbers[3])
{
    auto& entries = report_.listings[static_cast<std::size_t>(listing)];
    // Once all 128 places have been passed the line has nowhere to go, and the problem already
    // reported is its only trace.
    if (expected_index_ < listing_length) {
        ReportLine& entry = entries[static_cast<std::size_t>(expected_index_)];
        if (!entry.present) {
            entry = {true, comparable, number, std::string(text), {numbers[1], numbers[2]}};
        }
        // Moves on even if the place was taken, so the guess stays in step with the lines as they
        // come.
        expected_index_++;
    }
}

// Noise on a line of the report itself (a burst of bytes, a progress bar
// drawn into it): a line of its own, which no report line can be.
void ReportParser::long_line(std::string_view text, long number, std::size_t length)
{
    // The noise ends a run of empty lines, so those before it are not counted towards the next
    // section.
    blank_run_ = 0;
    const std::string_view end = text.substr(text.size() - std::min<std::size_t>(text.size(), 40));
    problem(number, "a line of " + std::to_string(length) + " bytes in the " + section_name(section_) +
                        ", longer than any report line; it ends " + excerpt(end));
    if (section_ >= 0 && section_ < listing_count) {
        // Placeholders only: the entry is filed as not well formed, so its values don't count as
        // numbers read.
        const double none[3] = {0.0, 0.0, 0.0};
        misplaced_line(section_, text, number, false, none);
    }
}

void ReportParser::tdh_line(std::string_view text, long number)
{
    double numbers[3];
    if (match_format(text, tdh_format, numbers)) {
        // This format has no index, so the value is numbers[0], not numbers[1] as in a listing
        // line.
        report_.tdh = {true, true, number, std::string(text), {numbers[0], 0.0}};
        return;
    }
    const bool comma = matches_with_comma(text, tdh_format, numbers);
    report_.comma_decimal = report_.comma_decimal || comma;
    problem(number, std::string(comma ? "comma as decimal separator" : "malformed line") + " in the TDH line: " +
                        excerpt(text) + ", expected 'TDH : %f'");
    report_.tdh = {true, comma, number, std::string(text), {comma ? numbers[0] : 0.0, 0.0}};
}

// A copy from a terminal window changes the blanks of every line that has
// tabs; where other lines kept theirs, each changed one is a malformed line.
void ReportParser::judge_changed_blanks()
{
    long kept = 0;
    // The bit-reversal listing has no say in whether blanks were kept, but its own changed lines
    // are judged with the rest below.
    for (const int listing : {samples_listing, spectrum_listing, amplitude_listing}) {
        for (const ReportLine& entry : report_.listings[static_cast<std::size_t>(listing)]) {
            kept += entry.well_formed && !entry.whitespace_changed ? 1 : 0;
        }
    }
    // With 10 changed lines and none kept, the whole capture was copied that way and the lines
    // stay well formed; with 10 changed and 300 kept, the 10 become malformed.
    if (report_.whitespace_changed_lines == 0 || kept == 0) {
        return;
    }
    for (int listing = 0; listing < listing_count; listing++) {
        for (ReportLine& entry : report_.listings[static_cast<std::size_t>(listing)]) {
            if (entry.whitespace_changed) {
                entry.whitespace_changed = false;
                entry.well_formed = false;
                // Added once all lines are read, so problems is not sorted by line number.
                problem(entry.line_number, std::string("malformed line in the ") + listing_name(listing) + ": " +
                                               excerpt(entry.text) + ", expected " + shown_format(listing));
            }
        }
    }
    report_.whitespace_changed_lines = 0;
}

// Leaves report_ moved from, so a parser can't be used again after this; ReportReader replaces it
// with a new one.
Report ReportParser::finish()
{
    judge_changed_blanks();
    if (in_report_ && !done_) {
        report_.section_at_end = section_;
        bool whole_listing = false;
        if (section_ >= 0 && section_ < listing_count) {
            const int missing = missing_lines(section_);
            if (missing > 0) {
                problem(report_.last_line, std::string("the ") + listing_name(section_) + " has " +
                                               std::to_string(listing_length - missing) + " of its 128 lines");
            }
            // Decides the wording: 128 lines with the last one ended reads "after the" listing,
            // anything less "in the" listing.
            whole_listing = missing == 0 && !report_.ends_mid_line;
        }
        problem(report_.last_line, std::string("the report ends ") +
                                       (report_.ends_mid_line ? "in the middle of a line " : "") +
                                       (whole_listing ? "after the " : "in the ") + section_name(section_) +
                                       ": the TDH line never came");
    }
    report_.complete = done_;
    return std::move(report_);
}

Report parse_report_text(std::string_view text)
{
    ReportParser parser;
    LineSplitter splitter([&parser](std::string_view line, long number, bool terminated, std::size_t length) {
        parser.line(line, number, terminated, length);
    });
    splitter.feed(text.data(), text.size());
    // Finished before the parser, so that a line the splitter still holds reaches the report.
    splitter.finish();
    return parser.finish();
}
