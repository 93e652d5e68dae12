// Moving pictures into a folder: where each goes, the names that are never
// overwritten, and the move across devices that deletes a source only after
// its copy reads back the same.
#include "platform/FileSystem.h"
#include "platform/FileTransfer.h"
#include "platform/FolderMove.h"
#include "platform/Path.h"
#include "platform/Trash.h"
#include "tests/support/MountedTmpfs.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileSystem;
using platform::FileTransfer;
using platform::FolderMove;
using platform::pathToBytes;
using platform::Trash;

namespace {

// Makes missing parent folders first and replaces the contents of an existing file. The assertions
// leave only this helper, so a caller runs on after a failure here, although the test is marked as
// failed.
void writeFile(const QString &path, const QByteArray &contents)
{
    std::filesystem::create_directories(pathToBytes(FileSystem::deletingLastPathComponent(path)).toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(contents), contents.size());
}

// A file that cannot be opened reads as empty, so comparing with non-empty contents also proves
// that the file is there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so for a link this is the link's own time; -1 stands for a failed call.
std::int64_t modifiedSeconds(const QString &path)
{
    struct stat status {};
    return ::lstat(pathToBytes(path).constData(), &status) == 0 ? status.st_mtim.tv_sec : -1;
}

// Bytes that differ along the file, so a copy cut or shifted shows.
QByteArray pictureBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 131 alone repeats every 256 bytes, and i / 977 raises the values by one more every 977
    // bytes. Bytes 0 and 256 are both 0, but byte 1024 is 1, so a block copied to the wrong place
    // does not go unnoticed.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xff);
    return bytes;
}

struct PathCase {
    const char *path;
    const char *expected;
};

// The folders are only named, never made: the mapping is worked out on the
// paths alone.
TEST(FolderMovePaths, KeepTheStructureBelowTheScannedFolderItsNameFirst)
{
    // The first folder ends in a separator and the last lies inside the one before it; neither may
    // change the result. A picture outside all of them keeps just its own folder's name, and one
    // directly at the root lands in the target itself.
    const FolderMove move(QStringLiteral("/target"),
                          {QStringLiteral("/lib/photos/"), QStringLiteral("/card/phone"), QStringLiteral("/lib/nested"),
                           QStringLiteral("/lib/nested/inner")});
    const PathCase cases[] = {
        {"/lib/photos/2019/June/IMG_0001.jpg", "/target/photos/2019/June/IMG_0001.jpg"},
        {"/card/phone/IMG_0001.jpg", "/target/phone/IMG_0001.jpg"},
        // Under two scanned folders: the structure below the outer one.
        {"/lib/nested/inner/a.jpg", "/target/nested/inner/a.jpg"},
        // A name that merely starts like a scanned folder is not in it.
        {"/lib/photos2/b.jpg", "/target/photos2/b.jpg"},
        {"/elsewhere/album/c.png", "/target/album/c.png"},
        {"/d.png", "/target/d.png"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(move.targetPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

// Attempt 1 is the name unchanged, and numbers start with 2. The number goes before the last dot,
// so "a.tar.gz" becomes "a.tar (2).gz", while a leading dot does not begin an extension and
// ".hidden" gets its number at the end.
TEST(FolderMovePaths, NumberATakenNameBeforeItsExtension)
{
    const struct {
        const char *name;
        int attempt;
        const char *expected;
    } cases[] = {
        {"IMG_0001.jpg", 1, "IMG_0001.jpg"}, {"IMG_0001.jpg", 2, "IMG_0001 (2).jpg"},
        {"notes", 3, "notes (3)"},          {".hidden", 2, ".hidden (2)"},
        {"a.tar.gz", 2, "a.tar (2).gz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderMove::numberedName(QString::fromUtf8(c.name), c.attempt), QString::fromUtf8(c.expected))
            << c.name << ' ' << c.attempt;
}

class FolderMoveTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder sandbox;
    QString scanned;
    QString target;

    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        // The last part of this path, "photos", is what moved files are expected to keep as their
        // first folder below the target.
        scanned = sandbox.filePath("scanned/photos");
        target = sandbox.filePath("target");
        std::filesystem::create_directories(pathToBytes(scanned).toStdString());
        std::filesystem::create_directories(pathToBytes(target).toStdString());
    }

    QString scannedFile(const QString &relative) const { return scanned + u'/' + relative; }
};

TEST_F(FolderMoveTest, RefusesATargetInsideAScannedFolder)
{
    const QString inside = scannedFile(QStringLiteral("sorted"));
    std::filesystem::create_directories(pathToBytes(inside).toStdString());
    // A link from outside that leads inside is inside too.
    const QString link = sandbox.filePath("link-to-sorted");
    ASSERT_EQ(::symlink(pathToBytes(inside).constData(), pathToBytes(link).constData()), 0);
    // Shares the text "photos" with the scanned folder but lies beside it, so a plain prefix
    // comparison would refuse it by mistake.
    const QString sibling = sandbox.filePath("scanned/photos2");
    std::filesystem::create_directories(pathToBytes(sibling).toStdString());
    const struct {
        QString folder;
        bool refused;
    } cases[] = {{scanned, true}, {inside, true}, {link, true}, {sibling, false}, {target, false}};
    for (const auto &c : cases) {
        const std::optional<QString> holder = FolderMove(c.folder, {scanned}).sourceHoldingTarget();
        // The answer names the scanned folder that holds the target. An empty optional is turned
        // into an empty string, which cannot be mistaken for a holder because scanned is not
        // empty.
        EXPECT_EQ(holder.value_or(QString()), c.refused ? scanned : QString()) << c.folder.toStdString();
    }
}

TEST_F(FolderMoveTest, NeverOverwritesAndComesBackOnlyToAFreeName)
{
    const FolderMove move(target, {scanned});
    const QString taken = target + QStringLiteral("/photos/2019/a.jpg");
    writeFile(taken, "already there");
    // With both "a.jpg" and "a (2).jpg" taken, the move has to go on to the third attempt.
    writeFile(target + QStringLiteral("/photos/2019/a (2).jpg"), "this one too");
    const QString source = scannedFile(QStringLiteral("2019/a.jpg"));
    writeFile(source, "the picture");

    const FolderMove::Moved moved = move.move(source);
    ASSERT_TRUE(moved.moved()) << moved.error;
    EXPECT_EQ(moved.entry->filePath, target + QStringLiteral("/photos/2019/a (3).jpg"));
    // The entry carries both ends of the move, which is all that Trash::restore is given below to
    // bring the file back.
    EXPECT_EQ(moved.entry->originalPath, source);
    EXPECT_FALSE(FileSystem::nameExists(source));
    EXPECT_EQ(readFile(moved.entry->filePath), "the picture");
    EXPECT_EQ(readFile(taken), "already there");

    // Something took the name meanwhile: the file stays where it was moved.
    writeFile(source, "a newcomer");
    EXPECT_EQ(Trash::restore(*moved.entry), Trash::Restored::OriginalTaken);
    EXPECT_EQ(readFile(source), "a newcomer");
    // Frees the original name, so that the same entry which was just refused can now be restored.
    ASSERT_TRUE(FileSystem::removeFile(source));
    EXPECT_EQ(Trash::restore(*moved.entry), Trash::Restored::Done);
    EXPECT_EQ(readFile(source), "the picture");
    EXPECT_FALSE(FileSystem::nameExists(moved.entry->filePath));
}

// Another device: a memory file system mounted inside the sandbox, whose own
// device is not a memory one here.
class CrossDeviceMove : public FolderMoveTest {
protected:
    std::unique_ptr<testsupport::MountedTmpfs> other;

    // Mounts over the existing target folder. A skip or a failed assertion in here returns from
    // this helper alone, so the tests check IsSkipped themselves before they go on.
    void mount(const std::string &options)
    {
        other = std::make_unique<testsupport::MountedTmpfs>(pathToBytes(target).toStdString(), options);
        if (!other->mounted())
            GTEST_SKIP() << other->reason();
        struct stat here {}, there {};
        ASSERT_EQ(::stat(pathToBytes(scanned).constData(), &here), 0);
        ASSERT_EQ(::stat(pathToBytes(target).constData(), &there), 0);
        // On a single device a plain rename would do, and the tests would pass without ever
        // copying.
        ASSERT_NE(here.st_dev, there.st_dev);
    }
    // Lets go of the mount before the base class's sandbox, which contains the mount point, is
    // destroyed.
    void TearDown() override { other.reset(); }
};

TEST_F(CrossDeviceMove, CopiesChecksThenDeletesAndUndoComesBackTheSameWay)
{
    mount("size=4m");
    if (IsSkipped())
        return;
    const QByteArray bytes = pictureBytes(300 * 1024);
    const QString source = scannedFile(QStringLiteral("album/big.jpg"));
    writeFile(source, bytes);
    const QString link = scannedFile(QStringLiteral("album/shortcut.jpg"));
    // The target is a bare relative name, so a move that followed the link or rewrote its target
    // would be noticed below.
    ASSERT_EQ(::symlink("big.jpg", pathToBytes(link).constData()), 0);
    // An hour back, so that a copy which merely got the current time cannot match by chance.
    const std::int64_t modified = modifiedSeconds(source) - 3600;
    // The first entry is the access time and the second the modification time; both are set alike,
    // with no nanoseconds.
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, pathToBytes(source).constData(), times, 0), 0);

    const FolderMove move(target, {scanned});
    const FolderMove::Moved moved = move.move(source);
    ASSERT_TRUE(moved.moved()) << std::strerror(moved.error);
    EXPECT_FALSE(FileSystem::nameExists(source));
    EXPECT_EQ(readFile(moved.entry->filePath), bytes);
    EXPECT_EQ(modifiedSeconds(moved.entry->filePath), modified);
    // A link crosses as the link, still leading by its name.
    const FolderMove::Moved movedLink = move.move(link);
    // By now big.jpg has left the folder and the link leads nowhere there, so the move has to work
    // on the link without its target.
    ASSERT_TRUE(movedLink.moved()) << std::strerror(movedLink.error);
    EXPECT_EQ(std::filesystem::read_symlink(pathToBytes(movedLink.entry->filePath).toStdString()), "big.jpg");

    // The way back crosses the devices too, so it needs a copy as well and has to keep the bytes
    // and the time again.
    EXPECT_EQ(Trash::restore(*moved.entry), Trash::Restored::Done);
    EXPECT_EQ(readFile(source), bytes);
    EXPECT_EQ(modifiedSeconds(source), modified);
    EXPECT_FALSE(FileSystem::nameExists(moved.entry->filePath));
}

TEST_F(CrossDeviceMove, AFullDiskLeavesTheSourceAndNoPartialCopy)
{
    // 64 KiB of room for a picture of 256 KiB: the copy starts and runs out of space on the way.
    mount("size=64k");
    if (IsSkipped())
        return;
    const QByteArray bytes = pictureBytes(256 * 1024);
    const QString source = scannedFile(QStringLiteral("big.jpg"));
    writeFile(source, bytes);
    const FolderMove::Moved moved = FolderMove(target, {scanned}).move(source);
    EXPECT_FALSE(moved.moved());
    EXPECT_EQ(moved.error, ENOSPC);
    EXPECT_EQ(readFile(source), bytes);
    // This is the name the finished copy would have had, so a remainder of the broken copy under
    // it would show.
    EXPECT_FALSE(FileSystem::nameExists(target + QStringLiteral("/photos/big.jpg")));
}

TEST_F(CrossDeviceMove, ASourceThatCannotGoTakesItsCopyBack)
{
    mount("size=4m");
    if (IsSkipped())
        return;
    const QString folder = scannedFile(QStringLiteral("locked"));
    const QString source = folder + QStringLiteral("/a.jpg");
    writeFile(source, "the picture");
    // Given directly to FileTransfer, so neither FolderMove's mapping nor its numbering has a part
    // in this test.
    const QString copy = target + QStringLiteral("/a.jpg");
    {
        const testsupport::ReadOnlyFolder locked(pathToBytes(folder).toStdString());
        // Deleting a file needs write permission on its folder, while reading it does not. The
        // copy can therefore be made and only the removal of the source fails, which must be
        // reported as a non-zero error.
        EXPECT_NE(FileTransfer::moveWithoutReplacing(source, copy), 0);
    }
    // Read after the block has ended the lock. Exactly one of the two names may remain, and it has
    // to be the source, or a failed move would leave a duplicate.
    EXPECT_EQ(readFile(source), "the picture");
    EXPECT_FALSE(FileSystem::nameExists(copy));
}

} // namespace
