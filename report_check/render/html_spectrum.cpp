/*
 * Builds the amplitude spectrum as one SVG string, appending elements in the order in which they
 * are to be painted. spectrum_svg puts the grid at the bottom, then the bands of the differing
 * bins, the expected series, the captured series and the legend, since SVG paints later elements
 * over earlier ones. Each series takes its reference from its own report and turns the readable
 * amplitudes into levels with level_db; x_of and y_of then place bin and level inside the frame.
 * No state is kept between calls.
 */
#include "render/html_spectrum.h"

#include <cmath>
#include <cstdio>

namespace {

// The picture's frame, in SVG units; the page scales it to its width.
constexpr double width = 1000;
constexpr double height = 560;
constexpr double left = 70;
constexpr double right = 980;
constexpr double top = 60;
constexpr double bottom = 500;

// Bin -1 falls on the left edge, so bin 0 stands one step of 910 / 129, about 7.05 units, inside
// the frame: x_of(0) is about 77.05 and x_of(128) is 980.
double x_of(double bin) { return left + (bin + 1) / 129.0 * (right - left); }  // bins -1 to 128
// SVG's y grows downwards, so the ceiling maps to the top and the floor to the bottom: 0 dB gives
// 60 + 45 / 185 * 440, about 167.
double y_of(double db) { return top + (ceiling_db - db) / (ceiling_db - floor_db) * (bottom - top); }

// The arguments reach snprintf as doubles, so a pattern may hold only floating-point conversions,
// four at most; a bin number is converted on the way in and printed with %.0f. Arguments that a
// pattern does not use are ignored. A result has to stay below 200 characters, as snprintf cuts
// off the rest.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// The bin is used as an index with no check here, and the reference returned lives only as long as
// the report.
const ReportLine& amplitude_line(const Report& report, int bin)
{
    return report.listings[amplitude_listing][static_cast<std::size_t>(bin)];
}

std::string grid(bool bin_1_zero)
{
    std::string svg = "<g class=\"grid\">";
    // Ten lines, from -140 to 40 dB; with the ceiling at 45 the topmost lies at about y 71.9, just
    // inside the frame.
    for (double db = floor_db; db <= 40; db += 20) {
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", left, y_of(db), right, y_of(db));
        svg += format("<text x=\"%.1f\" y=\"%.1f\" class=\"tick\" text-anchor=\"end\">%.0f</text>", left - 6,
                      y_of(db) + 4, db);
    }
    for (int bin = 0; bin <= 128; bin += 8) {
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", x_of(bin), top, x_of(bin), bottom);
        svg += format("<text x=\"%.1f\" y=\"%.1f\" class=\"tick\" text-anchor=\"middle\">%.0f</text>", x_of(bin),
                      bottom + 16, bin);
    }
    svg += "</g>";
    // The half bins put the edges midway between two points: the band runs from about 87.6 to
    // 256.9 and covers bins 2 to 25 whole.
    svg += format("<rect class=\"harmonics\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", x_of(1.5), top,
                  x_of(25.5) - x_of(1.5), bottom - top);
    svg += format("<text x=\"%.1f\" y=\"%.1f\" class=\"band-label\" text-anchor=\"middle\">bins 2-25: TDH</text>",
                  x_of(13.5), top + 16);
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">bin</text>", (left + right) / 2, bottom + 36);
    // The text element is left open here; the next statement ends the label and closes it.
    svg += format("<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\">level relative to ", 20,
                  (top + bottom) / 2);
    svg += bin_1_zero ? "the largest bin, bin 1 being zero (dB)</text>" : "bin 1 (dB)</text>";
    return svg;
}

std::string differing_bins(const ListingComparison& differing)
{
    std::string svg = "<g class=\"differing-bins\">";
    const double bin_width = x_of(1) - x_of(0);
    // The index of a line serves as its bin number, so the comparison passed in has to be that of
    // the amplitude listing. Each band is one bin wide and centred on its point, so the bands of
    // neighbouring bins meet without a gap.
    for (const DifferingLine& line : differing.lines) {
        svg += format("<rect class=\"differing-bin\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\">",
                      x_of(line.index) - bin_width / 2, top, bin_width, bottom - top);
        svg += format("<title>bin %.0f differs</title></rect>", line.index);
    }
    return svg + "</g>";
}

// One point per readable bin; the expected report's bins also as stems from
// the floor, as plot_spectrum.sh draws them.
std::string series(const Report& report, const char* name, bool stems)
{
    // The reference is the report's own, so a capture with all its amplitudes doubled gets the
    // same levels as the expected report.
    const double reference = reference_amplitude(report);
    std::string svg = std::string("<g class=\"series ") + name + "\">";
    for (int bin = 0; bin < listing_length; bin++) {
        const ReportLine& line = amplitude_line(report, bin);
        // An unreadable line leaves a gap; a point on the floor would look like a zero amplitude.
        if (!line.well_formed) {
            continue;
        }
        const double db = level_db(line.value[0], reference);
        if (stems) {
            svg += format("<line class=\"stem\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", x_of(bin),
                          y_of(floor_db), x_of(bin), y_of(db));
        }
        svg += format("<circle class=\"point\" cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\">", x_of(bin), y_of(db), stems ? 2.5 : 4);
        svg += "<title>" + std::string(name) +
               format(" bin %.0f: amplitude %.6f, %.3f dB</title></circle>", bin, line.value[0], db);
    }
    return svg + "</g>";
}

std::string legend(bool with_expected)
{
    std::string svg = format("<g class=\"legend\"><circle class=\"captured-key\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\"/>"
                             "<text x=\"%.1f\" y=\"%.1f\">captured</text>", right - 250, top - 30, right - 240, top - 26);
    if (with_expected) {
        svg += format("<circle class=\"expected-key\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\"/><text x=\"%.1f\" y=\"%.1f\">"
                      "expected</text>", right - 160, top - 30, right - 150, top - 26);
        svg += format("<rect class=\"differing-key\" x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"12\"/><text x=\"%.1f\" "
                      "y=\"%.1f\">differs</text>", right - 74, top - 36, right - 60, top - 26);
    }
    return svg + "</g>";
}

} // namespace

double level_db(double amplitude, double reference)
{
    // The negated comparison also catches NaN, for which > is false, so that log10 sees only
    // positive amplitudes.
    if (!(amplitude > 0)) {
        return floor_db;
    }
    const double db = 20 * std::log10(amplitude / reference);
    // With a reference of 1, an amplitude of 1e-8 is -160 dB and is drawn at -140, and one of 1000
    // is 60 dB and is drawn at 45.
    return db < floor_db ? floor_db : db > ceiling_db ? ceiling_db : db;
}

double reference_amplitude(const Report& report)
{
    // An unreadable or non-finite amplitude counts as 0 and so can never become the reference.
    const auto amplitude = [&](int bin) {
        const ReportLine& line = amplitude_line(report, bin);
        return line.well_formed && std::isfinite(line.value[0]) ? line.value[0] : 0.0;
    };
    if (amplitude(1) > 0) {
        return amplitude(1);
    }
    double largest = 0;
    // Bin 1 has already failed the test above, and bin 0 is left out of the search.
    for (int bin = 2; bin < listing_length; bin++) {
        largest = amplitude(bin) > largest ? amplitude(bin) : largest;
    }
    // The fallback of 1 keeps level_db from dividing by zero.
    return largest > 0 ? largest : 1;
}

std::string spectrum_svg(const Report& captured, const Report* expected, const ListingComparison* differing)
{
    std::string svg = format("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"spectrum\" viewBox=\"0 0 %.0f %.0f\" "
                             "role=\"img\" aria-label=\"amplitude spectrum, level of each bin in dB\">", width, height);
    const auto bin_1_zero = [](const Report& report) {
        const ReportLine& line = amplitude_line(report, 1);
        return line.well_formed && !(line.value[0] > 0);
    };
    // Both series share one axis, so a zero bin 1 in either report changes its label.
    svg += grid(bin_1_zero(captured) || (expected != nullptr && bin_1_zero(*expected)));
    if (differing != nullptr) {
        svg += differing_bins(*differing);
    }
    if (expected != nullptr) {
        svg += series(*expected, "expected", true);
    }
    svg += series(captured, "captured", false);
    return svg + legend(expected != nullptr) + "</svg>";
}
