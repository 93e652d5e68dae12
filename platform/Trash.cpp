// The Trash is written here rather than taken from QFile::moveToTrash: each file's result comes back at once and
// alone, the file's stamp is checked just before it moves, and nothing already in the Trash is ever overwritten.
#include "Trash.h"

#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"
#include "platform/Path.h"
#include "platform/TrashLocations.h"

#include <QDateTime>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

using namespace Qt::StringLiterals;

namespace {

// Trash folders hold other people's deleted files in view of nobody else.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kInfoFileMode = 0600;
constexpr auto kInfoSuffix = QLatin1StringView(".trashinfo");
// The longest UTF-8 sequence after its first byte: how far a cut steps back
// so as not to split a character.
constexpr int kMaxContinuationBytes = 3;

// A trash folder with its files/ and info/ folders, ready for use.
struct TrashFolder {
    QString root;
    // For a device's own trash, the mount point that original paths are written
    // relative to; empty for the home trash, which records absolute paths.
    QString topFolder;
    // The top of the mount the trash is on: only files of that mount go here,
    // as a move between mounts fails even on one device.
    QString mountFolder;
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
    QString mountFolder; // the top of its mount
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

// The top of the mount the folder is on: the highest folder still on its
// device without crossing a mount point.
QString mountPointOf(const QString &realFolder, dev_t device, const MountTable &mounts)
{
    QString top = realFolder;
    while (top != u"/" && !mounts.isMountPoint(top)) {
        const QString parent = FileSystem::deletingLastPathComponent(top);
        const auto status = statOf(parent, true);
        if (!status || status->st_dev != device)
            break;
        top = parent;
    }
    return top;
}

std::optional<TrashCandidate> locate(const QString &path, const MountTable &mounts)
{
    const QString absolute = FileSystem::cleanAbsolutePath(path);
    const QString name = FileSystem::lastPathComponent(absolute);
    const auto folder = realFolderPath(FileSystem::deletingLastPathComponent(absolute));
    const auto status = statOf(absolute, false);
    if (!folder || !status || name == u"/")
        return std::nullopt;
    return TrashCandidate{FileSystem::appendingPathComponent(*folder, name), name, status->st_dev,
                          mountPointOf(*folder, status->st_dev, mounts)};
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

std::optional<TrashFolder> prepared(const QString &root, const QString &topFolder, const MountTable &mounts)
{
    TrashFolder trash{root, topFolder, QString()};
    if (!ensurePrivateFolder(trash.root) || !ensurePrivateFolder(trash.filesFolder())
        || !ensurePrivateFolder(trash.infoFolder()))
        return std::nullopt;
    const auto realRoot = realFolderPath(root);
    if (!realRoot)
        return std::nullopt;
    trash.device = statOf(root, false)->st_dev;
    trash.mountFolder = mountPointOf(*realRoot, trash.device, mounts);
    return trash;
}

std::optional<TrashFolder> homeTrash(const MountTable &mounts)
{
    const std::optional<QString> root = TrashLocations::homeTrash();
    if (!root || !ensureFolderPath(FileSystem::deletingLastPathComponent(*root)))
        return std::nullopt;
    return prepared(*root, QString(), mounts);
}

// A trash folder shared by all users, made by the administrator, is used only
// when it is a real folder with the sticky bit, so that nobody can remove or
// swap another user's folder in it.
bool isSharedTrash(const QString &path)
{
    const auto status = statOf(path, false);
    return status && S_ISDIR(status->st_mode) && (status->st_mode & S_ISVTX);
}

std::optional<TrashFolder> deviceTrash(const TrashCandidate &file, const MountTable &mounts)
{
    const QString &top = file.mountFolder;
    const QString user = QString::number(::geteuid());
    const QString shared = FileSystem::appendingPathComponent(top, u".Trash"_s);
    if (isSharedTrash(shared)) {
        if (auto trash = prepared(FileSystem::appendingPathComponent(shared, user), top, mounts))
            return trash;
    }
    return prepared(FileSystem::appendingPathComponent(top, u".Trash-"_s + user), top, mounts);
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

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first bytes of the name, at most `limit`, never ending inside a UTF-8
// character.
QByteArray cutToBytes(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype cut = limit;
    for (int step = 0; step < kMaxContinuationBytes && cut > 0 && isContinuationByte(bytes[cut]); ++step)
        --cut;
    return bytes.left(cut);
}

// The name for the attempt: "a.jpg", then "a.2.jpg", "a.3.jpg" and so on, so
// that the entry keeps its extension. A name longer than the trash takes (its
// info file adds ".trashinfo" to it) loses the end of its stem: any name unique
// in files/ will do, as the info file records the original path.
QString entryName(const QString &name, int attempt, qsizetype limit)
{
    const QByteArray counter = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    const QString extension = FileSystem::pathExtension(name);
    QByteArray stem = pathToBytes(extension.isEmpty() ? name : name.chopped(extension.size() + 1));
    QByteArray tail = counter + (extension.isEmpty() ? QByteArray() : '.' + pathToBytes(extension));
    // An extension that leaves no room for a stem is cut like the rest.
    if (tail.size() >= limit) {
        stem = pathToBytes(name);
        tail = counter;
    }
    return pathFromBytes(cutToBytes(stem, limit - tail.size()) + tail);
}

// The longest entry name the trash takes: the info file's name, which is one
// longer by its suffix, must fit the file system's limit.
qsizetype entryNameLimit(const TrashFolder &trash)
{
    const long nameMax = ::pathconf(pathToBytes(trash.infoFolder()).constData(), _PC_NAME_MAX);
    return (nameMax > 0 ? qsizetype(nameMax) : qsizetype(NAME_MAX)) - kInfoSuffix.size();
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

// An entry name held by its info file, or why none could be.
struct Reservation {
    std::optional<QString> entry;
    Trash::Failure failure = Trash::Failure::None;
};

// Writes an info file under a name no other entry has; the exclusive create
// reserves the name against other programs trashing at the same time.
Reservation reserveEntry(const TrashFolder &trash, const TrashCandidate &file)
{
    const QByteArray contents = infoFileContents(trash, file.path);
    const qsizetype limit = entryNameLimit(trash);
    for (int attempt = 1;; ++attempt) {
        const QString entry = entryName(file.name, attempt, limit);
        const QByteArray info = infoFilePath(trash, entry);
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kInfoFileMode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {std::nullopt, errno == ENAMETOOLONG ? Trash::Failure::NameTooLong : Trash::Failure::NoTrash};
        // An entry left without its info file keeps its name too.
        if (entryExists(trash, entry)) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const bool written = writeAll(fd, contents);
        if (::close(fd) == 0 && written)
            return {entry};
        ::unlink(info.constData());
        return {std::nullopt, Trash::Failure::NoTrash};
    }
}

bool isOnFuse(const QString &path)
{
    struct statfs status {};
    return ::statfs(pathToBytes(path).constData(), &status) == 0 && status.f_type == FUSE_SUPER_MAGIC;
}

Trash::Recycled moveToTrash(const TrashFolder &trash, const TrashCandidate &file)
{
    if (trash.device != file.device || trash.mountFolder != file.mountFolder)
        return {std::nullopt, Trash::Failure::NoTrash};
    const Reservation reservation = reserveEntry(trash, file);
    if (!reservation.entry)
        return {std::nullopt, reservation.failure};
    const QString target = FileSystem::appendingPathComponent(trash.filesFolder(), *reservation.entry);
    const QByteArray info = infoFilePath(trash, *reservation.entry);
    // Never replaces an entry that appeared meanwhile.
    const int error = FileTransfer::renameWithoutReplacing(file.path, target);
    if (error == 0) {
        // A stamp that cannot be taken matches no file: Undo then leaves the
        // entry where it is.
        const NameStamp stamp = FileSystem::nameStamp(target).value_or(NameStamp{});
        return {Trash::Entry{file.path, target, pathFromBytes(info), stamp}, Trash::Failure::None};
    }
    ::unlink(info.constData());
    const bool onFuse = error == EPERM && isOnFuse(FileSystem::deletingLastPathComponent(file.path));
    return {std::nullopt, Trash::failureOfMove(error, onFuse)};
}

// The file trashed, in its contents: its status-change time is left out, as
// a change of its attributes in the trash leaves it the same entry.
bool isSameEntry(const NameStamp &now, const NameStamp &trashed)
{
    return now.identity == trashed.identity && now.size == trashed.size
        && now.modifiedNanoseconds == trashed.modifiedNanoseconds;
}

} // namespace

Trash::Failure Trash::failureOfMove(int error, bool onFuse)
{
    switch (error) {
    case EPERM: return onFuse ? Failure::Unsupported : Failure::NoPermission;
    case EACCES:
    case EROFS:
    case EBUSY: return Failure::NoPermission;
    // Both names are on one device, so a refusal to move across devices is
    // the file system's own (an overlay's lower layer, for one).
    case EXDEV:
    case ENOTSUP:
    case ENOSYS: return Failure::Unsupported;
    case ENAMETOOLONG: return Failure::NameTooLong;
    case ENOENT: return Failure::AlreadyGone;
    default: return Failure::Other;
    }
}

std::vector<Trash::Recycled> Trash::recycle(const QStringList &paths)
{
    return recycle(paths, MountTable::current());
}

std::vector<Trash::Recycled> Trash::recycle(const QStringList &paths, const MountTable &mounts)
{
    std::vector<Recycled> outcomes;
    outcomes.reserve(paths.size());
    const std::optional<TrashFolder> home = homeTrash(mounts);
    for (const QString &path : paths) {
        const auto file = locate(path, mounts);
        if (!file) {
            outcomes.push_back({std::nullopt, FileSystem::nameExists(path) ? Failure::Other : Failure::AlreadyGone});
            continue;
        }
        const bool onHomeMount = home && home->device == file->device && home->mountFolder == file->mountFolder;
        const auto trash = onHomeMount ? home : deviceTrash(*file, mounts);
        outcomes.push_back(trash ? moveToTrash(*trash, *file) : Recycled{std::nullopt, Failure::NoTrash});
    }
    return outcomes;
}

Trash::Restored Trash::restore(const Entry &entry)
{
    // Whatever has the entry's name now, if it is not the file trashed, is
    // someone else's: it stays.
    const auto stamp = FileSystem::nameStamp(entry.filePath);
    if (!stamp || !isSameEntry(*stamp, entry.stamp))
        return Restored::EntryMissing;
    bool isDirectory = false;
    if (!FileSystem::exists(FileSystem::deletingLastPathComponent(entry.originalPath), &isDirectory) || !isDirectory)
        return Restored::FolderGone;
    // A file moved to a folder of the user's may have crossed devices: it
    // comes back the same way, copied and checked.
    const bool trashed = !entry.infoPath.isEmpty();
    const int error = trashed ? FileTransfer::renameWithoutReplacing(entry.filePath, entry.originalPath)
                              : FileTransfer::moveWithoutReplacing(entry.filePath, entry.originalPath);
    if (error != 0)
        return error == EEXIST ? Restored::OriginalTaken : Restored::Failed;
    if (trashed)
        ::unlink(pathToBytes(entry.infoPath).constData());
    return Restored::Done;
}

} // namespace platform
