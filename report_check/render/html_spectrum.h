// The amplitude spectrum of a captured report and of the expected one as an
// inline SVG picture, drawn as tools/plot_spectrum.sh draws a report: each
// bin's level in dB relative to bin 1, the harmonics that TDH sums shaded.
#ifndef REPORT_CHECK_RENDER_HTML_SPECTRUM_H
#define REPORT_CHECK_RENDER_HTML_SPECTRUM_H

#include "capture/report.h"
#include "judge/compare.h"

#include <string>

// The <svg> element: one point per readable amplitude line of each report
// (class "point" in a group of class "series captured" or "series
// expected"), and a band of class "differing-bin" over each bin whose line
// differs. `expected` and `differing` may be null when nothing was compared.
std::string spectrum_svg(const Report& captured, const Report* expected, const ListingComparison* differing);

// Levels drawn at or below it sit on it, as a zero amplitude, which has none.
constexpr double floor_db = -140;
constexpr double ceiling_db = 45;

// A bin's level: 20 log10(amplitude / reference), held between floor and
// ceiling; NaN on the floor.
double level_db(double amplitude, double reference);

// What the levels of a report are relative to: bin 1, or where bin 1 is
// zero the largest other bin, or 1 when every bin is zero.
double reference_amplitude(const Report& report);

#endif
