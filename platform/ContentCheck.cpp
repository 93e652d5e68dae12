#include "platform/ContentCheck.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace platform {

namespace {

// statfs f_type of the file systems whose change time cannot be trusted.
constexpr std::array<unsigned long, 10> kUntrustedFileSystems = {
    0x4d44,     // FAT (msdos, vfat)
    0x2011BAB0, // exFAT
    0x65735546, // FUSE (exFAT, NTFS, sshfs ... through a user-space driver)
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x01021997, // 9P
    0x786F4256, // VirtualBox shared folders
    0x5346414F, // AFS
};

// FNV-1a: the few bytes read on such file systems cost far more to read than to hash.
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t mixed(std::uint64_t hash, const unsigned char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * kPrime;
    return hash;
}

} // namespace

bool ContentCheck::changeTimeTrusted(int descriptor)
{
    if (_distrustEverywhere.load())
        return false;
    struct statfs system {};
    if (::fstatfs(descriptor, &system) != 0)
        return false;
    const auto type = static_cast<unsigned long>(system.f_type);
    return std::find(kUntrustedFileSystems.begin(), kUntrustedFileSystems.end(), type) == kUntrustedFileSystems.end();
}

std::uint64_t ContentCheck::partialHash(int descriptor, std::uint64_t size)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min(size, kBytesAtEachEnd)));
    std::uint64_t hash = mixed(kOffsetBasis, reinterpret_cast<const unsigned char *>(&size), sizeof size);
    const auto readAt = [&](std::uint64_t offset) {
        const ssize_t got = ::pread(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (got != static_cast<ssize_t>(bytes.size()))
            return false;
        hash = mixed(hash, bytes.data(), bytes.size());
        return true;
    };
    if (!readAt(0) || !readAt(size - bytes.size()))
        return 0;
    return hash == 0 ? 1 : hash;
}

std::uint64_t ContentCheck::hashWhereNeeded(int descriptor, std::uint64_t size)
{
    return changeTimeTrusted(descriptor) ? 0 : partialHash(descriptor, size);
}

} // namespace platform
