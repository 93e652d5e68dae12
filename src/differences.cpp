#include "src/differences.h"

#include "src/file_source.h"
#include "src/jpeg_luma.h"
#include "src/picture_format.h"
#include "src/webp_frame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- loading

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

// Where a picture's rows go: the map, the histogram and the caller's visitor.
struct LumaTarget {
    SigLumaMap_ *map;
    SigHistogram_ *histogram;
    const SigRowVisitor_ *visitor;
};

struct LeadingBytes {
    unsigned char bytes[8];
    std::size_t length;
    Reader reader;
};

constexpr unsigned char kGifSignature[] = {0x47, 0x49, 0x46, 0x38}; // "GIF8"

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

// Reads the whole prefix or fails: a short read means a short file.
bool read_prefix(int descriptor, unsigned char *bytes, std::size_t length)
{
    return sig_read_at(descriptor, 0, bytes, length) == length;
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

Reader reader_for_leading_bytes(int descriptor)
{
    unsigned char head[kLeadingBytesRead];
    const std::size_t length = sig_read_at(descriptor, 0, head, sizeof head);
    return length < kShortestPicture ? nullptr : reader_for_content(head, length);
}

// One reading of the file from its first byte. A JPEG that ends before its
// picture does is refused: libgd would fill the rest grey, and pictures cut
// alike would then look alike.
gdImagePtr read_with(Reader reader, const SigPictureFile_ *file)
{
    SigFileSource_ source;
    sig_file_source_init(&source, file->descriptor, file->read_limit);
    gdImagePtr picture = reader(&source.ctx);
    if (picture != nullptr && reader == gdImageCreateFromJpegCtx && sig_file_source_ran_out(&source)) {
        gdImageDestroy(picture);
        picture = nullptr;
    }
    return picture;
}

// Tries the reader the file's name chooses, then the one its leading bytes
// choose unless that is the same reader (it would fail the same way again).
// read(reader) says whether the reader made a picture of the file: one that
// is then refused (over the limits) is not read again by another reader.
//
// The readers of the newer formats are given only files whose leading bytes
// are of their format: libgd's AVIF reader leaves behind every buffer libavif
// asks it to read (megabytes for a damaged box size), so a file merely named
// .avif would cost memory for nothing, at every scan.
template <typename Read>
void read_by_name_then_content(const SigPictureFile_ *file, Read read)
{
    const Reader byContent = reader_for_leading_bytes(file->descriptor);
    Reader byName = reader_for_name(file->name);
    const bool newerFormat = byName == sig_webp_first_frame_ctx || byName == gdImageCreateFromHeifCtx
        || byName == gdImageCreateFromAvifCtx;
    if (newerFormat && byName != byContent)
        byName = nullptr;
    if (byName != nullptr && read(byName))
        return;
    if (byContent != nullptr && byContent != byName)
        read(byContent);
}

bool within_limits(const SigContext_ *context, gdImagePtr picture)
{
    return static_cast<std::uint32_t>(gdImageSX(picture)) <= context->max_width
        && static_cast<std::uint32_t>(gdImageSY(picture)) <= context->max_height;
}

// Takes and releases the picture a libgd reader returned: 0, or -1 with the
// map freed.
int fill_from_picture(const SigContext_ *context, gdImagePtr picture, const LumaTarget &target)
{
    int result = -1;
    if (within_limits(context, picture))
        result = sig_fill_luma_from_picture(picture, target.map, target.histogram, target.visitor);
    gdImageDestroy(picture);
    if (result != 0) {
        std::free(target.map->map_pixels);
        target.map->map_pixels = nullptr;
    }
    return result;
}

// A JPEG is read straight through libjpeg into the target, every other format
// through libgd, both from the file's first byte and within its read limit.
// 0 when the picture was read; -1 otherwise, with the map freed. Sets
// *decoded when the reader made a picture of the file, refused or not.
int fill_with(const SigContext_ *context, Reader reader, const SigPictureFile_ *file, const LumaTarget &target,
              bool *decoded)
{
    if (reader == gdImageCreateFromJpegCtx) {
        SigFileSource_ source;
        sig_file_source_init(&source, file->descriptor, file->read_limit);
        const int result = sig_jpeg_fill_luma(context, &source, target.map, target.histogram, target.visitor);
        *decoded = result == 0;
        return result;
    }
    gdImagePtr picture = read_with(reader, file);
    *decoded = picture != nullptr;
    return *decoded ? fill_from_picture(context, picture, target) : -1;
}

// The format is chosen as sig_load_picture_from chooses it.
int load_luma_map(const SigContext_ *context, const SigPictureFile_ *file, const LumaTarget &target)
{
    int result = -1;
    read_by_name_then_content(file, [&](Reader reader) {
        bool decoded = false;
        result = fill_with(context, reader, file, target, &decoded);
        return decoded;
    });
    return result;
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

// --------------------------------------------------------- libgd rows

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

// ----------------------------------------------------------------- crop

// Luminance totals of every line along the axis. Integer sums are exact, and
// converting them to double gives the same values as summing in double.
std::uint64_t *line_totals(const SigLumaMap_ *map, SigAxis_ axis, std::uint32_t lines)
{
    auto *totals = static_cast<std::uint64_t *>(std::calloc(lines, sizeof(std::uint64_t)));
    if (totals == nullptr)
        return nullptr;
    const std::uint32_t width = map->map_width;
    for (std::uint32_t y = 0; y < map->map_height; ++y) {
        const std::uint8_t *row = map->map_pixels + static_cast<std::size_t>(y) * width;
        if (axis == SIG_AXIS_COLUMNS) {
            for (std::uint32_t x = 0; x < width; ++x)
                totals[x] += row[x];
        } else {
            std::uint64_t sum = 0;
            for (std::uint32_t x = 0; x < width; ++x)
                sum += row[x];
            totals[y] = sum;
        }
    }
    return totals;
}

void move_kept_rectangle(SigLumaMap_ *map, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                         std::uint32_t y1)
{
    const std::uint32_t width = x1 - x0 + 1;
    const std::uint32_t height = y1 - y0 + 1;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        std::memmove(map->map_pixels + static_cast<std::size_t>(y - y0) * width,
                     map->map_pixels + static_cast<std::size_t>(y) * map->map_width + x0, width);
    }
    map->map_width = width;
    map->map_height = height;
    map->sizeof_pixels = static_cast<std::uint64_t>(width) * height;
}

int crop(const SigContext_ *context, SigLumaMap_ *map)
{
    std::uint32_t x0, x1, y0, y1;
    if (sig_crop_axis(context, map, SIG_AXIS_COLUMNS, &x0, &x1) < 0
        || sig_crop_axis(context, map, SIG_AXIS_ROWS, &y0, &y1) < 0)
        return -1;
    SIG_CHECK(x0 <= x1 && x1 < map->map_width && y0 <= y1 && y1 < map->map_height);
    move_kept_rectangle(map, x0, x1, y0, y1);
    return 0;
}

// ----------------------------------------------------------------- grid

// One sampling box along one axis: its first pixel and its length.
struct BoxSpan {
    std::uint32_t start;
    std::uint32_t size;
};

std::uint32_t box_side(const SigContext_ *context, std::uint32_t width, std::uint32_t height)
{
    const double lambdas = context->lambdas;
    const double smaller = width < height ? width : height;
    auto side = static_cast<std::uint32_t>(std::round(smaller / (context->p_ratio * (lambdas + 1.0))));
    constexpr std::uint32_t kSmallestSide = 2;
    return side <= kSmallestSide ? kSmallestSide : side;
}

// The boxes along an axis of the given extent: cells are spread over the
// middle of the axis, each box centred in its cell where the cell is larger.
void box_spans(const SigContext_ *context, std::uint32_t extent, std::uint32_t side, BoxSpan *spans)
{
    const std::uint32_t lambdas = context->lambdas;
    const double cells = lambdas + 1.0;
    const double last = extent - 1.0;
    const double margin = (extent - lambdas * static_cast<double>(extent) / cells) * 0.5;
    for (std::uint32_t i = 0; i < lambdas; ++i) {
        const double low = i * last / cells + margin;
        const auto span = static_cast<long long>(std::round((i + 1) * last / cells + margin - low));
        const long long start = static_cast<long long>(
            side < span ? std::round(low + static_cast<double>(span - side) * 0.5) : std::round(low));
        SIG_CHECK(start >= 0 && start < extent);
        spans[i].start = static_cast<std::uint32_t>(start);
        spans[i].size = extent - spans[i].start < side ? 1 : side;
    }
}

// A cell's value is the average, over its box, of each pixel's 3 x 3 mean
// (clipped at the map's edges). That sum separates into per-axis weights: map
// pixel q is counted once for each box pixel next to it along the axis,
// divided by the number of neighbours that box pixel has along the axis (2 at
// the map's edge, 1 on a one-pixel axis, else 3). Scaled by 6 the weights are
// whole numbers, so the sum is exact and the value is rounded only once.
constexpr std::uint32_t kWeightScale = 6;

// Weights of the map pixels from span.start - 1 to span.start + span.size,
// clipped to the map; returns the first pixel covered and the count.
std::uint32_t axis_weights(BoxSpan span, std::uint32_t extent, std::uint32_t *weights, std::uint32_t *first)
{
    *first = span.start > 0 ? span.start - 1 : 0;
    const std::uint32_t end = span.start + span.size < extent ? span.start + span.size + 1 : extent;
    for (std::uint32_t q = *first; q < end; ++q)
        weights[q - *first] = 0;
    for (std::uint32_t p = span.start; p < span.start + span.size; ++p) {
        const std::uint32_t neighbours = 1 + (p > 0 ? 1 : 0) + (p + 1 < extent ? 1 : 0);
        const std::uint32_t lo = p > 0 ? p - 1 : 0;
        const std::uint32_t hi = p + 1 < extent ? p + 1 : p;
        for (std::uint32_t q = lo; q <= hi; ++q)
            weights[q - *first] += kWeightScale / neighbours;
    }
    return end - *first;
}

double cell_value(const SigLumaMap_ *map, BoxSpan column, BoxSpan row, std::uint32_t *columnWeights,
                  std::uint32_t *rowWeights)
{
    std::uint32_t x0, y0;
    const std::uint32_t columns = axis_weights(column, map->map_width, columnWeights, &x0);
    const std::uint32_t rows = axis_weights(row, map->map_height, rowWeights, &y0);
    std::uint64_t weighted = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t *line = map->map_pixels + static_cast<std::size_t>(y0 + r) * map->map_width + x0;
        std::uint64_t lineSum = 0;
        for (std::uint32_t c = 0; c < columns; ++c)
            lineSum += static_cast<std::uint64_t>(columnWeights[c]) * line[c];
        weighted += lineSum * rowWeights[r];
    }
    const double boxPixels = static_cast<double>(column.size) * row.size;
    return static_cast<double>(weighted) / (static_cast<double>(kWeightScale * kWeightScale) * boxPixels);
}

double *compute_grid(const SigContext_ *context, const SigLumaMap_ *map)
{
    const std::uint32_t lambdas = context->lambdas;
    const std::uint32_t side = box_side(context, map->map_width, map->map_height);
    auto *grid = static_cast<double *>(std::calloc(static_cast<std::size_t>(lambdas) * lambdas, sizeof(double)));
    auto *columns = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *rows = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *weights = static_cast<std::uint32_t *>(std::calloc(2 * (static_cast<std::size_t>(side) + 2), sizeof(std::uint32_t)));
    if (grid != nullptr && columns != nullptr && rows != nullptr && weights != nullptr) {
        box_spans(context, map->map_width, side, columns);
        box_spans(context, map->map_height, side, rows);
        for (std::uint32_t j = 0; j < lambdas; ++j)
            for (std::uint32_t i = 0; i < lambdas; ++i)
                grid[i + lambdas * j] = cell_value(map, columns[i], rows[j], weights, weights + side + 2);
    } else {
        std::free(grid);
        grid = nullptr;
    }
    std::free(columns);
    std::free(rows);
    std::free(weights);
    return grid;
}

// ------------------------------------------------------ difference vector

// Every cell minus each of its up to eight neighbours. The visiting order
// fixes each value's position, which signatures are compared by.
int fill_differences(const SigContext_ *context, const double *grid, SigDiffVec_ *diffvec)
{
    const std::uint32_t lambdas = context->lambdas;
    constexpr std::uint64_t kNeighbours = 8;
    diffvec->sizeof_alloc = static_cast<std::uint64_t>(lambdas) * lambdas * kNeighbours;
    diffvec->vec = static_cast<double *>(std::calloc(diffvec->sizeof_alloc, sizeof(double)));
    if (diffvec->vec == nullptr) {
        diffvec->sizeof_alloc = 0;
        return -1;
    }
    diffvec->sizeof_vec = 0;
    const auto below = [](std::uint32_t v) { return v > 0 ? v - 1 : 0; };
    const auto above = [lambdas](std::uint32_t v) { return v + 1 < lambdas ? v + 1 : lambdas - 1; };
    for (std::uint32_t x = 0; x < lambdas; ++x) {
        for (std::uint32_t y = 0; y < lambdas; ++y) {
            const double centre = grid[x + lambdas * y];
            for (std::uint32_t xx = below(x); xx <= above(x); ++xx) {
                for (std::uint32_t yy = below(y); yy <= above(y); ++yy) {
                    if (xx == x && yy == y)
                        continue;
                    diffvec->vec[diffvec->sizeof_vec++] = centre - grid[xx + lambdas * yy];
                }
            }
        }
    }
    return 0;
}

} // namespace

std::uint64_t sig_difference_count(const SigContext_ *context)
{
    // Along each axis the neighbourhoods of the cells span 3L - 2 lines
    // together (two at each edge, three elsewhere), so the cells with their
    // neighbourhoods number (3L - 2)^2, of which L^2 are the cells themselves.
    const std::uint64_t lambdas = context->lambdas;
    if (lambdas < 2)
        return 0;
    const std::uint64_t spans = 3 * lambdas - 2;
    return spans * spans - lambdas * lambdas;
}

void sig_histogram_clear(const SigContext_ *, SigHistogram_ *histogram)
{
    histogram->sizeof_pixels = 0;
    histogram->sizeof_panels = 0;
    std::memset(histogram->valueCount, 0, sizeof histogram->valueCount);
}

void sig_diffvec_init(SigDiffVec_ *diffvec)
{
    diffvec->sizeof_alloc = 0;
    diffvec->sizeof_vec = 0;
    diffvec->vec = nullptr;
}

void sig_diffvec_release(const SigContext_ *, SigDiffVec_ *diffvec)
{
    std::free(diffvec->vec);
    diffvec->vec = nullptr;
}

int sig_picture_file_open(const char *path, SigPictureFile_ *file)
{
    // Not blocking: a pipe or a device named like a picture must not hold
    // the caller up before it is refused.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    file->descriptor = descriptor;
    file->name = path;
    file->read_limit = static_cast<std::uint64_t>(status.st_size);
    return 0;
}

void sig_picture_file_close(SigPictureFile_ *file)
{
    if (file->descriptor >= 0)
        ::close(file->descriptor);
    file->descriptor = -1;
}

gdImagePtr sig_load_picture(const SigContext_ *context, const char *path)
{
    SigPictureFile_ file;
    if (sig_picture_file_open(path, &file) != 0)
        return nullptr;
    gdImagePtr picture = sig_load_picture_from(context, &file);
    sig_picture_file_close(&file);
    return picture;
}

gdImagePtr sig_load_picture_from(const SigContext_ *context, const SigPictureFile_ *file)
{
    gdImagePtr picture = nullptr;
    read_by_name_then_content(file, [&](Reader reader) {
        picture = read_with(reader, file);
        return picture != nullptr;
    });
    if (picture != nullptr && !within_limits(context, picture)) {
        gdImageDestroy(picture);
        picture = nullptr;
    }
    return picture;
}

int sig_fill_luma_from_picture(gdImagePtr picture, SigLumaMap_ *map, SigHistogram_ *histogram,
                               const SigRowVisitor_ *visitor)
{
    const auto width = static_cast<std::uint32_t>(gdImageSX(picture));
    const auto height = static_cast<std::uint32_t>(gdImageSY(picture));
    SigLumaFill_ fill;
    if (sig_luma_fill_begin(&fill, map, histogram, visitor, width, height) != 0)
        return -1;
    auto *rgb = static_cast<std::uint8_t *>(std::malloc(static_cast<std::size_t>(width) * kRgbChannels));
    if (rgb == nullptr)
        return -1;
    for (std::uint32_t y = 0; y < height; ++y) {
        picture_row_to_rgb(picture, static_cast<int>(y), rgb);
        sig_luma_fill_row(&fill, rgb, y);
    }
    sig_luma_fill_end(&fill);
    std::free(rgb);
    return 0;
}

int sig_declared_size(const char *path, std::uint32_t *width, std::uint32_t *height)
{
    SigPictureFile_ file;
    if (sig_picture_file_open(path, &file) != 0)
        return -1;
    const int result = sig_declared_size_from(file.descriptor, width, height);
    sig_picture_file_close(&file);
    return result;
}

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

int sig_crop_axis(const SigContext_ *context, const SigLumaMap_ *map, SigAxis_ axis,
                  std::uint32_t *first, std::uint32_t *last)
{
    const std::uint32_t lines = axis == SIG_AXIS_COLUMNS ? map->map_width : map->map_height;
    const std::uint32_t length = axis == SIG_AXIS_COLUMNS ? map->map_height : map->map_width;
    *first = 0;
    *last = lines - 1;
    constexpr std::uint32_t kSmallestCroppedSide = 100;
    if (lines < kSmallestCroppedSide || length < kSmallestCroppedSide)
        return 1;
    std::uint64_t *totals = line_totals(map, axis, lines);
    if (totals == nullptr)
        return -1;
    double sum = 0;
    for (std::uint32_t k = 0; k < lines; ++k)
        sum += static_cast<double>(totals[k]);
    const double barrier = sum * context->contrast_barrier_for_cropping;

    double running = 0;
    for (std::uint32_t k = 0; k < lines; ++k) {
        running += static_cast<double>(totals[k]);
        if (running >= barrier)
            break;
        *first = k + 1;
        if (*first >= lines - 1)
            break;
    }
    running = 0;
    for (std::uint32_t k = lines - 1; k > 0; --k) {
        running += static_cast<double>(totals[k]);
        if (running >= barrier)
            break;
        *last = k - 1;
    }
    std::free(totals);

    const auto maxCrop = static_cast<std::uint32_t>(std::round((lines - 1) * context->max_cropping_ratio));
    if (*first > maxCrop)
        *first = maxCrop;
    if (*last < lines - 1 - maxCrop)
        *last = lines - 1 - maxCrop;
    // A cropping ratio of one half or more would cross the bounds; keep the
    // whole axis rather than an empty or inverted one.
    if (*first > *last) {
        *first = 0;
        *last = lines - 1;
    }
    return 0;
}

int sig_fill_diffvec_from_file(const SigContext_ *context, SigDiffVec_ *diffvec,
                               SigHistogram_ *histogram, const char *path)
{
    sig_diffvec_init(diffvec);
    SigPictureFile_ file;
    if (sig_picture_file_open(path, &file) != 0)
        return -1;
    const int result = sig_fill_diffvec_from_open_file_visiting(context, diffvec, histogram, &file, nullptr);
    sig_picture_file_close(&file);
    return result;
}

int sig_fill_diffvec_from_open_file_visiting(const SigContext_ *context, SigDiffVec_ *diffvec,
                                             SigHistogram_ *histogram, const SigPictureFile_ *file,
                                             const SigRowVisitor_ *visitor)
{
    SIG_CHECK_CONTEXT(context);
    sig_diffvec_init(diffvec);
    SigLumaMap_ map{};
    const int result = load_luma_map(context, file, LumaTarget{&map, histogram, visitor}) == 0
        ? sig_fill_diffvec_from_map(context, &map, diffvec)
        : -1;
    std::free(map.map_pixels);
    return result;
}

int sig_fill_diffvec_from_map(const SigContext_ *context, SigLumaMap_ *map, SigDiffVec_ *diffvec)
{
    SIG_CHECK_CONTEXT(context);
    if (context->enable_autocrop != 0 && crop(context, map) != 0)
        return -1;
    double *grid = compute_grid(context, map);
    if (grid == nullptr)
        return -1;
    const int result = fill_differences(context, grid, diffvec);
    std::free(grid);
    return result;
}
