#include "engine/EngImageSignature.h"

#include "engine/EngThumbnail.h"
#include "engine/EngThumbnailCache.h"
#include "platform/ByteSizeText.h"
#include "platform/FileSystem.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "src/distance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Below this the loader read nothing, or an empty picture.
constexpr double kSmallestWidth = 0.001;

// Keeps the decoded picture long enough to make the thumbnail from it once
// the loader has told the size to make it at.
struct DecodedPicture {
    gdImagePtr picture = nullptr;
    QImage thumbnail;
    QSize thumbnailSize;
};

QSize thumbnailSizeFor(platform::Size resolution)
{
    const double height = resolution.height * EngImageSignature::kThumbnailWidth / resolution.width;
    return QSize(EngImageSignature::kThumbnailWidth, std::max(1, static_cast<int>(std::lround(height))));
}

void makeThumbnail(gdImagePtr picture, void *user)
{
    auto *decoded = static_cast<DecodedPicture *>(user);
    decoded->thumbnail = EngThumbnail::fromPicture(picture, decoded->thumbnailSize);
}

} // namespace

std::shared_ptr<EngImageSignature> EngImageSignature::initWithPathFile_withContext(const QString &path,
                                                                                   const SigContext_ *context)
{
    std::shared_ptr<EngImageSignature> record = makeEmpty(path, context);

    // The header is read before any decoder runs: its size refuses a picture
    // over the limits before it costs memory, and sets the thumbnail's size so
    // that the thumbnail can be made from the decoded pixels.
    const std::optional<QSize> declared = platform::ImageLoader::declaredSize(path);
    std::optional<platform::Size> resolution;
    if (declared && platform::ImageLoader::withinLimits(*declared))
        resolution = platform::Size{double(declared->width()), double(declared->height())};
    DecodedPicture decoded;
    if (resolution && std::fabs(resolution->width) >= kSmallestWidth)
        decoded.thumbnailSize = thumbnailSizeFor(*resolution);

    const QByteArray bytes = platform::pathToBytes(path);
    if (declaresOversizedPicture(path, declared, context)
        || sig_fill_signature_from_file_visiting(context, &record->_feature, &record->_histogram, bytes.constData(),
                                                 makeThumbnail, &decoded)
            != 0) {
        platform::log(QStringLiteral("Unable to read [%1], please check image").arg(path));
        return nullptr;
    }
    if (decoded.thumbnailSize.isEmpty() || decoded.thumbnail.isNull())
        return nullptr;
    record->_thumbnail = EngThumbnailCache::compress(decoded.thumbnail);
    record->_resolution = *resolution;
    record->_size = platform::FileSystem::fileSize(path);
    record->finish(path, context);
    return record;
}

std::shared_ptr<EngImageSignature> EngImageSignature::initWithPathFile_storedPicture(const QString &path,
                                                                                     const SigContext_ *context,
                                                                                     const EngStoredPicture &stored)
{
    const auto length = static_cast<std::uint64_t>(stored.signature.size());
    if (length == 0 || length != sig_difference_count(context))
        return nullptr;
    std::shared_ptr<EngImageSignature> record = makeEmpty(path, context);
    record->_feature.vec = static_cast<std::int8_t *>(std::malloc(length));
    if (record->_feature.vec == nullptr)
        return nullptr;
    std::memcpy(record->_feature.vec, stored.signature.constData(), length);
    record->_feature.sizeof_vec = length;
    record->_histogram = stored.histogram;
    record->_thumbnail = stored.thumbnail;
    record->_resolution = stored.resolution;
    record->_size = stored.size;
    record->finish(path, context);
    return record;
}

EngStoredPicture EngImageSignature::storedPicture() const
{
    return EngStoredPicture{
        QByteArray(reinterpret_cast<const char *>(_feature.vec), static_cast<qsizetype>(_feature.sizeof_vec)),
        _histogram, _thumbnail, _resolution, _size};
}

std::shared_ptr<EngImageSignature> EngImageSignature::makeEmpty(const QString &path, const SigContext_ *context)
{
    std::shared_ptr<EngImageSignature> record(new EngImageSignature);
    record->_pathfile = path;
    sig_signature_init(context, &record->_feature);
    sig_histogram_clear(context, &record->_histogram);
    record->_context = context;
    // Taken before the file is read, so that a change made while it is read
    // also shows.
    record->_nameStamp = platform::FileSystem::nameStamp(path);
    return record;
}

// What every record gets once its signature and picture parts are in.
void EngImageSignature::finish(const QString &path, const SigContext_ *context)
{
    _icon = platform::FileIcon::forFile(path);
    _featureNorm = sig_signature_norm(context, &_feature);
}

bool EngImageSignature::declaresOversizedPicture(const QString &path, const std::optional<QSize> &declared,
                                                 const SigContext_ *context)
{
    std::uint32_t width = 0, height = 0;
    if (declared) {
        width = static_cast<std::uint32_t>(declared->width());
        height = static_cast<std::uint32_t>(declared->height());
    } else if (sig_declared_size(platform::pathToBytes(path).constData(), &width, &height) != 0) {
        return false;
    }
    return width > context->max_width || height > context->max_height;
}

EngImageSignature::~EngImageSignature()
{
    EngThumbnailCache::forget(this);
    sig_signature_release(_context, &_feature);
}

bool EngImageSignature::fileUnchanged() const
{
    return _nameStamp && platform::FileSystem::nameStamp(_pathfile) == _nameStamp;
}

QImage EngImageSignature::contents() const
{
    return EngThumbnailCache::decoded(this, _thumbnail);
}

QString EngImageSignature::filename() const
{
    return platform::FileSystem::lastPathComponent(_pathfile);
}

QString EngImageSignature::sizeText() const
{
    return platform::byteSizeText(_size);
}

QString EngImageSignature::resolutionText() const
{
    return QString::asprintf("%.0fx%.0f", _resolution.width, _resolution.height);
}
