/*
 * Turns verdicts into JSON text. write_json hands one JsonWriter down through write_verdict to a
 * function for each part, and each of these appends its keys and values in the order of its calls,
 * so the order of statements is the order of the output. The whole text is built in memory and
 * written once at the end. A part that does not apply mostly keeps its key with null or an empty
 * array, so that a reader finds the same keys in each verdict. The enum values are spelled by the
 * small name functions at the top.
 */
#include "render/json.h"

#include "render/json_writer.h"
#include "render/text.h"

namespace {

const char* result_name(Result result)
{
    return result == Result::identical ? "identical" : result == Result::different ? "different" : "not a report";
}

const char* read_as_name(ReadAs read_as)
{
    return read_as == ReadAs::command ? "command" : read_as == ReadAs::live ? "live" : "file";
}

// The switch has no default label, so a compiler can warn about an enumerator without a case; the
// return after it serves a value outside the enum. The other switches over enums here end in the
// same kind of fallback.
const char* unreadable_name(Unreadable why)
{
    switch (why) {
    case Unreadable::none: return "none";
    case Unreadable::cannot_read: return "cannot read";
    case Unreadable::interrupted: return "interrupted";
    case Unreadable::read_error: return "read error";
    case Unreadable::no_banner: return "no banner";
    case Unreadable::nothing_in_time: return "nothing in time";
    case Unreadable::expected_not_computed: return "expected report not computed";
    }
    return "none";
}

const char* tdh_state_name(TdhState state)
{
    switch (state) {
    case TdhState::missing: return "missing";
    case TdhState::identical: return "identical";
    case TdhState::same_value: return "same value";
    case TdhState::differs: return "differs";
    }
    return "missing";
}

// given_samples is a marker and not a signal's number; any other value is put into the name as it
// is, so 3 gives "signal_3". The value 0, no table, is not handled here: write_table turns it into
// null before calling.
std::string table_name(int table)
{
    return table == given_samples ? "given samples" : "signal_" + std::to_string(table);
}

const char* encoding_id(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8_bom: return "utf-8 bom";
    case TextEncoding::utf16le_bom: return "utf-16le bom";
    case TextEncoding::utf16be_bom: return "utf-16be bom";
    case TextEncoding::utf16le: return "utf-16le";
    case TextEncoding::utf16be: return "utf-16be";
    // An encoding that was never decided is reported just like plain text.
    case TextEncoding::undecided:
    case TextEncoding::plain: break;
    }
    return "plain";
}

const char* program_id(TerminalProgram program)
{
    switch (program) {
    case TerminalProgram::putty: return "putty";
    case TerminalProgram::tera_term: return "tera term";
    case TerminalProgram::arduino_ide: return "arduino ide";
    case TerminalProgram::journalctl: return "journalctl";
    case TerminalProgram::unknown: break;
    }
    // An unknown program has no name, so a caller has to test for null before it passes the result
    // on as a string, as write_cleaned does.
    return nullptr;
}

// Null for a capture that is the console's bytes themselves.
void write_decoded(JsonWriter& j, const DecodedCapture& decoded)
{
    // The key goes out before the form is tested, so that both paths leave exactly one value after
    // it. The same pattern returns in write_joined, write_tcp and write_live.
    j.key("decoded");
    if (decoded.form != CaptureForm::lava_log) {
        j.null();
        return;
    }
    j.begin_object();
    j.key("form").value("lava job log");
    j.key("output_yaml").value(decoded.output_yaml);
    j.key("records").value(decoded.records);
    j.key("console_records").value(decoded.console_records);
    j.key("malformed_records").value(decoded.malformed_records);
    // The field holds a line only when there was a malformed record; -1 stands for none, as in the
    // other calls of count_or_null.
    j.key("first_malformed").count_or_null(decoded.malformed_records > 0 ? decoded.first_malformed : -1);
    j.key("quotes_restored").value(decoded.quotes_restored);
    j.end_object();
}

void write_encoding(JsonWriter& j, const DecodedText& encoding)
{
    j.key("encoding").begin_object();
    j.key("name").value(encoding_id(encoding.encoding));
    j.key("invalid_units").value(encoding.invalid_units);
    j.key("odd_last_byte").value(encoding.odd_last_byte);
    j.end_object();
}

void write_cleaned(JsonWriter& j, const CleanedInput& cleaned)
{
    j.key("cleaned").begin_object();
    j.key("escape_lines").value(cleaned.escape_lines);
    j.key("prefix").value(cleaned.prefix);
    j.key("prefix_lines").value(cleaned.prefix_lines);
    j.key("terminal_program");
    if (const char* program = program_id(cleaned.program); program != nullptr) {
        j.value(program);
    } else {
        j.null();
    }
    j.key("putty_headers").value(cleaned.putty_headers);
    j.key("strip");
    // An empty strip is written as null, so that a reader need not tell an empty string from none.
    if (cleaned.strip.empty()) {
        j.null();
    } else {
        j.value(cleaned.strip);
    }
    j.key("strip_lines").value(cleaned.strip_lines);
    j.end_object();
}

void write_capture(JsonWriter& j, const Verdict& v)
{
    j.key("capture").value(v.capture);
    j.key("read_as").value(read_as_name(v.read_as));
    // The size of a file and the count of bytes read live are kept in different fields; a command
    // and a live read both use the second.
    j.key("bytes").value(v.read_as == ReadAs::file ? v.bytes : v.live.bytes);
    j.key("unreadable").value(unreadable_name(v.unreadable));
    j.key("reason").value(unreadable_text(v));
    j.key("source");
    // The tag's presence decides for the whole object: without one, the counts of sources and of
    // other lines are not written either.
    if (v.source.empty()) {
        j.null();
    } else {
        j.begin_object();
        j.key("tag").value(v.source);
        j.key("sources").value(v.sources);
        j.key("other_lines").value(v.other_source_lines);
        j.end_object();
    }
    j.key("long_lines").begin_object();
    j.key("count").value(v.long_lines.count);
    // With no long lines the stored line numbers mean nothing, so both are replaced by -1; count
    // and longest are written regardless.
    j.key("first_line").count_or_null(v.long_lines.count > 0 ? v.long_lines.first_line : -1);
    j.key("longest").value(v.long_lines.longest);
    j.key("longest_line").count_or_null(v.long_lines.count > 0 ? v.long_lines.longest_line : -1);
    j.end_object();
    write_decoded(j, v.decoded);
    write_encoding(j, v.encoding);
    write_cleaned(j, v.cleaned);
}

// Written whether or not a banner was found, and with the line numbers as they stand, without
// turning any into null. A reader has to look at "found" before using the others.
void write_report(JsonWriter& j, const Report& r)
{
    j.key("report").begin_object();
    j.key("found").value(r.banner_found);
    j.key("first_line").value(r.banner_line);
    j.key("last_line").value(r.last_line);
    j.key("lines_before").value(r.lines_before);
    j.key("lines_after").value(r.lines_after);
    j.key("complete").value(r.complete);
    j.key("ends_mid_line").value(r.ends_mid_line);
    j.key("crlf_lines").value(r.crlf_lines);
    j.key("restarted_at").value(r.restarted_at);
    j.key("out_of_order_lines").value(r.out_of_order_lines);
    j.key("comma_decimal").value(r.comma_decimal);
    j.key("whitespace_changed_lines").value(r.whitespace_changed_lines);
    j.key("line_without_banner").value(r.first_report_line_without_banner);
    // The count is a field of its own and not taken from the array's size, so the two have to be
    // kept in step where the report is filled.
    j.key("problem_count").value(r.problem_count);
    j.key("problems").begin_array();
    for (const Problem& p : r.problems) {
        j.begin_object().key("line").value(p.line_number).key("message").value(p.message).end_object();
    }
    j.end_array();
    j.end_object();
}

// The lines broken at one column and joined back, which the report and its
// listings were read from; null when none were.
void write_joined(JsonWriter& j, const JoinedReport& joined)
{
    j.key("joined");
    // Column 0 means that nothing was joined.
    if (joined.column == 0) {
        j.null();
        return;
    }
    j.begin_object().key("column").value(joined.column).key("lines").value(joined.joined).end_object();
}

// Used for the captured report's table and for the expected one's, under the key given by `name`.
// Table 0 becomes null, but the counts of matching and readable lines are still written, so a
// reader can see how near an unrecognised table came.
void write_table(JsonWriter& j, const char* name, const TableMatch& match)
{
    j.key(name).begin_object();
    if (match.table == 0) {
        j.key("table").null();
    } else {
        j.key("table").value(table_name(match.table));
    }
    j.key("matching").value(match.matching);
    j.key("readable").value(match.readable);
    j.key("exact").value(match.exact());
    j.end_object();
}

void write_expected(JsonWriter& j, const Verdict& v)
{
    j.key("expected").begin_object();
    const char* from = v.expected_from == ExpectedFrom::reference_file ? "reference"
                       : v.expected_from == ExpectedFrom::computed    ? "computed"
                                                                      : "nothing";
    j.key("from").value(from);
    // Only a computed report belongs to a table; for a reference file, or with nothing expected,
    // the table number is not looked at.
    if (v.expected_from == ExpectedFrom::computed) {
        j.key("report_of").value(table_name(v.expected_source.table));
    } else {
        j.key("report_of").null();
    }
    // A reference file gets a fixed description; the other two cases use the text of
    // expected_source.
    j.key("description").value(v.expected_from == ExpectedFrom::reference_file ? "the reference report given"
                                                                              : v.expected_source.described);
    j.key("unavailable").value(v.expected_source.unavailable);
    j.end_object();
    write_table(j, "expected_table", v.expected_table);
}

// Writes only the array, so the caller has to have written its key. `capture` must be the report
// that the comparison was made from, since differing_line_text is given it along with each line:
// the judged report for the verdict, and the other report's own in write_other.
void write_listings(JsonWriter& j, const Comparison& comparison, const Report& capture)
{
    j.begin_array();
    for (int listing = 0; listing < listing_count; listing++) {
        const ListingComparison& diff = comparison.listings[static_cast<std::size_t>(listing)];
        j.begin_object();
        j.key("listing").value(listing_name(listing));
        j.key("summary").value(listing_verdict(listing, diff));
        j.key("differing").value(diff.differing);
        j.key("missing").value(diff.missing);
        j.key("whitespace_only").value(diff.blanks_only);
        j.key("first").count_or_null(diff.first);
        j.key("largest_difference");
        // A negative index means that there is no largest difference, and then both keys are null.
        // A null difference beside a real index is the other case, that of a number facing an
        // infinity or NaN.
        if (diff.largest_index < 0) {
            j.null();
        } else {
            j.value(diff.largest);  // null when a number faced an infinity or NaN
        }
        j.key("largest_index").count_or_null(diff.largest_index);
        j.key("lines").begin_array();
        for (const DifferingLine& line : diff.lines) {
            j.begin_object();
            // The listing is named again in each line, so that a line taken out of the array still
            // tells where it belongs.
            j.key("listing").value(listing_name(listing));
            j.key("index").value(line.index);
            // A missing line has no place and no text in the capture, so both are null, while its
            // index and the expected text are still given.
            j.key("line").count_or_null(line.missing ? -1 : line.line_number);
            if (line.missing) {
                j.key("captured").null();
            } else {
                j.key("captured").value(line.captured);
            }
            j.key("expected").value(line.expected);
            j.key("shown").value(differing_line_text(listing, line, capture));
            j.end_object();
        }
        j.end_array();
        j.end_object();
    }
    j.end_array();
}

void write_tdh(JsonWriter& j, const Verdict& v)
{
    j.key("tdh").begin_object();
    j.key("state").value(tdh_state_name(v.tdh));
    // The line number and the text depend on the same flag, so they are null together; an empty
    // text from a line that is present stays a string.
    j.key("line").count_or_null(v.report.tdh.present ? v.report.tdh.line_number : -1);
    if (v.report.tdh.present) {
        j.key("captured").value(v.report.tdh.text);
    } else {
        j.key("captured").null();
    }
    j.key("expected").value(v.expected.tdh.text);
    // The note is null for every value but these two.
    const char* note = v.tdh_note == TdhNote::undefined ? "undefined" : v.tdh_note == TdhNote::infinite ? "infinite"
                                                                                                       : nullptr;
    if (note != nullptr) {
        j.key("note").value(note);
    } else {
        j.key("note").null();
    }
    j.end_object();
}

// A negative time means that the event did not happen or that no limit was set. Zero is a real
// time: 0 is written as a number, -1 as null.
void write_seconds(JsonWriter& j, const char* name, double seconds)
{
    j.key(name);
    if (seconds < 0) {
        j.null();
    } else {
        j.value(seconds);
    }
}

// Null for a capture that was not a console over TCP.
void write_tcp(JsonWriter& j, const LiveRead& live)
{
    j.key("tcp");
    // The address tells whether there was a TCP console; without it the byte counts are left out
    // too.
    if (live.address.empty()) {
        j.null();
        return;
    }
    j.begin_object();
    j.key("address").value(live.address);
    write_seconds(j, "connect_seconds", live.connect_seconds);
    j.key("telnet_bytes").value(live.telnet_bytes);
    j.key("stdout_bytes").value(live.stdout_bytes);
    j.end_object();
}

void write_live(JsonWriter& j, const LiveRead& live)
{
    j.key("live");
    if (!live.live) {
        j.null();
        return;
    }
    j.begin_object();
    j.key("times_from").value(live.times_from);
    // In the two limits 0 means none, but write_seconds would write it as a number. It is
    // therefore changed to -1 first: a limit of 30 gives 30, and one of 0 gives null.
    write_seconds(j, "time_limit", live.time_limit > 0 ? live.time_limit : -1);
    j.key("timed_out").value(live.timed_out);
    write_seconds(j, "quiet_after", live.quiet_after > 0 ? live.quiet_after : -1);
    j.key("fell_quiet").value(live.fell_quiet);
    if (live.interrupted.empty()) {
        j.key("interrupted").null();
    } else {
        j.key("interrupted").value(live.interrupted);
    }
    write_seconds(j, "banner_seconds", live.banner_seconds);
    write_seconds(j, "tdh_seconds", live.tdh_seconds);
    j.key("bytes").value(live.bytes);
    j.key("lines").value(live.lines);
    write_tcp(j, live);
    j.key("command");
    // A live read need not come from a command; without one, the fields about its process and
    // stderr are not written.
    if (!live.command) {
        j.null();
    } else {
        j.begin_object();
        j.key("pid").value(live.pid);
        j.key("ended_by_itself").value(live.ended_by_itself);
        j.key("how_it_ended").value(live.how_it_ended);
        j.key("ended_after_line").value(live.ended_after_line);
        j.key("left_running").value(live.left_running);
        j.key("left_pids").begin_array();
        for (const long pid : live.left_pids) {
            j.value(pid);
        }
        j.end_array();
        j.key("ended_with").value(live.ended_with);
        j.key("stderr_bytes").value(live.stderr_bytes);
        // Keeps the text up to the first line feed. When there is none, find gives npos and substr
        // takes the whole text; an empty text stays empty.
        j.key("stderr_first_line").value(live.stderr_text.substr(0, live.stderr_text.find('\n')));
        j.key("allowed_stderr_lines").value(live.allowed_stderr_lines);
        j.end_object();
    }
    j.end_object();
}

const char* other_state_name(OtherReport::State state)
{
    switch (state) {
    case OtherReport::State::identical: return "identical";
    case OtherReport::State::identical_so_far: return "identical as far as it goes";
    case OtherReport::State::different: return "different";
    case OtherReport::State::not_compared: return "not compared";
    }
    return "not compared";
}

// `starts_after`: as the second report, the starts after the judged one;
// -1 in the list of every start.
void write_other(JsonWriter& j, const OtherReport& other, long starts_after)
{
    j.begin_object();
    // The sign of `starts_after` picks the form of the entry: in the list it is told apart from
    // the judged one by number and flag, as the second report it carries the count of later starts
    // instead.
    if (starts_after < 0) {
        j.key("number").value(other.number);
        j.key("judged").value(false);
    } else {
        j.key("starts").value(starts_after);
    }
    j.key("started_at").value(other.started_at);
    j.key("last_line").value(other.last_line);
    j.key("complete").value(other.complete);
    j.key("cut_by_next_start").value(other.cut_by_next);
    // Line numbers and report numbers count from 1 here, so 0 and below stand for none and become
    // -1.
    j.key("log_reopened_at").count_or_null(other.log_reopened_at > 0 ? other.log_reopened_at : -1);
    j.key("same_as").count_or_null(other.same_as > 0 ? other.same_as : -1);
    j.key("state").value(other_state_name(other.state));
    j.key("differing_lines").value(other.differing_lines);
    j.key("tdh_differs").value(other.tdh_differs);
    j.key("problem_count").value(other.problem_count);
    j.key("listings");
    // Without a report there are no lines to show, and the test also guards the dereference below.
    // The state, the counts and the other keys are written either way.
    if (other.report == nullptr) {
        j.begin_array().end_array();
    } else {
        write_listings(j, other.comparison, *other.report);
    }
    j.end_object();
}

// The judged report's own entry among the starts; its lines are the verdict's.
void write_judged(JsonWriter& j, const Verdict& v)
{
    // Stricter than the comparison alone: a report that was cut short or has a problem is not
    // called identical, even if each listing that was compared agrees.
    const bool identical = v.compared && v.report.complete && v.comparison.identical() && v.report.problem_count == 0;
    j.begin_object();
    j.key("number").value(v.judged_number);
    j.key("judged").value(true);
    j.key("started_at").value(v.report.banner_line);
    j.key("last_line").value(v.report.last_line);
    j.key("complete").value(v.report.complete);
    // "not compared" is tested first, so that a verdict without a comparison is not taken for a
    // different report.
    j.key("state").value(!v.compared ? "not compared" : identical ? "identical" : "different");
    j.end_object();
}

// Rebuilds the list of starts in order from two places: the judged report in the verdict and the
// rest in `others`. These have to be sorted by number and must not contain the judged one, because
// they are taken in turn without comparing their numbers to the loop's. With three starts and the
// second judged, others 1 and 3 come out around it as 1, 2, 3. With no starts the array is empty.
void write_reports(JsonWriter& j, const Verdict& v)
{
    j.key("reports").begin_array();
    std::size_t next = 0;
    for (int number = 1; number <= v.starts; number++) {
        if (number == v.judged_number) {
            write_judged(j, v);
        } else if (next < v.others.size()) {
            // `next` moves only when an entry is taken, so the judged number does not use one up.
            write_other(j, v.others[next++], -1);
        }
    }
    j.end_array();
    j.key("interleaved").value(v.interleaved);
}

void write_after(JsonWriter& j, const Verdict& v)
{
    j.key("after").begin_object();
    j.key("end_line").count_or_null(v.end_line > 0 ? v.end_line : -1);
    j.key("end_text").value(v.end_text);
    // The last start after the judged report, and how many came after it.
    const OtherReport* last = nullptr;
    long after = 0;
    // With start 2 judged and 1, 3 and 4 in `others`, this ends with `last` at 4 and `after` at 2:
    // "second_report" then shows start 4 with 2 as its "starts". It relies on the others being in
    // order, since the last match wins. The pointer stays valid because the verdict is not changed
    // while it is written.
    for (const OtherReport& other : v.others) {
        if (other.number > v.judged_number) {
            last = &other;
            after++;
        }
    }
    j.key("second_report");
    if (last == nullptr) {
        j.null();
    } else {
        write_other(j, *last, after);
    }
    j.end_object();
}

void write_verdict(JsonWriter& j, const Verdict& v)
{
    j.begin_object();
    // Format and version stand in each verdict, not around the array, so that an element taken out
    // of it still says what it is.
    j.key("format").value("report_check verdict");
    j.key("version").value(2);
    j.key("result").value(result_name(v.result));
    j.key("exit_status").value(v.status);
    write_joined(j, v.joined);
    write_capture(j, v);
    write_report(j, v.report);
    write_table(j, "table", v.table);
    write_expected(j, v);
    j.key("compared").value(v.compared);
    j.key("listings");
    // Without a comparison the key keeps its type and holds an empty array, so a reader has to
    // look at "compared" before taking this for listings without differences.
    if (v.compared) {
        write_listings(j, v.comparison, v.report);
    } else {
        j.begin_array().end_array();
    }
    write_tdh(j, v);
    j.key("run_faulty").value(v.run_faulty);
    write_live(j, v.live);
    j.key("hints").begin_array();
    for (const Hint& hint : v.hints) {
        j.begin_object().key("cause").value(hint.cause).key("text").value(hint.text).end_object();
    }
    j.end_array();
    write_after(j, v);
    write_reports(j, v);
    j.end_object();
}

} // namespace

bool write_json(const std::vector<Verdict>& verdicts, std::FILE* out)
{
    JsonWriter j;
    // A single verdict is written as a bare object, any other number as an array, so no verdicts
    // at all give []. A reader has to be ready for both forms.
    if (verdicts.size() == 1) {
        write_verdict(j, verdicts[0]);
    } else {
        j.begin_array();
        for (const Verdict& v : verdicts) {
            write_verdict(j, v);
        }
        j.end_array();
    }
    const std::string text = j.text() + "\n";
    // A short count from fwrite makes the result false. The stream is neither flushed nor closed
    // here, so part of the text may still be in its buffer when this returns true; both are left
    // to the caller.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}
