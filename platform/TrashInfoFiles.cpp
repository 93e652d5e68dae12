#include "TrashInfoFiles.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/TrashLocations.h"

#include <QFile>
#include <QUrl>

#include <unistd.h>

namespace platform {

using namespace Qt::StringLiterals;

namespace {

constexpr auto kInfoSuffix = ".trashinfo"_L1;

// A trash folder, and what its info files write for the path: the home trash
// records absolute paths, a device's trash paths below its top folder.
struct TrashRoot {
    QString root;
    QString recordedPath;
};

struct InfoFile {
    QString recordedPath;
    QDateTime deletionDate;
};

std::optional<InfoFile> readInfoFile(const QString &path)
{
    QFile file(path);
    if (!FileSystem::openRegularFile(path, file))
        return std::nullopt;
    InfoFile info;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Path="))
            info.recordedPath = pathFromBytes(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line.startsWith("DeletionDate="))
            info.deletionDate = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    if (info.recordedPath.isEmpty() || !info.deletionDate.isValid())
        return std::nullopt;
    return info;
}

// The home trash, then for each folder above the path the trashes a device
// keeps at its top: whichever holds an entry of the path is the one used.
std::vector<TrashRoot> trashRootsFor(const QString &path)
{
    std::vector<TrashRoot> roots;
    if (const auto home = TrashLocations::homeTrash())
        roots.push_back({*home, path});
    const QString user = QString::number(::geteuid());
    QString top = FileSystem::deletingLastPathComponent(path);
    for (;;) {
        const QString below = top == u"/" ? path.mid(1) : path.mid(top.size() + 1);
        roots.push_back({FileSystem::appendingPathComponent(top, u".Trash-"_s + user), below});
        roots.push_back({FileSystem::appendingPathComponent(top, u".Trash/"_s + user), below});
        if (top == u"/" || top.isEmpty())
            break;
        top = FileSystem::deletingLastPathComponent(top);
    }
    return roots;
}

} // namespace

std::optional<Trash::Entry> TrashInfoFiles::latestEntryFrom(const QString &originalPath, const QDateTime &since)
{
    std::optional<Trash::Entry> latest;
    QDateTime latestDate;
    for (const TrashRoot &trash : trashRootsFor(originalPath)) {
        const QString infoFolder = FileSystem::appendingPathComponent(trash.root, u"info"_s);
        for (const QString &name : FileSystem::directoryEntries(infoFolder)) {
            if (!name.endsWith(kInfoSuffix))
                continue;
            const QString infoPath = FileSystem::appendingPathComponent(infoFolder, name);
            const auto info = readInfoFile(infoPath);
            if (!info || info->recordedPath != trash.recordedPath || info->deletionDate < since
                || (latest && info->deletionDate < latestDate))
                continue;
            const QString filePath = FileSystem::appendingPathComponent(
                FileSystem::appendingPathComponent(trash.root, u"files"_s), name.chopped(kInfoSuffix.size()));
            if (!FileSystem::nameExists(filePath))
                continue;
            // The file found there now is the one the interrupted removal moved.
            latest = Trash::Entry{originalPath, filePath, infoPath,
                                  FileSystem::nameStamp(filePath).value_or(NameStamp{})};
            latestDate = info->deletionDate;
        }
    }
    return latest;
}

} // namespace platform
