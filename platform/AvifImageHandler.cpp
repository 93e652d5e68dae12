#include "AvifImageHandler.h"

#include "platform/PictureTransform.h"

#include <avif/avif.h>

#include <QImage>

namespace platform {

namespace {

// The type box and its brands.
constexpr qint64 kTypeBoxBytes = 64;

// libavif takes each box it parses whole, in one read. The boxes that
// describe a picture take kilobytes; a hostile file may claim gigabytes for
// one of them, so no read of the parse may take more than this. Reads of the
// coded data, once the picture's size has been accepted, may.
constexpr qint64 kLargestParseRead = qint64(16) << 20;

struct DeviceIO {
    avifIO io; // first: libavif hands this back to read
    QIODevice *device;
    QByteArray *lent;
    qint64 largestRead;
};

avifResult readDevice(avifIO *io, uint32_t, uint64_t offset, size_t size, avifROData *out)
{
    auto *source = reinterpret_cast<DeviceIO *>(io);
    const qint64 length = source->device->size();
    if (offset > uint64_t(length))
        return AVIF_RESULT_IO_ERROR;
    const qint64 wanted = qMin(qint64(size), length - qint64(offset));
    if (wanted > source->largestRead || !source->device->seek(qint64(offset)))
        return AVIF_RESULT_IO_ERROR;
    *source->lent = source->device->read(wanted);
    if (source->lent->size() != wanted)
        return AVIF_RESULT_IO_ERROR;
    out->data = reinterpret_cast<const uint8_t *>(source->lent->constData());
    out->size = size_t(source->lent->size());
    return AVIF_RESULT_OK;
}

void destroyDeviceIO(avifIO *io)
{
    delete reinterpret_cast<DeviceIO *>(io);
}

} // namespace

void AvifImageHandler::DecoderDeleter::operator()(avifDecoder *decoder) const
{
    avifDecoderDestroy(decoder);
}

AvifImageHandler::AvifImageHandler() = default;
AvifImageHandler::~AvifImageHandler() = default;

bool AvifImageHandler::canRead() const
{
    if (!device())
        return false;
    const QByteArray head = device()->peek(kTypeBoxBytes);
    const avifROData bytes{reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())};
    return avifPeekCompatibleFileType(&bytes) == AVIF_TRUE;
}

bool AvifImageHandler::parse() const
{
    if (_parsed)
        return bool(_decoder);
    _parsed = true;
    if (!canRead())
        return false;
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
    if (!decoder)
        return false;
    // Metadata is not shown; not reading it keeps a hostile file's huge
    // metadata out of memory.
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    auto *io = new DeviceIO{{destroyDeviceIO, readDevice, nullptr, uint64_t(device()->size()), AVIF_FALSE, nullptr},
                            device(), &_lent, kLargestParseRead};
    avifDecoderSetIO(decoder.get(), &io->io); // the decoder owns it from here
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return false;
    _decoder = std::move(decoder);
    return true;
}

bool AvifImageHandler::read(QImage *image)
{
    if (!parse())
        return false;
    // Asked to decode: the picture's size has been accepted.
    reinterpret_cast<DeviceIO *>(_decoder->io)->largestRead = device()->size();
    if (avifDecoderNextImage(_decoder.get()) != AVIF_RESULT_OK)
        return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, _decoder->image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    avifRGBImageAllocatePixels(&rgb);
    if (avifImageYUVToRGB(_decoder->image, &rgb) == AVIF_RESULT_OK) {
        const QImage full(rgb.pixels, int(rgb.width), int(rgb.height), int(rgb.rowBytes), QImage::Format_RGBA8888);
        *image = reducedCopy(full, scaledSize());
    }
    avifRGBImageFreePixels(&rgb);
    return !image->isNull();
}

std::optional<QSize> AvifImageHandler::parsedSize() const
{
    if (!parse())
        return std::nullopt;
    return QSize(int(_decoder->image->width), int(_decoder->image->height));
}

} // namespace platform
