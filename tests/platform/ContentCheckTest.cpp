// The hash of a file's ends that stands beside its stamp where the change
// time cannot be trusted.

#include "platform/ContentCheck.h"
#include "platform/FileSystem.h"
#include "platform/OpenFile.h"
#include "platform/Path.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace ts = testsupport;
using platform::ContentCheck;

// The file object stays alive until the hash is computed, as partialHash reads through its
// descriptor.
std::uint64_t hashOf(const std::string &path)
{
    const platform::OpenFile file = platform::OpenFile::openRegular(platform::pathFromBytes(path.c_str()));
    return ContentCheck::partialHash(file.descriptor(), file.size());
}

TEST(ContentCheck, TheHashSeesEitherEndAndTheSize)
{
    ts::TempDir dir;
    // Three times the length of one end, so the two ends do not meet and a stretch between them
    // stays unread.
    const std::size_t kLong = 3 * ContentCheck::kBytesAtEachEnd;
    const std::string bytes(kLong, 'a');
    const auto written = [&](const std::string &name, std::string content) {
        ts::writeBytes(dir.file(name), content);
        return hashOf(dir.file(name));
    };
    const std::uint64_t original = written("original", bytes);
    // Zero in a stamp means that there is no hash, as the next test shows, so no content tried
    // here may hash to it, not even an empty file.
    EXPECT_NE(original, 0u);
    EXPECT_EQ(written("same", bytes), original);
    std::string first = bytes, last = bytes, middle = bytes;
    first[10] = 'b';
    last[kLong - 10] = 'b';
    middle[kLong / 2] = 'b'; // between the ends: not read
    EXPECT_NE(written("first", first), original);
    EXPECT_NE(written("last", last), original);
    EXPECT_EQ(written("middle", middle), original);
    // Both ends still hold nothing but 'a', so only the size can make the difference.
    EXPECT_NE(written("longer", bytes + "a"), original);
    EXPECT_NE(written("empty", ""), 0u);
    EXPECT_NE(written("short", "abc"), written("other short", "abd"));
}

TEST(ContentCheck, StampsCarryTheHashOnlyWhereTheChangeTimeIsNotTrusted)
{
    ts::TempDir dir;
    ts::writeBytes(dir.file("p.jpg"), std::string(1000, 'x'));
    const QString path = platform::pathFromBytes(dir.file("p.jpg").c_str());
    // The test's own file systems (ext4, tmpfs, overlay) keep a change time.
    EXPECT_EQ(platform::OpenFile::openRegular(path).stamp().contentHash, 0u);
    EXPECT_EQ(platform::FileSystem::nameStamp(path)->contentHash, 0u);
    // This switch outlasts the call, so it is turned off again before the checks: a failed
    // ASSERT_TRUE leaves the test at once, and later tests would run with it on.
    ContentCheck::distrustEveryChangeTime(true);
    const std::uint64_t opened = platform::OpenFile::openRegular(path).stamp().contentHash;
    const std::optional<platform::NameStamp> named = platform::FileSystem::nameStamp(path);
    ContentCheck::distrustEveryChangeTime(false);
    EXPECT_NE(opened, 0u);
    ASSERT_TRUE(named);
    // A stamp taken by name and one taken from the open file must agree, or an unchanged file
    // would look changed.
    EXPECT_EQ(named->contentHash, opened);
}

} // namespace
