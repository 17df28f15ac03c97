#include "judge/hints/transport.h"

#include "judge/hints.h"
#include "judge/hints/evidence.h"
#include "judge/hints/rule.h"

#include "capture/line_format.h"
#include "expected/expected_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

double largest_magnitude(const Report& report, int listing)
{
    double largest = 0.0;
    for (int n = 0; n < listing_length; n++) {
        for (int k = 0; k < numbers_on_line(listing); k++) {
            const double v = std::fabs(line_at(report, listing, n).value[k]);
            largest = std::isfinite(v) && v > largest ? v : largest;
        }
    }
    return largest;
}

std::string without_negative_zeros(std::string text)
{
    for (std::size_t p = text.find("-0.000000"); p != std::string::npos; p = text.find("-0.000000", p)) {
        text.erase(p, 1);
    }
    return text;
}

// Every differing line differs by at most `relative` times the listing's
// largest value: the digits at the end moved, the numbers did not.
bool off_in_last_digits(const Verdict& v, int listing, double relative)
{
    const ListingComparison& diff = listing_diff(v, listing);
    return diff.differing > 0 && diff.missing == 0 && diff.comparable && diff.largest > 0 &&
           diff.largest <= relative * largest_magnitude(v.expected, listing);
}

bool only_zero_signs_differ(const Verdict& v, int listing)
{
    if (listing_diff(v, listing).differing == 0) {
        return false;
    }
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = line_at(v.report, listing, n);
        const ReportLine& want = line_at(v.expected, listing, n);
        if (!got.present || without_negative_zeros(got.text) != without_negative_zeros(want.text)) {
            return false;
        }
    }
    return true;
}

bool imaginary_parts_negated(const Verdict& v)
{
    const double tolerance = 1e-5 * largest_magnitude(v.expected, spectrum_listing);
    bool any_nonzero = false;
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = line_at(v.report, spectrum_listing, n);
        const ReportLine& want = line_at(v.expected, spectrum_listing, n);
        if (!got.well_formed || !want.well_formed || difference(got.value[0], want.value[0]) > tolerance ||
            difference(got.value[1], -want.value[1]) > tolerance) {
            return false;
        }
        any_nonzero = any_nonzero || std::fabs(want.value[1]) > tolerance;
    }
    return any_nonzero;
}

// Every differing sample satisfies `fits(captured, expected)`.
template <typename Fits>
bool differing_samples_all(const Verdict& v, Fits fits)
{
    bool any = false;
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = line_at(v.report, samples_listing, n);
        const ReportLine& want = line_at(v.expected, samples_listing, n);
        if (got.text == want.text) {
            continue;
        }
        if (!got.well_formed || got.value[1] != want.value[1] || !fits(got.value[0], want.value[0])) {
            return false;
        }
        any = true;
    }
    return any;
}

// printf's %f must write a value just under half a unit of the sixth decimal
// (magnitude from 4.5e-7 to 5e-7) as 0.000000 or -0.000000; a C library that
// rounds to seven decimals first gets 0.0000005 and rounds that up again.
// True when each number that differs, anywhere in the report, is one of
// these, as the engine's own float behind the expected line shows.
bool only_rounding_just_under_half(const Verdict& v)
{
    const int table = v.expected_table.exact() ? v.expected_table.table : 0;
    if (table == 0 || !v.comparison.tdh_identical) {
        return false;
    }
    const Report& computed = computed_report(table);
    const ComputedValues& exact = computed_values(table);
    int found = 0;
    for (int listing = 0; listing < listing_count; listing++) {
        if (listing_diff(v, listing).differing == 0) {
            continue;
        }
        if (listing != spectrum_listing && listing != amplitude_listing) {
            return false;
        }
        for (int n = 0; n < listing_length; n++) {
            const ReportLine& got = line_at(v.report, listing, n);
            const ReportLine& want = line_at(v.expected, listing, n);
            if (got.present && got.text == want.text) {
                continue;
            }
            if (!got.well_formed || !want.well_formed || want.text != line_at(computed, listing, n).text) {
                return false;
            }
            for (int k = 0; k < numbers_on_line(listing); k++) {
                const double printed = got.value[k];
                const double correct = want.value[k];
                if (printed == correct && std::signbit(printed) == std::signbit(correct)) {
                    continue;
                }
                const double value =
                    exact.value[static_cast<std::size_t>(listing)][static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
                const double magnitude = std::fabs(value);
                if (magnitude < 4.5e-7 || magnitude >= 5e-7 || correct != 0 ||
                    std::signbit(correct) != std::signbit(value) || printed != std::copysign(1e-6, value)) {
                    return false;
                }
                found++;
            }
        }
    }
    return found > 0;
}

// The float behind an expected amplitude: the engine's own when the expected
// report is computed, else the float nearest the printed value.
float expected_amplitude(const Verdict& v, int index)
{
    if (v.expected_from == ExpectedFrom::computed) {
        return computed_values(v.expected_source.table).value[amplitude_listing][static_cast<std::size_t>(index)][0];
    }
    return static_cast<float>(line_at(v.expected, amplitude_listing, index).value[0]);
}

// Every differing amplitude line satisfies `fits(captured, expected float)`.
template <typename Fits>
bool differing_amplitudes_all(const Verdict& v, Fits fits)
{
    const ListingComparison& diff = listing_diff(v, amplitude_listing);
    for (const DifferingLine& line : diff.lines) {
        const ReportLine& got = line_at(v.report, amplitude_listing, line.index);
        if (!got.well_formed || !fits(got.value[0], expected_amplitude(v, line.index))) {
            return false;
        }
    }
    return !diff.lines.empty();
}

// `printed` is what %f writes for a float at most `steps` floats from `near`.
bool is_float_near(double printed, float near, int steps)
{
    float f = near;
    for (int k = 0; k < steps; k++) {
        f = std::nextafter(f, -HUGE_VALF);
    }
    for (int k = 0; k <= 2 * steps; k++, f = std::nextafter(f, HUGE_VALF)) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(f));
        if (std::strtod(text, nullptr) == printed) {
            return true;
        }
    }
    return false;
}

// Half the distance from `f` to the next float away from zero.
double half_step(float f)
{
    return (static_cast<double>(std::nextafter(f, std::copysign(HUGE_VALF, f))) - static_cast<double>(f)) / 2;
}

std::string table_name(int table) { return "signal_" + std::to_string(table); }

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

// What the causes below do to the report, measured on builds of
// analyse_signal_2 and analyse_signal_3 (g++ 12) against the reference:
//
//   fused multiply-add (x86-64, -march=native -ffp-contract=fast): 64 and 71
//     spectrum lines, 59 and 61 amplitude lines, each off by at most 1.5e-8
//     of the listing's largest value; for tests/samples/noisy_capture.csv,
//     110 spectrum and 84 amplitude lines;
//   x87 (i686, -mfpmath=387, with -ffp-contract=off or without): 64 and 80
//     spectrum lines, 63 and 72 amplitude lines, at most 3.9e-8;
//   the root taken by sqrtf (glibc's, correctly rounded): nothing, the
//     report is identical;
//   the root approximated (rsqrtss, -ffast-math -mrecip=all): 7 amplitude
//     lines on each, each printing a float one or two steps from the right one;
//   the double root printed before it is narrowed: 12 amplitude lines on
//     each, with digits no float has (262081.000242 for 262081.000000);
//   picolibc 1.8's %f, rounding twice: 3 spectrum lines (signal_3);
//   the distortion summed from bin 1 (tdh_from_bin_1_analyse_signal_2.txt):
//     the TDH line alone, 1.018716 for 0.194376, six of its eight digits;
//   the table generated by rounding instead of truncating: 62 or 63 of the
//     128 entries of each of the four tables, each one off, and then every
//     spectrum line; generated in single precision: entry 64 alone, 2047 for
//     2048, and then every spectrum line.
//
// So a cause is named only when the differences have its shape and number:
// the computation's faults change dozens of lines, at least half as many as
// the fewest measured; the distortion step's own fault changes the TDH line
// alone, in most of its digits. One, two or three lines that no cause
// explains are a byte changed on the way or a capture edited, not a build
// to redo.
constexpr int fused_least_lines = 32;      // spectrum lines, of 64 and more
constexpr int rounded_least_samples = 31;  // sample lines, of 62 and more
constexpr int approximate_root_least_lines = 4;  // amplitude lines, of 7
constexpr int wide_root_least_lines = 6;         // amplitude lines, of 12
constexpr int few_lines = 3;

// The input of the transform arrived intact: what differs was computed.
bool input_identical(const Verdict& v)
{
    return listing_diff(v, samples_listing).differing == 0 && listing_diff(v, bit_reversal_listing).differing == 0;
}

bool printf_rounds_twice(const Verdict& v) { return input_identical(v) && only_rounding_just_under_half(v); }

// The spectrum differs, and not because of the C library's rounding.
bool spectrum_computed_otherwise(const Verdict& v)
{
    return !printf_rounds_twice(v) && input_identical(v) && listing_diff(v, spectrum_listing).differing > 0;
}

bool zero_signs(const Verdict& v) { return spectrum_computed_otherwise(v) && only_zero_signs_differ(v, spectrum_listing); }

bool positive_exponent(const Verdict& v)
{
    return spectrum_computed_otherwise(v) && !only_zero_signs_differ(v, spectrum_listing) &&
           imaginary_parts_negated(v);
}

bool fused_or_extended(const Verdict& v)
{
    return spectrum_computed_otherwise(v) && listing_diff(v, spectrum_listing).differing >= fused_least_lines &&
           off_in_last_digits(v, spectrum_listing, 1e-6);
}

// The amplitudes alone differ, computed from an identical spectrum.
bool only_amplitudes_differ(const Verdict& v, int least)
{
    return !printf_rounds_twice(v) && input_identical(v) && listing_diff(v, spectrum_listing).differing == 0 &&
           listing_diff(v, amplitude_listing).differing >= least && listing_diff(v, amplitude_listing).missing == 0;
}

bool approximate_root(const Verdict& v)
{
    return only_amplitudes_differ(v, approximate_root_least_lines) &&
           differing_amplitudes_all(v, [](double got, float want) {
               return is_float_near(got, want, 2) && !is_float_near(got, want, 0);
           });
}

bool wide_root(const Verdict& v)
{
    bool more_digits = false;
    const bool near = differing_amplitudes_all(v, [&more_digits](double got, float want) {
        more_digits = more_digits || !is_float_near(got, static_cast<float>(got), 1);
        return std::fabs(got - static_cast<double>(want)) <= half_step(want) + 1e-6;
    });
    return only_amplitudes_differ(v, wide_root_least_lines) && near && more_digits;
}

// The samples differ, and so does the spectrum computed from them: the
// program analysed those samples. (With the spectrum right, the program had
// the right samples and only their listing changed on the way.)
bool table_generated_otherwise(const Verdict& v)
{
    return listing_diff(v, bit_reversal_listing).differing == 0 && listing_diff(v, spectrum_listing).differing > 0;
}

bool table_rounded(const Verdict& v)
{
    return table_generated_otherwise(v) && listing_diff(v, samples_listing).differing >= rounded_least_samples &&
           differing_samples_all(v, [](double got, double want) { return std::fabs(got - want) == 1; });
}

bool table_in_single_precision(const Verdict& v)
{
    const ListingComparison& samples = listing_diff(v, samples_listing);
    return table_generated_otherwise(v) && samples.differing == 1 && samples.first == listing_length / 2 &&
           differing_samples_all(v, [](double got, double want) { return want == 2048 && got == 2047; });
}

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

// The characters of the TDH line that differ from the expected one's, place
// by place, with those that one line has and the other not.
int tdh_changed_characters(const Verdict& v)
{
    const std::string& got = v.report.tdh.text;
    const std::string& want = v.expected.tdh.text;
    int changed = static_cast<int>(std::max(got.size(), want.size()) - std::min(got.size(), want.size()));
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); i++) {
        changed += got[i] != want[i] ? 1 : 0;
    }
    return changed;
}

// Every listing identical and the TDH line well formed but another figure,
// in more than one character: a byte changed on its way changes one. The
// distortion step's own faults (summing from bin 1, say) change most of
// the figure's digits.
bool tdh_computed_otherwise(const Verdict& v)
{
    return v.report.complete && listings_identical(v) && !v.comparison.tdh_identical && v.report.tdh.well_formed &&
           tdh_changed_characters(v) > 1;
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

// The lines of the capture that were broken at one column and joined back,
// and what their numbers then are.
std::string wrapped_lines_text(const Verdict& v)
{
    const JoinedReport& joined = v.joined;
    const std::string column = std::to_string(joined.column);
    std::string text = std::to_string(joined.joined) + " line(s) of the capture were broken at column " + column +
                       " (tabs counted to the next multiple of 8" +
                       (v.cleaned.prefix_lines > 0 ? ", the prefix before each line included" : "") +
                       "); joined back, ";
    if (joined.numbers_identical) {
        text += "every number of the report is identical to the expected one";
    } else {
        constexpr std::size_t shown = 5;
        text += "the numbers of " + std::to_string(joined.differing.size()) + " listing line(s)" +
                (joined.tdh_differs ? " and of the TDH line" : "") + " still differ";
        for (std::size_t n = 0; n < joined.differing.size() && n < shown; n++) {
            const JoinedReport::Difference& d = joined.differing[n];
            text += std::string(n == 0 ? ": " : ", ") + listing_name(d.listing) + " index " + std::to_string(d.index) +
                    (d.line_number > 0 ? " (line " + std::to_string(d.line_number) + ")" : " (missing)");
        }
        text += joined.differing.size() > shown ? ", ..." : "";
    }
    return text + ". The capture is a copy from a terminal window " + column +
           " columns wide, or a log that wraps its lines at column " + column +
           ": capture with a logging program (tio --log, picocom --logfile, screen -L) instead, or turn the "
           "wrapping off, to keep each line whole. Not counted as identical: the checker proves the numbers, not "
           "the bytes.";
}

// The complete lines that the command wrote on standard error, each once,
// without its line end; those cut short or holding control bytes cannot be
// named on a command line.
std::vector<std::string> stderr_lines(const LiveRead& live, bool& all)
{
    std::vector<std::string> lines;
    all = true;
    for (std::size_t start = 0; start < live.stderr_text.size();) {
        const std::size_t end = live.stderr_text.find('\n', start);
        if (end == std::string::npos) {
            all = false;
            break;
        }
        std::string line = live.stderr_text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        start = end + 1;
        bool printable = true;
        for (const char ch : line) {
            printable = printable && (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') && ch != '\x7f';
        }
        all = all && printable;
        if (printable && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
    }
    all = all && live.stderr_bytes <= static_cast<long>(live.stderr_text.size());
    return lines;
}

// The line as one word of a POSIX shell: in single quotes, each of its own
// single quotes written as '\''.
std::string shell_quoted(const std::string& line)
{
    std::string quoted = "'";
    for (const char ch : line) {
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return quoted + "'";
}

bool only_stderr_differs(const Verdict& v)
{
    bool all = true;
    return v.live.command && v.live.stderr_bytes > 0 && !v.live.ended_by_itself && v.report.complete &&
           v.report.problem_count == 0 && v.comparison.identical() && !stderr_lines(v.live, all).empty();
}

std::string emulator_notice_text(const Verdict& v)
{
    bool all = true;
    const std::vector<std::string> lines = stderr_lines(v.live, all);
    std::string options;
    for (const std::string& line : lines) {
        options += (options.empty() ? "" : " ") + std::string("--allow-stderr ") + shell_quoted(line);
    }
    return "the report itself is identical, but the command wrote on standard error, which the analysers never "
           "do: add " + options + " (before --run) if " + (lines.size() == 1 ? "that line is" : "those lines are") +
           " the emulator's own notice, not the port's, as QEMU 7.2's lm3s6965evb writes 'Timer with period zero, "
           "disabling' as it starts" +
           (all ? "" : "; the rest of standard error was cut short or holds control bytes, and cannot be allowed "
                       "line by line") +
           ".";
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

const HintRule comma_decimal_hint = {
    "comma_decimal", Explains::differences, [](const Verdict& v) { return v.report.comma_decimal; },
    "the numbers use a comma as decimal separator: the port changed its numeric locale (setlocale with "
    "LC_NUMERIC or LC_ALL) before printing; the report is written in the C locale, with a point.",
    nullptr};

const HintRule started_twice_hint = {
    "started_twice", Explains::nothing, [](const Verdict& v) { return v.report.restarted_at > 0 && !v.interleaved; },
    nullptr,
    [](const Verdict& v) {
        return "the banner appears again at line " + std::to_string(v.report.restarted_at) +
               ", before the report that began earlier was complete: the program started again (a reset or a "
               "watchdog?); the first complete report is the one judged above, and every start is compared, the "
               "cut one as far as it goes.";
    }};

const HintRule two_sources_hint = {
    "two_sources", Explains::differences, [](const Verdict& v) { return v.interleaved; },
    "the lines of two reports alternate: each index comes twice, or out of turn, as when two boards write into "
    "one log (a logger of two ports that does not tag its lines) or two programs share one console. Their lines "
    "cannot be told apart: record each board on its own, or have the logger put the port's name before each "
    "line.",
    nullptr};

const HintRule other_programs_table_hint = {
    "other_programs_table", Explains::differences,
    [](const Verdict& v) {
        return v.expected_from != ExpectedFrom::reference_file && v.table.exact() &&
               (v.table.table == 1 || v.table.table == 4);
    },
    nullptr,
    [](const Verdict& v) {
        return "the samples are " + table_name(v.table.table) +
               "'s, which neither analyse_signal_2 nor analyse_signal_3 analyses: the build chose another table "
               "than its program's.";
    }};

const HintRule reference_of_another_table_hint = {
    "reference_of_another_table", Explains::differences,
    [](const Verdict& v) {
        return v.expected_from == ExpectedFrom::reference_file && v.table.exact() && v.expected_table.exact() &&
               v.table.table != v.expected_table.table;
    },
    nullptr,
    [](const Verdict& v) {
        return "the capture lists the samples of " + table_name(v.table.table) + " and the reference those of " +
               table_name(v.expected_table.table) +
               ": compare with the other program's reference, or check the table chosen at build time.";
    }};

const HintRule unsigned_samples_hint = {
    "unsigned_samples", Explains::differences,
    [](const Verdict& v) {
        return differing_samples_all(v, [](double got, double want) { return want < 0 && got == want + 65536; });
    },
    "the negative samples are listed as large positive numbers (the entry plus 65536): the samples are held or "
    "widened as unsigned 16-bit values on this port.",
    nullptr};

const HintRule table_rounded_hint = {
    "table_rounded", Explains::differences, table_rounded, nullptr,
    [](const Verdict& v) {
        return std::to_string(listing_diff(v, samples_listing).differing) +
               " samples are off by one, and the spectrum follows them: the table was generated by rounding "
               "instead of truncating toward zero, which changes about half of a table's entries.";
    }};

const HintRule table_in_single_precision_hint = {
    "table_in_single_precision", Explains::differences, table_in_single_precision,
    "entry 64 alone is 2047 instead of 2048, and the spectrum follows it: the table was generated in single "
    "precision, whose pi is a little more than pi, so that the sine of entry 64's angle is just below zero and "
    "truncation takes one off.",
    nullptr};

const HintRule printf_rounds_twice_hint = {
    "printf_rounds_twice", Explains::differences, printf_rounds_twice,
    "every number that differs is a value just under half a unit of the sixth decimal (magnitude from "
    "0.00000045 to 0.0000005) printed as 0.000001 or -0.000001 instead of 0.000000 or -0.000000: the port's C "
    "library rounds %f wrongly for these values (it rounds twice, as picolibc 1.8 does); the arithmetic is right.",
    nullptr};

const HintRule zero_signs_hint = {
    "zero_signs", Explains::differences, zero_signs,
    "the spectrum lines differ only in the sign of values that print as zero: this C library's %f drops or adds "
    "the minus sign of a value that rounds to zero, or the butterflies yield +0 where -0 belongs.",
    nullptr};

const HintRule positive_exponent_hint = {
    "positive_exponent", Explains::differences, positive_exponent,
    "every imaginary part of the spectrum has the opposite sign: the transform uses the positive exponent (the "
    "sine of the twiddle has the wrong sign).",
    nullptr};

const HintRule fused_or_extended_hint = {
    "fused_or_extended", Explains::differences, fused_or_extended, nullptr,
    [](const Verdict& v) {
        return "the samples and the bit-reversal table are identical and " +
               std::to_string(listing_diff(v, spectrum_listing).differing) +
               " spectrum lines are off in their last digits: this is what fused multiply-add or "
               "extended-precision (x87) arithmetic does. Build with -ffp-contract=off, and with -msse2 "
               "-mfpmath=sse on 32-bit x86.";
    }};

const HintRule approximate_root_hint = {
    "approximate_root", Explains::differences, approximate_root, nullptr,
    [](const Verdict& v) {
        return "the spectrum is identical, and each of the " +
               std::to_string(listing_diff(v, amplitude_listing).differing) +
               " amplitudes that differ is a float one or two steps from the right one: the square root is "
               "approximated (a reciprocal square root estimate, as -ffast-math or -mrecip makes of sqrtf, or a "
               "C library's sqrtf that is not correctly rounded). Take the root with std::sqrt in double, and "
               "build without -ffast-math.";
    }};

const HintRule wide_root_hint = {
    "wide_root", Explains::differences, wide_root, nullptr,
    [](const Verdict& v) {
        return "the spectrum is identical, and the " + std::to_string(listing_diff(v, amplitude_listing).differing) +
               " amplitudes that differ have digits that no float has, each within half a float step of the "
               "right one: the root is printed as the double it is computed in, before it is narrowed to "
               "float. Print the stored float.";
    }};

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

const HintRule emulator_notice_hint = {"emulator_notice", Explains::nothing, only_stderr_differs, nullptr,
                                       emulator_notice_text};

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

const HintRule distortion_step_hint = {
    "distortion_step", Explains::differences, tdh_computed_otherwise, nullptr,
    [](const Verdict& v) {
        return "only the TDH line differs, in " + std::to_string(tdh_changed_characters(v)) + " of its " +
               std::to_string(v.expected.tdh.text.size()) +
               " characters, and every amplitude it is made of is right: the distortion figure is computed "
               "otherwise. Check the bins it sums (2 to 25, squared, in single precision), that it divides by "
               "the amplitude of bin 1, and the precision of the root and of the division (double, the quotient "
               "narrowed to float before it is printed).";
    }};

const HintRule few_lines_hint = {
    "few_lines", Explains::unexplained,
    [](const Verdict& v) { return differing_lines(v) >= 1 && differing_lines(v) <= few_lines; }, nullptr,
    [](const Verdict& v) {
        const int lines = differing_lines(v);
        return (lines == 1 ? std::string("only one line differs, ") : "only " + std::to_string(lines) +
                                                                         " lines differ, ") +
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
