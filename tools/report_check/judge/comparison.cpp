/*
 * Compares two parsed reports line by line and turns the pattern of differences into hints about
 * their likely cause. compare_reports fills one ListingComparison per listing with counts, the
 * first differing index and the largest difference. hints() then works from those figures and,
 * where a cause needs finer proof, goes back to the lines through the predicates above it. Samples
 * and the bit-reversal table are the transform's input, so spectrum causes are considered only
 * when both agree, and amplitude causes only when the spectrum does too. Hints explain and do not
 * change the verdict.
 */
#include "judge/comparison.h"

#include "capture/line_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Distance between two numbers that copes with special values: two NaNs count as equal, while one
// NaN against a number is infinitely far.
double difference(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) ? 0.0 : HUGE_VAL;
    }
    // The equality test comes first because infinity minus infinity is NaN; two equal infinities
    // must give 0.
    return a == b ? 0.0 : std::fabs(a - b);
}

// How many entries of ReportLine::value a listing uses. Loops over value must stop at this count,
// as a second entry has no meaning for the one-number listings.
int numbers_on_line(int listing) { return listing == bit_reversal_listing || listing == amplitude_listing ? 1 : 2; }

// Shorthand for the nested access with its casts. Both indices must be in range, and the reference
// is good only as long as the report lives.
const ReportLine& at(const Report& report, int listing, int index)
{
    return report.listings[static_cast<std::size_t>(listing)][static_cast<std::size_t>(index)];
}

// Gives the scale against which tolerances are set. Infinities and NaN are skipped, because an
// infinite scale would let any difference pass; with no finite value the result is 0.
double largest_magnitude(const Report& report, int listing)
{
    double largest = 0.0;
    for (int n = 0; n < listing_length; n++) {
        for (int k = 0; k < numbers_on_line(listing); k++) {
            const double v = std::fabs(at(report, listing, n).value[k]);
            largest = std::isfinite(v) && v > largest ? v : largest;
        }
    }
    return largest;
}

std::string without_negative_zeros(std::string text)
{
    // Erasing the minus sign leaves "0.000000" at p, so the search can go on from the same place
    // without finding it again. Several zeros on one line are all treated.
    for (std::size_t p = text.find("-0.000000"); p != std::string::npos; p = text.find("-0.000000", p)) {
        text.erase(p, 1);
    }
    return text;
}

// Every differing line differs by at most `relative` times the listing's
// largest value: the digits at the end moved, the numbers did not.
bool off_in_last_digits(const HintContext& h, int listing, double relative)
{
    const ListingComparison& diff = h.comparison.listings[static_cast<std::size_t>(listing)];
    // With relative 1e-6 and a largest expected value of 2000, differences up to 0.002 pass. Each
    // condition shuts out a false yes: missing or unreadable lines have no difference to measure,
    // and a largest of 0 means that only the spelling differs, such as the sign of a zero.
    return diff.differing > 0 && diff.missing == 0 && diff.comparable && diff.largest > 0 &&
           diff.largest <= relative * largest_magnitude(h.expected, listing);
}

// True if the listing differs and all its lines become equal once the minus sign of printed zeros
// is dropped. All lines are checked, so one line with another change, or one absent line, makes it
// false.
bool only_zero_signs_differ(const HintContext& h, int listing)
{
    if (h.comparison.listings[static_cast<std::size_t>(listing)].differing == 0) {
        return false;
    }
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = at(h.capture, listing, n);
        const ReportLine& want = at(h.expected, listing, n);
        if (!got.present || without_negative_zeros(got.text) != without_negative_zeros(want.text)) {
            return false;
        }
    }
    return true;
}

bool imaginary_parts_negated(const HintContext& h)
{
    // The tolerance follows the size of the spectrum, so small rounding differences do not hide a
    // clean change of sign.
    const double tolerance = 1e-5 * largest_magnitude(h.expected, spectrum_listing);
    bool any_nonzero = false;
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = at(h.capture, spectrum_listing, n);
        const ReportLine& want = at(h.expected, spectrum_listing, n);
        // Real parts must agree and imaginary parts must be opposite: expected 3 and -4 with
        // captured 3 and 4 passes, since 4 is compared with -(-4).
        if (!got.well_formed || !want.well_formed || difference(got.value[0], want.value[0]) > tolerance ||
            difference(got.value[1], -want.value[1]) > tolerance) {
            return false;
        }
        // If all imaginary parts are about zero, the negated ones fit as well as the original
        // ones. At least one must be clearly nonzero for the test to prove anything.
        any_nonzero = any_nonzero || std::fabs(want.value[1]) > tolerance;
    }
    return any_nonzero;
}

// Every differing sample satisfies `fits(captured, expected)`.
template <typename Fits>
bool differing_samples_all(const HintContext& h, Fits fits)
{
    // Remembers whether a line differed at all; without it a listing with no differing line would
    // satisfy any rule.
    bool any = false;
    for (int n = 0; n < listing_length; n++) {
        const ReportLine& got = at(h.capture, samples_listing, n);
        const ReportLine& want = at(h.expected, samples_listing, n);
        if (got.text == want.text) {
            continue;
        }
        // The line's second number must agree exactly, so that fits judges only a change of the
        // first.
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
bool only_rounding_just_under_half(const HintContext& h)
{
    // The unrounded values are known only for a test table that the expected report matches
    // exactly; for any other the claim cannot be proved.
    const int table = h.expected_table.exact() ? h.expected_table.table : 0;
    if (table == 0 || !h.comparison.tdh_identical) {
        return false;
    }
    const Report& computed = computed_report(table);
    const ComputedValues& exact = computed_values(table);
    int found = 0;
    for (int listing = 0; listing < listing_count; listing++) {
        if (h.comparison.listings[static_cast<std::size_t>(listing)].differing == 0) {
            continue;
        }
        // Only spectrum and amplitude lines can show this rounding. A difference in another
        // listing has a different cause, so the single explanation fails.
        if (listing != spectrum_listing && listing != amplitude_listing) {
            return false;
        }
        for (int n = 0; n < listing_length; n++) {
            const ReportLine& got = at(h.capture, listing, n);
            const ReportLine& want = at(h.expected, listing, n);
            if (got.present && got.text == want.text) {
                continue;
            }
            // An expected report given as a reference may differ from the computed one. The
            // computed value explains the expected line only if both print the same text.
            if (!got.well_formed || !want.well_formed || want.text != at(computed, listing, n).text) {
                return false;
            }
            for (int k = 0; k < numbers_on_line(listing); k++) {
                const double printed = got.value[k];
                const double correct = want.value[k];
                // The signs are compared too, because -0.0 == 0.0 holds and a changed sign of zero
                // would otherwise pass unnoticed.
                if (printed == correct && std::signbit(printed) == std::signbit(correct)) {
                    continue;
                }
                const double value =
                    exact.value[static_cast<std::size_t>(listing)][static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
                const double magnitude = std::fabs(value);
                // Example: a value of -4.8e-7 lies in the range, is rightly printed as -0.000000,
                // and must have been captured as -0.000001. A value of 3e-7, a wrong sign or any
                // other printed number refutes the explanation for the whole report.
                if (magnitude < 4.5e-7 || magnitude >= 5e-7 || correct != 0 ||
                    std::signbit(correct) != std::signbit(value) || printed != std::copysign(1e-6, value)) {
                    return false;
                }
                found++;
            }
        }
    }
    // Lines can differ in text while their numbers agree. With no number explained, nothing has
    // been shown.
    return found > 0;
}

std::string table_name(int table) { return "signal_" + std::to_string(table); }

void truncation_hint(const Report& capture, const LiveRead* live, long file_bytes, std::vector<std::string>& out)
{
    // A negative section means that no listing had begun, and one past the listings means that
    // only the TDH line was still to come.
    std::string where = capture.section_at_end < 0 ? std::string("before the sample listing")
                        : capture.section_at_end < listing_count
                            ? std::string("in the ") + listing_name(capture.section_at_end)
                            : std::string("before the TDH line");
    std::string hint = "the report is cut short: it stops at line " + std::to_string(capture.last_line) + ", " +
                       where + (capture.ends_mid_line ? ", in the middle of a line" : "");
    // Returns early, because a command that ended by itself needs no explanation by an idle loop
    // or an unflushed buffer.
    if (live != nullptr && live->command && live->ended_by_itself) {
        out.push_back(hint + ", where the command ended by itself, " + live->how_it_ended +
                      ": the port crashed or returned before its report was complete.");
        return;
    }
    if (live != nullptr && live->timed_out) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g s", live->time_limit);
        hint += std::string(", and nothing more came within the time limit (") + limit +
                "). The program hangs there, or the rest of its output sits in a stream buffer that is never "
                "flushed before the idle loop";
    } else if (file_bytes >= 512 && file_bytes % 512 == 0) {
        hint += ", and the capture file is exactly " + std::to_string(file_bytes) +
                " bytes, a whole number of buffers. Either the program's standard output was never flushed "
                "before its idle loop, or the terminal program that writes the file has not written its own log "
                "buffer yet (screen -L writes its log every 10 s, see its 'logfile flush' setting): close the "
                "terminal program, or wait, and check the file again";
    } else {
        hint += ". This is what a standard output that is never flushed does: the program idles after "
                "its last line, so whatever its stream buffer still holds never reaches the console. "
                "Flush standard output before the idle loop";
    }
    // Prevents saying the same thing twice: if the file's size already is a whole number of
    // buffers, the size of the report part is not mentioned as well. For a live read there is no
    // such file, so the report part is looked at.
    const bool whole_file = live == nullptr || !live->live ? file_bytes >= 512 && file_bytes % 512 == 0 : false;
    if (!whole_file && capture.report_bytes >= 512 && capture.report_bytes % 512 == 0) {
        hint += " (the report part is exactly " + std::to_string(capture.report_bytes) +
                " bytes, a whole number of buffers)";
    }
    out.push_back(hint + ".");
}

// The report's characters in order, line ends left out.
std::string report_characters(const Report& report)
{
    // Starts with the banner because gaps_of_a_shared_device also begins its received text there;
    // both texts must leave out line ends to be comparable.
    std::string text = banner_text;
    for (const auto& listing : report.listings) {
        for (const ReportLine& entry : listing) {
            text += entry.present ? entry.text : std::string();
        }
    }
    return text + report.tdh.text;
}

// Length of the common run from got[i] and want[at]. It stops at the end of either text, so a
// position at the end gives 0.
std::size_t matching_length(const std::string& got, std::size_t i, const std::string& want, std::size_t at)
{
    std::size_t length = 0;
    while (i + length < got.size() && at + length < want.size() && got[i + length] == want[at + length]) {
        length++;
    }
    return length;
}

// Where in want, from `from` on, the piece of got that starts at i belongs:
// found by its first bytes, as many as it has (a read may take only a few).
// The report repeats itself ("samples_i:0 indice " on every line), so of the
// places that share those bytes the one where the match runs furthest is the
// piece's own; the first of them would often be a line too early, and every
// piece after it would then be looked for too late.
std::size_t where_a_piece_fits(const std::string& got, std::size_t i, const std::string& want, std::size_t from)
{
    // Tries keys of 16, 8, 4, 2 and 1 bytes. A long key is the better evidence, so shorter ones
    // are tried only when it occurs nowhere. Near the end of got, substr returns just the bytes
    // that are left.
    for (std::size_t anchor = 16; anchor > 0; anchor /= 2) {
        const std::string key = got.substr(i, anchor);
        std::size_t best = std::string::npos;
        std::size_t best_length = 0;
        for (std::size_t at = want.find(key, from); at != std::string::npos; at = want.find(key, at + 1)) {
            const std::size_t length = matching_length(got, i, want, at);
            // Strictly greater, so among equally long matches the earliest place wins and the
            // least of want is skipped.
            if (length > best_length) {
                best = at;
                best_length = length;
            }
        }
        if (best != std::string::npos) {
            return best;
        }
    }
    return std::string::npos;
}

// Two programs reading one device each take some of its bytes, a read at a
// time: what one of them receives is pieces of the report, each in order and
// intact, with the others' pieces missing in between. The number of places
// where pieces are missing, when what was received is made of such pieces;
// 0 when it is not (a wrong digit, say, is no piece of the report).
int gaps_of_a_shared_device(const std::string& received, const Report& expected)
{
    const std::size_t banner = received.find(banner_text);
    if (banner == std::string::npos) {
        return 0;
    }
    std::string got;
    // Line ends are dropped because they may be CR LF on one side, and want has none.
    for (std::size_t i = banner; i < received.size(); i++) {
        got += received[i] == '\n' || received[i] == '\r' ? std::string() : std::string(1, received[i]);
    }
    const std::string want = report_characters(expected);
    std::size_t at = 0;
    std::size_t in_short_pieces = 0;
    int gaps = 0;
    for (std::size_t i = 0; i < got.size();) {
        // The search starts where the last piece ended, which forces the pieces into the report's
        // order. A piece found there has at least one matching byte, so i advances in each round
        // and the loop ends.
        const std::size_t found = where_a_piece_fits(got, i, want, at);
        if (found == std::string::npos) {
            return 0;
        }
        // A piece that begins right at the current position continues the text; one that begins
        // later means that bytes between were lost. If the last piece ended at 40 and the next is
        // found at 55, that is one gap, however many bytes it covers.
        gaps += found > at ? 1 : 0;
        const std::size_t length = matching_length(got, i, want, found);
        in_short_pieces += length < 4 ? length : 0;
        i += length;
        at = found + length;
    }
    // Pieces of a few bytes match almost anywhere: a wrong digit is one.
    if (in_short_pieces * 10 > got.size()) {
        return 0;
    }
    return gaps;
}

} // namespace

// Stricter than a comparison of numbers, since a line with only its whitespace changed also makes
// it false. Layout problems are not part of it; judge checks those separately.
bool Comparison::identical() const
{
    for (const ListingComparison& listing : listings) {
        if (listing.differing > 0 || listing.blanks_only > 0) {
            return false;
        }
    }
    return tdh_identical;
}

// Compares text first and numbers only for lines whose text differs, so an equal value written
// differently still counts as a difference.
Comparison compare_reports(const Report& capture, const Report& expected)
{
    Comparison result;
    for (int listing = 0; listing < listing_count; listing++) {
        ListingComparison& diff = result.listings[static_cast<std::size_t>(listing)];
        for (int n = 0; n < listing_length; n++) {
            const ReportLine& got = at(capture, listing, n);
            const ReportLine& want = at(expected, listing, n);
            if (got.present && want.present && got.text == want.text) {
                continue;
            }
            // Both conditions are needed: the parser must have marked the line as changed in
            // whitespace, and the texts must agree once their blanks are collapsed. Such a line is
            // kept out of differing.
            if (got.present && want.present && got.whitespace_changed &&
                collapsed_blanks(got.text) == collapsed_blanks(want.text)) {
                diff.blanks_only++;
                continue;
            }
            diff.differing++;
            diff.missing += got.present ? 0 : 1;
            diff.first = diff.first < 0 ? n : diff.first;
            // The line has been counted by now; only its numbers are left out. Clearing comparable
            // tells the later tests that diff.largest does not cover all differing lines.
            if (!got.well_formed || !want.well_formed) {
                diff.comparable = false;
                continue;
            }
            for (int k = 0; k < numbers_on_line(listing); k++) {
                const double d = difference(got.value[k], want.value[k]);
                // The first number pair is taken even if its difference is 0, as for "-0.000000"
                // against "0.000000". That sets largest_index, which tells print_listing that
                // numbers could be read.
                if (diff.largest_index < 0 || d > diff.largest) {
                    diff.largest = d;
                    diff.largest_index = n;
                }
            }
        }
    }
    // The sign of a NaN is the CPU's choice and its spelling the C library's:
    // 0/0 is the same undefined value however it is printed.
    const bool both_nan = capture.tdh.well_formed && expected.tdh.well_formed && std::isnan(capture.tdh.value[0]) &&
                          std::isnan(expected.tdh.value[0]);
    result.tdh_identical =
        capture.tdh.present && expected.tdh.present && (capture.tdh.text == expected.tdh.text || both_nan);
    return result;
}

// Collects as many hints as apply, in a fixed order. h.live may be null and is tested before use.
// An empty result means that no known pattern fits, not that the reports agree.
std::vector<std::string> hints(const HintContext& h)
{
    std::vector<std::string> out;
    const auto& diff = h.comparison.listings;
    if (!h.capture.complete) {
        truncation_hint(h.capture, h.live, h.file_bytes, out);
    }
    if (h.capture.comma_decimal) {
        out.push_back("the numbers use a comma as decimal separator: the port changed its numeric locale "
                      "(setlocale with LC_NUMERIC or LC_ALL) before printing; the report is written in the C "
                      "locale, with a point.");
    }
    if (h.capture.restarted_at > 0) {
        out.push_back("the banner appears again at line " + std::to_string(h.capture.restarted_at) +
                      " before the first report was complete: the program started twice (a reset or a "
                      "watchdog?); the last start is the one checked.");
    }
    const int got_table = h.capture_table.table;
    const bool exact_table = h.capture_table.exact();
    // Not given for a reference file, where the table is the reference's affair; the next test
    // covers that case by comparing the two tables.
    if (!h.against_reference_file && exact_table && (got_table == 1 || got_table == 4)) {
        out.push_back("the samples are " + table_name(got_table) +
                      "'s, which neither analyse_signal_2 nor analyse_signal_3 analyses: the build chose "
                      "another table than its program's.");
    }
    if (h.against_reference_file && exact_table && h.expected_table.exact() &&
        got_table != h.expected_table.table) {
        out.push_back("the capture lists the samples of " + table_name(got_table) + " and the reference those of " +
                      table_name(h.expected_table.table) +
                      ": compare with the other program's reference, or check the table chosen at build time.");
    }
    if (diff[samples_listing].differing > 0) {
        // A sample of -5 held as unsigned 16-bit appears as 65531, which is -5 + 65536. Positive
        // samples come out unchanged, so a differing line whose expected sample is not negative
        // refutes this cause.
        if (differing_samples_all(h, [](double got, double want) { return want < 0 && got == want + 65536; })) {
            out.push_back("the negative samples are listed as large positive numbers (the entry plus 65536): "
                          "the samples are held or widened as unsigned 16-bit values on this port.");
        } else if (differing_samples_all(h, [](double got, double want) { return std::fabs(got - want) == 1; })) {
            out.push_back("the differing samples are off by one: the table was generated by rounding instead of "
                          "truncating toward zero, or in single precision (which turns entry 64 into 2047).");
        }
    }
    // Uses differing and not blanks_only, so samples whose tabs became spaces still count as the
    // same input.
    const bool input_identical = diff[samples_listing].differing == 0 && diff[bit_reversal_listing].differing == 0;
    // Worked out before the spectrum and amplitude hints, because it explains both listings at
    // once and switches those hints off.
    const bool printf_rounding = input_identical && only_rounding_just_under_half(h);
    if (printf_rounding) {
        out.push_back("every number that differs is a value just under half a unit of the sixth decimal "
                      "(magnitude from 0.00000045 to 0.0000005) printed as 0.000001 or -0.000001 instead of "
                      "0.000000 or -0.000000: the port's C library rounds %f wrongly for these values (it rounds "
                      "twice, as picolibc 1.8 does); the arithmetic is right.");
    }
    if (!printf_rounding && input_identical && diff[spectrum_listing].differing > 0) {
        // From the most specific pattern to the most general: differing signs of zero, then
        // negated imaginary parts, then small differences. Only the first that fits is reported.
        if (only_zero_signs_differ(h, spectrum_listing)) {
            out.push_back("the spectrum lines differ only in the sign of values that print as zero: this C "
                          "library's %f drops or adds the minus sign of a value that rounds to zero, or the "
                          "butterflies yield +0 where -0 belongs.");
        } else if (imaginary_parts_negated(h)) {
            out.push_back("every imaginary part of the spectrum has the opposite sign: the transform uses the "
                          "positive exponent (the sine of the twiddle has the wrong sign).");
        } else if (off_in_last_digits(h, spectrum_listing, 1e-6)) {
            out.push_back("the samples and the bit-reversal table are identical and the spectrum is off in its last "
                          "digits only: this is what fused multiply-add or extended-precision (x87) arithmetic does. "
                          "Build with -ffp-contract=off, and with -msse2 -mfpmath=sse on 32-bit x86.");
        }
    }
    // An amplitude derives from its spectrum value, so it says something about the root only while
    // the spectrum itself agrees.
    if (!printf_rounding && input_identical && diff[spectrum_listing].differing == 0 &&
        off_in_last_digits(h, amplitude_listing, 1e-7)) {
        out.push_back("the spectrum is identical but the amplitudes are off in their last digits: the root is "
                      "taken in single precision (sqrtf) or printed before it is narrowed to float.");
    }
    // Begins with the TDH line, so the hint about whitespace is withheld when that line differs
    // even though the listings agree.
    bool numbers_identical = h.comparison.tdh_identical;
    int blanks_only = 0;
    for (const ListingComparison& listing : diff) {
        numbers_identical = numbers_identical && listing.differing == 0;
        blanks_only += listing.blanks_only;
    }
    if (numbers_identical && blanks_only > 0) {
        out.push_back("all numbers are identical, but the whitespace of the capture was changed (" +
                      std::to_string(blanks_only) +
                      " lines with their tabs turned into spaces or trailing spaces dropped), as a copy from a "
                      "terminal window does; capture with a logging program (tio --log, picocom --logfile, "
                      "screen -L) to prove the bytes. Not counted as identical: a port that prints spaces "
                      "would look the same.");
    }
    // Only for a device read live: the output of a command started here goes through its own
    // stream. A report without layout problems has lost no pieces worth searching for.
    if (h.live != nullptr && h.live->live && !h.live->command && h.capture.problem_count > 0) {
        const int gaps = gaps_of_a_shared_device(h.live->received, h.expected);
        // A single gap can be one lost stretch of output; two or more fit the picture of readers
        // taking turns.
        if (gaps >= 2) {
            out.push_back("what arrived is the report in order with pieces missing in " + std::to_string(gaps) +
                          " places, as when another program reads the same device (each byte goes to only one "
                          "of the readers): close the other terminal program, or find it with 'fuser DEVICE'.");
        }
    }
    if (h.comparison.identical() && h.capture.crlf_lines > 0) {
        out.push_back("the line ends are CR LF, as a console or a text-mode stream translates them; that is not "
                      "counted as a difference.");
    }
    return out;
}
