/*
 * Appends a picture's parts to parallel arrays in step, and totals the bytes they reserve.
 */
#include "engine/EngIndexMembers.h"

#include <algorithm>

void EngIndexMembers::add(const Packed &picture, std::size_t group)
{
    // Must run before the head is pushed: the first member fixes the stride tail() steps by.
    if (_heads.empty())
        _tailWords = picture.tail.size() / Packed::kPlanes;
    Packed::Head head = picture.head;
    head.group = static_cast<std::uint32_t>(group);
    _groups = std::max(_groups, group + 1);
    _heads.push_back(head);
    _coarse.push_back(picture.coarse);
    _tails.insert(_tails.end(), picture.tail.begin(), picture.tail.end());
}

std::size_t EngIndexMembers::memoryUse() const
{
    return _heads.capacity() * sizeof(Packed::Head) + _coarse.capacity() * sizeof(Packed::Coarse)
        + _tails.capacity() * sizeof(std::uint64_t);
}
