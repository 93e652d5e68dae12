/*
 * Extracts local paths from the data of a drag and picks out the folders among them. operationFor
 * and folders both build on filePaths and apply the same isFolder test, so Copy is offered exactly
 * when folders would return a list, as long as the disk does not change in between.
 */
#include "FolderDrop.h"

#include "platform/FileSystem.h"
#include "platform/FileUrl.h"

#include <QMimeData>

#include <algorithm>

namespace platform {

namespace {

const QString kUriListType = QStringLiteral("text/uri-list");

bool isFolder(const QString &path)
{
    bool isDirectory = false;
    return FileSystem::exists(path, &isDirectory) && isDirectory;
}

} // namespace

// The raw list is parsed here rather than through QMimeData::urls(), whose
// decoding would lose names that are not UTF-8.
std::optional<QStringList> FolderDrop::filePaths(const QMimeData &data)
{
    if (!data.hasFormat(kUriListType))
        return std::nullopt;
    QStringList paths;
    for (const QByteArray &line : data.data(kUriListType).split('\n')) {
        // Lines of a URI list end in CR LF; splitting at LF leaves the CR, which trimming removes.
        // Lines starting with "#" are comments in this format.
        const QByteArray url = line.trimmed();
        if (url.isEmpty() || url.startsWith('#'))
            continue;
        if (const auto path = pathFromFileUrl(url))
            paths.append(*path);
    }
    return paths;
}

DragOperation FolderDrop::operationFor(const QMimeData &data)
{
    const auto paths = filePaths(data);
    // none_of is true for an empty list, so a drag without a usable path also gives None.
    if (!paths || std::none_of(paths->begin(), paths->end(), isFolder))
        return DragOperation::None;
    return DragOperation::Copy;
}

std::optional<QStringList> FolderDrop::folders(const QMimeData &data)
{
    const auto paths = filePaths(data);
    if (!paths)
        return std::nullopt;
    QStringList found;
    std::copy_if(paths->begin(), paths->end(), std::back_inserter(found), isFolder);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

} // namespace platform
