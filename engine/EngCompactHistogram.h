#pragma once

#include "src/luma.h"
#include "src/signature.h"

#include <cstdint>
#include <vector>

// A colour histogram as a scan keeps it for each of its pictures: each count
// of the three colour panels as its step from the count before it, in seven
// bits a byte. Neighbouring values of a photo have counts of about the same
// size, so most steps take one or two bytes, instead of the four bytes of
// every one of the 4 x 256 counts the full record holds. Made full again
// whenever a test reads it; the counts come back exactly.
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
