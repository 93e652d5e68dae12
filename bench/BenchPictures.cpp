/*
 * Draws seeded synthetic pictures, either handed to the caller as a scene or written to a folder
 * through gd's encoders. The files get smooth sine waves with grain; the scenes get a gradient,
 * random shapes and grain. Both start a generator from the seed, so size and seed settle the
 * content. While files are made, one image at a time is drawn, saved and destroyed.
 */
#include "BenchPictures.h"

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace bench {

namespace {

constexpr int kJpegQuality = 90;

// Multiplies a wave across by a wave down, shifted per channel so that red, green and blue do not
// move together. The waves keep a value within 38 to 218 (128 plus or minus 90) and grain widens
// that to 26 to 230, so the clamp matters only if the amplitudes grow.
gdImagePtr photoLike(int width, int height, unsigned seed)
{
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-12, 12);
    const double phase = seed * 0.37;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const auto channel = [&](double shift) {
                const double value =
                    128 + 90 * std::sin(6.0 * u + phase + shift) * std::cos(4.0 * v - phase + shift) + grain(random);
                return std::clamp(int(value), 0, 255);
            };
            image->tpixels[y][x] = gdTrueColor(channel(0.0), channel(1.3), channel(2.1));
        }
    }
    return image;
}

void save(gdImagePtr image, const std::string &path, Format format)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    switch (format) {
    case Format::Jpeg: gdImageJpeg(image, file, kJpegQuality); break;
    case Format::Png: gdImagePng(image, file); break;
    case Format::Gif: gdImageGif(image, file); break;
    case Format::Tiff: gdImageTiff(image, file); break;
    case Format::Bmp: gdImageBmp(image, file, 0); break;
    }
    std::fclose(file);
}

} // namespace

gdImagePtr makeScene(int width, int height, unsigned seed)
{
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> channel(0, 255);
    const int top[3] = {channel(random), channel(random), channel(random)};
    const int bottom[3] = {channel(random), channel(random), channel(random)};
    for (int y = 0; y < height; ++y) {
        // A picture one row high gets t = 0 instead of a division by zero. With 101 rows, row 50
        // has t = 0.5, so 200 at the top and 100 at the bottom mix to 150.
        const double t = double(y) / std::max(1, height - 1);
        const auto mix = [&](int c) { return int(top[c] + (bottom[c] - top[c]) * t); };
        gdImageLine(image, 0, y, width - 1, y, gdTrueColor(mix(0), mix(1), mix(2)));
    }
    std::uniform_int_distribution<int> shapes(3, 8), x(0, width - 1), y(0, height - 1), kind(0, 2);
    for (int shape = shapes(random); shape > 0; --shape) {
        const int colour = gdTrueColor(channel(random), channel(random), channel(random));
        // These draws share one generator with the colours and the grain: adding or moving a draw
        // changes the rest of the scene for the same seed.
        const int x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
        switch (kind(random)) {
        case 0: gdImageFilledRectangle(image, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), colour); break;
        // The added 2 keeps an ellipse visible when both points share a column or a row.
        case 1: gdImageFilledEllipse(image, x0, y0, std::abs(x1 - x0) + 2, std::abs(y1 - y0) + 2, colour); break;
        default: {
            gdPoint triangle[3] = {{x0, y0}, {x1, y1}, {x(random), y(random)}};
            gdImageFilledPolygon(image, triangle, 3, colour);
        }
        }
    }
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const int c = image->tpixels[py][px];
            const auto noisy = [&](int v) { return std::clamp(v + grain(random), 0, 255); };
            image->tpixels[py][px] = gdTrueColor(noisy(gdTrueColorGetRed(c)), noisy(gdTrueColorGetGreen(c)),
                                                 noisy(gdTrueColorGetBlue(c)));
        }
    }
    return image;
}

void makePictures(const std::string &folder, const std::vector<PictureSpec> &pictures)
{
    std::filesystem::create_directories(folder);
    for (const PictureSpec &spec : pictures) {
        const std::string path = folder + "/" + spec.name;
        // Only the name is compared, so a file made from an earlier size, seed or format stays
        // until it is deleted.
        if (std::filesystem::exists(path))
            continue;
        gdImagePtr image = photoLike(spec.width, spec.height, spec.seed);
        // GIF holds at most 256 colours, so the picture is reduced to a dithered palette first.
        if (spec.format == Format::Gif)
            gdImageTrueColorToPalette(image, 1, 256);
        save(image, path, spec.format);
        gdImageDestroy(image);
    }
}

} // namespace bench
