#pragma once

// Makes a folder refuse changes for as long as the object lives: nothing can
// be added to it, removed from it or renamed in it. A file given instead
// cannot be written. Tests run as root, whom
// permission bits do not stop, so the folder is marked immutable (root may
// do that on ext4 and tmpfs); for another user, taking the write permission
// away has the same effect.

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : _path(std::move(path))
    {
        _immutable = setImmutable(true);
        if (!_immutable)
            ::chmod(_path.c_str(), S_IRUSR | S_IXUSR);
    }
    ~ReadOnlyFolder()
    {
        if (_immutable)
            setImmutable(false);
        else
            ::chmod(_path.c_str(), S_IRWXU);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    bool setImmutable(bool immutable) const
    {
        const int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string _path;
    bool _immutable = false;
};

} // namespace testsupport
