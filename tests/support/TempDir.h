#pragma once

#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    // Under the given folder (made if missing) rather than the system's.
    explicit TempDir(const std::string &base);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return _path; }
    std::string file(const std::string &name) const { return _path + "/" + name; }

private:
    std::string _path;
};

} // namespace testsupport
