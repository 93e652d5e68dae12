#pragma once

// A small memory file system mounted at a folder for as long as the object
// lives: another device to move files to, and one that can be made to fill
// up (the "size=" option). Mounting needs the administrator's rights; a test
// that gets no mount says why it skips with reason().

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testsupport {

class MountedTmpfs {
public:
    MountedTmpfs(std::string at, const std::string &options) : _at(std::move(at))
    {
        std::filesystem::create_directories(_at);
        _mounted = ::mount("tmpfs", _at.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!_mounted)
            _reason = std::string("cannot mount a tmpfs at ") + _at + ": " + std::strerror(errno);
    }
    ~MountedTmpfs()
    {
        if (_mounted)
            ::umount2(_at.c_str(), MNT_DETACH);
    }
    MountedTmpfs(const MountedTmpfs &) = delete;
    MountedTmpfs &operator=(const MountedTmpfs &) = delete;

    bool mounted() const { return _mounted; }
    const std::string &reason() const { return _reason; }
    const std::string &path() const { return _at; }

private:
    std::string _at;
    bool _mounted = false;
    std::string _reason;
};

} // namespace testsupport
