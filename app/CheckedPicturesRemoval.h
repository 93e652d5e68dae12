#pragma once

#include "engine/EngSimilarResult.h"

#include <cstddef>
#include <functional>
#include <vector>

// The walk that removes the checked pictures of a list of groups, one group
// after the other, on the thread that calls it (a background worker: files
// are moved or deleted there). Only checked pictures are touched; a file that
// could not be removed stays in its group, still checked.
class CheckedPicturesRemoval {
public:
    // Asked before each group; true stops the walk there.
    using Cancelled = std::function<bool()>;
    // Told after each group, with the share of groups done, 0 to 100.
    using Progress = std::function<void(float percent)>;

    CheckedPicturesRemoval(Cancelled cancelled, Progress progress);

    struct Walked {
        std::size_t groupsDone = 0;
        // What became of each checked picture of the groups done.
        std::vector<EngRemoval> removals;
    };

    // To the Trash or a folder, or deleted for good.
    Walked removeFlagSelected(const EngSimilarResult::Groups &groups, const EngRemovalDestination &destination) const;

private:
    Cancelled _cancelled;
    Progress _progress;
};
