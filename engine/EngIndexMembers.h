#pragma once

#include "engine/EngPackedPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The members of the grouping index as compact parallel arrays, since every
// new picture is compared with every member: the heads together (what most
// comparisons read), then the coarse proportions, then the rest of the
// signatures. A plain value: copies are independent.
class EngIndexMembers {
public:
    using Packed = EngPackedPicture;

    // The member joins the group at that position; every member has the
    // signature length of the first.
    void add(const Packed &picture, std::size_t group);

    std::size_t size() const { return _heads.size(); }
    bool empty() const { return _heads.empty(); }
    // One past the highest group position of a member.
    std::size_t groups() const { return _groups; }

    const Packed::Head &head(std::size_t member) const { return _heads[member]; }
    const Packed::Coarse &coarse(std::size_t member) const { return _coarse[member]; }
    const std::uint64_t *tail(std::size_t member) const { return _tails.data() + member * Packed::kPlanes * _tailWords; }

    std::size_t memoryUse() const;

private:
    std::size_t _groups = 0;
    std::size_t _tailWords = 0; // 64-entry words per plane after the head
    std::vector<Packed::Head> _heads;
    std::vector<Packed::Coarse> _coarse;
    std::vector<std::uint64_t> _tails; // per member: positive, negative and strong words after the head
};
