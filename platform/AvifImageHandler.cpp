#include "AvifImageHandler.h"

#include "platform/CodedSize.h"
#include "platform/PictureTransform.h"

#include <avif/avif.h>

#include <QImage>

#include <algorithm>

namespace platform {

namespace {

// The type box and its brands.
constexpr qint64 kTypeBoxBytes = 64;

// libavif takes each box it parses whole, in one read. The boxes that
// describe a picture take kilobytes; a hostile file may claim gigabytes for
// one of them, so no read of the parse may take more than this. Reads of the
// coded data, once the picture's size has been accepted, may.
constexpr qint64 kLargestParseRead = qint64(16) << 20;

// The sequence header comes first in a frame's stream, after at most a
// temporal delimiter, and takes a few dozen bytes.
constexpr qint64 kSequenceHeaderBytes = 1024;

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
    _codedSize = codedSize();
    return true;
}

std::optional<QSize> AvifImageHandler::codedSize() const
{
    avifExtent extent{};
    if (avifDecoderNthImageMaxExtent(_decoder.get(), 0, &extent) != AVIF_RESULT_OK
        || extent.offset > uint64_t(device()->size()) || !device()->seek(qint64(extent.offset)))
        return std::nullopt;
    return av1CodedSize(device()->read(qint64(std::min(uint64_t(extent.size), uint64_t(kSequenceHeaderBytes)))));
}

bool AvifImageHandler::read(QImage *image)
{
    if (!parse())
        return false;
    // Asked to decode: the picture's size has been accepted.
    reinterpret_cast<DeviceIO *>(_decoder->io)->largestRead = device()->size();
    if (avifDecoderNextImage(_decoder.get()) != AVIF_RESULT_OK
        || QSize(int(_decoder->image->width), int(_decoder->image->height)) != parsedSize())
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
    return decidingSize(QSize(int(_decoder->image->width), int(_decoder->image->height)), _codedSize);
}

std::optional<ParsedPictureHandler::Coding> AvifImageHandler::parsedCoding() const
{
    if (!parse())
        return std::nullopt;
    const avifImage *image = _decoder->image;
    const bool fullChroma
        = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV444 || image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
    return Coding{int(image->depth), fullChroma, _decoder->alphaPresent == AVIF_TRUE};
}

QImageIOHandler::Transformations AvifImageHandler::parsedOrientation() const
{
    if (!parse())
        return TransformationNone;
    const avifImage *image = _decoder->image;
    const int turns = (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle & 3 : 0;
    std::optional<MirrorAxis> mirror;
    if (image->transformFlags & AVIF_TRANSFORM_IMIR)
        mirror = image->imir.mode == 0 ? MirrorAxis::TopToBottom : MirrorAxis::LeftToRight;
    return isoMediaOrientation(turns, mirror);
}

} // namespace platform
