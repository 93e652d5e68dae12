#pragma once

#include "engine/EngSimilarResult.h"

#include <QString>

#include <cstdint>

// How many pictures are checked across groups, and how many bytes they take.
struct CheckedSummary {
    std::uint64_t count = 0;
    std::uint64_t size = 0;

    static CheckedSummary ofGroups(const EngSimilarResult::Groups &groups);

    // The summary line of the results browser, also for nothing checked.
    QString text() const;
};
