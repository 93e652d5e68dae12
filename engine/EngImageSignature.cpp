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

namespace {

// Below this the loader read nothing, or an empty picture.
constexpr double kSmallestWidth = 0.001;

QSize thumbnailSizeFor(platform::Size resolution)
{
    const double height = resolution.height * EngImageSignature::kThumbnailWidth / resolution.width;
    return QSize(EngImageSignature::kThumbnailWidth, std::max(1, static_cast<int>(std::lround(height))));
}

} // namespace

std::shared_ptr<EngImageSignature> EngImageSignature::initWithPathFile_withContext(const QString &path,
                                                                                   const SigContext_ *context)
{
    std::shared_ptr<EngImageSignature> record(new EngImageSignature);
    record->_pathfile = path;
    sig_signature_init(context, &record->_feature);
    sig_histogram_clear(context, &record->_histogram);
    record->_context = context;
    // Taken before the file is read, so that a change made while it is read
    // also shows.
    record->_nameStamp = platform::FileSystem::nameStamp(path);

    // The header is read before any decoder runs: its size refuses a picture
    // over the limits before it costs memory, and sets the thumbnail's size so
    // that the thumbnail can be made from the rows as they are decoded.
    const std::optional<QSize> declared = platform::ImageLoader::declaredSize(path);
    std::optional<platform::Size> resolution;
    if (declared && platform::ImageLoader::withinLimits(*declared))
        resolution = platform::Size{double(declared->width()), double(declared->height())};
    QSize thumbnailSize;
    if (resolution && std::fabs(resolution->width) >= kSmallestWidth)
        thumbnailSize = thumbnailSizeFor(*resolution);
    EngThumbnail thumbnail(thumbnailSize);
    const SigRowVisitor_ thumbnailRows = thumbnail.rowVisitor();

    const QByteArray bytes = platform::pathToBytes(path);
    if (declaresOversizedPicture(path, declared, context)
        || sig_fill_signature_from_file_visiting(context, &record->_feature, &record->_histogram, bytes.constData(),
                                                 &thumbnailRows)
            != 0) {
        platform::log(QStringLiteral("Unable to read [%1], please check image").arg(path));
        return nullptr;
    }
    const QImage thumbnailImage = thumbnail.image();
    if (thumbnailImage.isNull())
        return nullptr;
    record->_thumbnail = EngThumbnailCache::compress(thumbnailImage);
    record->_resolution = *resolution;
    record->_size = platform::FileSystem::fileSize(path);
    record->_icon = platform::FileIcon::forFile(path);
    record->_featureNorm = sig_signature_norm(context, &record->_feature);
    return record;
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
