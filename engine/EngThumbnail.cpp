#include "engine/EngThumbnail.h"

#include <algorithm>
#include <vector>

namespace {

// The picture pixels sampled along one axis for every thumbnail pixel:
// `samples` positions spread evenly over that pixel's footprint.
struct AxisSamples {
    std::vector<int> positions; // thumbnailExtent x samples
    int samples = 1;
};

AxisSamples axisSamples(int pictureExtent, int thumbnailExtent)
{
    AxisSamples axis;
    const double footprint = static_cast<double>(pictureExtent) / thumbnailExtent;
    axis.samples = std::clamp(static_cast<int>(footprint), 1, EngThumbnail::kSamplesPerSide);
    axis.positions.reserve(static_cast<std::size_t>(thumbnailExtent) * axis.samples);
    for (int t = 0; t < thumbnailExtent; ++t) {
        for (int s = 0; s < axis.samples; ++s) {
            const double centre = (t + (s + 0.5) / axis.samples) * footprint;
            axis.positions.push_back(std::clamp(static_cast<int>(centre), 0, pictureExtent - 1));
        }
    }
    return axis;
}

// Red, green and blue of a pixel, for true-colour and palette pictures alike.
inline void rgbAt(gdImagePtr picture, int x, int y, int *rgb)
{
    if (gdImageTrueColor(picture)) {
        const int colour = picture->tpixels[y][x];
        rgb[0] = gdTrueColorGetRed(colour);
        rgb[1] = gdTrueColorGetGreen(colour);
        rgb[2] = gdTrueColorGetBlue(colour);
    } else {
        const int entry = picture->pixels[y][x];
        rgb[0] = picture->red[entry];
        rgb[1] = picture->green[entry];
        rgb[2] = picture->blue[entry];
    }
}

} // namespace

QImage EngThumbnail::fromPicture(gdImagePtr picture, QSize size)
{
    if (picture == nullptr || size.isEmpty() || gdImageSX(picture) <= 0 || gdImageSY(picture) <= 0)
        return {};
    QImage thumbnail(size, QImage::Format_RGB888);
    if (thumbnail.isNull())
        return {};
    const AxisSamples columns = axisSamples(gdImageSX(picture), size.width());
    const AxisSamples rows = axisSamples(gdImageSY(picture), size.height());
    const int count = columns.samples * rows.samples;
    for (int ty = 0; ty < size.height(); ++ty) {
        uchar *out = thumbnail.scanLine(ty);
        for (int tx = 0; tx < size.width(); ++tx) {
            int sum[3] = {0, 0, 0};
            for (int sy = 0; sy < rows.samples; ++sy) {
                const int y = rows.positions[static_cast<std::size_t>(ty) * rows.samples + sy];
                for (int sx = 0; sx < columns.samples; ++sx) {
                    int rgb[3];
                    rgbAt(picture, columns.positions[static_cast<std::size_t>(tx) * columns.samples + sx], y, rgb);
                    sum[0] += rgb[0], sum[1] += rgb[1], sum[2] += rgb[2];
                }
            }
            for (int channel = 0; channel < 3; ++channel)
                *out++ = static_cast<uchar>((sum[channel] + count / 2) / count);
        }
    }
    return thumbnail;
}
