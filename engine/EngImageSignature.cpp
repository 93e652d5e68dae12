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

// What the factories found of the picture, for the record to take.
struct EngImageSignature::Made {
    QString path;
    SigSignature_ feature{}; // the record's to release from now on
    platform::Size resolution;
    std::uint64_t size = 0;
    platform::FileIcon icon;
    EngPictureFacts facts;
    std::optional<platform::NameStamp> nameStamp;
    const SigContext_ *context = nullptr; // read while the record is made, never kept
};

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
    return initWithPictureFile_header_withContext(picture, platform::ImageLoader::header(picture.file), context,
                                                  report);
}

std::shared_ptr<EngImageSignature>
EngImageSignature::initWithPictureFile_header_withContext(const EngPictureFile &picture,
                                                          const std::optional<platform::ImageLoader::Header> &header,
                                                          const SigContext_ *context, EngScanReport *report)
{
    Made made{picture.path, {}, {}, picture.file.size(), {}, {}, picture.nameStamp, context};
    sig_signature_init(context, &made.feature);
    const auto refuse = [&] {
        sig_signature_release(context, &made.feature);
        return nullptr;
    };

    // The header is read before any decoder runs: its size refuses a picture
    // over the limits before it costs memory, and sets the thumbnail's size so
    // that the thumbnail can be made from the rows as they are decoded. The
    // signature and the rows are the pixels as stored; what the views show of
    // the picture is upright, so the thumbnail is sized upright, made in the
    // stored orientation and then turned.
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
        status = fillSignature(picture.file, picture.path, declared, context, &made.feature, &histogram, &rows, &size);
    }
    if (status == SIG_OK && thumbnail.pictureSizeDiffered())
        status = SIG_DAMAGED;
    if (status != SIG_OK) {
        platform::log(QStringLiteral("Unable to read [%1], please check image").arg(picture.path));
        if (report)
            report->add(picture.path, EngScanReport::pictureReason(status, size, largestSigned(context)));
        return refuse();
    }
    const QImage thumbnailImage = thumbnail.image();
    if (thumbnailImage.isNull())
        return refuse();
    made.resolution = *resolution;
    made.facts = factsOf(pixelFacts, EngFileFacts::read(picture.file));
    made.icon = platform::FileIcon::forOpenFile(picture.path, picture.file);
    return std::make_shared<EngImageSignature>(
        Key(), std::move(made), EngCompactHistogram(histogram),
        EngThumbnailCache::compress(platform::oriented(thumbnailImage, header->orientation)));
}

std::shared_ptr<EngImageSignature>
EngImageSignature::initWithPictureFile_storedPicture(const EngPictureFile &picture, const SigContext_ *context,
                                                     const EngStoredPicture &stored,
                                                     std::optional<StoredRow> storedRow)
{
    const auto length = static_cast<std::uint64_t>(stored.signature.size());
    if (length == 0 || length != sig_difference_count(context))
        return nullptr;
    // The file is the one signed, unchanged: its contents tell the same type.
    Made made{picture.path, {}, stored.resolution, stored.size, stored.icon, stored.facts, picture.nameStamp, context};
    made.feature.vec = static_cast<std::int8_t *>(std::malloc(length));
    if (made.feature.vec == nullptr)
        return nullptr;
    std::memcpy(made.feature.vec, stored.signature.constData(), length);
    made.feature.sizeof_vec = length;
    std::variant<QByteArray, StoredRow> thumbnail = stored.thumbnail;
    if (storedRow)
        thumbnail = std::move(*storedRow);
    return std::make_shared<EngImageSignature>(Key(), std::move(made), stored.histogram, std::move(thumbnail));
}

EngImageSignature::EngImageSignature(Key, Made made, EngCompactHistogram counts,
                                     std::variant<QByteArray, StoredRow> thumbnail)
    : _pathfile(std::move(made.path)), _feature(made.feature),
      _featureNorm(sig_signature_norm(made.context, &made.feature)),
      _width(static_cast<std::uint32_t>(made.resolution.width)),
      _height(static_cast<std::uint32_t>(made.resolution.height)), _size(made.size), _icon(made.icon),
      _facts(made.facts), _tunables(Tunables::of(*made.context)), _parts(std::move(counts), std::move(thumbnail))
{
    if (const std::optional<platform::NameStamp> &met = made.nameStamp) {
        _stamp = MetStamp{met->identity, met->size, met->modifiedNanoseconds, met->contentHash};
        _changedNanoseconds.store(met->changedNanoseconds, std::memory_order_relaxed);
        _stamped = true;
    }
}

EngStoredPicture EngImageSignature::storedPicture() const
{
    return EngStoredPicture{
        QByteArray(reinterpret_cast<const char *>(_feature.vec), static_cast<qsizetype>(_feature.sizeof_vec)),
        compactHistogram(),
        compressedThumbnail(),
        resolution(),
        _size,
        _icon,
        _facts};
}

// Every field, so that a record reads its picture again as it was signed.
static_assert(sizeof(SigContext_) == 64, "a new tunable of SigContext_ is to be copied in Tunables too");

EngImageSignature::Tunables EngImageSignature::Tunables::of(const SigContext_ &context)
{
    return Tunables{context.max_width,
                    context.max_height,
                    context.lambdas,
                    context.enable_autocrop,
                    context.p_ratio,
                    context.noise_cutoff,
                    context.contrast_barrier_for_cropping,
                    context.max_cropping_ratio};
}

SigContext_ EngImageSignature::Tunables::context() const
{
    return SigContext_{maxWidth,         maxHeight,      lambdas,         pRatio, noiseCutoff, contrastBarrierForCropping,
                       maxCroppingRatio, enableAutocrop, kSigContextMagic};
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
    const SigContext_ context = _tunables.context();
    sig_signature_release(&context, &_feature);
}

std::optional<platform::NameStamp> EngImageSignature::nameStamp() const
{
    if (!_stamped)
        return std::nullopt;
    return platform::NameStamp{_stamp.identity, _stamp.size, _stamp.modifiedNanoseconds,
                               _changedNanoseconds.load(std::memory_order_relaxed), _stamp.contentHash};
}

std::int64_t EngImageSignature::modifiedNanoseconds() const
{
    return _stamped ? _stamp.modifiedNanoseconds : 0;
}

bool EngImageSignature::fileUnchanged() const
{
    const std::optional<platform::NameStamp> met = nameStamp();
    return met && platform::FileSystem::nameStamp(_pathfile) == met;
}

void EngImageSignature::noteMovedBack()
{
    const std::optional<platform::NameStamp> now = platform::FileSystem::nameStamp(_pathfile);
    const std::optional<platform::NameStamp> met = nameStamp();
    if (!met || !now)
        return;
    platform::NameStamp contents = *now;
    contents.changedNanoseconds = met->changedNanoseconds;
    if (contents == *met)
        _changedNanoseconds.store(now->changedNanoseconds, std::memory_order_relaxed);
}

QImage EngImageSignature::thumbnailFromMemoryOrStore() const
{
    return EngThumbnailCache::decoded(this, [this]() -> QByteArray {
        if (std::optional<QByteArray> held = _parts.heldThumbnail())
            return *held;
        const std::optional<EngStoredPicture> kept = fromStore();
        return kept ? kept->thumbnail : QByteArray();
    });
}

// Memory, the store, or the file: for storedPicture() alone.
QByteArray EngImageSignature::compressedThumbnail() const
{
    if (std::optional<QByteArray> held = _parts.heldThumbnail())
        return *held;
    const std::optional<EngStoredPicture> again = fromStoreOrFile();
    return again ? again->thumbnail : QByteArray();
}

SigHistogram_ EngImageSignature::histogram() const
{
    return compactHistogram().expanded();
}

EngCompactHistogram EngImageSignature::compactHistogram() const
{
    if (std::optional<EngCompactHistogram> held = _parts.heldCounts())
        return *held;
    const std::optional<EngStoredPicture> again = fromStoreOrFile();
    return again ? again->histogram : EngCompactHistogram();
}

void EngImageSignature::keepColourCountsInStore()
{
    _parts.letCountsGo();
}

void EngImageSignature::keepColourCountsInMemory()
{
    if (!_parts.keepCounts())
        return;
    if (const std::optional<EngStoredPicture> again = fromStoreOrFile())
        _parts.countsReadBack(again->histogram);
}

void EngImageSignature::keptInStore(StoredRow row)
{
    _parts.written(std::move(row));
}

// What the store's row keeps of the record; none before a row is written,
// or once the store let it go. Reads the store.
std::optional<EngStoredPicture> EngImageSignature::fromStore() const
{
    const std::optional<StoredRow> row = _parts.row();
    if (!row)
        return std::nullopt;
    return row->store->picture(_pathfile, row->row);
}

// A store lets go of its rows when told to forget them or when it meets a
// damaged file; the picture is then read again, as when it was signed, while
// it is unchanged. Reads the store, then the file.
std::optional<EngStoredPicture> EngImageSignature::fromStoreOrFile() const
{
    if (std::optional<EngStoredPicture> kept = fromStore())
        return kept;
    if (!fileUnchanged())
        return std::nullopt;
    const SigContext_ context = _tunables.context();
    const std::shared_ptr<EngImageSignature> again = initWithPathFile_withContext(_pathfile, &context);
    if (!again)
        return std::nullopt;
    return again->storedPicture();
}

std::size_t EngImageSignature::memoryUse() const
{
    return sizeof(*this) - sizeof(_parts) + _parts.memoryUse()
        + static_cast<std::size_t>(_pathfile.capacity()) * sizeof(QChar) + _feature.sizeof_vec;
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
    return QStringLiteral("%1x%2").arg(_width).arg(_height);
}
