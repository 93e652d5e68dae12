/*
 * Takes the groups in order, lets each remove its own checked pictures, and gathers the outcomes
 * in one list.
 */
#include "CheckedPicturesRemoval.h"

CheckedPicturesRemoval::CheckedPicturesRemoval(Cancelled cancelled, Progress progress)
    : _cancelled(std::move(cancelled)), _progress(std::move(progress))
{
}

CheckedPicturesRemoval::Walked
CheckedPicturesRemoval::removeFlagSelected(const EngSimilarResult::Groups &groups,
                                           const EngRemovalDestination &destination) const
{
    const auto total = static_cast<float>(groups.size());
    Walked walked;
    for (const auto &group : groups) {
        // Asked only between groups, so a group once begun is finished and its outcomes are kept.
        if (_cancelled())
            break;
        std::vector<EngRemoval> removals = group->removeFlagSelected(destination);
        walked.removals.insert(walked.removals.end(), std::make_move_iterator(removals.begin()),
                               std::make_move_iterator(removals.end()));
        ++walked.groupsDone;
        // The first of 4 groups reports 1 * 100 / 4 = 25.
        _progress(static_cast<float>(walked.groupsDone) * 100.0f / total);
    }
    return walked;
}
