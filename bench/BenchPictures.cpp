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

void makePictures(const std::string &folder, const std::vector<PictureSpec> &pictures)
{
    std::filesystem::create_directories(folder);
    for (const PictureSpec &spec : pictures) {
        const std::string path = folder + "/" + spec.name;
        if (std::filesystem::exists(path))
            continue;
        gdImagePtr image = photoLike(spec.width, spec.height, spec.seed);
        if (spec.format == Format::Gif)
            gdImageTrueColorToPalette(image, 1, 256);
        save(image, path, spec.format);
        gdImageDestroy(image);
    }
}

} // namespace bench
