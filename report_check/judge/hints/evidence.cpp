/*
 * Looks up one listing's comparison, or scans them all for a differing line; the caller keeps the
 * index in range.
 */
#include "judge/hints/evidence.h"

#include <cstddef>

const ListingComparison& listing_diff(const Verdict& v, int listing)
{
    return v.comparison.listings[static_cast<std::size_t>(listing)];
}

bool listings_identical(const Verdict& v)
{
    for (const ListingComparison& listing : v.comparison.listings) {
        if (listing.differing != 0) {
            return false;
        }
    }
    return true;
}
