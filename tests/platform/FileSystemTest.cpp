/*
 * Checks the FileSystem helpers in two groups: those that ask or change the disk, and those that
 * work on the text of a path. The disk tests build files, folders, links and pipes with raw POSIX
 * calls in a temporary folder, so the helpers under test are not used to set up their own cases.
 * The text tests run from tables of paths that need not exist. The last test changes the current
 * folder of the whole process and has to put it back.
 */
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "tests/support/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileSystem;
using platform::pathFromBytes;
using platform::pathToBytes;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder dir;

    QString path(const QByteArray &name) const { return dir.filePath(name); }

    // O_TRUNC without O_EXCL means that a second call with the same name rewrites the same file in
    // place, which the name stamp test relies on.
    QString makeFile(const QByteArray &name, const QByteArray &contents = "x") const
    {
        const QString file = path(name);
        const int fd = ::open(pathToBytes(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
        ::close(fd);
        return file;
    }

    QString makeFolder(const QByteArray &name) const
    {
        const QString folder = path(name);
        EXPECT_EQ(::mkdir(pathToBytes(folder).constData(), 0755), 0);
        return folder;
    }

    // The target is stored as given and need not exist, so the same helper makes dangling links.
    QString makeLink(const QByteArray &name, const QString &target) const
    {
        const QString link = path(name);
        EXPECT_EQ(::symlink(pathToBytes(target).constData(), pathToBytes(link).constData()), 0);
        return link;
    }
};

} // namespace

TEST_F(FileSystemTest, ListsEveryNameButDotAndDotDot)
{
    makeFile(".hidden");
    makeFile("caf\xe9.jpg");
    makeFolder("sub");
    QStringList names = FileSystem::directoryEntries(dir.path());
    // A folder is listed in no promised order, so the names are sorted before they are compared.
    names.sort();
    EXPECT_EQ(names, (QStringList{".hidden", pathFromBytes("caf\xe9.jpg"), "sub"}));
    EXPECT_TRUE(FileSystem::directoryEntries(path("missing")).isEmpty());
    // A regular file asked for its entries gives an empty list, just as a missing folder does; a
    // caller cannot tell either from an empty folder.
    EXPECT_TRUE(FileSystem::directoryEntries(path(".hidden")).isEmpty());
}

TEST_F(FileSystemTest, ExistenceSizeAndIdentityFollowLinks)
{
    const QString file = makeFile("caf\xe9.jpg", "12345");
    const QString folder = makeFolder("sub");
    const QString fileLink = makeLink("file-link", file);
    const QString folderLink = makeLink("folder-link", folder);
    const QString danglingLink = makeLink("dangling", path("missing"));

    // Starts as true so that the check after the first call proves that exists wrote false for a
    // plain file.
    bool isDirectory = true;
    EXPECT_TRUE(FileSystem::exists(file, &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(FileSystem::exists(folderLink, &isDirectory));
    EXPECT_TRUE(isDirectory);
    // A dangling link does not exist by this measure, because the question is put to its target;
    // nameExists answers for the link itself.
    EXPECT_FALSE(FileSystem::exists(danglingLink, &isDirectory));
    EXPECT_FALSE(FileSystem::exists(path("missing")));

    EXPECT_EQ(FileSystem::fileSize(file), 5u);
    EXPECT_EQ(FileSystem::fileSize(fileLink), 5u);
    EXPECT_EQ(FileSystem::fileSize(path("missing")), 0u);

    EXPECT_EQ(FileSystem::identity(folderLink), FileSystem::identity(folder));
    EXPECT_NE(FileSystem::identity(file), FileSystem::identity(folder));
    // Identity also goes through the link, so with no target there is nothing to identify and the
    // optional stays empty.
    EXPECT_FALSE(FileSystem::identity(danglingLink).has_value());
}

TEST_F(FileSystemTest, KindsFollowLinksAndNamesDoNot)
{
    const QString file = makeFile("a.jpg");
    const QString folder = makeFolder("sub");
    // The pipe has a picture's extension, so a kind guessed from the name would come out wrong.
    const QString pipe = path("pipe.jpg");
    ASSERT_EQ(::mkfifo(pathToBytes(pipe).constData(), 0600), 0);
    const QString dangling = path("dangling.png");
    // A relative target is resolved from the folder that holds the link, where nothing is called
    // "nowhere".
    ASSERT_EQ(::symlink("nowhere", pathToBytes(dangling).constData()), 0);
    EXPECT_EQ(FileSystem::kind(file), FileSystem::Kind::Regular);
    EXPECT_EQ(FileSystem::kind(folder), FileSystem::Kind::Directory);
    EXPECT_EQ(FileSystem::kind(pipe), FileSystem::Kind::Other);
    EXPECT_EQ(FileSystem::kind(dangling), FileSystem::Kind::Missing);
    EXPECT_EQ(FileSystem::kind(path("missing")), FileSystem::Kind::Missing);
    EXPECT_TRUE(FileSystem::nameExists(dangling));
    EXPECT_TRUE(FileSystem::nameExists(file));
    EXPECT_FALSE(FileSystem::nameExists(path("missing")));
    // Here a regular file stands where a folder is needed. The system reports that with a
    // different error than a missing name, and it must still count as absent.
    EXPECT_FALSE(FileSystem::nameExists(path("a.jpg/below")));
}

// A pipe would block the reader forever; only regular files are opened.
TEST_F(FileSystemTest, OpensOnlyRegularFiles)
{
    const QString pipe = path("pipe.png");
    ASSERT_EQ(::mkfifo(pathToBytes(pipe).constData(), 0600), 0);
    QFile file;
    EXPECT_TRUE(FileSystem::openRegularFile(makeFile("a.png"), file));
    // Each refused path gets a QFile of its own, so no state from an earlier attempt affects the
    // next one. A wrong attempt on the pipe would hang the test, since opening a pipe for reading
    // waits for a writer.
    for (const QString &refused : {pipe, makeFolder("sub"), path("missing.png")}) {
        QFile other;
        EXPECT_FALSE(FileSystem::openRegularFile(refused, other)) << refused.toStdString();
    }
}

TEST_F(FileSystemTest, NameStampIsTheNamesOwnAndFollowsItsContents)
{
    const QString file = makeFile("caf\xe9.jpg", "12345");
    const QString link = makeLink("link", file);
    const auto stamp = FileSystem::nameStamp(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    EXPECT_EQ(FileSystem::nameStamp(file), stamp);
    // The link's stamp differs from its target's, so the stamp describes the name itself and is
    // not taken through the link.
    EXPECT_NE(FileSystem::nameStamp(link), stamp);
    makeFile("caf\xe9.jpg", "123456"); // same file, new contents
    // The size goes from 5 to 6 bytes, so the stamps differ even if both writes fall within one
    // tick of the file system's clock.
    EXPECT_NE(FileSystem::nameStamp(file), stamp);
    EXPECT_FALSE(FileSystem::nameStamp(path("missing")));
}

TEST_F(FileSystemTest, RemovingALinkKeepsItsTarget)
{
    const QString file = makeFile("caf\xe9.jpg");
    const QString link = makeLink("link", file);
    EXPECT_TRUE(FileSystem::removeFile(link));
    EXPECT_TRUE(FileSystem::exists(file));
    EXPECT_FALSE(FileSystem::exists(link));

    EXPECT_TRUE(FileSystem::removeFile(file));
    EXPECT_FALSE(FileSystem::exists(file));
    // Removing twice succeeds: the result says whether the name is gone, not whether this call
    // removed it.
    EXPECT_TRUE(FileSystem::removeFile(file)) << "already gone counts as gone";
}

TEST_F(FileSystemTest, RefusesToRemoveAFolder)
{
    const QString folder = makeFolder("sub");
    EXPECT_FALSE(FileSystem::removeFile(folder));
    EXPECT_TRUE(FileSystem::exists(folder));
}

// One path with the three parts expected from it; the name becomes the suffix of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct PathCase {
    const char *name;
    QString path;
    QString lastComponent;
    QString parent;
    QString extension;
};

class PathComponents : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathComponents, SplitAsText)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(FileSystem::lastPathComponent(c.path), c.lastComponent);
    EXPECT_EQ(FileSystem::deletingLastPathComponent(c.path), c.parent);
    EXPECT_EQ(FileSystem::pathExtension(c.path), c.extension);
}

// Only the last dot counts, so "a.b.jpg" gives "jpg", and a dot that opens the name starts no
// extension, so ".jpg" has none while ".x.png" has "png". Separators at the end are dropped before
// splitting: "/p/q//" gives "q" below "/p". The parent of "/" is "/" again, so a loop that climbs
// upwards must stop when the path no longer changes; a bare relative name has an empty parent.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathComponents,
    ::testing::Values(PathCase{"File", "/Users/x/Pictures/a.b.jpg", "a.b.jpg", "/Users/x/Pictures", "jpg"},
                      PathCase{"UpperCaseExtension", "/p/x.JPEG", "x.JPEG", "/p", "JPEG"},
                      PathCase{"NoExtension", "/p/name", "name", "/p", ""},
                      PathCase{"TrailingDot", "/p/name.", "name.", "/p", ""},
                      PathCase{"HiddenName", "/p/.jpg", ".jpg", "/p", ""},
                      PathCase{"HiddenNameWithExtension", "/p/.x.png", ".x.png", "/p", "png"},
                      PathCase{"DotInFolderOnly", "/p.d/name", "name", "/p.d", ""},
                      PathCase{"TrailingSeparators", "/p/q//", "q", "/p", ""},
                      PathCase{"TopLevel", "/p", "p", "/", ""},
                      PathCase{"Root", "/", "/", "/", ""},
                      PathCase{"Relative", "a.gif", "a.gif", "", "gif"},
                      PathCase{"Empty", "", "", "", ""}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST(FileSystemPaths, AppendsOneSeparator)
{
    EXPECT_EQ(FileSystem::appendingPathComponent("/a", "b.jpg"), "/a/b.jpg");
    EXPECT_EQ(FileSystem::appendingPathComponent("/a/", "b.jpg"), "/a/b.jpg");
    EXPECT_EQ(FileSystem::appendingPathComponent("/", "b.jpg"), "/b.jpg");
    // An empty folder adds no separator, since "/b.jpg" would turn a relative name into one at the
    // root.
    EXPECT_EQ(FileSystem::appendingPathComponent("", "b.jpg"), "b.jpg");
}

struct CleanCase {
    const char *name;
    QString path;
    QString clean;
};

class CleanAbsolutePath : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanAbsolutePath, ResolvesAsText)
{
    // The cases name paths that are not created, so the result has to come from the text alone: in
    // "/a/./b/../c" the dot goes, ".." takes "b" with it, and "/a/c" is left. A ".." at the root
    // has nothing to take and is dropped.
    EXPECT_EQ(FileSystem::cleanAbsolutePath(GetParam().path), GetParam().clean);
}

INSTANTIATE_TEST_SUITE_P(Paths, CleanAbsolutePath,
                         ::testing::Values(CleanCase{"AlreadyClean", "/a/b", "/a/b"},
                                           CleanCase{"TrailingSeparator", "/a/b/", "/a/b"},
                                           CleanCase{"RepeatedSeparators", "//a///b", "/a/b"},
                                           CleanCase{"Dots", "/a/./b/../c", "/a/c"},
                                           CleanCase{"AboveRoot", "/../a", "/a"},
                                           CleanCase{"Root", "/", "/"},
                                           CleanCase{"UpToRoot", "/a/..", "/"},
                                           CleanCase{"NotUtf8", pathFromBytes("/a/caf\xe9/./x"),
                                                     pathFromBytes("/a/caf\xe9/x")}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(FileSystemPaths, RelativePathsStartAtTheCurrentFolder)
{
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath(); // as getcwd reports it
    // Remembered before the change below, as an absolute path, because a relative one would mean
    // another place afterwards.
    const QString previous = FileSystem::cleanAbsolutePath(".");
    // The current folder belongs to the process, not to this test. The checks that follow are
    // expectations, which carry on after a failure, so the line that changes back is still
    // reached.
    ASSERT_EQ(::chdir(pathToBytes(folder).constData()), 0);
    EXPECT_EQ(FileSystem::cleanAbsolutePath("x/../y.jpg"), folder + "/y.jpg");
    EXPECT_EQ(FileSystem::cleanAbsolutePath(""), folder);
    // Done before QTemporaryDir goes out of scope and deletes the folder, which would otherwise be
    // the current one for later tests.
    ASSERT_EQ(::chdir(pathToBytes(previous).constData()), 0);
}
