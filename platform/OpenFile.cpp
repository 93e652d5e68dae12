/*
 * Turns a path or folder entry into an owned descriptor, with the stamp taken from that same
 * descriptor. The open functions hand over whatever the system call returned, -1 included, and the
 * private constructor sorts out failures, so callers need only ask isOpen().
 */
#include "OpenFile.h"

#include "platform/ContentCheck.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Not blocking, so that opening a pipe or a device returns at once and fstat
// can refuse it; never the controlling terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

OpenFile::OpenFile(int descriptor)
{
    struct stat status {};
    if (descriptor < 0)
        return;
    // Refused descriptors must be closed here: _descriptor is still -1, so the destructor would
    // skip them.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    _descriptor = descriptor;
    _stamp = FileSystem::fileStampOf(status);
    // Comes after fileStampOf, which supplies the size and would otherwise overwrite the hash.
    _stamp.contentHash = ContentCheck::hashWhereNeeded(descriptor, _stamp.size);
}

OpenFile::~OpenFile()
{
    if (_descriptor >= 0)
        ::close(_descriptor);
}

OpenFile::OpenFile(OpenFile &&other) noexcept
    : _descriptor(std::exchange(other._descriptor, -1)), _stamp(other._stamp)
{
}

OpenFile &OpenFile::operator=(OpenFile &&other) noexcept
{
    // Without this test, a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (_descriptor >= 0)
            ::close(_descriptor);
        _descriptor = std::exchange(other._descriptor, -1);
        _stamp = other._stamp;
    }
    return *this;
}

OpenFile OpenFile::openRegular(const QString &path)
{
    return OpenFile(::open(pathToBytes(path).constData(), kReadFlags));
}

OpenFile OpenFile::openRegularAt(int folder, const QByteArray &name)
{
    return OpenFile(::openat(folder, name.constData(), kReadFlags));
}

OpenFile OpenFile::openRegularEntryAt(int folder, const QByteArray &name)
{
    return OpenFile(::openat(folder, name.constData(), kReadFlags | O_NOFOLLOW));
}

bool OpenFile::readFromStart(QFile &file) const
{
    // Readers of one descriptor share its file offset, so an earlier one may have left it further
    // on; the seek undoes that.
    return isOpen() && file.open(_descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && file.seek(0);
}

} // namespace platform
