/*
 * Derives the date and the format name shown for a picture from values its record already holds.
 * Dates are carried as seconds of wall clock time, with 0 for unknown, and become text only in the
 * last step. Format names come from one table, searched first by type name and then by file
 * extension.
 */
#include "engine/EngShownFacts.h"

#include "engine/EngImageSignature.h"
#include "platform/FileSystem.h"

#include <QDateTime>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

struct KnownFormat {
    const char *name;
    // The type names the shared MIME database gives the format's files.
    std::initializer_list<const char *> typeNames;
    // In lower case, because formatName lowers the file's extension before an exact comparison.
    std::initializer_list<const char *> extensions;
};

// Every format the scan reads; HEIF files are named by their usual brand.
const KnownFormat kKnownFormats[] = {
    {"JPEG", {"image/jpeg"}, {"jpg", "jpeg"}},
    {"PNG", {"image/png"}, {"png"}},
    {"GIF", {"image/gif"}, {"gif"}},
    {"TIFF", {"image/tiff"}, {"tif", "tiff"}},
    {"BMP", {"image/bmp", "image/x-bmp", "image/x-ms-bmp"}, {"bmp"}},
    {"WebP", {"image/webp"}, {"webp"}},
    {"HEIC", {"image/heif", "image/heic", "image/heif-sequence", "image/heic-sequence"}, {"heic", "heif"}},
    {"AVIF", {"image/avif", "image/avif-sequence"}, {"avif"}},
};

template<typename Matches>
QString nameOfFormatWhere(Matches matches)
{
    for (const KnownFormat &format : kKnownFormats)
        if (matches(format))
            return QString::fromLatin1(format.name);
    return {};
}

bool contains(std::initializer_list<const char *> names, const QString &name)
{
    for (const char *candidate : names)
        if (name == QLatin1String(candidate))
            return true;
    return false;
}

// The modification time as this machine's clock showed it.
std::int64_t wallClockSeconds(std::int64_t utcSeconds)
{
    // The offset is the one in force at that moment, not today's, so summer time is respected: at
    // two hours ahead of UTC, 1'750'000'000 becomes 1'750'007'200.
    return utcSeconds + QDateTime::fromSecsSinceEpoch(utcSeconds).offsetFromUtc();
}

} // namespace

namespace EngShownFacts {

std::int64_t dateTakenSeconds(const EngImageSignature &picture)
{
    // The camera's date is returned as it is, since it is wall clock time already; only the
    // modification time needs the zone's offset.
    if (const std::int64_t taken = picture.pictureFacts().takenSeconds; taken != 0)
        return taken;
    const std::int64_t modified = picture.modifiedNanoseconds();
    return modified == 0 ? 0 : wallClockSeconds(modified / kNanosecondsPerSecond);
}

QString dateTakenText(const EngImageSignature &picture, const QLocale &locale)
{
    const std::int64_t seconds = dateTakenSeconds(picture);
    if (seconds == 0)
        return {};
    // The seconds already include any offset, so they are formatted as UTC; formatting them as
    // local time would add the offset a second time.
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QLocale::ShortFormat);
}

QString formatName(const EngImageSignature &picture)
{
    return formatName(picture.icon().typeName(), picture.pathfile());
}

QString formatName(const QString &typeName, const QString &path)
{
    // The type wins over the name: a file called a.png with the type image/jpeg is "JPEG". A type
    // missing from the table falls through to the extension.
    if (QString byType = nameOfFormatWhere([&](const KnownFormat &f) { return contains(f.typeNames, typeName); });
        !byType.isEmpty())
        return byType;
    const QString extension = platform::FileSystem::pathExtension(path).toLower();
    return nameOfFormatWhere([&](const KnownFormat &f) { return contains(f.extensions, extension); });
}

} // namespace EngShownFacts
