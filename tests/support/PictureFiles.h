#pragma once

// Picture files made by the tests themselves, through libgd, in every format
// the program reads, and through libavif and libwebp what libgd cannot
// write. No Qt here: the signature tests use it too.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

enum class Format { Jpeg, Png, Gif, Tiff, Bmp, Webp, Heif, Avif };

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// Colour of the pixel at column x, row y (row 0 at the top).
using PixelFunction = std::function<Rgb(int x, int y)>;

// Writes a true-colour picture; JPEG, WebP, HEIF and AVIF at the given quality
// (lossless formats ignore it). Returns false when the file cannot be written.
bool writePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel,
                  int jpegQuality = 95);

// Writes a palette picture (PNG or GIF) whose palette holds the colours the
// pixel function uses, at most 256 of them.
bool writePalettePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel);

// A valid PNG signature and header chunk declaring the given size, followed by
// one tiny compressed data chunk: a "decompression bomb" of a few bytes.
bool writePngHeaderOnly(const std::string &path, std::uint32_t width, std::uint32_t height);

// A tiny picture of the format whose header declares the given size instead
// of its own: a bomb that every reader takes for a huge picture with missing
// or truncated pixel data. Sides stop at largestDeclarableSide.
bool writeDeclaringSize(const std::string &path, Format format, std::uint32_t width, std::uint32_t height);
// The largest side the format's header can declare: 65535 for JPEG and GIF,
// 16383 for WebP, 2^32 - 1 for the others.
std::uint32_t largestDeclarableSide(Format format);

// A HEIF or AVIF picture coded at width x height whose 'ispe' boxes declare
// declaredWidth x declaredHeight: a bomb for a reader that trusts the boxes.
bool writeCodingAnotherSize(const std::string &path, Format format, int width, int height, std::uint32_t declaredWidth,
                            std::uint32_t declaredHeight);

// A HEIF or AVIF picture stored turned a quarter anticlockwise, with the
// 'irot' property that turns it back a quarter clockwise: how a phone stores
// a portrait photo. `pixel` draws the picture upright, width x height (at
// least 64 pixels a side for HEIF, which libheif codes smaller pictures as
// tiles of).
bool writeTurnedPicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel);

// An animated WebP of the frames, each coded losslessly.
bool writeAnimatedWebp(const std::string &path, int width, int height, const std::vector<PixelFunction> &frames);
// The quality that makes writePicture code a WebP losslessly.
constexpr int kLosslessWebp = 101;

// The JPEG with an EXIF block whose orientation tag holds `orientation`
// (1 upright, 6 to be turned a quarter clockwise, 8 anticlockwise...).
std::string withExifOrientation(const std::string &jpeg, int orientation);

// The bytes writePicture writes.
std::string encodedPicture(int width, int height, Format format, const PixelFunction &pixel, int jpegQuality = 95);

// Writes raw bytes.
bool writeBytes(const std::string &path, const std::string &bytes);
std::string readBytes(const std::string &path);

// Handy pixel functions.
PixelFunction solid(Rgb colour);
PixelFunction gradient(int width, int height); // smooth, distinct along both axes
PixelFunction blocks(unsigned seed, int blockSide); // random coloured blocks, seed-determined
PixelFunction mirrored(const PixelFunction &pixel, int width); // left-right mirror image
PixelFunction halves(int width, Rgb left, Rgb right);            // a left and a right half
// `from` turned `weight` (0 to 1) of the way into `to`: a chain of such steps
// links two unrelated pictures by alike neighbours.
PixelFunction blended(const PixelFunction &from, const PixelFunction &to, double weight);

} // namespace testsupport
