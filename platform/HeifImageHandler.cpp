/*
 * Decodes HEIF pictures with libheif from a Qt device and reports their size, orientation and
 * coding. Everything but canRead goes through parse, which runs once, reads the boxes, opens the
 * libheif context and keeps the primary image's handle for later calls. The device has to stay
 * open as long as the context is used, since libheif reads the coded data through it while
 * decoding.
 */
#include "HeifImageHandler.h"

#include "platform/PictureTransform.h"

#include <libheif/heif.h>

#include <QImage>

#include <algorithm>

namespace platform {

namespace {

// heif_check_filetype looks at the type box; it needs this much of it.
constexpr qint64 kTypeBoxBytes = 64;

constexpr int kReaderApiVersion = 1;

// Where the HEVC decoder configuration record keeps the chroma format, in
// the low bits of its byte.
constexpr qsizetype kHevcChromaFormatAt = 16;
constexpr int kHevcChroma444 = 3;
constexpr int kHevcMonochrome = 0;
constexpr int kLeastBitDepth = 8;

QIODevice *deviceOf(void *userdata)
{
    return static_cast<QIODevice *>(userdata);
}

// libheif reads the file through the handler's device, box by box, seeking
// past the coded data: the device is never read whole.
const heif_reader kDeviceReader = {
    kReaderApiVersion,
    [](void *device) -> int64_t { return deviceOf(device)->pos(); },
    [](void *data, size_t size, void *device) -> int {
        // libheif expects all the bytes or a failure, so a short read counts as an error.
        return deviceOf(device)->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : -1;
    },
    [](int64_t position, void *device) -> int { return deviceOf(device)->seek(position) ? 0 : -1; },
    [](int64_t target, void *device) {
        // The file is complete from the start, so the answer is given at once, with no waiting for
        // more data.
        return target <= deviceOf(device)->size() ? heif_reader_grow_status_size_reached
                                                  : heif_reader_grow_status_size_beyond_eof;
    },
};

} // namespace

void HeifImageHandler::ContextDeleter::operator()(heif_context *context) const
{
    heif_context_free(context);
}

void HeifImageHandler::HandleDeleter::operator()(heif_image_handle *handle) const
{
    heif_image_handle_release(handle);
}

HeifImageHandler::HeifImageHandler() = default;
// Members are destroyed in reverse order of declaration, so the handle is released before the
// context it came from.
HeifImageHandler::~HeifImageHandler() = default;

bool HeifImageHandler::canRead() const
{
    if (!device())
        return false;
    // Peeking leaves the position alone, but it looks from wherever the device stands, so that has
    // to be the start of the file.
    const QByteArray head = device()->peek(kTypeBoxBytes);
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()))
        == heif_filetype_yes_supported;
}

bool HeifImageHandler::parse() const
{
    if (_parsed)
        return bool(_primary);
    // Set before the work begins, so a failure is remembered too and later calls return false
    // without reading again.
    _parsed = true;
    if (!canRead())
        return false;
    const std::optional<HeifBoxes> boxes = HeifBoxes::read(device());
    // Reading the boxes has moved the device; libheif starts from the current position and needs
    // the beginning.
    if (!boxes || !device()->seek(0))
        return false;
    _boxes = *boxes;
    _context.reset(heif_context_alloc());
    if (!_context || heif_context_read_from_reader(_context.get(), &kDeviceReader, device(), nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(_context.get(), &primary).code != heif_error_Ok)
        return false;
    _primary.reset(primary);
    return true;
}

bool HeifImageHandler::read(QImage *image)
{
    if (!parse())
        return false;
    const bool alpha = heif_image_handle_has_alpha_channel(_primary.get());
    heif_decoding_options *options = heif_decoding_options_alloc();
    if (!options)
        return false;
    // Keeps libheif from applying turns, mirroring and cropping; the orientation is reported
    // separately and would otherwise be applied twice.
    options->ignore_transformations = 1;
    heif_image *decoded = nullptr;
    const heif_error decode = heif_decode_image(_primary.get(), &decoded, heif_colorspace_RGB,
                                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                                options);
    heif_decoding_options_free(options);
    if (decode.code != heif_error_Ok)
        return false;
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const QSize size(heif_image_get_width(decoded, heif_channel_interleaved),
                     heif_image_get_height(decoded, heif_channel_interleaved));
    // Pixels of another size than the one reported are refused, because callers check their limits
    // against the reported size.
    const bool asParsed = pixels != nullptr && size == parsedSize();
    if (asParsed) {
        // This QImage only wraps libheif's buffer, with its row length, so the copy has to be made
        // before the release below.
        const QImage full(pixels, size.width(), size.height(), stride,
                          alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        *image = reducedCopy(full, scaledSize());
    }
    heif_image_release(decoded);
    return asParsed && !image->isNull();
}

std::optional<QSize> HeifImageHandler::parsedSize() const
{
    if (!parse())
        return std::nullopt;
    // The 'ispe' box's size, of the picture as stored, before it is turned.
    const QSize declared(heif_image_handle_get_ispe_width(_primary.get()),
                         heif_image_handle_get_ispe_height(_primary.get()));
    return decidingSize(declared, _boxes.codedSize);
}

// Falls back to no transformation when the file cannot be parsed.
QImageIOHandler::Transformations HeifImageHandler::parsedOrientation() const
{
    return parse() ? isoMediaOrientation(_boxes.quarterTurns, _boxes.mirror) : TransformationNone;
}

std::optional<ParsedPictureHandler::Coding> HeifImageHandler::parsedCoding() const
{
    if (!parse())
        return std::nullopt;
    Coding coding;
    // A depth under 8, a negative error value included, counts as 8.
    coding.bitDepth = std::max(kLeastBitDepth, heif_image_handle_get_luma_bits_per_pixel(_primary.get()));
    coding.alpha = heif_image_handle_has_alpha_channel(_primary.get());
    // Without a configuration, it is counted as the costlier chroma.
    const QByteArray &configuration = _boxes.hevcConfiguration;
    // The record has to be at least 17 bytes long for byte 16 to exist. The mask keeps the two low
    // bits: 0xFD gives 1, which is not full chroma.
    const int chroma
        = configuration.size() > kHevcChromaFormatAt ? configuration[kHevcChromaFormatAt] & 3 : kHevcChroma444;
    // Monochrome is put with 4:4:4 here, although it has no chroma planes.
    coding.fullChroma = chroma == kHevcChroma444 || chroma == kHevcMonochrome;
    return coding;
}

} // namespace platform
