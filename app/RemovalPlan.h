#pragma once

#include "engine/EngBestCopy.h"
#include "engine/EngSimilarResult.h"

#include <cstddef>
#include <cstdint>

// What Remove Checked is about to do, as the confirmation tells it: how many
// pictures and bytes, how many of them the search hides, how many groups
// would lose every picture (and the size of the best picture of each, which
// the guard keeps), and how many of the groups it removes from are so large
// that they may join pictures that are not copies.
struct RemovalPlan {
    // A removal sweeps when it takes more than this share of the pictures
    // scanned, or reaches into a group of more than this many pictures: a
    // low similarity level can make one group of a whole library, and then
    // the default marks check nearly all of it.
    static constexpr double kSweepingShareOfScanned = 0.5;
    static constexpr std::uint64_t kLargestPlainGroup = 100;

    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t hiddenCount = 0;
    std::size_t emptiedGroups = 0;
    // Among the groups with a checked picture.
    std::size_t largeGroups = 0;
    std::uint64_t largestGroup = 0;
    // The size of the best picture of each emptied group.
    std::uint64_t bestOfEmptiedSize = 0;

    // The checked pictures of `groups`; those in groups not in `shown` count
    // as hidden. `bestCopy` names the picture the guard keeps of a group
    // that would lose every picture.
    static RemovalPlan of(const EngSimilarResult::Groups &groups, const EngSimilarResult::Groups &shown,
                          const EngBestCopy &bestCopy);
    static bool losesEveryPicture(EngSimilarImages &group);

    // The removal with the best picture of each emptied group kept: what
    // goes when the guard is on.
    RemovalPlan keepingBestOfEmptied() const;

    // Whether the removal takes more than the share of `scanned` pictures,
    // or some group it removes from is large.
    bool sweeps(std::uint64_t scanned) const;
    bool takesMostOf(std::uint64_t scanned) const;

    friend bool operator==(const RemovalPlan &, const RemovalPlan &) = default;
};

// The user's answers to the confirmation.
struct RemovalChoice {
    bool onlyShownGroups = false;
    bool keepBestOfEmptiedGroups = true;
};
