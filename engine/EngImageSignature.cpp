#include "engine/EngImageSignature.h"

#include "engine/EngFileFacts.h"
#include "engine/EngPixelFacts.h"
#include "engine/EngThumbnail.h"
#include "engine/EngThumbnailCache.h"
#include "platform/ByteSizeText.h"
#include "platform/FileSystem.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/PictureTransform.h"
#include "src/distance.h"
#include "src/picture_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Below this the loader read nothing, or an empty picture.
constexpr double kSmallestWidth = 0.001;

// A thumbnail is kThumbnailWidth wide, its height in proportion, but never
// taller than this many widths: a picture one pixel wide and thousands high
// gets a narrow strip, not a strip of millions of pixels.
constexpr int kTallestThumbnailInWidths = 8;

QSize thumbnailSizeFor(platform::Size resolution)
{
    constexpr int kWidth = EngImageSignature::kThumbnailWidth;
    constexpr int kTallest = kWidth * kTallestThumbnailInWidths;
    const double height = resolution.height * kWidth / resolution.width;
    if (height <= kTallest)
        return QSize(kWidth, std::max(1, static_cast<int>(std::lround(height))));
    const double width = resolution.width * kTallest / resolution.height;
    return QSize(std::max(1, static_cast<int>(std::lround(width))), kTallest);
}

// The size the platform loader read from the header or, when that loader
// cannot tell, the size libgd's most lenient readers would allocate.
std::optional<SigPictureSize_> declaredPictureSize(const platform::OpenFile &file, const std::optional<QSize> &declared)
{
    if (declared)
        return SigPictureSize_{static_cast<std::uint32_t>(declared->width()),
                               static_cast<std::uint32_t>(declared->height())};
    SigPictureSize_ size{};
    if (sig_declared_size_from(file.descriptor(), &size.width, &size.height) != 0)
        return std::nullopt;
    return size;
}

// No supported format needs more than this many bytes per declared pixel
// (uncompressed, 16-bit channels with alpha), nor more than the slack for its
// headers, tables and metadata. A reader is stopped there: a file that holds
// far more than its picture needs (a sparse file of gigabytes) costs no more
// than one that holds just the picture.
constexpr std::uint64_t kMostBytesPerPixel = 16;
constexpr std::uint64_t kHeaderSlack = std::uint64_t(16) << 20;

std::uint64_t readLimit(std::uint64_t fileSize, const std::optional<SigPictureSize_> &declared)
{
    if (!declared)
        return fileSize;
    const std::uint64_t needed = std::uint64_t(declared->width) * declared->height * kMostBytesPerPixel + kHeaderSlack;
    return std::min(fileSize, needed);
}

// WebP, HEIF and AVIF keep the picture's size in a header that the platform
// loader parses as every decoder of theirs does. When it finds none there,
// libgd would fail on the same header, but only after taking the whole file
// into memory, which for a hostile file may be gigabytes.
bool hidesItsSize(const platform::OpenFile &file, const std::optional<QSize> &declared)
{
    return !declared && sig_modern_format_from(file.descriptor()) != SIG_FORMAT_OTHER;
}

// The largest picture a record is made of: the context's limits, within
// what the platform loader shows.
SigPictureSize_ largestSigned(const SigContext_ *context)
{
    const auto side = static_cast<std::uint32_t>(platform::ImageLoader::kLargestSide);
    return SigPictureSize_{std::min(context->max_width, side), std::min(context->max_height, side)};
}

EngPictureFacts factsOf(const EngPixelFacts &pixels, const EngFileFacts &file)
{
    return EngPictureFacts{pixels.pixelHash(), pixels.colours(file.paletteFormat), file.quality, file.cameraMetadata,
                           file.takenSeconds};
}

} // namespace

std::shared_ptr<EngImageSignature> EngImageSignature::initWithPathFile_withContext(const QString &path,
                                                                                   const SigContext_ *context)
{
    // Taken before the file is read, so that a change made while it is read
    // also shows.
    EngPictureFile picture{path, {}, platform::FileSystem::nameStamp(path)};
    picture.file = platform::OpenFile::openRegular(path);
    if (!picture.file.isOpen()) {
        platform::log(QStringLiteral("Unable to read [%1], please check image").arg(path));
        return nullptr;
    }
    return initWithPictureFile_withContext(picture, context);
}

std::shared_ptr<EngImageSignature> EngImageSignature::initWithPictureFile_withContext(const EngPictureFile &picture,
                                                                                      const SigContext_ *context,
                                                                                      EngScanReport *report)
{
    std::shared_ptr<EngImageSignature> record = makeEmpty(picture, context);

    // The header is read before any decoder runs: its size refuses a picture
    // over the limits before it costs memory, and sets the thumbnail's size so
    // that the thumbnail can be made from the rows as they are decoded. The
    // signature and the rows are the pixels as stored; what the views show of
    // the picture is upright, so the thumbnail is sized upright, made in the
    // stored orientation and then turned.
    const std::optional<platform::ImageLoader::Header> header = platform::ImageLoader::header(picture.file);
    const std::optional<QSize> declared = header ? std::optional(header->size) : std::nullopt;
    std::optional<platform::Size> resolution;
    if (declared && platform::ImageLoader::withinLimits(*declared)) {
        const QSize upright = platform::orientedSize(*declared, header->orientation);
        resolution = platform::Size{double(upright.width()), double(upright.height())};
    }
    QSize thumbnailSize;
    if (resolution && std::fabs(resolution->width) >= kSmallestWidth)
        thumbnailSize = platform::orientedSize(thumbnailSizeFor(*resolution), header->orientation);
    // HEIF and AVIF decoders may decode another picture than the boxes declare.
    EngThumbnail thumbnail(thumbnailSize, header && header->coding ? header->size : QSize());
    const SigRowVisitor_ thumbnailRows = thumbnail.rowVisitor();
    EngPixelFacts pixelFacts(&thumbnailRows);
    const SigRowVisitor_ rows = pixelFacts.rowVisitor();

    SigHistogram_ histogram;
    sig_histogram_clear(context, &histogram);
    SigPictureSize_ size{};
    SigStatus_ status = SIG_TOO_LARGE;
    if (declared && !resolution) {
        // Larger than the platform loader shows: its record could show
        // nothing of it.
        size = *declaredPictureSize(picture.file, declared);
    } else {
        status = fillSignature(picture.file, picture.path, declared, context, &record->_feature, &histogram, &rows,
                               &size);
    }
    if (status == SIG_OK && thumbnail.pictureSizeDiffered())
        status = SIG_DAMAGED;
    if (status != SIG_OK) {
        platform::log(QStringLiteral("Unable to read [%1], please check image").arg(picture.path));
        if (report)
            report->add(picture.path, EngScanReport::pictureReason(status, size, largestSigned(context)));
        return nullptr;
    }
    const QImage thumbnailImage = thumbnail.image();
    if (thumbnailImage.isNull())
        return nullptr;
    record->_histogram = EngCompactHistogram(histogram);
    record->_thumbnail = EngThumbnailCache::compress(platform::oriented(thumbnailImage, header->orientation));
    record->_resolution = *resolution;
    record->_size = picture.file.size();
    record->_facts = factsOf(pixelFacts, EngFileFacts::read(picture.file));
    record->finish(context, platform::FileIcon::forOpenFile(picture.path, picture.file));
    return record;
}

std::shared_ptr<EngImageSignature>
EngImageSignature::initWithPictureFile_storedPicture(const EngPictureFile &picture, const SigContext_ *context,
                                                     const EngStoredPicture &stored,
                                                     std::optional<StoredRow> storedRow)
{
    const auto length = static_cast<std::uint64_t>(stored.signature.size());
    if (length == 0 || length != sig_difference_count(context))
        return nullptr;
    std::shared_ptr<EngImageSignature> record = makeEmpty(picture, context);
    record->_feature.vec = static_cast<std::int8_t *>(std::malloc(length));
    if (record->_feature.vec == nullptr)
        return nullptr;
    std::memcpy(record->_feature.vec, stored.signature.constData(), length);
    record->_feature.sizeof_vec = length;
    record->_histogram = stored.histogram;
    if (storedRow)
        record->_storedRow = std::move(storedRow);
    else
        record->_thumbnail = stored.thumbnail;
    record->_resolution = stored.resolution;
    record->_size = stored.size;
    record->_facts = stored.facts;
    // The file is the one signed, unchanged: its contents tell the same type.
    record->finish(context, stored.icon);
    return record;
}

EngStoredPicture EngImageSignature::storedPicture() const
{
    return EngStoredPicture{
        QByteArray(reinterpret_cast<const char *>(_feature.vec), static_cast<qsizetype>(_feature.sizeof_vec)),
        compactHistogram(), compressedThumbnail(), _resolution, _size, _icon, _facts};
}

std::shared_ptr<EngImageSignature> EngImageSignature::makeEmpty(const EngPictureFile &picture,
                                                                const SigContext_ *context)
{
    std::shared_ptr<EngImageSignature> record(new EngImageSignature);
    record->_pathfile = picture.path;
    sig_signature_init(context, &record->_feature);
    record->_context = context;
    record->_nameStamp = picture.nameStamp;
    return record;
}

// What every record gets once its signature and picture parts are in.
void EngImageSignature::finish(const SigContext_ *context, const platform::FileIcon &icon)
{
    _icon = icon;
    _featureNorm = sig_signature_norm(context, &_feature);
}

SigStatus_ EngImageSignature::fillSignature(const platform::OpenFile &file, const QString &path,
                                            const std::optional<QSize> &declared, const SigContext_ *context,
                                            SigSignature_ *signature, SigHistogram_ *histogram,
                                            const SigRowVisitor_ *visitor, SigPictureSize_ *size)
{
    if (!file.isOpen())
        return SIG_UNREADABLE;
    const std::optional<SigPictureSize_> declaredSize = declaredPictureSize(file, declared);
    if (declaredSize && size != nullptr)
        *size = *declaredSize;
    if (declaresOversizedPicture(file, declared, context))
        return SIG_TOO_LARGE;
    if (hidesItsSize(file, declared))
        return SIG_DAMAGED;
    const QByteArray name = platform::pathToBytes(path);
    const SigPictureFile_ picture{file.descriptor(), name.constData(), readLimit(file.size(), declaredSize)};
    return sig_fill_signature_from_open_file_visiting(context, signature, histogram, &picture, visitor, size);
}

bool EngImageSignature::declaresOversizedPicture(const platform::OpenFile &file, const std::optional<QSize> &declared,
                                                 const SigContext_ *context)
{
    const std::optional<SigPictureSize_> size = declaredPictureSize(file, declared);
    return size && (size->width > context->max_width || size->height > context->max_height);
}

EngImageSignature::~EngImageSignature()
{
    EngThumbnailCache::forget(this);
    sig_signature_release(_context, &_feature);
}

std::int64_t EngImageSignature::modifiedNanoseconds() const
{
    std::lock_guard guard(_heldLock);
    return _nameStamp ? _nameStamp->modifiedNanoseconds : 0;
}

bool EngImageSignature::fileUnchanged() const
{
    const std::optional<platform::NameStamp> now = platform::FileSystem::nameStamp(_pathfile);
    std::lock_guard guard(_heldLock);
    return _nameStamp && now == _nameStamp;
}

void EngImageSignature::noteMovedBack()
{
    const std::optional<platform::NameStamp> now = platform::FileSystem::nameStamp(_pathfile);
    std::lock_guard guard(_heldLock);
    if (!_nameStamp || !now)
        return;
    platform::NameStamp contents = *now;
    contents.changedNanoseconds = _nameStamp->changedNanoseconds;
    if (contents == *_nameStamp)
        _nameStamp = now;
}

QImage EngImageSignature::contents() const
{
    return EngThumbnailCache::decoded(this, [this] { return compressedThumbnail(); });
}

QByteArray EngImageSignature::compressedThumbnail() const
{
    {
        std::lock_guard guard(_heldLock);
        if (!_storedRow)
            return _thumbnail;
    }
    const std::optional<EngStoredPicture> again = readAgain();
    return again ? again->thumbnail : QByteArray();
}

SigHistogram_ EngImageSignature::histogram() const
{
    return compactHistogram().expanded();
}

EngCompactHistogram EngImageSignature::compactHistogram() const
{
    {
        std::lock_guard guard(_heldLock);
        if (_counts != Counts::InStore)
            return _histogram;
    }
    const std::optional<EngStoredPicture> again = readAgain();
    return again ? again->histogram : EngCompactHistogram();
}

void EngImageSignature::keepColourCountsInStore()
{
    std::lock_guard guard(_heldLock);
    if (_counts == Counts::Held)
        _counts = Counts::HeldUntilStored;
    letCountsGoIfStored();
}

void EngImageSignature::keepColourCountsInMemory()
{
    {
        std::lock_guard guard(_heldLock);
        if (_counts != Counts::InStore) {
            _counts = Counts::Held;
            return;
        }
    }
    const std::optional<EngStoredPicture> again = readAgain();
    if (!again)
        return;
    std::lock_guard guard(_heldLock);
    _histogram = again->histogram;
    _counts = Counts::Held;
}

void EngImageSignature::keptInStore(StoredRow row)
{
    std::lock_guard guard(_heldLock);
    _storedRow = std::move(row);
    _thumbnail = QByteArray();
    letCountsGoIfStored();
}

// Called with _heldLock held.
void EngImageSignature::letCountsGoIfStored()
{
    if (_counts != Counts::HeldUntilStored || !_storedRow)
        return;
    _histogram = EngCompactHistogram();
    _counts = Counts::InStore;
}

// What the store's row keeps of the record. A store lets go of its rows when
// told to forget them or when it meets a damaged file; the picture is then
// read again, as when it was signed, while it is unchanged.
std::optional<EngStoredPicture> EngImageSignature::readAgain() const
{
    std::optional<StoredRow> row;
    {
        std::lock_guard guard(_heldLock);
        row = _storedRow;
    }
    if (row) {
        if (std::optional<EngStoredPicture> kept = row->store->picture(_pathfile, row->row))
            return kept;
    }
    if (!fileUnchanged())
        return std::nullopt;
    const std::shared_ptr<EngImageSignature> again = initWithPathFile_withContext(_pathfile, _context);
    if (!again)
        return std::nullopt;
    return again->storedPicture();
}

std::size_t EngImageSignature::memoryUse() const
{
    std::size_t held = 0;
    {
        std::lock_guard guard(_heldLock);
        held = _histogram.memoryUse() - sizeof(_histogram) + static_cast<std::size_t>(_thumbnail.capacity());
    }
    return sizeof(*this) + static_cast<std::size_t>(_pathfile.capacity()) * sizeof(QChar) + _feature.sizeof_vec
        + held;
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
