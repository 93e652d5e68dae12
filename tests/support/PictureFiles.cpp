/*
 * Makes picture files in several formats from functions that give a colour for each coordinate.
 * Most paths draw into a gd image, encode it in memory and write the bytes only if encoding
 * succeeded; an empty string stands for failure throughout. Working on bytes in memory lets other
 * writers patch the result first: they overwrite the declared dimensions, or turn the stored
 * picture and add the rotation that undoes it. Animated WebP and turned AVIF use their own
 * libraries, because they need frames or transform properties. The pixel functions at the end
 * capture their inputs by value, so they can be combined and kept.
 */
#include "PictureFiles.h"

#include <avif/avif.h>
#include <gd.h>
#include <webp/encode.h>
#include <webp/mux.h>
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

// libaom's fastest setting: the fixtures need a valid file, not a small one.
constexpr int kFastestAvifSpeed = 10;

// One quality value serves JPEG, WebP, HEIF and AVIF; the other formats do not use it. The result
// is a copy, so the caller has no gd memory to release.
std::string encode(gdImagePtr image, Format format, int jpegQuality)
{
    int size = 0;
    void *data = nullptr;
    switch (format) {
    case Format::Jpeg: data = gdImageJpegPtr(image, &size, jpegQuality); break;
    case Format::Png: data = gdImagePngPtr(image, &size); break;
    case Format::Gif: data = gdImageGifPtr(image, &size); break;
    case Format::Tiff: data = gdImageTiffPtr(image, &size); break;
    case Format::Bmp: data = gdImageBmpPtr(image, &size, 0); break;
    case Format::Webp: data = gdImageWebpPtrEx(image, &size, jpegQuality); break;
    case Format::Heif: data = gdImageHeifPtrEx(image, &size, jpegQuality, GD_HEIF_CODEC_HEVC, GD_HEIF_CHROMA_444); break;
    case Format::Avif: data = gdImageAvifPtrEx(image, &size, jpegQuality, kFastestAvifSpeed); break;
    }
    // gd returns null when it cannot encode, for instance when it was built without that format.
    if (data == nullptr)
        return {};
    std::string bytes(static_cast<const char *>(data), static_cast<std::size_t>(size));
    // The buffer was allocated by gd and has to go back through its own free function.
    gdFree(data);
    return bytes;
}

bool save(gdImagePtr image, const std::string &path, Format format, int jpegQuality)
{
    const std::string bytes = encode(image, format, jpegQuality);
    // Nothing is opened when encoding failed, so a file already at the path keeps its content.
    return !bytes.empty() && writeBytes(path, bytes);
}

void appendBigEndian(std::string &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendPngChunk(std::string &bytes, const std::string &type, const std::string &data)
{
    // The length counts the data alone, while the checksum below covers type and data. An empty
    // chunk thus has length 0 and still a checksum over its four type letters.
    appendBigEndian(bytes, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    bytes += body;
    appendBigEndian(bytes, static_cast<std::uint32_t>(
                               crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

// Overwrites bytes in place and never grows the string: the caller makes sure that `at + length`
// lies inside it. Bits above the given length are dropped.
void putLittleEndian(std::string &bytes, std::size_t at, std::uint32_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t littleEndianAt(const std::string &bytes, std::size_t at, int length)
{
    std::uint32_t value = 0;
    // Starts at the last, most significant byte: 2C 01 gives 0x01, then 0x012C, which is 300. The
    // unsigned cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// JPEG and GIF store each side in 16 bits.
constexpr std::uint32_t kLargestShortSide = 0xFFFF;
// WebP stores each side in 14 bits, so 16383 is the largest.
constexpr std::uint32_t kLargestWebpSide = 0x3FFF;

void putBigEndian(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The baseline frame header: marker, length, precision, height, width.
bool declareJpegSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    const std::size_t frame = bytes.find(std::string("\xFF\xC0", 2));
    // The marker, length and precision take 2 + 2 + 1 bytes, which puts the height at 5 and the
    // width at 7; the width ends at 9, so that much has to be present.
    if (frame == std::string::npos || frame + 9 > bytes.size())
        return false;
    // The height comes first in this header, the reverse of the parameter order.
    for (const auto &[at, value] : {std::pair{frame + 5, height}, std::pair{frame + 7, width}}) {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value & 0xFF);
    }
    return true;
}

// Both the screen and the first image descriptor declare the size.
bool declareGifSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    constexpr std::size_t kScreenEnd = 13;
    // The 6-byte signature and the 7-byte screen descriptor together make 13 bytes.
    if (bytes.size() < kScreenEnd)
        return false;
    putLittleEndian(bytes, 6, width, 2);
    putLittleEndian(bytes, 8, height, 2);
    std::size_t at = kScreenEnd;
    const auto packed = static_cast<unsigned char>(bytes[10]);
    // The top bit announces a global colour table of 3 bytes per colour, and the low three bits
    // give its size: 0 means 2 colours or 6 bytes, 7 means 256 colours or 768 bytes. It has to be
    // skipped to reach the first block.
    if (packed & 0x80)
        at += std::size_t(3) << ((packed & 0x07) + 1);
    while (at < bytes.size() && bytes[at] == 0x21) { // extension: label, then sub-blocks
        at += 2;
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + static_cast<unsigned char>(bytes[at]);
        // Steps over the terminating zero. An extension with one 4-byte sub-block goes from 0 to
        // 2, then 7, then 8, where the next block starts.
        ++at;
    }
    // The image descriptor has a separator and two 2-byte positions before its sides, hence 5 and
    // 7 below. On failure here the screen size is already changed, so the bytes must be discarded,
    // as the caller does.
    if (at + 9 > bytes.size() || bytes[at] != 0x2C)
        return false;
    putLittleEndian(bytes, at + 5, width, 2);
    putLittleEndian(bytes, at + 7, height, 2);
    return true;
}

bool declareBmpSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    // The 14-byte file header and the 4-byte size of the info header precede the width at 18; the
    // height at 22 ends at 26.
    constexpr std::size_t kInfoHeaderSizes = 26;
    if (bytes.size() < kInfoHeaderSizes)
        return false;
    putLittleEndian(bytes, 18, width, 4);
    putLittleEndian(bytes, 22, height, 4);
    return true;
}

// Width, length and rows per strip of the first directory become 32-bit
// values, so the one strip still holds every row.
bool declareTiffSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    // The reads below assume little-endian data, so a block in the other byte order is refused.
    if (bytes.compare(0, 4, std::string("II*\0", 4)) != 0)
        return false;
    constexpr std::uint32_t kWidth = 256, kLength = 257, kRowsPerStrip = 278, kLongType = 4;
    const std::uint32_t directory = littleEndianAt(bytes, 4, 4);
    const std::uint32_t entries = littleEndianAt(bytes, directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The entries follow a 2-byte count, 12 bytes each: tag, type, count and value at 0, 2, 4
        // and 8.
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint32_t tag = littleEndianAt(bytes, entry, 2);
        if (tag != kWidth && tag != kLength && tag != kRowsPerStrip)
            continue;
        // A side may have been stored as a 16-bit short, which could not hold more than 65535. The
        // entry keeps its 12 bytes when it becomes a long, so no offset elsewhere in the file
        // moves.
        putLittleEndian(bytes, entry + 2, kLongType, 2);
        putLittleEndian(bytes, entry + 4, 1, 4);
        putLittleEndian(bytes, entry + 8, tag == kWidth ? width : height, 4);
    }
    return true;
}

// The lossy bitstream's frame header: frame tag, start code, then the two
// 14-bit sides.
bool declareWebpSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    constexpr std::size_t kChunkAt = 12, kWidthAt = 26, kHeightAt = 28;
    // Only a file whose first chunk is plain lossy data passes; lossless and extended files name
    // another chunk there. The chunk header ends at 20, and the 3-byte frame tag and 3-byte start
    // code put the width at 26.
    if (bytes.size() < kHeightAt + 2 || bytes.compare(kChunkAt, 4, "VP8 ") != 0)
        return false;
    // The upper two bits of each 16-bit field hold a scaling factor. They become zero because the
    // caller allows no side above 16383.
    putLittleEndian(bytes, kWidthAt, width, 2);
    putLittleEndian(bytes, kHeightAt, height, 2);
    return true;
}

// Every image spatial extents property (the picture's and any alpha
// plane's): box size, "ispe", version and flags, width, height.
bool declareIsoMediaSize(std::string &bytes, std::uint32_t width, std::uint32_t height)
{
    // Counted from the start of the type name: 4 bytes of name and 4 of version and flags come
    // before the width.
    constexpr std::size_t kWidthAfterType = 8, kHeightAfterType = 12;
    bool declared = false;
    // The search resumes one byte further on, so each box is met once. Without a single box the
    // result is false.
    for (std::size_t at = bytes.find("ispe"); at != std::string::npos && at + kHeightAfterType + 4 <= bytes.size();
         at = bytes.find("ispe", at + 1)) {
        putBigEndian(bytes, at + kWidthAfterType, width);
        putBigEndian(bytes, at + kHeightAfterType, height);
        declared = true;
    }
    return declared;
}

// The picture turned a quarter anticlockwise: `height` wide, `width` high.
PixelFunction turnedAnticlockwise(const PixelFunction &upright, int width)
{
    // With a width of 4, the stored corner (0, 0) takes the upright pixel (3, 0): the top right
    // corner moves to the top left. The stored x runs over the height and the stored y over the
    // width.
    return [upright, width](int x, int y) { return upright(width - 1 - y, x); };
}

std::string turnedHeif(int width, int height, const PixelFunction &pixel)
{
    // libheif writes no 'irot' of its own for a plain coded picture, but
    // keeps one 16-byte 'pixi' property per picture: that box becomes an
    // 'irot' of the same length, the angle in its first byte (readers take
    // no more of it).
    std::string bytes = encodedPicture(height, width, Format::Heif, turnedAnticlockwise(pixel, width));
    constexpr std::size_t kPixiBox = 16, kTypeAt = 4, kAngleAt = 8;
    // The picture is stored one quarter anticlockwise, and three more complete the full turn, so a
    // reader that applies the rotation shows it upright.
    constexpr char kThreeQuartersAnticlockwise = 3;
    const std::size_t at = bytes.find("pixi");
    // The four bytes before the type are the box size. If the box is absent or its size does not
    // match, an empty string is returned and no file gets written.
    if (at == std::string::npos || at < kTypeAt || littleEndianAt(bytes, at - kTypeAt, 1) != 0
        || static_cast<unsigned char>(bytes[at - 1]) != kPixiBox)
        return {};
    const std::size_t box = at - kTypeAt;
    // The new name is as long as the old one and the box keeps its size, so the offsets to the
    // coded data stay valid.
    bytes.replace(box + kTypeAt, 4, "irot");
    bytes[box + kAngleAt] = kThreeQuartersAnticlockwise;
    // Clears the seven bytes left over from the old property, from after the angle to the end of
    // the box.
    std::fill(bytes.begin() + std::ptrdiff_t(box + kAngleAt + 1), bytes.begin() + std::ptrdiff_t(box + kPixiBox), '\0');
    return bytes;
}

std::string turnedAvif(int width, int height, const PixelFunction &pixel)
{
    // Stored a quarter anticlockwise: height wide, width high.
    avifImage *image = avifImageCreate(height, width, 8, AVIF_PIXEL_FORMAT_YUV444);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGB;
    avifRGBImageAllocatePixels(&rgb);
    const PixelFunction stored = turnedAnticlockwise(pixel, width);
    // The loops run over the stored picture, whose sides are swapped: `width` rows of `height`
    // pixels.
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < height; ++x) {
            const Rgb c = stored(x, y);
            // Rows are `rowBytes` apart, which need not equal three times the pixels in a row.
            std::uint8_t *at = rgb.pixels + std::size_t(y) * rgb.rowBytes + 3 * std::size_t(x);
            at[0] = std::uint8_t(c.r), at[1] = std::uint8_t(c.g), at[2] = std::uint8_t(c.b);
        }
    }
    std::string bytes;
    avifRWData out = AVIF_DATA_EMPTY;
    avifEncoder *encoder = avifEncoderCreate();
    encoder->speed = kFastestAvifSpeed;
    constexpr std::uint8_t kThreeQuartersAnticlockwise = 3;
    // The encoder writes the rotation only when this flag is set; the angle alone would be
    // ignored.
    image->transformFlags |= AVIF_TRANSFORM_IROT;
    image->irot.angle = kThreeQuartersAnticlockwise;
    // The conversion to YUV must come first, since the encoder reads those planes. If either step
    // fails, `bytes` stays empty and the releases below still run.
    if (avifImageRGBToYUV(image, &rgb) == AVIF_RESULT_OK && avifEncoderWrite(encoder, image, &out) == AVIF_RESULT_OK)
        bytes.assign(reinterpret_cast<const char *>(out.data), out.size);
    avifRWDataFree(&out);
    avifEncoderDestroy(encoder);
    avifRGBImageFreePixels(&rgb);
    avifImageDestroy(image);
    return bytes;
}

} // namespace

bool writeCodingAnotherSize(const std::string &path, Format format, int width, int height, std::uint32_t declaredWidth,
                            std::uint32_t declaredHeight)
{
    // The picture is really coded at `width` by `height`, and only the declared extents change
    // afterwards. A failed encoding is empty, has no extents box and therefore ends in false.
    std::string bytes = encodedPicture(width, height, format, gradient(width, height));
    return declareIsoMediaSize(bytes, declaredWidth, declaredHeight) && writeBytes(path, bytes);
}

bool writeTurnedPicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel)
{
    // Only these two formats have a rotation property here; for the others the empty string makes
    // the function return false without writing.
    const std::string bytes = format == Format::Heif ? turnedHeif(width, height, pixel)
        : format == Format::Avif                     ? turnedAvif(width, height, pixel)
                                                     : std::string();
    return !bytes.empty() && writeBytes(path, bytes);
}

bool writeAnimatedWebp(const std::string &path, int width, int height, const std::vector<PixelFunction> &frames)
{
    constexpr int kFrameMilliseconds = 100;
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return false;
    // Lossless coding keeps the frames' exact colours.
    config.lossless = 1;
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(width, height, &options);
    // Carries the first failure through the rest of the function: later steps are skipped while
    // the cleanup still runs.
    bool added = encoder != nullptr;
    int timestamp = 0;
    for (const PixelFunction &pixel : frames) {
        WebPPicture picture;
        // The initialised structure can be freed even when its pixels were never allocated.
        WebPPictureInit(&picture);
        picture.width = width;
        picture.height = height;
        // Has to be set before the allocation, which uses it to choose between ARGB and YUV
        // planes.
        picture.use_argb = 1;
        added = added && WebPPictureAlloc(&picture);
        for (int y = 0; added && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pixel(x, y);
                // The alpha byte is fully opaque. The stride counts pixels, not bytes, so it is
                // used directly as an index.
                picture.argb[y * picture.argb_stride + x] = 0xFF000000u | std::uint32_t(c.r) << 16
                    | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
            }
        }
        // The timestamp is the moment the frame appears: 0, 100, 200 and so on.
        added = added && WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += kFrameMilliseconds;
    }
    WebPData data;
    WebPDataInit(&data);
    // A null frame ends the sequence and gives the last frame its duration: three frames start at
    // 0, 100 and 200, and this call passes 300.
    added = added && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr)
        && WebPAnimEncoderAssemble(encoder, &data);
    // The bytes are copied and written before `data` is released below.
    const bool written
        = added && writeBytes(path, std::string(reinterpret_cast<const char *>(data.bytes), data.size));
    WebPDataClear(&data);
    if (encoder)
        WebPAnimEncoderDelete(encoder);
    return written;
}

std::string withExifOrientation(const std::string &jpeg, int orientation)
{
    // A little-endian TIFF block with one directory of one entry: the
    // orientation, a short.
    std::string tiff("II*\0", 4);
    // Adds the room as zeros first, because the helper only overwrites existing bytes.
    const auto append = [&tiff](std::uint32_t value, int length) {
        tiff.append(static_cast<std::size_t>(length), '\0');
        putLittleEndian(tiff, tiff.size() - static_cast<std::size_t>(length), value, length);
    };
    // The directory follows directly after the 8-byte TIFF header.
    constexpr std::uint32_t kFirstDirectory = 8, kOrientationTag = 0x0112, kShortType = 3;
    append(kFirstDirectory, 4);
    append(1, 2);
    append(kOrientationTag, 2);
    append(kShortType, 2);
    append(1, 4);
    // A short occupies the first two bytes of the 4-byte value field. In little-endian order,
    // writing all four bytes puts it there and leaves zeros behind it.
    append(static_cast<std::uint32_t>(orientation), 4);
    append(0, 4); // no next directory
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2; // counts itself
    std::string segment("\xFF\xE1", 2);
    // JPEG lengths are big-endian whatever the byte order of the TIFF block. The block here is 8 +
    // 2 + 12 + 4 = 26 bytes, the payload 32, and the length 34.
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xFF));
    constexpr std::size_t kAfterStartOfImage = 2;
    // The segment goes right behind the 2-byte start marker, and the rest of the JPEG follows
    // unchanged.
    return jpeg.substr(0, kAfterStartOfImage) + segment + payload + jpeg.substr(kAfterStartOfImage);
}

std::uint32_t largestDeclarableSide(Format format)
{
    switch (format) {
    case Format::Jpeg:
    case Format::Gif: return kLargestShortSide;
    case Format::Webp: return kLargestWebpSide;
    // The remaining formats are given a full 32-bit field for each side.
    default: return 0xFFFFFFFF;
    }
}

std::string encodedPicture(int width, int height, Format format, const PixelFunction &pixel, int jpegQuality)
{
    ImagePtr image(gdImageCreateTrueColor(width, height));
    // gd refuses sizes that are not positive or too large to allocate.
    if (!image)
        return {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            gdImageSetPixel(image.get(), x, y, gdTrueColor(c.r, c.g, c.b));
        }
    }
    return encode(image.get(), format, jpegQuality);
}

bool writeDeclaringSize(const std::string &path, Format format, std::uint32_t width, std::uint32_t height)
{
    // A PNG can be put together without an encoder, and its header checksum has to match the
    // declared size, so it is not patched like the others.
    if (format == Format::Png)
        return writePngHeaderOnly(path, width, height);
    // The real picture stays tiny whatever size is declared.
    constexpr int kSide = 8;
    std::string bytes = encodedPicture(kSide, kSide, format, gradient(kSide, kSide));
    // The patching functions would silently cut off higher bits. A WebP side of 16384 is therefore
    // refused here, and no file is written.
    if (width > largestDeclarableSide(format) || height > largestDeclarableSide(format))
        return false;
    bool declared = false;
    switch (format) {
    case Format::Jpeg: declared = declareJpegSize(bytes, width, height); break;
    case Format::Gif: declared = declareGifSize(bytes, width, height); break;
    case Format::Tiff: declared = declareTiffSize(bytes, width, height); break;
    case Format::Bmp: declared = declareBmpSize(bytes, width, height); break;
    case Format::Webp: declared = declareWebpSize(bytes, width, height); break;
    case Format::Heif:
    case Format::Avif: declared = declareIsoMediaSize(bytes, width, height); break;
    case Format::Png: break;
    }
    return declared && writeBytes(path, bytes);
}

bool writePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel,
                  int jpegQuality)
{
    const std::string bytes = encodedPicture(width, height, format, pixel, jpegQuality);
    return !bytes.empty() && writeBytes(path, bytes);
}

bool writePalettePicture(const std::string &path, int width, int height, Format format, const PixelFunction &pixel)
{
    ImagePtr image(gdImageCreate(width, height));
    if (!image)
        return false;
    // Maps each colour to its palette index, so a repeated colour does not use up another entry.
    std::map<std::tuple<int, int, int>, int> palette;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            auto [entry, added] = palette.try_emplace({c.r, c.g, c.b}, 0);
            if (added)
                entry->second = gdImageColorAllocate(image.get(), c.r, c.g, c.b);
            // A gd palette holds 256 colours; the 257th distinct one gets -1, and the picture is
            // given up rather than approximated.
            if (entry->second < 0)
                return false;
            gdImageSetPixel(image.get(), x, y, entry->second);
        }
    }
    return save(image.get(), path, format, 0);
}

// The image data chunk is the same for every size, so even huge dimensions give a file of a few
// dozen bytes.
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
    // Opening replaces an existing file. If it fails, the stream stays in a failed state, the
    // write does nothing and the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

std::string readBytes(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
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
        // Dividing by the last coordinate makes the far edge reach 255: with a width of 8, x = 3
        // gives 109 and x = 7 gives 255. The lower bound of 1 avoids a division by zero for a
        // single row or column.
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
        // Integer division gives all pixels of one block the same cell: with a side of 8, x from 8
        // to 15 is column 1. The shifts keep seed, column and row in separate bits while column
        // and row stay below 2^20. The block side must not be zero.
        const std::uint64_t cell = (std::uint64_t(seed) << 40) ^ (std::uint64_t(x / blockSide) << 20)
            ^ std::uint64_t(y / blockSide);
        const std::uint64_t bits = mix(cell);
        // The colour takes the low 24 bits of the hash, one byte per channel.
        return Rgb{int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF)};
    };
}

PixelFunction mirrored(const PixelFunction &pixel, int width)
{
    // `width` must be that of the picture: with 4 columns, x = 0 reads column 3.
    return [pixel, width](int x, int y) { return pixel(width - 1 - x, y); };
}

PixelFunction halves(int width, Rgb left, Rgb right)
{
    // An odd width gives the extra column to the right: of 5 columns, 2 are left and 3 right.
    return [=](int x, int) { return x < width / 2 ? left : right; };
}

PixelFunction blended(const PixelFunction &from, const PixelFunction &to, double weight)
{
    return [=](int x, int y) {
        const Rgb a = from(x, y), b = to(x, y);
        // Weight 0 gives `from` and 1 gives `to`; values between keep the channels in range.
        // Adding 0.5 turns truncation into rounding: 10 and 21 at 0.5 make 15.5, which becomes 16.
        const auto mix = [weight](int p, int q) { return static_cast<int>(p + (q - p) * weight + 0.5); };
        return Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
    };
}

} // namespace testsupport
