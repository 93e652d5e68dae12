/*
 * Builds EXIF metadata as raw bytes, splices it into existing JPEG bytes and reads a JPEG's pixels
 * back. A TIFF block is assembled in two strings: directories with computed offsets go into one,
 * the text values they point to into the other, and joining them at the end makes the offsets
 * true. The camera helper passes such a block through the Exif wrapper to the APP1 wrapper, which
 * leaves the coded image untouched.
 */
#include "tests/support/CameraExif.h"

#include <gd.h>

#include <memory>

namespace testsupport {

std::string TiffBlock::make(const std::vector<std::pair<int, std::string>> &texts, const std::string &taken) const
{
    constexpr std::uint32_t kHeader = 8, kEntry = 12, kAscii = 2, kLong = 4;
    std::string block = _bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    const std::size_t entries = texts.size() + (taken.empty() ? 0 : 1);
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one. With
    // two texts and a date: 2 + 36 + 4 = 42, so the EXIF directory starts at 8 + 42 = 50, takes 18
    // bytes, and the values begin at 68.
    const std::uint32_t firstSize = 2 + kEntry * static_cast<std::uint32_t>(entries) + 4;
    const std::uint32_t exifAt = kHeader + firstSize;
    const std::uint32_t exifSize = taken.empty() ? 0 : 2 + kEntry + 4;
    std::uint32_t valuesAt = exifAt + exifSize;
    std::string values;
    put(block, kHeader, 4);
    put(block, static_cast<std::uint32_t>(entries), 2);
    for (const auto &[tag, text] : texts) {
        // The offset must be taken before the text is appended. "Camera Co" takes ten bytes with
        // its terminating zero, so if it sits at 68 the next text goes to 78.
        entry(block, tag, kAscii, static_cast<std::uint32_t>(text.size() + 1), valuesAt + values.size());
        values += text + '\0';
    }
    if (!taken.empty())
        entry(block, 0x8769, kLong, 1, exifAt);
    put(block, 0, 4);
    if (!taken.empty()) {
        put(block, 1, 2);
        entry(block, 0x9003, kAscii, static_cast<std::uint32_t>(taken.size() + 1), valuesAt + values.size());
        put(block, 0, 4);
        values += taken + '\0';
    }
    return block + values;
}

void TiffBlock::put(std::string &out, std::uint32_t value, int length) const
{
    for (int i = 0; i < length; ++i) {
        // The big-endian order sends the highest byte first: for two bytes the shifts are 8, 0
        // instead of 0, 8.
        const int shift = 8 * (_bigEndian ? length - 1 - i : i);
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void TiffBlock::entry(std::string &out, int tag, std::uint32_t type, std::uint32_t count, std::size_t value) const
{
    put(out, static_cast<std::uint32_t>(tag), 2);
    put(out, type, 2);
    put(out, count, 4);
    put(out, static_cast<std::uint32_t>(value), 4);
}

std::string withApp1(const std::string &jpeg, const std::string &payload)
{
    // The segment length counts its own two bytes but not the marker. It has to fit in 16 bits, so
    // a payload may hold at most 65533 bytes.
    const std::size_t length = payload.size() + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8)
        + static_cast<char>(length & 0xFF) + payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string withExif(const std::string &jpeg, const std::string &tiff)
{
    return withApp1(jpeg, std::string("Exif\0\0", 6) + tiff);
}

std::string asCameraOriginal(const std::string &jpeg, const std::string &taken)
{
    return withExif(jpeg, TiffBlock(false).make({{kExifMake, "Camera Co"}, {kExifModel, "Model 7"}}, taken));
}

PixelFunction decodedJpegPixels(const std::string &bytes)
{
    // Shared ownership keeps the decoded image alive for as long as a copy of the returned
    // function exists.
    std::shared_ptr<gdImage> image(
        gdImageCreateFromJpegPtr(static_cast<int>(bytes.size()), const_cast<char *>(bytes.data())), gdImageDestroy);
    return [image](int x, int y) {
        const int c = gdImageGetTrueColorPixel(image.get(), x, y);
        return Rgb{gdTrueColorGetRed(c), gdTrueColorGetGreen(c), gdTrueColorGetBlue(c)};
    };
}

} // namespace testsupport
