#pragma once

#include "engine/EngPackedPicture.h"

#include <cstdint>

// The new picture's side of every comparison of a search of the grouping
// index, prepared once per search.
struct EngIndexQuery {
    // Relative slack on every bound: far above any rounding of the sums
    // involved (about 1e-13), far below any real difference between pictures.
    static constexpr double kMargin = 1e-9;

    EngPackedPicture picture;
    double histogramLimit = 0; // the panels' summed distance a member must not exceed
    double threshold = 0;
    std::uint64_t strongAgainstZero = 0; // extra weight of 2 against 0: 3, or 8 with the fix for texts
};
