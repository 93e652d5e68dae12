#pragma once

#include <cstdint>

// What the best-copy ranking reads of a picture besides its size: facts
// gathered from the file while it is signed, and kept with its row in the
// signature store, so that a rescan knows them without reading the picture.
struct EngPictureFacts {
    // How many colours the decoded pixels use.
    enum class Colours : std::uint8_t {
        Full,      // more than a palette holds
        Palette,   // 256 colours or fewer, or a GIF
        Greyscale, // every pixel grey (red, green and blue alike)
    };

    // Quality of a lossless encoding (PNG, BMP, TIFF, lossless WebP, GIF):
    // its pixels are all the file ever had.
    static constexpr std::uint8_t kLossless = 100;
    // Quality that could not be estimated (a lossy format that does not say).
    static constexpr std::uint8_t kQualityUnknown = 0;

    // A hash of the decoded pixels, the picture's size included: equal for
    // every encoding of the same pixels in the same orientation. 0 when not
    // known (a record from before the hash was kept).
    std::uint64_t pixelHash = 0;
    Colours colours = Colours::Full;
    // 1 to 100: a JPEG's estimated from its quantisation tables (100 for the
    // tables of quality 100), kLossless for lossless formats, else
    // kQualityUnknown.
    std::uint8_t quality = kQualityUnknown;
    // The file carries the camera's metadata (an EXIF block naming the camera
    // or the moment it was taken): the mark of an original, which
    // conversions and edited copies mostly lose. Read from a JPEG's EXIF, a
    // PNG's eXIf chunk ahead of its pixels and a TIFF's own first directory;
    // other formats say false.
    bool cameraMetadata = false;
    // When the camera recorded the picture (EXIF DateTimeOriginal, read as
    // UTC), in seconds since 1970; 0 when the file does not say.
    std::int64_t takenSeconds = 0;

    friend bool operator==(const EngPictureFacts &, const EngPictureFacts &) = default;
};
