/*
 * Names a listing, tells how many numbers its lines hold and fetches a stored line; callers must
 * pass a listing of 0 to 3 and an index of 0 to 127.
 */
#include "capture/report.h"

const char* listing_name(int listing)
{
    static const char* const names[] = {"sample listing", "bit-reversal listing", "spectrum listing",
                                        "amplitude listing"};
    return names[listing];
}

int numbers_on_line(int listing) { return listing == bit_reversal_listing || listing == amplitude_listing ? 1 : 2; }

const ReportLine& line_at(const Report& report, int listing, int index)
{
    return report.listings[static_cast<std::size_t>(listing)][static_cast<std::size_t>(index)];
}
