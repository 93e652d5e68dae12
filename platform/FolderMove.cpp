/*
 * Works out where a file lands below a chosen folder and moves it there, making folders and
 * numbering the name on the way. A move goes from relativePath through targetPath to move, which
 * tries one name after another. The object holds the target and the scanned folders, set at
 * construction, and its methods change neither.
 */
#include "FolderMove.h"

#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"
#include "platform/Path.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

using namespace Qt::StringLiterals;

// Whether `path` is `folder` or inside it, both clean absolute paths.
bool isWithin(const QString &path, const QString &folder)
{
    if (folder == u"/")
        return true;
    // at() stays in range, since a path that starts with the folder but differs from it is longer.
    // The slash test keeps /a/photos2 out of /a/photos.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

// Resolving links lets a target reached through one compare as inside its source; a path that
// cannot be resolved is compared in its cleaned form.
QString realOrClean(const QString &path)
{
    return FileSystem::realPath(path).value_or(FileSystem::cleanAbsolutePath(path));
}

int makeFolders(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(pathToBytes(folder).toStdString(), error);
    return error.value();
}

} // namespace

FolderMove::FolderMove(const QString &target, QStringList sources)
    : _target(FileSystem::cleanAbsolutePath(target)), _sources(std::move(sources))
{
}

QString FolderMove::relativePath(const QString &path) const
{
    const QString clean = FileSystem::cleanAbsolutePath(path);
    QString outermost;
    for (const QString &source : _sources) {
        const QString folder = FileSystem::cleanAbsolutePath(source);
        // With /a and /a/photos both scanned, /a/photos/x.jpg lies in both; the shorter /a wins
        // and gives a/photos/x.jpg.
        if (isWithin(clean, folder) && clean != folder && (outermost.isEmpty() || folder.size() < outermost.size()))
            outermost = folder;
    }
    // A scanned folder's name leads; the root has none, and a file under no
    // scanned folder takes its own folder's.
    QString root = outermost.isEmpty() ? FileSystem::deletingLastPathComponent(clean) : outermost;
    // Skips the root and the slash after it; "/" is that slash itself, so one character goes, not
    // two.
    const QString below = clean.mid(root == u"/" ? 1 : root.size() + 1);
    if (root == u"/")
        return below;
    return FileSystem::appendingPathComponent(FileSystem::lastPathComponent(root), below);
}

QString FolderMove::targetPath(const QString &path) const
{
    return FileSystem::appendingPathComponent(_target, relativePath(path));
}

std::optional<QString> FolderMove::sourceHoldingTarget() const
{
    const QString target = realOrClean(_target);
    for (const QString &source : _sources)
        if (isWithin(target, realOrClean(source)))
            return source;
    return std::nullopt;
}

QString FolderMove::numberedName(const QString &name, int attempt)
{
    if (attempt <= 1)
        return name;
    const QString extension = FileSystem::pathExtension(name);
    const QString stem = extension.isEmpty() ? name : name.chopped(extension.size() + 1);
    const QString numbered = stem + u" ("_s + QString::number(attempt) + u')';
    return extension.isEmpty() ? numbered : numbered + u'.' + extension;
}

FolderMove::Moved FolderMove::move(const QString &path) const
{
    const QString planned = targetPath(path);
    const QString folder = FileSystem::deletingLastPathComponent(planned);
    const QString name = FileSystem::lastPathComponent(planned);
    if (const int error = makeFolders(folder))
        return {std::nullopt, error};
    // Ends at the first success or at an error other than EEXIST. The move itself tells whether a
    // name is taken, with no separate look beforehand that could be out of date by then.
    for (int attempt = 1;; ++attempt) {
        const QString target = FileSystem::appendingPathComponent(folder, numberedName(name, attempt));
        const int error = FileTransfer::moveWithoutReplacing(path, target);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return {std::nullopt, error};
        // A stamp that cannot be taken matches no file: Undo then leaves it
        // where it is.
        const NameStamp stamp = FileSystem::nameStamp(target).value_or(NameStamp{});
        return {Trash::Entry{path, target, QString(), stamp}, 0};
    }
}

} // namespace platform
