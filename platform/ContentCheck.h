#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Where a file's status-change time cannot be trusted, a stamp alone does
// not show that its contents are unchanged: FAT and exFAT keep no change
// time (or set it to the modification time, which any program can set
// back), and FUSE and network file systems report what their server says.
// There, a hash of the file's first and last bytes stands beside the stamp.
class ContentCheck {
public:
    // How many bytes at each end of the file the hash reads.
    static constexpr std::uint64_t kBytesAtEachEnd = 64 * 1024;

    // Whether the open file's file system keeps a change time that no program
    // can set back.
    static bool changeTimeTrusted(int descriptor);
    // A hash of the open file's first and last kBytesAtEachEnd bytes and its
    // size, never 0; 0 when they cannot be read.
    static std::uint64_t partialHash(int descriptor, std::uint64_t size);
    // The partial hash where the change time cannot be trusted, else 0.
    static std::uint64_t hashWhereNeeded(int descriptor, std::uint64_t size);

    // For tests, which cannot mount such file systems: every file system
    // counts as one whose change time cannot be trusted.
    static void distrustEveryChangeTime(bool distrust) { _distrustEverywhere.store(distrust); }

private:
    static inline std::atomic<bool> _distrustEverywhere{false};
};

} // namespace platform
