#include "FileTransfer.h"

#include "platform/Path.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Large enough that a picture takes a few reads, small enough for two on the
// stack of a worker.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 07777;

// Closes the descriptor when it goes, unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    // Closes it now: 0, or the error close reports (a write the disk refused late).
    int close()
    {
        const int result = ::close(_fd);
        _fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int _fd;
};

// Reads up to `size` bytes, as many as the file has: the count, or -1.
ssize_t readFully(int fd, char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::read(fd, buffer + done, size - done);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += std::size_t(count);
    }
    return ssize_t(done);
}

int writeFully(int fd, const char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::write(fd, buffer + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? errno : ENOSPC;
        done += std::size_t(count);
    }
    return 0;
}

// The source's bytes into the open target, flushed to the disk, with the
// source's modification time.
int copyContents(int source, int target, const struct stat &status)
{
    const auto buffer = std::make_unique<char[]>(kChunkBytes);
    for (;;) {
        const ssize_t count = readFully(source, buffer.get(), kChunkBytes);
        if (count < 0)
            return errno;
        if (count == 0)
            break;
        if (const int error = writeFully(target, buffer.get(), std::size_t(count)))
            return error;
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(target, times) != 0 || ::fsync(target) != 0)
        return errno;
    return 0;
}

// Whether the two files hold the same bytes, read from the start; EIO when
// they differ.
int compareContents(int first, int second)
{
    const auto one = std::make_unique<char[]>(kChunkBytes);
    const auto other = std::make_unique<char[]>(kChunkBytes);
    if (::lseek(first, 0, SEEK_SET) < 0 || ::lseek(second, 0, SEEK_SET) < 0)
        return errno;
    for (;;) {
        const ssize_t count = readFully(first, one.get(), kChunkBytes);
        const ssize_t otherCount = readFully(second, other.get(), kChunkBytes);
        if (count < 0 || otherCount < 0)
            return errno;
        if (count != otherCount || std::memcmp(one.get(), other.get(), std::size_t(count)) != 0)
            return EIO;
        if (count == 0)
            return 0;
    }
}

int copyRegularFile(const QByteArray &from, const QByteArray &to, const struct stat &status)
{
    Descriptor source(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!source.valid())
        return errno;
    Descriptor target(::open(to.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & kPermissionBits));
    if (!target.valid())
        return errno;
    int error = copyContents(source.get(), target.get(), status);
    if (error == 0)
        error = compareContents(source.get(), target.get());
    const int closed = target.close();
    if (error == 0)
        error = closed;
    if (error != 0)
        ::unlink(to.constData());
    return error;
}

int copySymbolicLink(const QByteArray &from, const QByteArray &to)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(from.constData(), target.data(), std::size_t(target.size()));
    if (length < 0)
        return errno;
    target.truncate(length);
    return ::symlink(target.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

int FileTransfer::renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = pathToBytes(from);
    const QByteArray target = pathToBytes(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without hard links refuses them with EPERM.
    if (::link(source.constData(), target.constData()) != 0)
        return errno == EPERM || errno == ENOTSUP || errno == ENOSYS ? ENOTSUP : errno;
    ::unlink(source.constData());
    return 0;
}

int FileTransfer::copyVerified(const QString &from, const QString &to)
{
    const QByteArray source = pathToBytes(from);
    struct stat status {};
    if (::lstat(source.constData(), &status) != 0)
        return errno;
    if (S_ISLNK(status.st_mode))
        return copySymbolicLink(source, pathToBytes(to));
    if (!S_ISREG(status.st_mode))
        return ENOTSUP;
    return copyRegularFile(source, pathToBytes(to), status);
}

int FileTransfer::moveWithoutReplacing(const QString &from, const QString &to)
{
    const int renamed = renameWithoutReplacing(from, to);
    if (renamed != EXDEV)
        return renamed;
    if (const int copied = copyVerified(from, to))
        return copied;
    // A source that cannot be deleted makes no move: the copy goes again.
    if (::unlink(pathToBytes(from).constData()) != 0) {
        const int error = errno;
        ::unlink(pathToBytes(to).constData());
        return error;
    }
    return 0;
}

} // namespace platform
