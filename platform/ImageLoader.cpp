#include "ImageLoader.h"

#include "platform/AvifImageHandler.h"
#include "platform/FileSystem.h"
#include "platform/HeifImageHandler.h"
#include "platform/OpenFile.h"
#include "platform/PictureTransform.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Qt refuses decodes above its own allocation limit (256 MiB by default),
// which a 10000 x 10000 picture at 4 bytes per pixel exceeds. Our own header
// check bounds what is decoded, so the limit is raised to exactly what the
// largest accepted picture needs.
constexpr int kBytesPerPixel = 4;
constexpr int kAllocationLimitMiB =
    (ImageLoader::kLargestSide * ImageLoader::kLargestSide * qint64(kBytesPerPixel) + (1 << 20) - 1) >> 20;

void raiseAllocationLimitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMiB); });
}

// The formats of the pictures the program reads that Qt has readers for.
// Only their readers are asked, each after a look at the file's leading
// bytes: letting every installed plugin guess the format would let, say, a
// compressed vector drawing named like a picture be parsed at any cost.
constexpr const char *kPictureFormats[] = {"png", "jpeg", "gif", "tiff", "bmp", "webp"};

// Enough of a file's first bytes to tell the formats above apart.
constexpr qint64 kLeadingBytes = 12;

// The format of kPictureFormats whose signature the file's first bytes hold,
// when one does. Its reader is asked first: the others' readers recognise
// only their own signatures, which no two formats share, so asking them
// first would only cost a reader and a plugin lookup each for every picture.
const char *formatStartingLike(const QByteArray &head)
{
    using namespace Qt::Literals::StringLiterals;
    if (head.startsWith("\x89PNG\r\n\x1a\n"_ba))
        return "png";
    if (head.startsWith("\xff\xd8"_ba))
        return "jpeg";
    if (head.startsWith("GIF8"_ba))
        return "gif";
    if (head.startsWith("II*\0"_ba) || head.startsWith("MM\0*"_ba))
        return "tiff";
    if (head.startsWith("BM"_ba))
        return "bmp";
    if (head.startsWith("RIFF"_ba) && head.mid(8, 4) == "WEBP"_ba)
        return "webp";
    return nullptr;
}

// The readers of the formats Qt has none for, asked after Qt's. AVIF first:
// an AVIF file is also a HEIF file by its brands.
std::unique_ptr<ParsedPictureHandler> ownHandlerFor(QIODevice *device)
{
    std::unique_ptr<ParsedPictureHandler> handlers[] = {std::make_unique<AvifImageHandler>(),
                                                        std::make_unique<HeifImageHandler>()};
    for (std::unique_ptr<ParsedPictureHandler> &handler : handlers) {
        handler->setDevice(device);
        if (device->seek(0) && handler->canRead())
            return std::move(handler);
    }
    return nullptr;
}

// Where a header declares the picture's size, in every format but TIFF, whose
// directory may follow the pixels: asking for the size reads no further. A
// reader that finds the size by scanning (GIF) then stops there instead of
// at the end of a file of gigabytes.
constexpr qint64 kHeaderBytes = qint64(16) << 20;
constexpr const char *kFormatWithHeaderAnywhere = "tiff";

// The first bytes of a file, as a device of their own.
class FilePrefix : public QIODevice {
public:
    FilePrefix(QFile &file, qint64 length) : _file(file), _length(length)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return _length; }
    bool seek(qint64 position) override { return QIODevice::seek(position) && _file.seek(position); }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        const qint64 left = _length - _file.pos();
        return left > 0 ? _file.read(data, std::min(most, left)) : 0;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &_file;
    qint64 _length;
};

// Whether the reader will only be asked for the size, or also decode.
enum class Use { SizeOnly, Decode };

// A reader of the supported formats that recognises the open file, with the
// size and orientation its header declares: Qt's reader of the format, or
// one of our own.
struct CheckedReader {
    QFile file;
    std::unique_ptr<FilePrefix> prefix;
    std::unique_ptr<QImageReader> reader;
    std::unique_ptr<QImageIOHandler> handler;
    // The size of the picture as stored, before it is turned upright.
    QSize declared;
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    // Told by our own readers only.
    std::optional<ParsedPictureHandler::Coding> coding;
    bool recognised = false;
    // Recognised and within the limits: safe to decode.
    bool ok = false;

    CheckedReader(const QString &path, Use use)
    {
        if (FileSystem::openRegularFile(path, file))
            recognise(use);
    }

    CheckedReader(const OpenFile &opened, Use use)
    {
        if (opened.readFromStart(file))
            recognise(use);
    }

    QSize upright() const { return orientedSize(declared, orientation); }

    // The picture upright, reduced to `scaled` (an upright size) when valid.
    QImage read(QSize scaled)
    {
        const QSize stored = orientedSize(scaled, orientation); // a quarter turn is its own inverse here
        QImage picture;
        if (reader) {
            if (scaled.isValid())
                reader->setScaledSize(stored);
            picture = reader->read();
        } else {
            if (scaled.isValid())
                handler->setOption(QImageIOHandler::ScaledSize, stored);
            if (!handler->read(&picture))
                return {};
        }
        return oriented(std::move(picture), orientation);
    }

private:
    QIODevice *deviceFor(const char *format, Use use)
    {
        if (use == Use::Decode || std::strcmp(format, kFormatWithHeaderAnywhere) == 0)
            return &file;
        prefix = std::make_unique<FilePrefix>(file, std::min(file.size(), kHeaderBytes));
        return prefix.get();
    }

    bool recogniseByQt(Use use)
    {
        if (!file.seek(0))
            return false;
        std::array formats = std::to_array(kPictureFormats);
        if (const char *likely = formatStartingLike(file.read(kLeadingBytes))) {
            const auto found = std::find_if(formats.begin(), formats.end(),
                                            [likely](const char *format) { return std::strcmp(format, likely) == 0; });
            std::rotate(formats.begin(), found, found + 1);
        }
        for (const char *format : formats) {
            if (!file.seek(0))
                return false;
            reader = std::make_unique<QImageReader>(deviceFor(format, use), format);
            reader->setAutoDetectImageFormat(false);
            reader->setAutoTransform(false);
            if (reader->canRead()) {
                declared = reader->size();
                orientation = reader->transformation();
                return true;
            }
            reader.reset();
        }
        return false;
    }

    bool recogniseByOwnReaders()
    {
        // Their parse reads boxes only, wherever they are in the file.
        std::unique_ptr<ParsedPictureHandler> own = ownHandlerFor(&file);
        if (!own)
            return false;
        declared = own->option(QImageIOHandler::Size).toSize();
        orientation = QImageIOHandler::Transformations(own->option(QImageIOHandler::ImageTransformation).toInt());
        coding = own->parsedCoding();
        handler = std::move(own);
        return true;
    }

    void recognise(Use use)
    {
        raiseAllocationLimitOnce();
        if (!recogniseByQt(use) && !recogniseByOwnReaders())
            return;
        recognised = declared.isValid();
        ok = recognised && ImageLoader::withinLimits(declared);
    }
};

std::optional<QSize> declaredBy(const CheckedReader &checked)
{
    if (!checked.recognised)
        return std::nullopt;
    return checked.declared;
}

} // namespace

std::optional<QSize> ImageLoader::declaredSize(const QString &path)
{
    return declaredBy(CheckedReader(path, Use::SizeOnly));
}

std::optional<QSize> ImageLoader::declaredSize(const OpenFile &file)
{
    return declaredBy(CheckedReader(file, Use::SizeOnly));
}

std::optional<ImageLoader::Header> ImageLoader::header(const OpenFile &file)
{
    const CheckedReader checked(file, Use::SizeOnly);
    if (!checked.recognised)
        return std::nullopt;
    return Header{checked.declared, checked.orientation, checked.coding};
}

bool ImageLoader::withinLimits(QSize declared)
{
    return declared.isValid() && declared.width() <= kLargestSide && declared.height() <= kLargestSide;
}

std::optional<Size> ImageLoader::pictureSize(const QString &path)
{
    CheckedReader checked(path, Use::SizeOnly);
    if (!checked.ok)
        return std::nullopt;
    const QSize upright = checked.upright();
    return Size{double(upright.width()), double(upright.height())};
}

QImage ImageLoader::load(const QString &path, QSize bound)
{
    CheckedReader checked(path, Use::Decode);
    if (!checked.ok)
        return {};
    const QSize upright = checked.upright();
    const bool reduce = bound.isValid() && (upright.width() > bound.width() || upright.height() > bound.height());
    return checked.read(reduce ? upright.scaled(bound, Qt::KeepAspectRatio) : QSize());
}

QImage ImageLoader::thumbnail(const QString &path, int width)
{
    CheckedReader checked(path, Use::Decode);
    const QSize upright = checked.upright();
    if (!checked.ok || upright.width() <= 0)
        return {};
    const int height = qMax(1, qRound(double(upright.height()) * width / upright.width()));
    return checked.read(QSize(width, height));
}

} // namespace platform
