#pragma once

// EXIF blocks as cameras write them, for pictures that must look like a
// camera's originals, and the pixels of a JPEG as libgd decodes them, for
// lossless conversions of it.

#include "tests/support/PictureFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

constexpr int kExifMake = 0x010F;
constexpr int kExifModel = 0x0110;
constexpr char kExifTaken[] = "2021:07:04 12:34:56";
constexpr std::int64_t kExifTakenSeconds = 1625402096; // that moment in UTC

// A TIFF structure, in either byte order, with a first directory of the
// given text entries and, when `taken` is given, an EXIF directory holding
// it as DateTimeOriginal.
class TiffBlock {
public:
    explicit TiffBlock(bool bigEndian) : _bigEndian(bigEndian) {}

    std::string make(const std::vector<std::pair<int, std::string>> &texts, const std::string &taken = {}) const;

private:
    void put(std::string &out, std::uint32_t value, int length) const;
    void entry(std::string &out, int tag, std::uint32_t type, std::uint32_t count, std::size_t value) const;

    bool _bigEndian;
};

// The JPEG with an APP1 segment holding the payload, after its start.
std::string withApp1(const std::string &jpeg, const std::string &payload);
std::string withExif(const std::string &jpeg, const std::string &tiff);
// The JPEG as a camera leaves it: with the camera's name and the moment taken
// ("YYYY:MM:DD HH:MM:SS").
std::string asCameraOriginal(const std::string &jpeg, const std::string &taken = kExifTaken);

// The pixels of a JPEG's bytes as libgd decodes them.
PixelFunction decodedJpegPixels(const std::string &bytes);

} // namespace testsupport
