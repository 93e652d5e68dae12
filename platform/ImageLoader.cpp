#include "ImageLoader.h"

#include "platform/FileSystem.h"
#include "platform/OpenFile.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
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

// The formats of the pictures the program reads. Only their readers are
// asked, each after a look at the file's leading bytes: letting every
// installed plugin guess the format would let, say, a compressed vector
// drawing named like a picture be parsed at any cost.
constexpr const char *kPictureFormats[] = {"png", "jpeg", "gif", "tiff", "bmp"};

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
// size its header declares.
struct CheckedReader {
    QFile file;
    std::unique_ptr<FilePrefix> prefix;
    std::unique_ptr<QImageReader> reader;
    QSize declared;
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

private:
    QIODevice *deviceFor(const char *format, Use use)
    {
        if (use == Use::Decode || std::strcmp(format, kFormatWithHeaderAnywhere) == 0)
            return &file;
        prefix = std::make_unique<FilePrefix>(file, std::min(file.size(), kHeaderBytes));
        return prefix.get();
    }

    void recognise(Use use)
    {
        raiseAllocationLimitOnce();
        for (const char *format : kPictureFormats) {
            if (!file.seek(0))
                return;
            reader = std::make_unique<QImageReader>(deviceFor(format, use), format);
            reader->setAutoDetectImageFormat(false);
            reader->setAutoTransform(false);
            if (reader->canRead())
                break;
            reader.reset();
        }
        if (!reader)
            return;
        declared = reader->size();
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

bool ImageLoader::withinLimits(QSize declared)
{
    return declared.isValid() && declared.width() <= kLargestSide && declared.height() <= kLargestSide;
}

std::optional<Size> ImageLoader::pictureSize(const QString &path)
{
    CheckedReader checked(path, Use::SizeOnly);
    if (!checked.ok)
        return std::nullopt;
    return Size{double(checked.declared.width()), double(checked.declared.height())};
}

QImage ImageLoader::load(const QString &path, QSize bound)
{
    CheckedReader checked(path, Use::Decode);
    if (!checked.ok)
        return {};
    if (bound.isValid() && (checked.declared.width() > bound.width() || checked.declared.height() > bound.height()))
        checked.reader->setScaledSize(checked.declared.scaled(bound, Qt::KeepAspectRatio));
    return checked.reader->read();
}

QImage ImageLoader::thumbnail(const QString &path, int width)
{
    CheckedReader checked(path, Use::Decode);
    if (!checked.ok || checked.declared.width() <= 0)
        return {};
    const QSize declared = checked.declared;
    const int height = qMax(1, qRound(double(declared.height()) * width / declared.width()));
    checked.reader->setScaledSize(QSize(width, height));
    return checked.reader->read();
}

} // namespace platform
