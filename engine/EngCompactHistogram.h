#pragma once

#include "src/luma.h"
#include "src/signature.h"

#include <cstdint>
#include <vector>

// A colour histogram as a scan keeps it for each of its pictures: the counts
// of the three colour panels as numbers of seven bits a byte, so a count
// below 128 takes one byte and a photo's take two or three, instead of the
// four bytes of every one of the 4 x 256 counts the full record holds. Made
// full again whenever a test reads it; the counts come back exactly.
class EngCompactHistogram {
public:
    EngCompactHistogram() = default;
    explicit EngCompactHistogram(const SigHistogram_ &histogram);

    SigHistogram_ expanded() const;

    std::size_t memoryUse() const { return sizeof(*this) + _counts.capacity(); }

private:
    std::uint64_t _pixels = 0;
    std::int32_t _panels = 0;
    std::vector<std::uint8_t> _counts; // the panels in use, values 0 to 255 each
};
