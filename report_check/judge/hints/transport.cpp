#include "judge/hints/transport.h"

#include "judge/hints/evidence.h"
#include "judge/hints/rule.h"

#include "capture/line_format.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where a report cut short stops: in a listing, or after one whose lines
// all came.
std::string where_it_stops(const Report& capture)
{
    const int section = capture.section_at_end;
    if (section < 0) {
        return "before the sample listing";
    }
    if (section >= listing_count) {
        return "before the TDH line";
    }
    bool all_lines = !capture.ends_mid_line;
    for (const ReportLine& entry : capture.listings[static_cast<std::size_t>(section)]) {
        all_lines = all_lines && entry.present;
    }
    if (!all_lines) {
        return std::string("in the ") + listing_name(section);
    }
    return std::string("after the ") + listing_name(section) + ", before the " +
           (section + 1 < listing_count ? listing_name(section + 1) : "TDH line");
}

// A stream that is never flushed leaves what its buffer held when it was
// last full: a whole number of buffers (512 bytes, or a multiple: BUFSIZ is
// 1024 in newlib, 8192 in glibc). A cut anywhere else is where the capture
// ended.
constexpr long buffer_bytes = 512;

bool whole_buffers(long bytes) { return bytes >= buffer_bytes && bytes % buffer_bytes == 0; }

std::string cut_short_text(const Verdict& v)
{
    const Report& capture = v.report;
    const LiveRead& live = v.live;
    std::string hint = "the report is cut short: it stops at line " + std::to_string(capture.last_line) + ", " +
                       where_it_stops(capture) + (capture.ends_mid_line ? ", in the middle of a line" : "");
    if (live.command && live.ended_by_itself) {
        return hint + ", where the command ended by itself, " + live.how_it_ended +
               ": the port crashed or returned before its report was complete.";
    }
    if (!live.interrupted.empty()) {
        return hint + ", where the read was interrupted by " + live.interrupted +
               "; the lines read up to there are compared. Read again and let the report come to its TDH line.";
    }
    if (live.timed_out || live.fell_quiet) {
        char waited[96];
        if (live.timed_out) {
            std::snprintf(waited, sizeof waited, "within the time limit (%g s)", live.time_limit);
        } else {
            std::snprintf(waited, sizeof waited, "for %g s (--quiet-after)", live.quiet_after);
        }
        return hint + ", and nothing more came " + waited +
               ". The program hangs there, or the rest of its output sits in a stream buffer that is never "
               "flushed before the idle loop" +
               (live.fell_quiet ? "; a board that pauses longer on purpose wants a longer --quiet-after." : ".");
    }
    const long bytes = live.live ? live.bytes : v.bytes;
    if (!live.live && whole_buffers(bytes)) {
        return hint + ", and the capture file is exactly " + std::to_string(bytes) +
               " bytes, a whole number of buffers. Either the program's standard output was never flushed "
               "before its idle loop, or the terminal program that writes the file has not written its own log "
               "buffer yet (screen -L writes its log every 10 s, see its 'logfile flush' setting): close the "
               "terminal program, or wait, and check the file again.";
    }
    if (whole_buffers(capture.report_bytes)) {
        return hint + ", and the report part is exactly " + std::to_string(capture.report_bytes) +
               " bytes, a whole number of buffers: this is what a standard output that is never flushed does, "
               "the program idles after its last line and its stream buffer never reaches the console. Flush "
               "standard output before the idle loop.";
    }
    return hint + ", where the capture ended, at byte " + std::to_string(bytes) + ", in line " +
           std::to_string(capture.last_line) +
           ": the capture was stopped, or the board reset or lost power, before the report was complete. Capture "
           "again from the board's reset until the TDH line has come.";
}

// The report's characters in order, line ends left out.
std::string report_characters(const Report& report)
{
    std::string text = banner_text;
    for (const auto& listing : report.listings) {
        for (const ReportLine& entry : listing) {
            text += entry.present ? entry.text : std::string();
        }
    }
    return text + report.tdh.text;
}

// Two programs reading one device each take some of its bytes, a read at a
// time: what one of them receives is pieces of the report, each in order and
// intact, with the others' pieces missing in between. Of all the ways of
// reading what arrived as such pieces, the one with the fewest places where
// pieces are missing is taken, and among those the one with the fewest
// bytes in pieces too short to tell. A piece cannot be placed by itself: the
// report repeats itself ("samples_i:0  indice " on every line), and a piece
// that ends in "indice 5" followed by one that begins with "8" reads, at the
// line of index 58, as one longer piece; every piece after it would then be
// looked for too late.
//
// A reading matches each byte that arrived to one of the report's, in order:
// byte i of what arrived to byte i + d of the report, where d, the bytes
// missing so far, never decreases and is at most all that is missing. Each
// reading is one number, so that the better of two is the smaller: the
// places where pieces are missing so far, then the bytes in pieces shorter
// than short_piece, then the piece under way, the longer the better. The
// work is the bytes that arrived times those missing: about 0.1 s when half
// of a report arrived.
using Reading = std::uint64_t;
constexpr Reading no_reading = UINT64_MAX;
constexpr int short_piece = 4;
constexpr Reading one_gap = Reading{1} << 40;

Reading reading_of(Reading gaps, Reading short_bytes, int run)
{
    return gaps << 40 | short_bytes << 8 | static_cast<Reading>(short_piece - run);
}
int run_of(Reading r) { return short_piece - static_cast<int>(r & 0xff); }

// The reading with its piece under way ended: a short one is counted.
Reading ended(Reading r)
{
    const int run = run_of(r);
    return (r & ~Reading{0xff}) + (run < short_piece ? static_cast<Reading>(run) << 8 : 0);
}

// The number of places where pieces are missing, when what was received is
// made of pieces of the report in order; 0 when it is not (a wrong digit,
// say, is no piece of the report). A report cut at its end has none.
int gaps_of_a_shared_device(const std::string& received, const Report& expected)
{
    const std::size_t banner = received.find(banner_text);
    if (banner == std::string::npos) {
        return 0;
    }
    std::string got;
    for (std::size_t i = banner; i < received.size(); i++) {
        if (received[i] != '\n' && received[i] != '\r') {
            got += received[i];
        }
    }
    const std::string want = report_characters(expected);
    if (got.size() > want.size()) {
        return 0;
    }
    // What arrived is the report's beginning: cut at its end, no place is
    // missing, and the search below (slow where half a report is missing)
    // would find just that.
    if (want.compare(0, got.size(), got) == 0) {
        return 0;
    }
    const std::size_t missing = want.size() - got.size();
    // readings[d]: the best reading of what arrived so far whose last byte
    // is the report's byte d places further on.
    std::vector<Reading> readings(missing + 1, no_reading);
    std::vector<Reading> next(missing + 1, no_reading);
    readings[0] = reading_of(0, 0, 1);  // both begin with the banner
    for (std::size_t i = 1; i < got.size(); i++) {
        Reading best_ended = no_reading;  // of the readings with fewer bytes missing
        for (std::size_t d = 0; d <= missing; d++) {
            Reading here = no_reading;
            if (got[i] == want[i + d]) {
                const Reading going_on = readings[d];
                if (going_on != no_reading) {
                    here = run_of(going_on) < short_piece ? going_on - 1 : going_on;
                }
                if (best_ended != no_reading) {
                    const Reading after_a_gap = (best_ended & ~Reading{0xff}) + one_gap + (short_piece - 1);
                    here = std::min(here, after_a_gap);
                }
            }
            if (readings[d] != no_reading) {
                best_ended = std::min(best_ended, ended(readings[d]));
            }
            next[d] = here;
        }
        readings.swap(next);
    }
    Reading best = no_reading;
    for (const Reading reading : readings) {
        if (reading != no_reading) {
            best = std::min(best, ended(reading));
        }
    }
    // Pieces of a few bytes match almost anywhere.
    if (best == no_reading || ((best >> 8) & 0xffffffff) * 10 > got.size()) {
        return 0;
    }
    return static_cast<int>(best >> 40);
}

// The listing lines whose numbers are right and whose whitespace is not.
int blanks_only_lines(const Verdict& v)
{
    int blanks_only = 0;
    for (const ListingComparison& listing : v.comparison.listings) {
        blanks_only += listing.blanks_only;
    }
    return blanks_only;
}

bool only_whitespace_changed(const Verdict& v)
{
    return v.comparison.tdh_identical && listings_identical(v) && blanks_only_lines(v) > 0;
}

// What changed the whitespace, and how to capture the bytes instead, in the
// words of the program that made the capture where it shows which.
std::string whitespace_cause(TerminalProgram program)
{
    switch (program) {
    case TerminalProgram::putty:
        return "as PuTTY's log does in its \"Printable output\" mode, which does not log tab characters: choose "
               "\"All session output\" in PuTTY's Session > Logging settings and capture again.";
    case TerminalProgram::tera_term:
        return "as a copy from Tera Term's window (Edit > Copy) does: record the port with Tera Term's File > "
               "Log... instead, and capture again.";
    case TerminalProgram::arduino_ide:
        return "as a copy from the Arduino IDE's serial monitor window does, which shows the text and not the "
               "bytes: close the monitor and record the port with a program that logs to a file (report_check "
               "reads the port itself: report_check COM3 or report_check /dev/ttyACM0).";
    case TerminalProgram::journalctl:
        return "as journalctl does without --all, which shows each tab as eight spaces: read the journal with "
               "journalctl --all, or with -o cat, which prints the program's lines as they are, and check that.";
    case TerminalProgram::unknown: break;
    }
    return "as a copy from a terminal window does; capture with a logging program (tio --log, picocom --logfile, "
           "screen -L; on Windows PuTTY's \"All session output\" log or Tera Term's File > Log...) to prove the "
           "bytes.";
}

// The listing lines of the joined report that differ, each named by where
// it begins in the capture: "spectrum listing index 5 (line 270)".
std::vector<std::string> differing_joined_lines(const Verdict& v)
{
    std::vector<std::string> named;
    for (int listing = 0; listing < listing_count; listing++) {
        for (const DifferingLine& line : listing_diff(v, listing).lines) {
            named.push_back(std::string(listing_name(listing)) + " index " + std::to_string(line.index) +
                            (line.missing ? " (missing)" : " (line " + std::to_string(line.line_number) + ")"));
        }
    }
    return named;
}

// The lines of the capture that were broken at one column and joined back,
// and what their numbers then are.
std::string wrapped_lines_text(const Verdict& v)
{
    const std::string column = std::to_string(v.joined.column);
    std::string text = std::to_string(v.joined.joined) + " line(s) of the capture were broken at column " + column +
                       " (tabs counted to the next multiple of 8" +
                       (v.cleaned.prefix_lines > 0 || v.cleaned.strip_lines > 0 ? ", the prefix before each line included" : "") +
                       "); joined back, ";
    const std::vector<std::string> differing = differing_joined_lines(v);
    const bool tdh_differs = v.report.complete && !v.comparison.tdh_identical;
    if (v.report.complete && differing.empty() && !tdh_differs) {
        text += "every number of the report is identical to the expected one";
    } else {
        constexpr std::size_t shown = 5;
        text += "the numbers of " + std::to_string(differing.size()) + " listing line(s)" +
                (tdh_differs ? " and of the TDH line" : "") + " still differ";
        for (std::size_t n = 0; n < differing.size() && n < shown; n++) {
            text += (n == 0 ? ": " : ", ") + differing[n];
        }
        text += differing.size() > shown ? ", ..." : "";
    }
    return text + ". The capture is a copy from a terminal window " + column +
           " columns wide, or a log that wraps its lines at column " + column +
           ": capture with a logging program (tio --log, picocom --logfile, screen -L) instead, or turn the "
           "wrapping off, to keep each line whole. Not counted as identical: the checker proves the numbers, not "
           "the bytes.";
}

// Section breaks that came with fewer empty lines than the report has.
long short_breaks(const Report& r)
{
    long count = 0;
    for (const Problem& p : r.problems) {
        const std::size_t found = p.message.rfind(", found ");
        if (p.message.find(" empty lines expected before the ") != std::string::npos && found != std::string::npos &&
            std::atol(p.message.c_str() + found + 8) < std::atol(p.message.c_str())) {
            count++;
        }
    }
    return count;
}

// A LAVA log's report that lost empty lines: named for what LAVA did to it.
long lava_joined_breaks(const Verdict& v)
{
    return v.decoded.form == CaptureForm::lava_log ? short_breaks(v.report) : 0;
}

std::string lava_joined_text(const Verdict& v)
{
    const long breaks = lava_joined_breaks(v);
    const bool only = v.comparison.identical() && breaks == v.report.problem_count;
    return std::to_string(breaks) + " section break(s) with fewer empty lines than the report's" +
           (only ? ", and nothing else differs" : "") +
           ": LAVA joins two line feeds in a row into one, so a console that ends its lines in LF alone (no CR) "
           "loses empty lines in LAVA's log; that is LAVA's doing, not the port's: have the console send CR LF, or "
           "check the board's console itself.";
}

// One, two or three differing lines that no hint before this one explains
// are a byte changed on the way or a capture edited by hand, not a build to
// redo: the faults of the computation measured in arithmetic.cpp change 7
// lines or more, and those that change fewer (the C library's %f rounding
// twice, the distortion step) have hints of their own, tried first.
constexpr int few_lines = 3;

// Every differing line of the report, the TDH line included; -1 when some
// are missing (a report cut short says so itself).
int differing_lines(const Verdict& v)
{
    if (!v.report.complete) {
        return -1;
    }
    int lines = v.comparison.tdh_identical ? 0 : 1;
    for (const ListingComparison& listing : v.comparison.listings) {
        if (listing.missing > 0) {
            return -1;
        }
        lines += listing.differing;
    }
    return lines;
}

// The differing lines of a report with few, as "line 270 (spectrum index 5)".
std::string few_lines_named(const Verdict& v)
{
    std::string named;
    for (int listing = 0; listing < listing_count; listing++) {
        for (const DifferingLine& line : listing_diff(v, listing).lines) {
            named += (named.empty() ? "" : ", ") + std::string("line ") + std::to_string(line.line_number) + " (" +
                     listing_name(listing) + " index " + std::to_string(line.index) + ")";
        }
    }
    if (!v.comparison.tdh_identical) {
        named += (named.empty() ? "" : ", ") + std::string("line ") + std::to_string(v.report.tdh.line_number) +
                 " (the TDH line)";
    }
    return named;
}

} // namespace

const HintRule cut_short_hint = {
    "cut_short", Explains::differences, [](const Verdict& v) { return !v.report.complete; }, nullptr,
    cut_short_text};

const HintRule two_sources_hint = {
    "two_sources", Explains::differences, [](const Verdict& v) { return v.interleaved; },
    "the lines of two reports alternate: each index comes twice, or out of turn, as when two boards write into "
    "one log (a logger of two ports that does not tag its lines) or two programs share one console. Their lines "
    "cannot be told apart: record each board on its own, or have the logger put the port's name before each "
    "line.",
    nullptr};

const HintRule whitespace_changed_hint = {
    "whitespace_changed", Explains::nothing, only_whitespace_changed, nullptr,
    [](const Verdict& v) {
        return "all numbers are identical, but the whitespace of the capture was changed (" +
               std::to_string(blanks_only_lines(v)) +
               " lines with their tabs turned into spaces or dropped, or trailing spaces dropped), " +
               whitespace_cause(v.cleaned.program) +
               " Not counted as identical: a port that prints spaces would look the same.";
    }};

const HintRule wrapped_lines_hint = {
    "wrapped_lines", Explains::differences, [](const Verdict& v) { return v.joined.column > 0; }, nullptr,
    wrapped_lines_text};

const HintRule shared_device_hint = {
    "shared_device", Explains::differences, [](const Verdict& v) { return v.shared_device_gaps >= 2; }, nullptr,
    [](const Verdict& v) {
        return "what arrived is the report in order with pieces missing in " + std::to_string(v.shared_device_gaps) +
               " places, as when another program reads the same device (each byte goes to only one of the "
               "readers): close the other terminal program, or find it with 'fuser DEVICE'.";
    }};

// The empty lines it names are layout problems, not differing lines.
const HintRule lava_joined_line_feeds_hint = {
    "lava_joined_line_feeds", Explains::nothing, [](const Verdict& v) { return lava_joined_breaks(v) > 0; },
    nullptr, lava_joined_text};

const HintRule crlf_line_ends_hint = {
    "crlf_line_ends", Explains::nothing,
    [](const Verdict& v) { return v.comparison.identical() && v.report.crlf_lines > 0; },
    "the line ends are CR LF, as a console or a text-mode stream translates them; that is not counted as a "
    "difference.",
    nullptr};

const HintRule few_lines_hint = {
    "few_lines", Explains::unexplained,
    [](const Verdict& v) { return differing_lines(v) >= 1 && differing_lines(v) <= few_lines; }, nullptr,
    [](const Verdict& v) {
        const int lines = differing_lines(v);
        return (lines == 1 ? std::string("only one line differs, ")
                           : "only " + std::to_string(lines) + " lines differ, ") +
               few_lines_named(v) +
               ", and no fault of the computation changes so few: fused multiply-add or x87 arithmetic change 64 "
               "to 80 spectrum lines, a table rounded instead of truncated 62 of its samples and then every "
               "spectrum line. A byte changed on its way (noise on the line, a baud rate a little off, a buffer "
               "overrun) or a capture edited by hand changes one line: capture again. If the same line differs "
               "again, look at how that line is computed.";
    }};

// A UART that reads at another speed, or another framing, than the line
// is sent at takes its bits at the wrong places: most bytes are then no
// text at all (0x00 for each framing error, 0x98, 0x9E, 0xF8 ...), and
// line feeds rarely come. Printable text, tabs, line ends and UTF-8 are
// counted as text; less than half of the bytes looked at is this.
const HintRule baud_rate_hint = {
    "baud_rate", Explains::differences,
    [](const Verdict& v) { return v.bytes_looked_at >= 64 && 2 * v.text_bytes < v.bytes_looked_at; }, nullptr,
    [](const Verdict& v) {
        return std::to_string(v.bytes_looked_at - v.text_bytes) + " of the first " +
               std::to_string(v.bytes_looked_at) +
               " bytes are not text: the line is read at another baud rate or framing than the board sends. "
               "Check the line settings on both ends: the same speed (report_check --baud RATE sets the "
               "device's, 115200 on this project's boards), 8 data bits, no parity, 1 stop bit, and no flow "
               "control.";
    }};

int shared_device_gaps(const Verdict& v)
{
    if (!v.live.live || v.live.command || v.report.problem_count == 0) {
        return 0;
    }
    return gaps_of_a_shared_device(v.live.received, v.expected);
}
