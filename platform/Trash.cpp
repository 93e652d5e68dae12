// The Trash is written here rather than taken from QFile::moveToTrash: each file's result comes back at once and
// alone, the file's stamp is checked just before it moves, and nothing already in the Trash is ever overwritten.
#include "Trash.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace Qt::StringLiterals;

namespace {

// Trash folders hold other people's deleted files in view of nobody else.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kInfoFileMode = 0600;
constexpr auto kInfoSuffix = QLatin1StringView(".trashinfo");

// A trash folder with its files/ and info/ folders, ready for use.
struct TrashFolder {
    QString root;
    // For a device's own trash, the mount point that original paths are written
    // relative to; empty for the home trash, which records absolute paths.
    QString topFolder;
    dev_t device = 0;

    QString filesFolder() const { return FileSystem::appendingPathComponent(root, u"files"_s); }
    QString infoFolder() const { return FileSystem::appendingPathComponent(root, u"info"_s); }
};

// The file to trash, located through its folder's real path (symbolic links
// in the folders resolved, the file's own name kept, so a link stays a link).
struct TrashCandidate {
    QString path;
    QString name;
    dev_t device = 0;
};

std::optional<struct stat> statOf(const QString &path, bool followLinks)
{
    struct stat status {};
    const QByteArray bytes = pathToBytes(path);
    const int result = followLinks ? ::stat(bytes.constData(), &status) : ::lstat(bytes.constData(), &status);
    if (result != 0)
        return std::nullopt;
    return status;
}

std::optional<QString> realFolderPath(const QString &folder)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(pathToBytes(folder).constData(), nullptr),
                                                               &std::free);
    if (!resolved)
        return std::nullopt;
    return pathFromBytes(resolved.get());
}

std::optional<TrashCandidate> locate(const QString &path)
{
    const QString absolute = FileSystem::cleanAbsolutePath(path);
    const QString name = FileSystem::lastPathComponent(absolute);
    const auto folder = realFolderPath(FileSystem::deletingLastPathComponent(absolute));
    const auto status = statOf(absolute, false);
    if (!folder || !status || name == u"/")
        return std::nullopt;
    return TrashCandidate{FileSystem::appendingPathComponent(*folder, name), name, status->st_dev};
}

// A folder only this user can use: made when missing, never a link.
bool ensurePrivateFolder(const QString &path)
{
    if (::mkdir(pathToBytes(path).constData(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    const auto status = statOf(path, false);
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid();
}

// Makes the missing folders of the path, each private, as the data folders'
// own rules ask.
bool ensureFolderPath(const QString &path)
{
    const QString parent = FileSystem::deletingLastPathComponent(path);
    if (parent != path && !parent.isEmpty() && !FileSystem::exists(parent) && !ensureFolderPath(parent))
        return false;
    if (::mkdir(pathToBytes(path).constData(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return false;
    bool isDirectory = false;
    return FileSystem::exists(path, &isDirectory) && isDirectory;
}

std::optional<TrashFolder> prepared(const QString &root, const QString &topFolder)
{
    TrashFolder trash{root, topFolder};
    if (!ensurePrivateFolder(trash.root) || !ensurePrivateFolder(trash.filesFolder())
        || !ensurePrivateFolder(trash.infoFolder()))
        return std::nullopt;
    trash.device = statOf(root, false)->st_dev;
    return trash;
}

std::optional<TrashFolder> homeTrash()
{
    QString dataHome = pathFromBytes(qgetenv("XDG_DATA_HOME"));
    // A relative setting is invalid and must be ignored.
    if (!dataHome.startsWith(u'/')) {
        const QString home = pathFromBytes(qgetenv("HOME"));
        if (home.isEmpty())
            return std::nullopt;
        dataHome = FileSystem::appendingPathComponent(home, u".local/share"_s);
    }
    if (!ensureFolderPath(dataHome))
        return std::nullopt;
    return prepared(FileSystem::appendingPathComponent(dataHome, u"Trash"_s), QString());
}

// The mount point above the folder: the highest folder still on its device.
QString mountPointOf(const QString &realFolder, dev_t device)
{
    QString top = realFolder;
    while (top != u"/") {
        const QString parent = FileSystem::deletingLastPathComponent(top);
        const auto status = statOf(parent, true);
        if (!status || status->st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// A trash folder shared by all users, made by the administrator, is used only
// when it is a real folder with the sticky bit, so that nobody can remove or
// swap another user's folder in it.
bool isSharedTrash(const QString &path)
{
    const auto status = statOf(path, false);
    return status && S_ISDIR(status->st_mode) && (status->st_mode & S_ISVTX);
}

std::optional<TrashFolder> deviceTrash(const TrashCandidate &file)
{
    const QString top = mountPointOf(FileSystem::deletingLastPathComponent(file.path), file.device);
    const QString user = QString::number(::geteuid());
    const QString shared = FileSystem::appendingPathComponent(top, u".Trash"_s);
    if (isSharedTrash(shared)) {
        if (auto trash = prepared(FileSystem::appendingPathComponent(shared, user), top))
            return trash;
    }
    return prepared(FileSystem::appendingPathComponent(top, u".Trash-"_s + user), top);
}

// The original location as the info file records it: absolute in the home
// trash, relative to the mount point in a device's own trash.
QString recordedPath(const TrashFolder &trash, const QString &path)
{
    if (trash.topFolder.isEmpty())
        return path;
    return trash.topFolder == u"/" ? path.mid(1) : path.mid(trash.topFolder.size() + 1);
}

QByteArray infoFileContents(const TrashFolder &trash, const QString &path)
{
    const QString deletionDate = QDateTime::currentDateTime().toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    return "[Trash Info]\nPath=" + pathToBytes(recordedPath(trash, path)).toPercentEncoding("/")
        + "\nDeletionDate=" + deletionDate.toLatin1() + '\n';
}

// The name for the attempt: "a.jpg", then "a.2.jpg", "a.3.jpg" and so on, so
// that the entry keeps its extension.
QString entryName(const QString &name, int attempt)
{
    if (attempt == 1)
        return name;
    const QString extension = FileSystem::pathExtension(name);
    const QString stem = extension.isEmpty() ? name : name.chopped(extension.size() + 1);
    return stem + u'.' + QString::number(attempt) + (extension.isEmpty() ? QString() : u'.' + extension);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count > 0)
            written += count;
        else if (errno != EINTR)
            return false;
    }
    return true;
}

bool entryExists(const TrashFolder &trash, const QString &entry)
{
    return statOf(FileSystem::appendingPathComponent(trash.filesFolder(), entry), false).has_value();
}

QByteArray infoFilePath(const TrashFolder &trash, const QString &entry)
{
    return pathToBytes(FileSystem::appendingPathComponent(trash.infoFolder(), entry + kInfoSuffix));
}

// Writes an info file under a name no other entry has; the exclusive create
// reserves the name against other programs trashing at the same time.
std::optional<QString> reserveEntry(const TrashFolder &trash, const TrashCandidate &file)
{
    const QByteArray contents = infoFileContents(trash, file.path);
    for (int attempt = 1;; ++attempt) {
        const QString entry = entryName(file.name, attempt);
        const QByteArray info = infoFilePath(trash, entry);
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kInfoFileMode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        // An entry left without its info file keeps its name too.
        if (entryExists(trash, entry)) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const bool written = writeAll(fd, contents);
        if (::close(fd) == 0 && written)
            return entry;
        ::unlink(info.constData());
        return std::nullopt;
    }
}

// Never replaces an entry that appeared meanwhile; file systems without
// renameat2's guarantee get a hard link and an unlink, which cannot replace
// either. Sets errno on failure.
bool moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = pathToBytes(from);
    const QByteArray target = pathToBytes(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

Trash::Failure failureOfErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY: return Trash::Failure::NoPermission;
    case EXDEV: return Trash::Failure::NoTrash;
    case ENOENT: return Trash::Failure::AlreadyGone;
    default: return Trash::Failure::Other;
    }
}

Trash::Recycled moveToTrash(const TrashFolder &trash, const TrashCandidate &file)
{
    if (trash.device != file.device)
        return {std::nullopt, Trash::Failure::NoTrash};
    const auto entry = reserveEntry(trash, file);
    if (!entry)
        return {std::nullopt, Trash::Failure::NoTrash};
    const QString target = FileSystem::appendingPathComponent(trash.filesFolder(), *entry);
    const QByteArray info = infoFilePath(trash, *entry);
    if (moveWithoutReplacing(file.path, target))
        return {Trash::Entry{file.path, target, pathFromBytes(info)}, Trash::Failure::None};
    const Trash::Failure failure = failureOfErrno(errno);
    ::unlink(info.constData());
    return {std::nullopt, failure};
}

} // namespace

std::vector<Trash::Recycled> Trash::recycle(const QStringList &paths)
{
    std::vector<Recycled> outcomes;
    outcomes.reserve(paths.size());
    const std::optional<TrashFolder> home = homeTrash();
    for (const QString &path : paths) {
        const auto file = locate(path);
        if (!file) {
            outcomes.push_back({std::nullopt, FileSystem::nameExists(path) ? Failure::Other : Failure::AlreadyGone});
            continue;
        }
        const auto trash = home && home->device == file->device ? home : deviceTrash(*file);
        outcomes.push_back(trash ? moveToTrash(*trash, *file) : Recycled{std::nullopt, Failure::NoTrash});
    }
    return outcomes;
}

Trash::Restored Trash::restore(const Entry &entry)
{
    if (!statOf(entry.filePath, false))
        return Restored::EntryMissing;
    bool isDirectory = false;
    if (!FileSystem::exists(FileSystem::deletingLastPathComponent(entry.originalPath), &isDirectory) || !isDirectory)
        return Restored::FolderGone;
    if (!moveWithoutReplacing(entry.filePath, entry.originalPath))
        return errno == EEXIST ? Restored::OriginalTaken : Restored::Failed;
    ::unlink(pathToBytes(entry.infoPath).constData());
    return Restored::Done;
}

} // namespace platform
