/*
 * Holds a folder open by descriptor, lists its names and examines entries relative to it. open and
 * openAt pass the raw descriptor to the private constructor, which keeps it only if it really is a
 * folder; on failure the object stays closed, which callers learn from isOpen(). A descriptor has
 * one owner at a time: a move empties the source, and the destructor closes what is still held.
 */
#include "Folder.h"

#include "platform/Path.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

struct CloseDirectory {
    void operator()(DIR *directory) const { ::closedir(directory); }
};

Folder::Kind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return Folder::Kind::Directory;
    if (S_ISREG(mode))
        return Folder::Kind::Regular;
    return S_ISLNK(mode) ? Folder::Kind::Link : Folder::Kind::Other;
}

} // namespace

Folder::Folder(int descriptor)
{
    struct stat status {};
    if (descriptor < 0)
        return;
    // The identity comes from the descriptor, not from a second look at the path, so it describes
    // exactly the folder that was opened.
    if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    _descriptor = descriptor;
    _identity = FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

Folder::~Folder()
{
    close();
}

// Leaving -1 behind keeps the source's destructor from closing the descriptor that has just moved
// here.
Folder::Folder(Folder &&other) noexcept : _descriptor(std::exchange(other._descriptor, -1)), _identity(other._identity)
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    // Without this test a self-assignment would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        _descriptor = std::exchange(other._descriptor, -1);
        _identity = other._identity;
    }
    return *this;
}

void Folder::close()
{
    if (_descriptor >= 0)
        ::close(_descriptor);
    // Makes a second close harmless; the system may already have given the old number to another
    // file.
    _descriptor = -1;
}

Folder Folder::open(const QString &path)
{
    return Folder(::open(pathToBytes(path).constData(), kFolderFlags));
}

Folder Folder::openAt(int parent, const QByteArray &name)
{
    return Folder(::openat(parent, name.constData(), kFolderFlags));
}

// Opening "." anew also gives each listing its own read position, so repeated calls start from the
// first entry.
std::optional<QList<QByteArray>> Folder::entries() const
{
    // The listing takes a descriptor of its own: closedir closes it.
    const int listing = isOpen() ? ::openat(_descriptor, ".", kFolderFlags) : -1;
    if (listing < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, CloseDirectory> directory(::fdopendir(listing));
    // fdopendir owns the descriptor only when it succeeds, so a failure must close it by hand.
    if (!directory) {
        ::close(listing);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(directory.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    return names;
}

std::optional<Folder::EntryStatus> Folder::status(const QByteArray &name, bool followLink) const
{
    struct stat status {};
    if (::fstatat(_descriptor, name.constData(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return EntryStatus{kindOf(status.st_mode), FileSystem::stampOf(status)};
}

} // namespace platform
