/*
 * Creates a uniquely named folder with mkdtemp and deletes the whole tree in the destructor.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string())
{
}

TempDir::TempDir(const std::string &base)
{
    std::filesystem::create_directories(base);
    const std::string pattern = (std::filesystem::path(base) / "dupfinder-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    _path = buffer.data();
}

TempDir::~TempDir()
{
    // Taking an error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

} // namespace testsupport
