#include "engine/EngThumbnail.h"

#include <algorithm>

namespace {

constexpr int kChannels = 3;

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
    _columnSums.assign(static_cast<std::size_t>(pictureWidth) * kChannels, 0);
}

void EngThumbnail::addRow(const uchar *rgb, int y)
{
    if (_image.isNull())
        return;
    // A row may be sampled several times when the thumbnail is taller than
    // the picture.
    while (_nextRowSample < _rows.positions.size() && _rows.positions[_nextRowSample] == y) {
        addSampledRow(rgb);
        ++_nextRowSample;
        if (_nextRowSample % _rows.samples == 0)
            finishThumbnailRow(static_cast<int>(_nextRowSample / _rows.samples) - 1);
    }
}

void EngThumbnail::addSampledRow(const uchar *rgb)
{
    // Every byte of the row, whether sampled or not: a plain run of adds
    // that goes on vector lanes, where picking out the samples would not.
    std::uint16_t *sums = _columnSums.data();
    for (std::size_t i = 0; i < _columnSums.size(); ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + rgb[i]);
}

void EngThumbnail::finishThumbnailRow(int thumbnailRow)
{
    const int count = _columns.samples * _rows.samples;
    const int samples = _columns.samples;
    const int *position = _columns.positions.data();
    uchar *out = _image.scanLine(thumbnailRow);
    for (int tx = 0; tx < _size.width(); ++tx, position += samples) {
        int red = 0, green = 0, blue = 0;
        for (int sx = 0; sx < samples; ++sx) {
            const std::uint16_t *sum = &_columnSums[static_cast<std::size_t>(kChannels) * position[sx]];
            red += sum[0], green += sum[1], blue += sum[2];
        }
        *out++ = static_cast<uchar>((red + count / 2) / count);
        *out++ = static_cast<uchar>((green + count / 2) / count);
        *out++ = static_cast<uchar>((blue + count / 2) / count);
    }
    std::fill(_columnSums.begin(), _columnSums.end(), std::uint16_t{0});
}

QImage EngThumbnail::image() const
{
    return _nextRowSample == _rows.positions.size() ? _image : QImage();
}
