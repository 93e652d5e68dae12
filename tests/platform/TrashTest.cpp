#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Trash.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TemporaryFolder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileSystem;
using platform::pathFromBytes;
using platform::pathToBytes;
using platform::Trash;
using namespace Qt::StringLiterals;

namespace {

QString child(const QString &folder, const QByteArray &name)
{
    return FileSystem::appendingPathComponent(folder, pathFromBytes(name));
}

void writeFile(const QString &path, const QByteArray &contents)
{
    const int fd = ::open(pathToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
}

QByteArray readFile(const QString &path)
{
    QByteArray contents;
    const int fd = ::open(pathToBytes(path).constData(), O_RDONLY);
    if (fd < 0)
        return contents;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, count);
    ::close(fd);
    return contents;
}

QString makeFolder(const QString &path)
{
    EXPECT_EQ(::mkdir(pathToBytes(path).constData(), 0755), 0);
    return path;
}

bool nameExists(const QString &path)
{
    struct stat status {};
    return ::lstat(pathToBytes(path).constData(), &status) == 0;
}

void removeAll(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(pathToBytes(path).toStdString(), ignored);
}

QStringList sortedEntries(const QString &folder)
{
    QStringList names = FileSystem::directoryEntries(folder);
    names.sort();
    return names;
}

std::vector<bool> movedFlags(const std::vector<Trash::Recycled> &outcomes)
{
    std::vector<bool> moved;
    for (const Trash::Recycled &outcome : outcomes)
        moved.push_back(outcome.moved());
    return moved;
}

// The info file's lines, checked for the fixed parts; answers the recorded path.
QByteArray recordedPath(const QString &infoFile)
{
    const QList<QByteArray> lines = readFile(infoFile).split('\n');
    EXPECT_EQ(lines.size(), 4) << "three lines and a final newline";
    if (lines.size() != 4)
        return {};
    EXPECT_EQ(lines[0], "[Trash Info]");
    static const QRegularExpression date(u"^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"_s);
    EXPECT_TRUE(date.match(QString::fromLatin1(lines[2])).hasMatch()) << lines[2].constData();
    EXPECT_TRUE(lines[1].startsWith("Path="));
    return lines[1].mid(5);
}

// Files and the home trash live in one private folder, on one device, so no
// test touches the real trash.
class TrashTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder sandbox;
    QString files;
    QString trash;

    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        const QString dataHome = makeFolder(child(sandbox.path(), "data"));
        qputenv("XDG_DATA_HOME", pathToBytes(dataHome));
        files = makeFolder(child(sandbox.path(), "files"));
        trash = child(dataHome, "Trash");
    }

    QString trashedFile(const QString &entry) const { return child(trash, "files/" + pathToBytes(entry)); }
    QString infoFile(const QString &entry) const { return child(trash, "info/" + pathToBytes(entry) + ".trashinfo"); }
};

struct NameCase {
    const char *name;
    QByteArray fileName;
    QByteArray encoded;
};

class TrashNames : public TrashTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrashNames, MovesTheFileAndRecordsWhereItWas)
{
    const QString original = child(files, GetParam().fileName);
    writeFile(original, "picture");

    EXPECT_EQ(movedFlags(Trash::recycle({original})), std::vector<bool>{true});

    const QString entry = pathFromBytes(GetParam().fileName);
    EXPECT_FALSE(nameExists(original));
    EXPECT_EQ(readFile(trashedFile(entry)), "picture");
    EXPECT_EQ(recordedPath(infoFile(entry)), pathToBytes(files) + '/' + GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Names, TrashNames,
                         ::testing::Values(NameCase{"Plain", "a.jpg", "a.jpg"},
                                           NameCase{"SpacesAndPercent", "my 100% pic.png", "my%20100%25%20pic.png"},
                                           NameCase{"NotUtf8", "caf\xe9.jpg", "caf%E9.jpg"},
                                           NameCase{"Utf8", "caf\xc3\xa9.jpg", "caf%C3%A9.jpg"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrashTest, SameNamesGetDistinctEntries)
{
    std::map<QByteArray, QString> folderOf; // contents -> original folder
    QStringList originals;
    for (const QByteArray folder : {"one", "two", "three"}) {
        const QString path = makeFolder(child(files, folder));
        writeFile(child(path, "a.jpg"), folder);
        folderOf[folder] = path;
        originals << child(path, "a.jpg");
    }

    EXPECT_EQ(movedFlags(Trash::recycle(originals)), std::vector<bool>(3, true));

    const QStringList entries = sortedEntries(child(trash, "files"));
    ASSERT_EQ(entries.size(), 3);
    for (const QString &entry : entries) {
        const QByteArray contents = readFile(trashedFile(entry));
        ASSERT_EQ(folderOf.count(contents), 1u) << entry.toStdString();
        EXPECT_EQ(recordedPath(infoFile(entry)), pathToBytes(folderOf[contents]) + "/a.jpg");
        EXPECT_TRUE(entry.endsWith(".jpg")) << "the type stays visible in the trash";
    }
}

TEST_F(TrashTest, NeverReplacesAnEntryLeftWithoutInfo)
{
    const QString original = child(files, "a.jpg");
    writeFile(original, "new");
    makeFolder(child(makeFolder(trash), "files"));
    writeFile(trashedFile("a.jpg"), "left behind");

    EXPECT_EQ(movedFlags(Trash::recycle({original})), std::vector<bool>{true});

    EXPECT_EQ(readFile(trashedFile("a.jpg")), "left behind");
    EXPECT_FALSE(nameExists(infoFile("a.jpg")));
    const QStringList entries = sortedEntries(child(trash, "files"));
    ASSERT_EQ(entries.size(), 2);
    const QString added = entries.first() == "a.jpg" ? entries.last() : entries.first();
    EXPECT_EQ(readFile(trashedFile(added)), "new");
    EXPECT_TRUE(nameExists(infoFile(added)));
}

TEST_F(TrashTest, TrashesALinkAndKeepsItsTarget)
{
    const QString target = child(files, "target.jpg");
    const QString link = child(files, "link.jpg");
    writeFile(target, "picture");
    ASSERT_EQ(::symlink(pathToBytes(target).constData(), pathToBytes(link).constData()), 0);

    EXPECT_EQ(movedFlags(Trash::recycle({link})), std::vector<bool>{true});

    EXPECT_FALSE(nameExists(link));
    EXPECT_EQ(readFile(target), "picture");
    struct stat status {};
    ASSERT_EQ(::lstat(pathToBytes(trashedFile("link.jpg")).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(recordedPath(infoFile("link.jpg")), pathToBytes(link));
}

TEST_F(TrashTest, AMissingFileFailsAndTouchesNothing)
{
    const QString kept = child(files, "kept.jpg");
    writeFile(kept, "picture");
    const QString missing = child(files, "missing.jpg");

    EXPECT_EQ(movedFlags(Trash::recycle({missing, kept})), (std::vector<bool>{false, true}));

    EXPECT_EQ(sortedEntries(child(trash, "info")), QStringList{"kept.jpg.trashinfo"});
    EXPECT_EQ(sortedEntries(child(trash, "files")), QStringList{"kept.jpg"});
}

// A file on another device goes to that device's own trash at its mount point.
// /dev/shm is a separate memory file system on most Linux machines; the test
// uses it when it is, and cleans up the trash folders it made there.
const QString kOtherDevice = u"/dev/shm"_s;

struct DeviceCase {
    const char *name;
    void (*prepareSharedTrash)(const QString &sharedTrash, const QString &scratch);
    bool usesSharedTrash;
};

class DeviceTrash : public TrashTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    std::unique_ptr<testsupport::TemporaryFolder> otherDevice;
    QString sharedTrash;
    QString ownTrash;

    void SetUp() override
    {
        TrashTest::SetUp();
        sharedTrash = kOtherDevice + u"/.Trash"_s;
        ownTrash = kOtherDevice + u"/.Trash-"_s + QString::number(::geteuid());
        const auto device = [](const QString &path) { return FileSystem::identity(path).value_or(platform::FileIdentity{}).device; };
        if (!FileSystem::exists(kOtherDevice) || device(kOtherDevice) == device(sandbox.path())
            || device(kOtherDevice) == device(u"/dev"_s))
            GTEST_SKIP() << "no separate memory file system at " << kOtherDevice.toStdString();
        if (nameExists(sharedTrash) || nameExists(ownTrash))
            GTEST_SKIP() << "trash folders already exist on " << kOtherDevice.toStdString();
        otherDevice = std::make_unique<testsupport::TemporaryFolder>(kOtherDevice + u"/dup-trash-XXXXXX"_s);
        ASSERT_TRUE(otherDevice->isValid());
    }

    void TearDown() override
    {
        if (otherDevice) {
            removeAll(sharedTrash);
            removeAll(ownTrash);
        }
    }
};

TEST_P(DeviceTrash, MovesTheFileWithinItsDevice)
{
    GetParam().prepareSharedTrash(sharedTrash, sandbox.path());
    const QString original = child(otherDevice->path(), "a.jpg");
    writeFile(original, "picture");

    EXPECT_EQ(movedFlags(Trash::recycle({original})), std::vector<bool>{true});

    const QString root = GetParam().usesSharedTrash ? sharedTrash + u'/' + QString::number(::geteuid()) : ownTrash;
    EXPECT_FALSE(nameExists(original));
    EXPECT_EQ(readFile(root + u"/files/a.jpg"_s), "picture");
    // Relative to the mount point, so the entry stays right wherever it is mounted.
    EXPECT_EQ(recordedPath(root + u"/info/a.jpg.trashinfo"_s),
              pathToBytes(FileSystem::lastPathComponent(otherDevice->path())) + "/a.jpg");
    struct stat status {};
    ASSERT_EQ(::lstat(pathToBytes(root).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(sortedEntries(child(trash, "files")).isEmpty()) << "nothing crosses into the home trash";
}

INSTANTIATE_TEST_SUITE_P(
    SharedTrash, DeviceTrash,
    ::testing::Values(
        DeviceCase{"Absent", [](const QString &, const QString &) {}, false},
        DeviceCase{"Sticky",
                   [](const QString &shared, const QString &) {
                       makeFolder(shared);
                       ::chmod(pathToBytes(shared).constData(), 01777);
                   },
                   true},
        DeviceCase{"NotSticky",
                   [](const QString &shared, const QString &) {
                       makeFolder(shared);
                       ::chmod(pathToBytes(shared).constData(), 0777);
                   },
                   false},
        DeviceCase{"LinkToStickyFolder",
                   [](const QString &shared, const QString &scratch) {
                       const QString elsewhere = makeFolder(scratch + u"/elsewhere"_s);
                       ::chmod(pathToBytes(elsewhere).constData(), 01777);
                       ::symlink(pathToBytes(elsewhere).constData(), pathToBytes(shared).constData());
                   },
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Why a file did not go, as the removal report tells the user. Tests run as
// root, whom permissions do not stop: the refusals are made by folders that
// refuse every change (see ReadOnlyFolder).
TEST_F(TrashTest, TellsWhyAFileDidNotGo)
{
    const QString kept = child(files, "kept.jpg");
    writeFile(kept, "picture");
    const QString missing = child(files, "missing.jpg");

    const auto outcomes = Trash::recycle({missing, kept});

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].failure, Trash::Failure::AlreadyGone);
    EXPECT_FALSE(outcomes[0].entry);
    ASSERT_TRUE(outcomes[1].entry);
    EXPECT_EQ(outcomes[1].failure, Trash::Failure::None);
    EXPECT_EQ(*outcomes[1].entry, (Trash::Entry{kept, trashedFile("kept.jpg"), infoFile("kept.jpg"),
                                                *FileSystem::nameStamp(trashedFile("kept.jpg"))}));

    const QString locked = makeFolder(child(files, "locked"));
    const QString unmovable = child(locked, "unmovable.jpg");
    writeFile(unmovable, "picture");
    const QString other = child(files, "other.jpg");
    writeFile(other, "picture");
    {
        const testsupport::ReadOnlyFolder lockedFolder(pathToBytes(locked).toStdString());
        const auto refused = Trash::recycle({unmovable});
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].failure, Trash::Failure::NoPermission);
    }
    {
        const testsupport::ReadOnlyFolder trashInfo(pathToBytes(child(trash, "info")).toStdString());
        const auto refused = Trash::recycle({other});
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].failure, Trash::Failure::NoTrash);
    }
    EXPECT_TRUE(nameExists(unmovable));
    EXPECT_TRUE(nameExists(other));
    EXPECT_EQ(sortedEntries(child(trash, "info")), QStringList{"kept.jpg.trashinfo"});
}

struct RestoreCase {
    const char *name;
    // What happens between trashing and restoring.
    void (*meanwhile)(const Trash::Entry &entry);
    Trash::Restored expected;
    // Where the picture's contents are afterwards: at its original path, or
    // still in the trash.
    bool backInPlace;
};

const RestoreCase kRestoreCases[] = {
    {"PutsItBack", [](const Trash::Entry &) {}, Trash::Restored::Done, true},
    {"NeverOverANewFile", [](const Trash::Entry &entry) { writeFile(entry.originalPath, "newcomer"); },
     Trash::Restored::OriginalTaken, false},
    {"RecreatesNoFolder", [](const Trash::Entry &entry) { removeAll(FileSystem::deletingLastPathComponent(entry.originalPath)); },
     Trash::Restored::FolderGone, false},
    {"EntryEmptiedFromTheTrash", [](const Trash::Entry &entry) { ::unlink(pathToBytes(entry.filePath).constData()); },
     Trash::Restored::EntryMissing, false},
};

class TrashRestore : public TrashTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(TrashRestore, PutsTheFileBackOnlyWhereNothingIsInTheWay)
{
    const QString folder = makeFolder(child(files, "album"));
    const QString original = child(folder, "a.jpg");
    writeFile(original, "picture");
    const auto outcomes = Trash::recycle({original});
    ASSERT_TRUE(outcomes.at(0).entry);
    const Trash::Entry entry = *outcomes[0].entry;

    GetParam().meanwhile(entry);

    EXPECT_EQ(Trash::restore(entry), GetParam().expected);
    EXPECT_EQ(readFile(original) == "picture", GetParam().backInPlace);
    EXPECT_EQ(nameExists(entry.infoPath), !GetParam().backInPlace);
    EXPECT_FALSE(nameExists(FileSystem::deletingLastPathComponent(original)) && GetParam().expected == Trash::Restored::FolderGone);
    if (GetParam().expected == Trash::Restored::OriginalTaken) {
        EXPECT_EQ(readFile(original), "newcomer");
        EXPECT_EQ(readFile(entry.filePath), "picture");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrashRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
