#include "engine/EngCompactHistogram.h"

#include "engine/EngNumberBytes.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kValues = 256;

// A step from one count to the next, small steps in few bytes whichever
// their sign: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
void appendStep(std::vector<std::uint8_t> *bytes, std::int64_t step)
{
    EngNumberBytes::append(*bytes, step < 0 ? (static_cast<std::uint64_t>(-step) << 1) - 1
                                            : static_cast<std::uint64_t>(step) << 1);
}

// The bytes are the record's own, made by appendStep: always whole.
std::int64_t readStep(const std::uint8_t **position, const std::uint8_t *end)
{
    std::uint64_t folded = 0;
    EngNumberBytes::read(*position, end, &folded);
    const auto half = static_cast<std::int64_t>(folded >> 1);
    return (folded & 1) != 0 ? -half - 1 : half;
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
    for (int panel = 0; panel < panelsInUse(_panels); ++panel) {
        std::int64_t previous = 0;
        for (int value = 0; value < kValues; ++value) {
            const std::int64_t count = histogram.valueCount[panel][value];
            appendStep(&_counts, count - previous);
            previous = count;
        }
    }
    _counts.shrink_to_fit();
}

SigHistogram_ EngCompactHistogram::expanded() const
{
    SigHistogram_ histogram{};
    histogram.sizeof_pixels = _pixels;
    histogram.sizeof_panels = _panels;
    const std::uint8_t *position = _counts.data();
    const std::uint8_t *end = position + _counts.size();
    for (int panel = 0; panel < panelsInUse(_panels); ++panel) {
        std::int64_t count = 0;
        for (int value = 0; value < kValues; ++value) {
            count += readStep(&position, end);
            histogram.valueCount[panel][value] = static_cast<std::int32_t>(count);
        }
    }
    return histogram;
}
