/*
 * Works out from the environment where the home trash lies, and judges by names alone, without
 * touching the disk, whether a path is in a trash. The check for a path tries the home trash first
 * and then falls back to looking for a device trash's folder name.
 */
#include "platform/TrashLocations.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>

namespace platform {

namespace {

constexpr QByteArrayView kSharedTrash = ".Trash";
constexpr QByteArrayView kUserTrashPrefix = ".Trash-";

} // namespace

std::optional<QString> TrashLocations::homeTrash()
{
    // An unset variable gives an empty string, which fails the test for a leading slash and so
    // falls back to HOME too.
    QString dataHome = pathFromBytes(qgetenv("XDG_DATA_HOME"));
    // A relative setting is invalid and must be ignored.
    if (!dataHome.startsWith(QLatin1Char('/'))) {
        const QString home = pathFromBytes(qgetenv("HOME"));
        if (home.isEmpty())
            return std::nullopt;
        dataHome = FileSystem::appendingPathComponent(home, QStringLiteral(".local/share"));
    }
    return FileSystem::appendingPathComponent(dataHome, QStringLiteral("Trash"));
}

bool TrashLocations::isTrashFolderName(const QByteArray &name)
{
    if (name == kSharedTrash)
        return true;
    if (!name.startsWith(kUserTrashPrefix) || name.size() == kUserTrashPrefix.size())
        return false;
    const QByteArrayView user = QByteArrayView(name).sliced(kUserTrashPrefix.size());
    return std::all_of(user.begin(), user.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TrashLocations::isInsideTrash(const QString &path)
{
    if (const std::optional<QString> home = homeTrash()) {
        // Cleaned because the environment's text may hold doubled slashes or dots, while the path
        // compared is clean. The added slash keeps a sibling such as Trash2 out.
        const QString trash = FileSystem::cleanAbsolutePath(*home);
        if (path == trash || path.startsWith(trash + QLatin1Char('/')))
            return true;
    }
    return liesInADeviceTrash(path);
}

bool TrashLocations::liesInADeviceTrash(const QString &path)
{
    const QList<QByteArray> names = pathToBytes(path).split('/');
    return std::any_of(names.begin(), names.end(), isTrashFolderName);
}

} // namespace platform
