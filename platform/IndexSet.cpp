/*
 * Builds runs of consecutive positions and reads both ends of the sorted set, giving none when it
 * is empty.
 */
#include "IndexSet.h"

namespace platform {

IndexSet IndexSet::withRange(std::size_t location, std::size_t length)
{
    IndexSet set;
    set.addRange(location, length);
    return set;
}

std::optional<std::size_t> IndexSet::first() const
{
    if (_indexes.empty())
        return std::nullopt;
    return *_indexes.begin();
}

std::optional<std::size_t> IndexSet::last() const
{
    if (_indexes.empty())
        return std::nullopt;
    return *_indexes.rbegin();
}

void IndexSet::addRange(std::size_t location, std::size_t length)
{
    // The end hint makes appending past the last position cheap; positions already present stay
    // single.
    for (std::size_t i = 0; i < length; ++i)
        _indexes.insert(_indexes.end(), location + i);
}

} // namespace platform
