#include "engine/EngCompactHistogram.h"

#include "engine/EngNumberBytes.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int kValues = 256;

// A step from one count to the next, small steps in few bytes whichever
// their sign: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
void appendStep(QByteArray *bytes, std::int64_t step)
{
    EngNumberBytes::append(*bytes, step < 0 ? (static_cast<std::uint64_t>(-step) << 1) - 1
                                            : static_cast<std::uint64_t>(step) << 1);
}

std::int64_t unfolded(std::uint64_t folded)
{
    const auto half = static_cast<std::int64_t>(folded >> 1);
    return (folded & 1) != 0 ? -half - 1 : half;
}

// The panels that hold counts: panel 3 never does, and a histogram that was
// only cleared has none.
int panelsInUse(std::int32_t panels)
{
    return std::clamp(panels, 0, kSigHistogramPanels);
}

// Reads the bytes' histogram into *histogram (when given); false where the
// bytes are not whole, or hold a count no histogram of a picture has, or
// (`everyPixelOnce`) a panel that does not count every pixel once.
bool readBytes(const QByteArray &bytes, SigHistogram_ *histogram, bool everyPixelOnce = false)
{
    const char *position = bytes.constData();
    const char *end = position + bytes.size();
    std::uint64_t pixels = 0, panels = 0;
    if (!EngNumberBytes::read(position, end, &pixels) || !EngNumberBytes::read(position, end, &panels)
        || panels > static_cast<std::uint64_t>(kSigHistogramPanels))
        return false;
    if (histogram) {
        histogram->sizeof_pixels = pixels;
        histogram->sizeof_panels = static_cast<std::int32_t>(panels);
    }
    for (std::uint64_t panel = 0; panel < panels; ++panel) {
        std::int64_t count = 0;
        std::uint64_t counted = 0;
        for (int value = 0; value < kValues; ++value) {
            std::uint64_t folded = 0;
            if (!EngNumberBytes::readQuickly(position, end, &folded))
                return false;
            count += unfolded(folded);
            if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
                return false;
            counted += static_cast<std::uint64_t>(count);
            if (histogram)
                histogram->valueCount[panel][value] = static_cast<std::int32_t>(count);
        }
        if (everyPixelOnce && counted != pixels)
            return false;
    }
    return position == end;
}

} // namespace

EngCompactHistogram::EngCompactHistogram(const SigHistogram_ &histogram)
{
    const int panels = panelsInUse(histogram.sizeof_panels);
    EngNumberBytes::append(_bytes, histogram.sizeof_pixels);
    EngNumberBytes::append(_bytes, static_cast<std::uint64_t>(panels));
    for (int panel = 0; panel < panels; ++panel) {
        std::int64_t previous = 0;
        for (int value = 0; value < kValues; ++value) {
            const std::int64_t count = histogram.valueCount[panel][value];
            appendStep(&_bytes, count - previous);
            previous = count;
        }
    }
    _bytes.squeeze();
}

std::optional<EngCompactHistogram> EngCompactHistogram::fromBytes(QByteArray bytes, Counting counting)
{
    if (!bytes.isEmpty() && !readBytes(bytes, nullptr, counting == Counting::EveryPixelOnce))
        return std::nullopt;
    EngCompactHistogram histogram;
    histogram._bytes = std::move(bytes);
    return histogram;
}

SigHistogram_ EngCompactHistogram::expanded() const
{
    SigHistogram_ histogram{};
    // The bytes were made by the constructor or checked by fromBytes.
    if (!_bytes.isEmpty())
        readBytes(_bytes, &histogram);
    return histogram;
}
