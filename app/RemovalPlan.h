#pragma once

#include "engine/EngSimilarResult.h"

#include <cstddef>
#include <cstdint>

// What Remove Checked is about to do, as the confirmation tells it: how many
// pictures and bytes, how many of them the search hides, and how many groups
// would lose every picture.
struct RemovalPlan {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t hiddenCount = 0;
    std::size_t emptiedGroups = 0;

    // The checked pictures of `groups`; those in groups not in `shown` count
    // as hidden.
    static RemovalPlan of(const EngSimilarResult::Groups &groups, const EngSimilarResult::Groups &shown);
    static bool losesEveryPicture(EngSimilarImages &group);

    friend bool operator==(const RemovalPlan &, const RemovalPlan &) = default;
};

// The user's answers to the confirmation.
struct RemovalChoice {
    bool onlyShownGroups = false;
    bool keepBestOfEmptiedGroups = true;
};
