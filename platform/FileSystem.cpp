/*
 * Asks the file system about paths through POSIX calls, and works out path strings as plain text.
 * Questions that follow symbolic links go through stat or an open descriptor, those about the name
 * itself through lstat, and the path is turned into its own bytes first. Small helpers build
 * stamps and identities from one stat result; only nameStamp() adds a content hash. Nothing is
 * kept between calls, so an answer holds for its moment and another process can change the file
 * right after.
 */
#include "FileSystem.h"

#include "platform/ContentCheck.h"
#include "platform/Path.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr QChar kSeparator = u'/';

struct CloseDirectory {
    void operator()(DIR *directory) const { ::closedir(directory); }
};

// None for any failure, so a dangling link or a folder that may not be searched looks to callers
// like a missing file.
std::optional<struct stat> statFollowingLinks(const QString &path)
{
    struct stat status {};
    if (::stat(pathToBytes(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

std::int64_t nanoseconds(const struct timespec &time)
{
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    // Widened to 64 bits before multiplying, as present-day seconds times a billion need about 61
    // bits. 2 s and 5 ns give 2000000005.
    return std::int64_t(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

FileIdentity identityOf(const struct stat &status)
{
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

bool nameIsAbsent(const QByteArray &path)
{
    struct stat status {};
    // errno means something only after lstat has failed, hence the order of the tests. ENOTDIR
    // says a parent in the path is a file, so nothing can exist below it.
    return ::lstat(path.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

QString currentFolder()
{
    // Given null, getcwd allocates the buffer itself, so free must release it.
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? pathFromBytes(folder.get()) : QString(kSeparator);
}

QString withoutTrailingSeparators(const QString &path)
{
    qsizetype end = path.size();
    // Stops at one character, so "///" ends as "/" and not as an empty path.
    while (end > 1 && path[end - 1] == kSeparator)
        --end;
    return path.left(end);
}

} // namespace

QStringList FileSystem::directoryEntries(const QString &folder)
{
    QStringList names;
    const std::unique_ptr<DIR, CloseDirectory> directory(::opendir(pathToBytes(folder).constData()));
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(pathFromBytes(entry->d_name));
    }
    return names;
}

bool FileSystem::exists(const QString &path, bool *isDirectory)
{
    const auto status = statFollowingLinks(path);
    // Written on failure too, so the caller's variable never keeps an old value.
    if (isDirectory)
        *isDirectory = status && S_ISDIR(status->st_mode);
    return status.has_value();
}

FileSystem::Kind FileSystem::kind(const QString &path)
{
    const auto status = statFollowingLinks(path);
    if (!status)
        return Kind::Missing;
    if (S_ISDIR(status->st_mode))
        return Kind::Directory;
    return S_ISREG(status->st_mode) ? Kind::Regular : Kind::Other;
}

bool FileSystem::nameExists(const QString &path)
{
    return !nameIsAbsent(pathToBytes(path));
}

std::optional<NameStamp> FileSystem::nameStamp(const QString &path)
{
    struct stat status {};
    const QByteArray bytes = pathToBytes(path);
    if (::lstat(bytes.constData(), &status) != 0)
        return std::nullopt;
    NameStamp stamp = stampOf(status);
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        // A link may lead to a pipe or a terminal: O_NONBLOCK keeps the open from waiting for a
        // writer, O_NOCTTY from taking a controlling terminal. When the open fails, the stamp
        // keeps hash 0.
        const int descriptor = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0) {
            struct stat target {};
            // The target's own size is needed, as lstat gives a link the length of its text.
            if (::fstat(descriptor, &target) == 0 && S_ISREG(target.st_mode))
                stamp.contentHash = ContentCheck::hashWhereNeeded(descriptor, std::uint64_t(target.st_size));
            ::close(descriptor);
        }
    }
    return stamp;
}

NameStamp FileSystem::stampOf(const struct stat &status)
{
    // Filled by position: both times have the same type, so swapping them would still compile.
    return NameStamp{identityOf(status), std::uint64_t(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

FileStamp FileSystem::fileStampOf(const struct stat &status)
{
    return FileStamp{identityOf(status), std::uint64_t(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

std::optional<FileIdentity> FileSystem::identity(const QString &path)
{
    const auto status = statFollowingLinks(path);
    if (!status)
        return std::nullopt;
    return identityOf(*status);
}

std::optional<QString> FileSystem::realPath(const QString &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(pathToBytes(path).constData(), nullptr),
                                                           &std::free);
    if (!real)
        return std::nullopt;
    return pathFromBytes(real.get());
}

bool FileSystem::openRegularFile(const QString &path, QFile &file)
{
    const int fd = ::open(pathToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // Examines the descriptor, not the path, so the file checked is the file read even if the name
    // is replaced meanwhile.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::uint64_t FileSystem::fileSize(const QString &path)
{
    const auto status = statFollowingLinks(path);
    return status ? std::uint64_t(status->st_size) : 0;
}

bool FileSystem::removeFile(const QString &path)
{
    // After a failed unlink the name is looked up again, so one that was already gone counts as
    // removed.
    return removeFileError(path) == 0 || nameIsAbsent(pathToBytes(path));
}

int FileSystem::removeFileError(const QString &path)
{
    return ::unlink(pathToBytes(path).constData()) == 0 ? 0 : errno;
}

QString FileSystem::appendingPathComponent(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(kSeparator))
        return folder + name;
    return folder + kSeparator + name;
}

QString FileSystem::lastPathComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSeparators(path);
    if (trimmed == kSeparator)
        return trimmed;
    // Without a separator lastIndexOf gives -1, and mid(0) returns the whole name.
    return trimmed.mid(trimmed.lastIndexOf(kSeparator) + 1);
}

QString FileSystem::deletingLastPathComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSeparators(path);
    const qsizetype separator = trimmed.lastIndexOf(kSeparator);
    if (separator < 0)
        return QString();
    if (separator == 0)
        return QString(kSeparator);
    // Trimmed again for repeated separators: "/a//b" is cut to "/a/", then to "/a".
    return withoutTrailingSeparators(trimmed.left(separator));
}

QString FileSystem::pathExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // "archive.tar.gz" has its last dot at 11 and gives "gz"; ".jpg" has it at 0 and gives
    // nothing.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// "/a/./b/../c" keeps a and b, drops b at "..", and gives "/a/c". Links are not looked at, so the
// result can differ from realPath().
QString FileSystem::cleanAbsolutePath(const QString &path)
{
    const QString absolute = path.startsWith(kSeparator) ? path : appendingPathComponent(currentFolder(), path);
    QStringList kept;
    for (const QString &component : absolute.split(kSeparator, Qt::SkipEmptyParts)) {
        if (component == u"..") {
            // At the root ".." has nothing to remove, so "/../x" gives "/x".
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (component != u".") {
            kept.append(component);
        }
    }
    return kSeparator + kept.join(kSeparator);
}

} // namespace platform
