#include "CheckedPicturesRemoval.h"

CheckedPicturesRemoval::CheckedPicturesRemoval(Cancelled cancelled, Progress progress)
    : _cancelled(std::move(cancelled)), _progress(std::move(progress))
{
}

std::size_t CheckedPicturesRemoval::removeFlagSelected(const EngSimilarResult::Groups &groups, bool toTrash) const
{
    const auto total = static_cast<float>(groups.size());
    std::size_t done = 0;
    for (const auto &group : groups) {
        if (_cancelled())
            break;
        group->removeFlagSelected(toTrash);
        ++done;
        _progress(static_cast<float>(done) * 100.0f / total);
    }
    return done;
}
