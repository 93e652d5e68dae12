#include "engine/EngThumbnail.h"

#include <algorithm>

namespace {

constexpr int kChannels = 3;

// A sum of `count` samples divided by their count, rounded to nearest, with a
// multiply in place of a division for each of the thumbnail's bytes: the
// multiplier is 2^32 / count rounded up, whose error of less than count
// parts in 2^32, times a sum below 2^16, never reaches the next whole number.
class RoundedDivision {
public:
    explicit RoundedDivision(std::uint32_t count)
        : _half(count / 2), _multiplier(((std::uint64_t{1} << kShift) + count - 1) / count)
    {
    }
    std::uint32_t operator()(std::uint32_t sum) const
    {
        return static_cast<std::uint32_t>(((sum + _half) * _multiplier) >> kShift);
    }

private:
    static constexpr int kShift = 32;
    std::uint32_t _half;
    std::uint64_t _multiplier;
};
constexpr int kMostSamples = EngThumbnail::kSamplesPerSide * EngThumbnail::kSamplesPerSide;
static_assert(std::uint64_t{kMostSamples} * 255 + kMostSamples / 2 < (1 << 16) && kMostSamples < (1 << 16),
              "a sum and the multiplier's error stay within the bounds that keep the division exact");

void beginPicture(std::uint32_t width, std::uint32_t height, void *thumbnail)
{
    static_cast<EngThumbnail *>(thumbnail)->begin(static_cast<int>(width), static_cast<int>(height));
}

void takeRow(const std::uint8_t *rgb, std::uint32_t y, void *thumbnail)
{
    static_cast<EngThumbnail *>(thumbnail)->addRow(rgb, static_cast<int>(y));
}

} // namespace

SigRowVisitor_ EngThumbnail::rowVisitor()
{
    return SigRowVisitor_{beginPicture, takeRow, this};
}

// Samples sit at the middle of equal slices of the footprint. From 1000 pixels to 100 the
// footprint is 10, capped at 8 samples, and the first thumbnail pixel reads 0, 1, 3, 4, 5, 6, 8,
// 9. From 2 to 4 one sample each gives 0, 0, 1, 1.
EngThumbnail::AxisSamples EngThumbnail::axisSamples(int pictureExtent, int thumbnailExtent)
{
    AxisSamples axis;
    const double footprint = static_cast<double>(pictureExtent) / thumbnailExtent;
    axis.samples = std::clamp(static_cast<int>(footprint), 1, kSamplesPerSide);
    axis.positions.reserve(static_cast<std::size_t>(thumbnailExtent) * axis.samples);
    for (int t = 0; t < thumbnailExtent; ++t) {
        for (int s = 0; s < axis.samples; ++s) {
            const double centre = (t + (s + 0.5) / axis.samples) * footprint;
            axis.positions.push_back(std::clamp(static_cast<int>(centre), 0, pictureExtent - 1));
        }
    }
    return axis;
}

void EngThumbnail::begin(int pictureWidth, int pictureHeight)
{
    _image = QImage();
    _pictureSizeDiffered = _pictureSize.isValid() && _pictureSize != QSize(pictureWidth, pictureHeight);
    if (_size.isEmpty() || pictureWidth <= 0 || pictureHeight <= 0 || _pictureSizeDiffered)
        return;
    _image = QImage(_size, QImage::Format_RGB888);
    _columns = axisSamples(pictureWidth, _size.width());
    _rows = axisSamples(pictureHeight, _size.height());
    _nextRowSample = 0;
    _columnSums.resize(static_cast<std::size_t>(pictureWidth) * kChannels);
}

void EngThumbnail::addRow(const uchar *rgb, int y)
{
    if (_image.isNull())
        return;
    // A row may be sampled several times when the thumbnail is taller than
    // the picture.
    while (_nextRowSample < _rows.positions.size() && _rows.positions[_nextRowSample] == y) {
        addSampledRow(rgb, _nextRowSample % _rows.samples == 0);
        ++_nextRowSample;
        if (_nextRowSample % _rows.samples == 0)
            finishThumbnailRow(static_cast<int>(_nextRowSample / _rows.samples) - 1);
    }
}

void EngThumbnail::addSampledRow(const uchar *rgb, bool first)
{
    // Every byte of the row, whether sampled or not: a plain run of adds
    // that goes on vector lanes, where picking out the samples would not.
    // The first row of a thumbnail row starts its sums.
    std::uint16_t *sums = _columnSums.data();
    if (first) {
        std::copy(rgb, rgb + _columnSums.size(), sums);
        return;
    }
    for (std::size_t i = 0; i < _columnSums.size(); ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + rgb[i]);
}

void EngThumbnail::finishThumbnailRow(int thumbnailRow)
{
    const auto count = static_cast<std::uint32_t>(_columns.samples * _rows.samples);
    const RoundedDivision average(count);
    const int samples = _columns.samples;
    const int *position = _columns.positions.data();
    uchar *out = _image.scanLine(thumbnailRow);
    for (int tx = 0; tx < _size.width(); ++tx, position += samples) {
        std::uint32_t red = 0, green = 0, blue = 0;
        for (int sx = 0; sx < samples; ++sx) {
            const std::uint16_t *sum = &_columnSums[static_cast<std::size_t>(kChannels) * position[sx]];
            red += sum[0], green += sum[1], blue += sum[2];
        }
        *out++ = static_cast<uchar>(average(red));
        *out++ = static_cast<uchar>(average(green));
        *out++ = static_cast<uchar>(average(blue));
    }
}

QImage EngThumbnail::image() const
{
    // If a sampled row is skipped, the cursor stays on it and the result remains null.
    return _nextRowSample == _rows.positions.size() ? _image : QImage();
}
