/*
 * Adds up, in one pass over the groups, what removing the checked pictures would take, then judges
 * the sums. The other methods read only those sums, so a plan goes stale once a mark changes and
 * has to be made again.
 */
#include "RemovalPlan.h"

#include <algorithm>

bool RemovalPlan::losesEveryPicture(EngSimilarImages &group)
{
    // A group with nothing checked does not count as emptied, even one that holds no pictures.
    const std::uint64_t checked = group.numberOfFlagSelected();
    return checked != 0 && checked == group.picturesSnapshot().size();
}

RemovalPlan RemovalPlan::of(const EngSimilarResult::Groups &groups, const EngSimilarResult::Groups &shown,
                            const EngBestCopy &bestCopy)
{
    RemovalPlan plan;
    for (const auto &group : groups) {
        const std::uint64_t checked = group->numberOfFlagSelected();
        plan.count += checked;
        plan.size += group->sizeOfFlagSelected();
        if (std::find(shown.begin(), shown.end(), group) == shown.end())
            plan.hiddenCount += checked;
        if (losesEveryPicture(*group)) {
            ++plan.emptiedGroups;
            plan.bestOfEmptiedSize += bestCopy.bestOf(*group)->size();
        }
        if (checked != 0) {
            const std::uint64_t pictures = group->picturesSnapshot().size();
            plan.largestGroup = std::max(plan.largestGroup, pictures);
            if (pictures > kLargestPlainGroup)
                ++plan.largeGroups;
        }
    }
    return plan;
}

RemovalPlan RemovalPlan::keepingBestOfEmptied() const
{
    // Each emptied group gives back one picture: 10 checked with 2 groups emptied leaves 8.
    RemovalPlan kept = *this;
    kept.count -= emptiedGroups;
    kept.size -= bestOfEmptiedSize;
    return kept;
}

bool RemovalPlan::takesMostOf(std::uint64_t scanned) const
{
    // Strictly more than the share: 50 of 100 scanned does not count, 51 does.
    return double(count) > kSweepingShareOfScanned * double(scanned);
}

bool RemovalPlan::sweeps(std::uint64_t scanned) const
{
    return takesMostOf(scanned) || largeGroups != 0;
}
