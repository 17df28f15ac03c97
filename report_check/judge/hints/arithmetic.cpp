#include "judge/hints/arithmetic.h"

#include "judge/hints/evidence.h"

#include "capture/line_format.h"
#include "expected/expected_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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
// alone, in most of its digits. Fewer lines that no cause explains are
// changed on the way, not by the build (few_lines in transport.cpp).
constexpr int fused_least_lines = 32;      // spectrum lines, of 64 and more
constexpr int rounded_least_samples = 31;  // sample lines, of 62 and more
constexpr int approximate_root_least_lines = 4;  // amplitude lines, of 7
constexpr int wide_root_least_lines = 6;         // amplitude lines, of 12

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

} // namespace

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
