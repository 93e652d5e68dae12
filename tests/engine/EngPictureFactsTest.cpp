// What a record knows of its picture besides the signature: a hash of its
// pixels, its colours, its encoding's quality and the camera's metadata.

#include "engine/EngFileFacts.h"
#include "engine/EngImageSignature.h"
#include "engine/EngSimilarContext.h"
#include "platform/OpenFile.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/CameraExif.h"

#include <gtest/gtest.h>

#include <gd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace enginetest;
using Colours = EngPictureFacts::Colours;

namespace {

// factsOf takes the long way, building a record from a file and asking it for its facts, while the
// free function fileFactsOf further down asks only the reader of file headers. Tests of pixels and
// colours need the first; files with damaged headers use the second.
class PictureFacts : public ::testing::Test {
protected:
    EngSimilarContext context;
    ts::TempDir dir;

    // Runs before each test body, so the options are set by the time factsOf hands the context to
    // a record.
    void SetUp() override { context.setContextOptions(); }

    EngPictureFacts factsOf(const std::string &path)
    {
        const auto record = EngImageSignature::initWithPathFile_withContext(qpath(path), context.context());
        EXPECT_TRUE(record) << path;
        // The expectation above does not end the test, so a file without a record yields default
        // facts here instead of a null access, and the caller's own checks then report on it as
        // well.
        return record ? record->pictureFacts() : EngPictureFacts{};
    }
    // Returns the path so that a call can stand directly inside factsOf. The quality is passed on
    // for each format, and also carries gd's value for lossless WebP.
    std::string write(const std::string &name, int width, int height, const ts::PixelFunction &pixel,
                      ts::Format format = ts::Format::Png, int quality = 95)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(ts::writePicture(path, width, height, format, pixel, quality)) << name;
        return path;
    }
};

// A JPEG and lossless conversions of its decoded pixels are the same pixels;
// a change of one pixel, or the same bytes in another shape, is another picture.
TEST_F(PictureFacts, PixelHashIsThePixelsWhateverTheFormat)
{
    // At three bytes a pixel a row has 303 bytes: 37 words of eight and 7 bytes left over, so a
    // hash that skipped the tail of a row would miss pixels.
    constexpr int kWidth = 101, kHeight = 67; // rows of bytes that are no whole number of words
    const std::string jpeg = ts::encodedPicture(kWidth, kHeight, ts::Format::Jpeg, ts::blocks(3, 9), 80);
    ts::writeBytes(dir.file("original.jpg"), jpeg);
    const std::uint64_t original = factsOf(dir.file("original.jpg")).pixelHash;
    // If the hash stayed 0 for each picture, the equalities below would hold without proving
    // anything.
    EXPECT_NE(original, 0u);
    // The conversions start from what the JPEG decodes to, not from ts::blocks: JPEG is lossy, so
    // the drawn pixels and the decoded ones may differ.
    const ts::PixelFunction pixels = ts::decodedJpegPixels(jpeg);
    for (const auto &[name, format] : {std::pair{"c.png", ts::Format::Png}, std::pair{"c.bmp", ts::Format::Bmp},
                                       std::pair{"c.tiff", ts::Format::Tiff}, std::pair{"c.webp", ts::Format::Webp}}) {
        // The lossless setting matters for WebP, whose lossy encoding would alter pixels and with
        // them the hash.
        EXPECT_EQ(factsOf(write(name, kWidth, kHeight, pixels, format, gdWebpLossless)).pixelHash, original) << name;
    }

    // Flips the lowest bit of blue in one pixel near the middle, the smallest change a picture can
    // have. Flipping, unlike adding 1, changes the value while keeping it within 0 to 255.
    const auto changedPixel = [pixels](int x, int y) {
        ts::Rgb c = pixels(x, y);
        if (x == 50 && y == 33)
            c.b ^= 1;
        return c;
    };
    EXPECT_NE(factsOf(write("changed.png", kWidth, kHeight, changedPixel)).pixelHash, original);
    // Both pictures are 16 pixels of one colour, so their pixel bytes are the same in sequence; 8
    // by 2 against 2 by 8 is the sole difference, and the hash has to take in the shape.
    const std::uint64_t wide = factsOf(write("wide.png", 8, 2, ts::solid({9, 9, 9}))).pixelHash;
    const std::uint64_t tall = factsOf(write("tall.png", 2, 8, ts::solid({9, 9, 9}))).pixelHash;
    EXPECT_NE(wide, tall);
}

// n distinct colours, none grey, over the picture's pixels in turn.
ts::PixelFunction distinctColours(int n, int width)
{
    return [n, width](int x, int y) {
        // Counts the pixels row by row and starts again after n, so `width` must be the picture's
        // own and n no more than its pixels. Red holds the low part and green the high part: i =
        // 255 gives (255, 255, 7) and i = 256 gives (0, 254, 7). Blue 7 never equals green for the
        // counts used here, so no colour is grey.
        const int i = (y * width + x) % n;
        return ts::Rgb{i % 256, 255 - i / 256, 7};
    };
}

// The name serves as file name and, stripped of punctuation, as test name. The writer is a
// function because the folder exists only once the test's fixture does, so the picture cannot be
// written when the cases are listed.
struct ColourCase {
    const char *name;
    std::function<void(const std::string &path)> write;
    Colours colours;
};

// Takes the parameter through WithParamInterface because PictureFacts is already a
// ::testing::Test; TestWithParam would bring in that base a second time.
class PictureColours : public PictureFacts, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PictureColours, AreClassified)
{
    const std::string path = dir.file(GetParam().name);
    GetParam().write(path);
    EXPECT_EQ(factsOf(path).colours, GetParam().colours);
}

// The size is fixed at 64 by 48, which is why the cases pass 64 as the width to distinctColours
// and name 63 as the last column. The format may still reduce the colours, as GIF does.
void truecolour(const std::string &path, ts::Format format, const ts::PixelFunction &pixel)
{
    ts::writePicture(path, 64, 48, format, pixel);
}

// Grey levels, but for one blue pixel in column `x` of row 20.
ts::PixelFunction tintedGrey(int tintedX)
{
    // A column of -1 matches no pixel and leaves the picture wholly grey. Levels run from 0 to 63
    // + 47 = 110, so one more still fits a byte; with column 5 the odd pixel is (25, 25, 26).
    return [tintedX](int x, int y) {
        const int level = x + y;
        return ts::Rgb{level, level, x == tintedX && y == 20 ? level + 1 : level};
    };
}

// A tinted picture has 111 grey levels and one more colour, 112 in all, hence Palette although
// nearly grey. The c256 and c257 cases stand on either side of the limit of a 256-entry palette.
// The same gradient is Palette as GIF, which holds at most 256 colours a frame, and Full as JPEG.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureColours,
    ::testing::Values(
        ColourCase{"grey.png", [](const std::string &p) { truecolour(p, ts::Format::Png, tintedGrey(-1)); },
                   Colours::Greyscale},
        // One pixel off grey, where a row is read a word at a time and in its last bytes.
        ColourCase{"tinted.png", [](const std::string &p) { truecolour(p, ts::Format::Png, tintedGrey(5)); },
                   Colours::Palette},
        ColourCase{"tinted-last.png", [](const std::string &p) { truecolour(p, ts::Format::Png, tintedGrey(63)); },
                   Colours::Palette},
        ColourCase{"c200.png", [](const std::string &p) { truecolour(p, ts::Format::Png, distinctColours(200, 64)); },
                   Colours::Palette},
        ColourCase{"c256.png", [](const std::string &p) { truecolour(p, ts::Format::Png, distinctColours(256, 64)); },
                   Colours::Palette},
        ColourCase{"c257.png", [](const std::string &p) { truecolour(p, ts::Format::Png, distinctColours(257, 64)); },
                   Colours::Full},
        ColourCase{"two.png",
                   [](const std::string &p) {
                       // Written with a palette in the file itself, unlike the PNG cases above,
                       // whose few colours have to be found among truecolour pixels.
                       ts::writePalettePicture(p, 64, 48, ts::Format::Png,
                                               ts::halves(64, {200, 10, 10}, {10, 10, 200}));
                   },
                   Colours::Palette},
        ColourCase{"photo.gif", [](const std::string &p) { truecolour(p, ts::Format::Gif, ts::gradient(64, 48)); },
                   Colours::Palette},
        ColourCase{"photo.jpg", [](const std::string &p) { truecolour(p, ts::Format::Jpeg, ts::gradient(64, 48)); },
                   Colours::Full}),
    [](const auto &instance) {
        // GoogleTest accepts only letters, digits and underscores in these names, so
        // "tinted-last.png" becomes "tintedlastpng". Names must remain distinct after the
        // stripping.
        std::string name = instance.param.name;
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }), name.end());
        return name;
    });

// A JPEG does not store the quality it was saved with, only the quantisation tables scaled by it
// and rounded, so the estimate may be off by up to 2.
TEST_F(PictureFacts, JpegQualityIsEstimatedFromItsTables)
{
    for (const int quality : {15, 50, 75, 90, 100}) {
        const std::string name = "q" + std::to_string(quality) + ".jpg";
        const int estimated = factsOf(write(name, 64, 48, ts::blocks(2, 8), ts::Format::Jpeg, quality)).quality;
        EXPECT_NEAR(estimated, quality, 2) << name;
    }
}

TEST_F(PictureFacts, LosslessFormatsAreLosslessAndLossyOnesThatDoNotSayUnknown)
{
    // WebP appears twice with different answers: the result has to come from how the file was
    // encoded, not from its format alone.
    struct Case {
        const char *name;
        ts::Format format;
        int quality;
        std::uint8_t expected;
    };
    for (const Case &c : {Case{"p.png", ts::Format::Png, 0, EngPictureFacts::kLossless},
                          Case{"p.bmp", ts::Format::Bmp, 0, EngPictureFacts::kLossless},
                          Case{"p.tiff", ts::Format::Tiff, 0, EngPictureFacts::kLossless},
                          Case{"p.gif", ts::Format::Gif, 0, EngPictureFacts::kLossless},
                          Case{"lossless.webp", ts::Format::Webp, gdWebpLossless, EngPictureFacts::kLossless},
                          Case{"lossy.webp", ts::Format::Webp, 80, EngPictureFacts::kQualityUnknown},
                          Case{"p.heic", ts::Format::Heif, 80, EngPictureFacts::kQualityUnknown},
                          Case{"p.avif", ts::Format::Avif, 80, EngPictureFacts::kQualityUnknown}}) {
        const EngPictureFacts facts = factsOf(write(c.name, 32, 24, ts::gradient(32, 24), c.format, c.quality));
        EXPECT_EQ(facts.quality, c.expected) << c.name;
        // These pictures carry no EXIF, so the camera flag must stay off and the time at 0, the
        // value for no date.
        EXPECT_FALSE(facts.cameraMetadata) << c.name;
        EXPECT_EQ(facts.takenSeconds, 0) << c.name;
    }
}

// ------------------------------------------------------------ EXIF

// The PNG with an eXIf chunk after its header chunk (its checksum not kept:
// only the facts' reader reads this file).
std::string withExifChunk(const std::string &png, const std::string &tiff)
{
    // The PNG signature, the length and type of the header chunk, its 13 bytes of data and its
    // checksum: 33 bytes.
    constexpr std::size_t kAfterHeader = 8 + 8 + 13 + 4;
    std::string chunk;
    // PNG lengths are big-endian and count the data alone, without type and checksum: a block of
    // 300 bytes gives 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<char>((tiff.size() >> shift) & 0xFF));
    chunk += "eXIf" + tiff + std::string(4, '\0');
    return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

// Builds no record, so files cut short or with a wrong checksum can be tried without a picture
// having to come out of them.
EngFileFacts fileFactsOf(const std::string &path)
{
    return EngFileFacts::read(platform::OpenFile::openRegular(qpath(path)));
}

TEST_F(PictureFacts, CameraMetadataIsReadFromExif)
{
    const std::string jpeg = ts::encodedPicture(32, 24, ts::Format::Jpeg, ts::gradient(32, 24));
    const std::string png = ts::encodedPicture(32, 24, ts::Format::Png, ts::gradient(32, 24));
    // The flag chooses the byte order of the TIFF block; both orders are legal in EXIF, so the
    // reader must follow the one the block declares.
    const ts::TiffBlock little(false), big(true);
    struct Case {
        const char *name;
        std::string bytes;
        bool camera;
        std::int64_t taken;
    };
    // A make, a model or a valid date each suffices for the camera flag, while a software name
    // does not. A date of zeros or 30 February counts as no date, so it gives neither a time nor
    // the flag. In the XMP case another APP1 segment is added, which the reader must pass over to
    // find the EXIF; its explicit length of 41 keeps the text after the embedded zero byte.
    for (const Case &c : {
             Case{"make-and-date.jpg", ts::withExif(jpeg, little.make({{ts::kExifMake, "Camera Co"}}, ts::kExifTaken)), true,
                  ts::kExifTakenSeconds},
             Case{"big-endian.jpg", ts::withExif(jpeg, big.make({{ts::kExifModel, "Model 7"}}, ts::kExifTaken)), true, ts::kExifTakenSeconds},
             Case{"model-only.jpg", ts::withExif(jpeg, big.make({{ts::kExifModel, "Model 7"}})), true, 0},
             Case{"date-only.jpg", ts::withExif(jpeg, little.make({}, ts::kExifTaken)), true, ts::kExifTakenSeconds},
             Case{"unknown-date.jpg", ts::withExif(jpeg, little.make({}, "0000:00:00 00:00:00")), false, 0},
             Case{"no-such-day.jpg", ts::withExif(jpeg, little.make({}, "2021:02:30 10:00:00")), false, 0},
             Case{"software-only.jpg", ts::withExif(jpeg, little.make({{0x0131, "Editor"}})), false, 0},
             Case{"plain.jpg", jpeg, false, 0},
             Case{"xmp-first.jpg",
                  ts::withApp1(ts::withExif(jpeg, little.make({{ts::kExifMake, "Camera Co"}}, ts::kExifTaken)),
                           std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)),
                  true, ts::kExifTakenSeconds},
             Case{"exif.png", withExifChunk(png, big.make({{ts::kExifMake, "Camera Co"}}, ts::kExifTaken)), true, ts::kExifTakenSeconds},
             Case{"camera.tiff", little.make({{ts::kExifMake, "Scanner Co"}}), true, 0},
         }) {
        ts::writeBytes(dir.file(c.name), c.bytes);
        const EngFileFacts facts = fileFactsOf(dir.file(c.name));
        EXPECT_EQ(facts.cameraMetadata, c.camera) << c.name;
        EXPECT_EQ(facts.takenSeconds, c.taken) << c.name;
    }
    // The metadata does not hide the picture's quality, and reaches the record.
    ts::writeBytes(dir.file("record.jpg"), ts::withExif(jpeg, little.make({{ts::kExifMake, "Camera Co"}}, ts::kExifTaken)));
    // This goes through a record instead of the header reader alone, to show that the facts are
    // handed on.
    const EngPictureFacts facts = factsOf(dir.file("record.jpg"));
    EXPECT_TRUE(facts.cameraMetadata);
    EXPECT_EQ(facts.takenSeconds, ts::kExifTakenSeconds);
    EXPECT_NEAR(facts.quality, 95, 2);
}

// Every prefix of a header, and headers whose lengths and offsets lie, are
// read without a byte outside the file or the block (the tests also run
// under the address sanitiser) and tell nothing they do not hold.
TEST_F(PictureFacts, TruncatedAndLyingHeadersAreReadSafely)
{
    const std::string jpeg = ts::encodedPicture(16, 16, ts::Format::Jpeg, ts::gradient(16, 16));
    const std::string exif = ts::TiffBlock(false).make({{ts::kExifMake, "Camera Co"}}, ts::kExifTaken);
    const std::string whole = ts::withExif(jpeg, exif);
    // The marker that starts the compressed scan. The prefixes tried below end at or before it, so
    // they cut the header at each of its bytes, beginning with an empty file.
    const std::size_t headerEnd = whole.find("\xFF\xDA");
    const std::string path = dir.file("cut.jpg");
    for (std::size_t length = 0; length <= headerEnd; ++length) {
        ts::writeBytes(path, whole.substr(0, length));
        const EngFileFacts facts = fileFactsOf(path);
        // A table cut in the middle must not produce some third number: the quality is either the
        // full header's 95 or unknown.
        EXPECT_TRUE(facts.quality == EngPictureFacts::kQualityUnknown || facts.quality == 95) << length;
    }

    // Overwrites without changing the length, so offsets worked out for the intact file remain
    // right. The bytes are taken by value, leaving `whole` and `png` unchanged for the next case.
    const auto replaced = [](std::string bytes, std::size_t at, const std::string &with) {
        return bytes.replace(at, with.size(), with);
    };
    const std::size_t exifAt = 2 + 4 + 6; // start, APP1 marker and length, "Exif\0\0"
    // Past the TIFF header of 8 bytes and the 2-byte entry count, at 22. An entry is 12 bytes: tag
    // 2, type 2, count 4, then the value or its offset at 8, which is why the cases add 4 to reach
    // a count and 8 to reach an offset.
    const std::size_t firstEntryAt = exifAt + 8 + 2;
    const std::string png = ts::encodedPicture(16, 16, ts::Format::Png, ts::gradient(16, 16));
    // The EXIF directory follows the first one's count, two entries and link.
    const std::size_t takenEntryAt = exifAt + 8 + 2 + 2 * 12 + 4 + 2;
    struct Case {
        const char *name;
        std::string bytes;
        std::int64_t taken;
    };
    // Several offsets lie just under 2^32, so that a sum in 32 bits would wrap to a small number
    // and pass a bounds check: the date's F6 FF FF FF is little-endian 0xFFFFFFF6, and adding the
    // 20 bytes of a date gives 10. A segment length of 1 is impossible because the length counts
    // its own two bytes. Strings holding a zero byte are given their size, or they would end at
    // it.
    for (const Case &c : {
             Case{"segment-longer-than-file.jpg", replaced(whole, 4, "\xFF\xFF"), 0},
             Case{"segment-length-below-two.jpg", replaced(whole, 4, std::string("\0\1", 2)), 0},
             Case{"directory-far-away.jpg", replaced(whole, exifAt + 4, "\xF0\xFF\xFF\xFF"), 0},
             Case{"directory-of-many-entries.jpg", replaced(whole, exifAt + 8, "\xFF\xFF"), 0},
             Case{"exif-directory-beyond-block.jpg",
                  replaced(whole, firstEntryAt + 12 + 8, std::string("\xF4\xFF\x00\x00", 4)), 0},
             Case{"date-beyond-block.jpg", replaced(whole, takenEntryAt + 8, "\xF6\xFF\xFF\xFF"), 0},
             // Only the date's own bytes are read, however long it says it is.
             Case{"date-of-huge-count.jpg", replaced(whole, takenEntryAt + 4, "\xFF\xFF\xFF\xFF"), ts::kExifTakenSeconds},
             Case{"chunk-longer-than-file.png", replaced(png, 8, "\x7F\xFF\xFF\xFF"), 0},
             Case{"exif-chunk-cut.png", withExifChunk(png, exif).substr(0, 33 + 8 + exif.size() / 2), 0},
             Case{"tiff-directory-beyond-file.tiff", replaced(exif, 4, std::string("\x00\x00\x00\x70", 4)), 0},
             Case{"webp-chunks-beyond-file.webp", std::string("RIFF\x10\0\0\0WEBPVP8X\xF0\xFF\xFF\xFF", 20), 0},
         }) {
        ts::writeBytes(dir.file(c.name), c.bytes);
        EXPECT_EQ(fileFactsOf(dir.file(c.name)).takenSeconds, c.taken) << c.name;
    }
}

} // namespace
