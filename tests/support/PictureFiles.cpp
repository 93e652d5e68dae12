#include "PictureFiles.h"

#include <gd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace testsupport {

namespace {

struct ImageDeleter {
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<gdImage, ImageDeleter>;

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};

bool save(gdImagePtr image, const std::string &path, Format format, int jpegQuality)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    switch (format) {
    case Format::Jpeg: gdImageJpeg(image, file.get(), jpegQuality); break;
    case Format::Png: gdImagePng(image, file.get()); break;
    case Format::Gif: gdImageGif(image, file.get()); break;
    case Format::Tiff: gdImageTiff(image, file.get()); break;
    case Format::Bmp: gdImageBmp(image, file.get(), 0); break;
    }
    return std::ferror(file.get()) == 0;
}

void appendBigEndian(std::string &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendPngChunk(std::string &bytes, const std::string &type, const std::string &data)
{
    appendBigEndian(bytes, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    bytes += body;
    appendBigEndian(bytes, static_cast<std::uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

} // namespace

bool writePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel,
                  int jpegQuality)
{
    ImagePtr image(gdImageCreateTrueColor(width, height));
    if (!image)
        return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            gdImageSetPixel(image.get(), x, y, gdTrueColor(c.r, c.g, c.b));
        }
    }
    return save(image.get(), path, format, jpegQuality);
}

bool writePalettePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel)
{
    ImagePtr image(gdImageCreate(width, height));
    if (!image)
        return false;
    std::map<std::tuple<int, int, int>, int> palette;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            auto [entry, added] = palette.try_emplace({c.r, c.g, c.b}, 0);
            if (added)
                entry->second = gdImageColorAllocate(image.get(), c.r, c.g, c.b);
            if (entry->second < 0)
                return false;
            gdImageSetPixel(image.get(), x, y, entry->second);
        }
    }
    return save(image.get(), path, format, 0);
}

bool writePngHeaderOnly(const std::string &path, std::uint32_t width, std::uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    appendPngChunk(bytes, "IHDR", header);
    appendPngChunk(bytes, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    appendPngChunk(bytes, "IEND", "");
    return writeBytes(path, bytes);
}

bool writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PixelFunction solid(Rgb colour)
{
    return [colour](int, int) { return colour; };
}

PixelFunction gradient(int width, int height)
{
    return [width, height](int x, int y) {
        return Rgb{x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                   (x + y) * 255 / std::max(1, width + height - 2)};
    };
}

// A small integer hash (the finaliser of splitmix64): cheap per pixel, and
// the same inputs always give the same colour.
std::uint64_t mix(std::uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

PixelFunction blocks(unsigned seed, int blockSide)
{
    return [seed, blockSide](int x, int y) {
        const std::uint64_t cell = (std::uint64_t(seed) << 40) ^ (std::uint64_t(x / blockSide) << 20)
            ^ std::uint64_t(y / blockSide);
        const std::uint64_t bits = mix(cell);
        return Rgb{int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF)};
    };
}

PixelFunction mirrored(const PixelFunction &pixel, int width)
{
    return [pixel, width](int x, int y) { return pixel(width - 1 - x, y); };
}

} // namespace testsupport
