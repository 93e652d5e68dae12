#include "src/picture_reading.h"

#include "src/file_source.h"
#include "src/jpeg_luma.h"
#include "src/picture_format.h"
#include "src/webp_frame.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ------------------------------------------------------------ opening

SigStatus_ sig_picture_file_open(const char *path, SigPictureFile_ *file)
{
    // Not blocking: a pipe or a device named like a picture must not hold
    // the caller up before it is refused.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return SIG_UNREADABLE;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return SIG_UNREADABLE;
    }
    file->descriptor = descriptor;
    file->name = path;
    file->read_limit = static_cast<std::uint64_t>(status.st_size);
    return SIG_OK;
}

void sig_picture_file_close(SigPictureFile_ *file)
{
    if (file->descriptor >= 0)
        ::close(file->descriptor);
    file->descriptor = -1;
}

// ----------------------------------------------------- declared size

namespace {

constexpr unsigned char kGifSignature[] = {0x47, 0x49, 0x46, 0x38}; // "GIF8"

// Reads the whole prefix or fails: a short read means a short file.
bool read_prefix(int descriptor, unsigned char *bytes, std::size_t length)
{
    return sig_read_at(descriptor, 0, bytes, length) == length;
}

std::uint32_t little_endian(const unsigned char *bytes, int length)
{
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// A BMP's height is negative for rows stored top to bottom.
std::uint32_t magnitude(std::uint32_t twosComplement)
{
    return twosComplement > std::numeric_limits<std::int32_t>::max() ? 0u - twosComplement : twosComplement;
}

// Offsets of the size fields in the two headers.
constexpr std::size_t kGifScreenWidth = 6, kGifScreenHeight = 8, kGifScreenEnd = 10;
constexpr std::size_t kBmpInfoSize = 14, kBmpWidth = 18, kBmpHeight = 22, kBmpInfoEnd = 26;
// The oldest BMP info header holds 16-bit sizes, one after the other.
constexpr std::uint32_t kBmpCoreInfoSize = 12;
constexpr std::size_t kBmpCoreHeight = 20;

} // namespace

int sig_declared_size_from(int descriptor, std::uint32_t *width, std::uint32_t *height)
{
    unsigned char head[kBmpInfoEnd];
    const bool gifHeader = read_prefix(descriptor, head, kGifScreenEnd);
    if (gifHeader && std::memcmp(head, kGifSignature, sizeof kGifSignature) == 0) {
        *width = little_endian(head + kGifScreenWidth, 2);
        *height = little_endian(head + kGifScreenHeight, 2);
        return 0;
    }
    if (!gifHeader || !read_prefix(descriptor, head, kBmpInfoEnd) || head[0] != 'B' || head[1] != 'M')
        return -1;
    if (little_endian(head + kBmpInfoSize, 4) == kBmpCoreInfoSize) {
        *width = little_endian(head + kBmpWidth, 2);
        *height = little_endian(head + kBmpCoreHeight, 2);
    } else {
        *width = magnitude(little_endian(head + kBmpWidth, 4));
        *height = magnitude(little_endian(head + kBmpHeight, 4));
    }
    return 0;
}

int sig_declared_size(const char *path, std::uint32_t *width, std::uint32_t *height)
{
    SigPictureFile_ file;
    if (sig_picture_file_open(path, &file) != SIG_OK)
        return -1;
    const int result = sig_declared_size_from(file.descriptor, width, height);
    sig_picture_file_close(&file);
    return result;
}

// ---------------------------------------------------- libgd's pixels

namespace {

constexpr int kRgbChannels = 3;

// One row of a libgd picture as packed red, green, blue bytes: the values
// gdImageGetTrueColorPixel and the palette accessors give, read directly.
void picture_row_to_rgb(const gdImagePtr picture, int y, std::uint8_t *rgb)
{
    const int width = gdImageSX(picture);
    if (gdImageTrueColor(picture)) {
        const int *row = picture->tpixels[y];
        for (int x = 0; x < width; ++x, rgb += kRgbChannels) {
            rgb[0] = static_cast<std::uint8_t>(gdTrueColorGetRed(row[x]));
            rgb[1] = static_cast<std::uint8_t>(gdTrueColorGetGreen(row[x]));
            rgb[2] = static_cast<std::uint8_t>(gdTrueColorGetBlue(row[x]));
        }
    } else {
        const unsigned char *row = picture->pixels[y];
        for (int x = 0; x < width; ++x, rgb += kRgbChannels) {
            rgb[0] = static_cast<std::uint8_t>(picture->red[row[x]]);
            rgb[1] = static_cast<std::uint8_t>(picture->green[row[x]]);
            rgb[2] = static_cast<std::uint8_t>(picture->blue[row[x]]);
        }
    }
}

} // namespace

SigStatus_ sig_fill_luma_from_picture(gdImagePtr picture, SigLumaMap_ *map, SigHistogram_ *histogram,
                                      const SigRowVisitor_ *visitor)
{
    const auto width = static_cast<std::uint32_t>(gdImageSX(picture));
    const auto height = static_cast<std::uint32_t>(gdImageSY(picture));
    SigLumaFill_ fill;
    const SigStatus_ begun = sig_luma_fill_begin(&fill, map, histogram, visitor, width, height);
    if (begun != SIG_OK)
        return begun;
    auto *rgb = static_cast<std::uint8_t *>(std::malloc(static_cast<std::size_t>(width) * kRgbChannels));
    if (rgb == nullptr)
        return SIG_OUT_OF_MEMORY;
    for (std::uint32_t y = 0; y < height; ++y) {
        picture_row_to_rgb(picture, static_cast<int>(y), rgb);
        sig_luma_fill_row(&fill, rgb, y);
    }
    sig_luma_fill_end(&fill);
    std::free(rgb);
    return SIG_OK;
}

// ------------------------------------------------ choosing the reader

namespace {

// One way of reading a format through libgd.
using Reader = gdImagePtr (*)(gdIOCtxPtr);

struct ExtensionReader {
    const char *extension;
    Reader reader;
};

// The extensions libgd's own by-name loader knows, each with the reader it
// picks (for WebP, ours, which also reads the first frame of an animation),
// and "heif", the other name of its HEIF pictures; compared without regard to
// case.
constexpr ExtensionReader kExtensionReaders[] = {
    {"gif", gdImageCreateFromGifCtx},   {"jpg", gdImageCreateFromJpegCtx}, {"jpeg", gdImageCreateFromJpegCtx},
    {"png", gdImageCreateFromPngCtx},   {"bmp", gdImageCreateFromBmpCtx},  {"tif", gdImageCreateFromTiffCtx},
    {"tiff", gdImageCreateFromTiffCtx}, {"webp", sig_webp_first_frame_ctx}, {"tga", gdImageCreateFromTgaCtx},
    {"wbmp", gdImageCreateFromWBMPCtx}, {"gd", gdImageCreateFromGdCtx},    {"gd2", gdImageCreateFromGd2Ctx},
    {"heic", gdImageCreateFromHeifCtx}, {"heix", gdImageCreateFromHeifCtx}, {"heif", gdImageCreateFromHeifCtx},
    {"avif", gdImageCreateFromAvifCtx},
};

struct LeadingBytes {
    unsigned char bytes[8];
    std::size_t length;
    Reader reader;
};

// The formats with a fixed signature at the first byte; the order decides.
constexpr LeadingBytes kLeadingBytes[] = {
    {{kGifSignature[0], kGifSignature[1], kGifSignature[2], kGifSignature[3]}, sizeof kGifSignature,
     gdImageCreateFromGifCtx},
    {{0xFF, 0xD8, 0xFF}, 3, gdImageCreateFromJpegCtx},
    {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 8, gdImageCreateFromPngCtx},
};
// A file shorter than this is no picture of any format.
constexpr std::size_t kShortestPicture = 8;
// Enough for an ISO media file's type box with a few compatible brands.
constexpr std::size_t kLeadingBytesRead = 64;

Reader reader_for_name(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(slash != nullptr ? slash : name, '.');
    if (dot == nullptr)
        return nullptr;
    for (const ExtensionReader &entry : kExtensionReaders) {
        if (strcasecmp(dot + 1, entry.extension) == 0)
            return entry.reader;
    }
    return nullptr;
}

Reader reader_for_content(const unsigned char *head, std::size_t length)
{
    for (const LeadingBytes &format : kLeadingBytes) {
        if (std::memcmp(head, format.bytes, format.length) == 0)
            return format.reader;
    }
    switch (sig_modern_format_of(head, length)) {
    case SIG_FORMAT_WEBP: return sig_webp_first_frame_ctx;
    case SIG_FORMAT_HEIF: return gdImageCreateFromHeifCtx;
    case SIG_FORMAT_AVIF: return gdImageCreateFromAvifCtx;
    case SIG_FORMAT_OTHER: break;
    }
    return nullptr;
}

// *error takes the errno of a failed read.
Reader reader_for_leading_bytes(int descriptor, int *error)
{
    unsigned char head[kLeadingBytesRead];
    const std::size_t length = sig_read_at(descriptor, 0, head, sizeof head, error);
    return length < kShortestPicture ? nullptr : reader_for_content(head, length);
}

// The readers of the newer formats: WebP, HEIF and AVIF.
bool is_newer_format(Reader reader)
{
    return reader == sig_webp_first_frame_ctx || reader == gdImageCreateFromHeifCtx
        || reader == gdImageCreateFromAvifCtx;
}

// One reader's reading of the file: what it came to, and whether the reader
// made a picture of the file (one it may then have refused).
struct Attempt {
    SigStatus_ status;
    bool decoded;
};

// When the leading bytes are of no format, a reader the name alone chose
// that made no picture of the file found bytes of no format it knows either;
// only a failure of the machine, not of the bytes, keeps its own reason.
SigStatus_ status_of_unknown_bytes(SigStatus_ status)
{
    return status == SIG_DAMAGED || status == SIG_CUT_SHORT ? SIG_NOT_A_PICTURE : status;
}

// Tries the reader the file's name chooses, then the one its leading bytes
// choose unless that is the same reader (it would fail the same way again).
// read(reader) gives that reader's Attempt: a picture it made and then
// refused (over the limits) is not read again by another reader. The status
// is that of the reader of the file's format when there is one.
//
// The readers of the newer formats are given only files whose leading bytes
// are of their format: libgd's AVIF reader leaves behind every buffer libavif
// asks it to read (megabytes for a damaged box size), so a file merely named
// .avif would cost memory for nothing, at every scan.
template <typename Read>
SigStatus_ read_by_name_then_content(const SigPictureFile_ *file, Read read)
{
    int error = 0;
    const Reader byContent = reader_for_leading_bytes(file->descriptor, &error);
    if (error != 0)
        return SIG_UNREADABLE;
    Reader byName = reader_for_name(file->name);
    if (is_newer_format(byName) && byName != byContent)
        byName = nullptr;
    if (byName != nullptr) {
        const Attempt named = read(byName);
        if (named.decoded || byContent == byName)
            return named.status;
        if (byContent == nullptr)
            return status_of_unknown_bytes(named.status);
    }
    return byContent != nullptr ? read(byContent).status : SIG_NOT_A_PICTURE;
}

} // namespace

// --------------------------------------------------- loading by libgd

namespace {

// Why a libgd reader made no picture of the file: its reads, not the reader,
// tell. The readers of the newer formats read ahead of what they decode
// (WebP's and HEIF's take the whole file first): their reaching its end
// tells nothing.
SigStatus_ status_of_failed_read(Reader reader, const SigFileSource_ &source)
{
    if (sig_file_source_failed(&source))
        return SIG_UNREADABLE;
    return sig_file_source_reached_end(&source) && !is_newer_format(reader) ? SIG_CUT_SHORT : SIG_DAMAGED;
}

// One reading of the file from its first byte; *picture is the reader's, or
// null. A JPEG that ends before its picture does is refused: libgd would fill
// the rest grey, and pictures cut alike would then look alike.
Attempt read_with(Reader reader, const SigPictureFile_ *file, gdImagePtr *picture)
{
    SigFileSource_ source;
    sig_file_source_init(&source, file->descriptor, file->read_limit);
    *picture = reader(&source.ctx);
    if (*picture != nullptr && reader == gdImageCreateFromJpegCtx && sig_file_source_ran_out(&source)) {
        gdImageDestroy(*picture);
        *picture = nullptr;
        return Attempt{SIG_CUT_SHORT, false};
    }
    return *picture != nullptr ? Attempt{SIG_OK, true} : Attempt{status_of_failed_read(reader, source), false};
}

bool within_limits(const SigContext_ *context, gdImagePtr picture)
{
    return static_cast<std::uint32_t>(gdImageSX(picture)) <= context->max_width
        && static_cast<std::uint32_t>(gdImageSY(picture)) <= context->max_height;
}

} // namespace

gdImagePtr sig_load_picture_from(const SigContext_ *context, const SigPictureFile_ *file)
{
    gdImagePtr picture = nullptr;
    read_by_name_then_content(file, [&](Reader reader) { return read_with(reader, file, &picture); });
    if (picture != nullptr && !within_limits(context, picture)) {
        gdImageDestroy(picture);
        picture = nullptr;
    }
    return picture;
}

gdImagePtr sig_load_picture(const SigContext_ *context, const char *path)
{
    SigPictureFile_ file;
    if (sig_picture_file_open(path, &file) != SIG_OK)
        return nullptr;
    gdImagePtr picture = sig_load_picture_from(context, &file);
    sig_picture_file_close(&file);
    return picture;
}

// --------------------------------------------- reading into the map

namespace {

// Where a picture's rows go: the map, the histogram and the caller's visitor.
struct LumaTarget {
    SigLumaMap_ *map;
    SigHistogram_ *histogram;
    const SigRowVisitor_ *visitor;
};

// Takes and releases the picture a libgd reader returned.
SigStatus_ fill_from_picture(const SigContext_ *context, gdImagePtr picture, const LumaTarget &target)
{
    target.map->map_width = static_cast<std::uint32_t>(gdImageSX(picture));
    target.map->map_height = static_cast<std::uint32_t>(gdImageSY(picture));
    const SigStatus_ result = within_limits(context, picture)
        ? sig_fill_luma_from_picture(picture, target.map, target.histogram, target.visitor)
        : SIG_TOO_LARGE;
    gdImageDestroy(picture);
    return result;
}

// A JPEG is read straight through libjpeg into the target, every other format
// through libgd, both from the file's first byte and within its read limit.
Attempt fill_with(const SigContext_ *context, Reader reader, const SigPictureFile_ *file, const LumaTarget &target)
{
    if (reader == gdImageCreateFromJpegCtx) {
        SigFileSource_ source;
        sig_file_source_init(&source, file->descriptor, file->read_limit);
        const SigStatus_ result = sig_jpeg_fill_luma(context, &source, target.map, target.histogram, target.visitor);
        return Attempt{result, result == SIG_OK};
    }
    gdImagePtr picture = nullptr;
    const Attempt read = read_with(reader, file, &picture);
    return read.decoded ? Attempt{fill_from_picture(context, picture, target), true} : read;
}

} // namespace

SigStatus_ sig_read_luma_map(const SigContext_ *context, const SigPictureFile_ *file, SigLumaMap_ *map,
                             SigHistogram_ *histogram, const SigRowVisitor_ *visitor)
{
    const LumaTarget target{map, histogram, visitor};
    return read_by_name_then_content(file, [&](Reader reader) { return fill_with(context, reader, file, target); });
}
