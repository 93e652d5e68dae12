#include "engine/EngCompactHistogram.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kValues = 256;
constexpr int kBitsPerByte = 7;
constexpr std::uint8_t kMoreBytes = 0x80;
constexpr std::uint8_t kLowBits = 0x7f;

void appendCount(std::vector<std::uint8_t> *bytes, std::uint32_t count)
{
    while (count > kLowBits) {
        bytes->push_back(static_cast<std::uint8_t>((count & kLowBits) | kMoreBytes));
        count >>= kBitsPerByte;
    }
    bytes->push_back(static_cast<std::uint8_t>(count));
}

std::uint32_t readCount(const std::uint8_t **position)
{
    std::uint32_t count = 0;
    for (int shift = 0;; shift += kBitsPerByte) {
        const std::uint8_t byte = *(*position)++;
        count |= static_cast<std::uint32_t>(byte & kLowBits) << shift;
        if ((byte & kMoreBytes) == 0)
            return count;
    }
}

// The panels that hold counts: panel 3 never does, and a histogram that was
// only cleared has none.
int panelsInUse(std::int32_t panels)
{
    return std::clamp(panels, 0, kSigHistogramPanels);
}

} // namespace

EngCompactHistogram::EngCompactHistogram(const SigHistogram_ &histogram)
    : _pixels(histogram.sizeof_pixels), _panels(histogram.sizeof_panels)
{
    for (int panel = 0; panel < panelsInUse(_panels); ++panel)
        for (int value = 0; value < kValues; ++value)
            appendCount(&_counts, static_cast<std::uint32_t>(histogram.valueCount[panel][value]));
    _counts.shrink_to_fit();
}

SigHistogram_ EngCompactHistogram::expanded() const
{
    SigHistogram_ histogram{};
    histogram.sizeof_pixels = _pixels;
    histogram.sizeof_panels = _panels;
    const std::uint8_t *position = _counts.data();
    for (int panel = 0; panel < panelsInUse(_panels); ++panel)
        for (int value = 0; value < kValues; ++value)
            histogram.valueCount[panel][value] = static_cast<std::int32_t>(readCount(&position));
    return histogram;
}
