/*
 * Moves real files into trash folders and back, and checks what is left on disk. The fixture
 * points XDG_DATA_HOME into a private folder before a test trashes anything, and small helpers
 * work out where an entry and its info file must then lie. A test writes files, hands their paths
 * to Trash::recycle and compares the outcomes, the contents and the recorded path; the restore
 * tests pass the returned entry on to Trash::restore. The device and mount tests expect the same
 * layout at the top of another mount, and those that need a real one skip themselves where the
 * machine cannot provide it.
 */
#include "platform/FileSystem.h"
#include "platform/MountTable.h"
#include "platform/Path.h"
#include "platform/Trash.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TemporaryFolder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileSystem;
using platform::MountTable;
using platform::pathFromBytes;
using platform::pathToBytes;
using platform::Trash;
using namespace Qt::StringLiterals;

namespace {

// Takes the name as bytes, so that tests can also make files whose names are not UTF-8.
QString child(const QString &folder, const QByteArray &name)
{
    return FileSystem::appendingPathComponent(folder, pathFromBytes(name));
}

// Returns void because the ASSERT macros need it: on failure they return from this helper, and the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &contents)
{
    const int fd = ::open(pathToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
}

// A file that is missing or cannot be opened reads as empty, so a comparison with non-empty
// contents also shows that the file is there.
QByteArray readFile(const QString &path)
{
    QByteArray contents;
    const int fd = ::open(pathToBytes(path).constData(), O_RDONLY);
    if (fd < 0)
        return contents;
    char buffer[4096];
    // A read gives 0 at the end of the file and -1 on an error; both end the loop, and what was
    // read so far is kept.
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        contents.append(buffer, count);
    ::close(fd);
    return contents;
}

// Makes one level only, so the parent must exist. The path comes back even after a failure, which
// lets calls be nested, the innermost folder being made first.
QString makeFolder(const QString &path)
{
    EXPECT_EQ(::mkdir(pathToBytes(path).constData(), 0755), 0);
    return path;
}

// Uses lstat, which does not follow links: a link counts as existing even when its target is gone.
bool nameExists(const QString &path)
{
    struct stat status {};
    return ::lstat(pathToBytes(path).constData(), &status) == 0;
}

// A path that does not exist is no error here. A symbolic link is deleted itself, and the folder
// it points to stays, which matters for the case that makes the shared trash a link.
void removeAll(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(pathToBytes(path).toStdString(), ignored);
}

// Sorted, so that tests can compare whole lists without relying on the order in which the folder
// is read.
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
    // The final newline leaves an empty fourth piece after the header, the path and the date.
    const QList<QByteArray> lines = readFile(infoFile).split('\n');
    EXPECT_EQ(lines.size(), 4) << "three lines and a final newline";
    // A missing info file reads as empty and leaves here, before the fixed indexes below are used.
    if (lines.size() != 4)
        return {};
    EXPECT_EQ(lines[0], "[Trash Info]");
    // Checks the shape and not the calendar: a month of 13 would match. Being static, the pattern
    // is built once for all calls.
    static const QRegularExpression date(u"^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"_s);
    EXPECT_TRUE(date.match(QString::fromLatin1(lines[2])).hasMatch()) << lines[2].constData();
    EXPECT_TRUE(lines[1].startsWith("Path="));
    // Drops the five bytes of "Path=". The rest is still percent-encoded, so callers compare it
    // with encoded text or decode it first.
    return lines[1].mid(5);
}

// Files and the home trash live in one private folder, on one device, so no
// test touches the real trash.
class TrashTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder sandbox;
    QString files;
    // SetUp only names this folder. Tests that look for entries in it rely on Trash::recycle to
    // create it, unless they make it themselves.
    QString trash;

    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        const QString dataHome = makeFolder(child(sandbox.path(), "data"));
        // The variable holds for the whole process, so every test of this fixture sets it anew, to
        // its own sandbox, before it trashes anything.
        qputenv("XDG_DATA_HOME", pathToBytes(dataHome));
        files = makeFolder(child(sandbox.path(), "files"));
        trash = child(dataHome, "Trash");
    }

    // Takes the entry's name inside the trash, which differs from the original file's name when
    // that one was taken or too long.
    QString trashedFile(const QString &entry) const { return child(trash, "files/" + pathToBytes(entry)); }
    // The suffix follows the whole name, extension included: a.jpg has its record in
    // a.jpg.trashinfo.
    QString infoFile(const QString &entry) const { return child(trash, "info/" + pathToBytes(entry) + ".trashinfo"); }
};

struct NameCase {
    const char *name;
    QByteArray fileName;
    // The name as the info file's Path line must show it.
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
    // The folder part is compared as it is, without encoding, so this holds only while the
    // sandbox's path has no byte that the encoding would change.
    EXPECT_EQ(recordedPath(infoFile(entry)), pathToBytes(files) + '/' + GetParam().encoded);
}

// The encoding works on bytes, not characters: the é of the UTF-8 name is two bytes and becomes
// %C3%A9, the single Latin-1 byte becomes %E9, and a percent sign itself becomes %25.
INSTANTIATE_TEST_SUITE_P(Names, TrashNames,
                         ::testing::Values(NameCase{"Plain", "a.jpg", "a.jpg"},
                                           NameCase{"SpacesAndPercent", "my 100% pic.png", "my%20100%25%20pic.png"},
                                           NameCase{"NotUtf8", "caf\xe9.jpg", "caf%E9.jpg"},
                                           NameCase{"Utf8", "caf\xc3\xa9.jpg", "caf%C3%A9.jpg"}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Each file holds the name of its folder as contents, so that an entry can be traced to its origin
// whatever name it was given in the trash.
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
        // Stops at unknown contents, for which the operator[] below would add an empty folder to
        // the map.
        ASSERT_EQ(folderOf.count(contents), 1u) << entry.toStdString();
        EXPECT_EQ(recordedPath(infoFile(entry)), pathToBytes(folderOf[contents]) + "/a.jpg");
        EXPECT_TRUE(entry.endsWith(".jpg")) << "the type stays visible in the trash";
    }
}

TEST_F(TrashTest, NeverReplacesAnEntryLeftWithoutInfo)
{
    const QString original = child(files, "a.jpg");
    writeFile(original, "new");
    // The files folder is made without an info folder beside it. The name a.jpg is thus taken
    // among the files while its info name is free, so looking at the info files alone would not
    // show the clash.
    makeFolder(child(makeFolder(trash), "files"));
    writeFile(trashedFile("a.jpg"), "left behind");

    EXPECT_EQ(movedFlags(Trash::recycle({original})), std::vector<bool>{true});

    EXPECT_EQ(readFile(trashedFile("a.jpg")), "left behind");
    // An info file of this name would give the leftover file an origin that is not its own.
    EXPECT_FALSE(nameExists(infoFile("a.jpg")));
    const QStringList entries = sortedEntries(child(trash, "files"));
    ASSERT_EQ(entries.size(), 2);
    // With two entries of which one is a.jpg, the other is the new one, whichever way its name
    // sorts.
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
    // lstat looks at the entry itself; stat would follow the link and report the picture.
    ASSERT_EQ(::lstat(pathToBytes(trashedFile("link.jpg")).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // The record names the link's own path, not that of its target.
    EXPECT_EQ(recordedPath(infoFile("link.jpg")), pathToBytes(link));
}

TEST_F(TrashTest, AMissingFileFailsAndTouchesNothing)
{
    const QString kept = child(files, "kept.jpg");
    writeFile(kept, "picture");
    const QString missing = child(files, "missing.jpg");

    // The missing file comes first, to show that a failure does not stop the files after it and
    // that the outcomes keep the order of the request.
    EXPECT_EQ(movedFlags(Trash::recycle({missing, kept})), (std::vector<bool>{false, true}));

    // A failed move must not leave an info file without its entry.
    EXPECT_EQ(sortedEntries(child(trash, "info")), QStringList{"kept.jpg.trashinfo"});
    EXPECT_EQ(sortedEntries(child(trash, "files")), QStringList{"kept.jpg"});
}

// A file on another device goes to that device's own trash at its mount point.
// /dev/shm is a separate memory file system on most Linux machines; the test
// uses it when it is, and cleans up the trash folders it made there.
const QString kOtherDevice = u"/dev/shm"_s;

struct DeviceCase {
    const char *name;
    // Gets the path where the shared trash would lie and a scratch folder on the sandbox's device.
    // It runs before the file is trashed.
    void (*prepareSharedTrash)(const QString &sharedTrash, const QString &scratch);
    // True where the entry must land in the user's folder inside the shared trash, false where it
    // must land in the .Trash- folder that carries the user's number.
    bool usesSharedTrash;
};

class DeviceTrash : public TrashTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    // Stays null when SetUp skips the test, which tells TearDown to delete nothing.
    std::unique_ptr<testsupport::TemporaryFolder> otherDevice;
    QString sharedTrash;
    QString ownTrash;

    void SetUp() override
    {
        TrashTest::SetUp();
        sharedTrash = kOtherDevice + u"/.Trash"_s;
        // For a user number of 1000 this is /dev/shm/.Trash-1000.
        ownTrash = kOtherDevice + u"/.Trash-"_s + QString::number(::geteuid());
        const auto device = [](const QString &path) { return FileSystem::identity(path).value_or(platform::FileIdentity{}).device; };
        // On the sandbox's device the file would belong in the home trash, and on the device of
        // /dev the folder would be no mount point of its own. Either way the test would not reach
        // the case it is about.
        if (!FileSystem::exists(kOtherDevice) || device(kOtherDevice) == device(sandbox.path())
            || device(kOtherDevice) == device(u"/dev"_s))
            GTEST_SKIP() << "no separate memory file system at " << kOtherDevice.toStdString();
        // Folders that are already there may hold a user's real trash, and TearDown would delete
        // them. This check must therefore come before otherDevice is set.
        if (nameExists(sharedTrash) || nameExists(ownTrash))
            GTEST_SKIP() << "trash folders already exist on " << kOtherDevice.toStdString();
        otherDevice = std::make_unique<testsupport::TemporaryFolder>(kOtherDevice + u"/dup-trash-XXXXXX"_s);
        ASSERT_TRUE(otherDevice->isValid());
    }

    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, so the pointer decides whether the trash
        // folders are the test's own.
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
    // The mask drops the file type but keeps the sticky and set-id bits, so the folder must have
    // exactly the owner's rights and nothing else.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(sortedEntries(child(trash, "files")).isEmpty()) << "nothing crosses into the home trash";
}

// The shared trash counts only if it is a real folder with the sticky bit: mode 01777 is used,
// mode 0777 is passed over, and so is a link, even to a folder of mode 01777. In the cases passed
// over the file goes to the user's own folder.
INSTANTIATE_TEST_SUITE_P(
    SharedTrash, DeviceTrash,
    ::testing::Values(
        DeviceCase{"Absent", [](const QString &, const QString &) {}, false},
        DeviceCase{"Sticky",
                   [](const QString &shared, const QString &) {
                       // makeFolder asks for 0755, which the process's umask can narrow further;
                       // chmod is not subject to the umask and sets the mode exactly.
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
                       // The target has the right mode, so that the link alone sets this case
                       // apart from Sticky.
                       const QString elsewhere = makeFolder(scratch + u"/elsewhere"_s);
                       ::chmod(pathToBytes(elsewhere).constData(), 01777);
                       ::symlink(pathToBytes(elsewhere).constData(), pathToBytes(shared).constData());
                   },
                   false}),
    [](const auto &instance) { return std::string(instance.param.name); });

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

    // This call also creates the trash's info folder, which is made read-only further down.
    const auto outcomes = Trash::recycle({missing, kept});

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].failure, Trash::Failure::AlreadyGone);
    EXPECT_FALSE(outcomes[0].entry);
    ASSERT_TRUE(outcomes[1].entry);
    EXPECT_EQ(outcomes[1].failure, Trash::Failure::None);
    // Compares the whole entry. The stamp is taken from the file at its place in the trash, after
    // the move.
    EXPECT_EQ(*outcomes[1].entry, (Trash::Entry{kept, trashedFile("kept.jpg"), infoFile("kept.jpg"),
                                                *FileSystem::nameStamp(trashedFile("kept.jpg"))}));

    const QString locked = makeFolder(child(files, "locked"));
    const QString unmovable = child(locked, "unmovable.jpg");
    writeFile(unmovable, "picture");
    const QString other = child(files, "other.jpg");
    writeFile(other, "picture");
    {
        // Moving a file out changes the folder it is in, so the refusal comes from the file's side
        // although the trash would accept it.
        const testsupport::ReadOnlyFolder lockedFolder(pathToBytes(locked).toStdString());
        const auto refused = Trash::recycle({unmovable});
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].failure, Trash::Failure::NoPermission);
    }
    {
        // Here the file's own folder allows the move, but no info file can be written. That is
        // told as a trash that cannot be used, not as a lack of permission on the file.
        const testsupport::ReadOnlyFolder trashInfo(pathToBytes(child(trash, "info")).toStdString());
        const auto refused = Trash::recycle({other});
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].failure, Trash::Failure::NoTrash);
    }
    EXPECT_TRUE(nameExists(unmovable));
    EXPECT_TRUE(nameExists(other));
    // Neither refusal may leave an info file behind.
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

// The steps change the disk after the entry was returned. A new file at the original path gives
// OriginalTaken, a deleted album folder gives FolderGone, and a trashed file unlinked while its
// info file stays gives EntryMissing.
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
    // A missing file reads as empty and the newcomer has other contents, so both count as not put
    // back.
    EXPECT_EQ(readFile(original) == "picture", GetParam().backInPlace);
    // The info file goes only with a successful restore; after a refusal it stays, even where the
    // trashed file itself is gone.
    EXPECT_EQ(nameExists(entry.infoPath), !GetParam().backInPlace);
    EXPECT_FALSE(nameExists(FileSystem::deletingLastPathComponent(original)) && GetParam().expected == Trash::Restored::FolderGone);
    // A refused restore must lose neither the new file nor the trashed one.
    if (GetParam().expected == Trash::Restored::OriginalTaken) {
        EXPECT_EQ(readFile(original), "newcomer");
        EXPECT_EQ(readFile(entry.filePath), "picture");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrashRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace

namespace {

// Unlinks the files but keeps the two folders, so that every entry name is free again for the next
// file trashed.
void emptyTrash(const QString &trash)
{
    for (const char *folder : {"files", "info"})
        for (const QString &name : FileSystem::directoryEntries(child(trash, folder)))
            ::unlink(pathToBytes(child(child(trash, folder), pathToBytes(name))).constData());
}

// The Trash was emptied after a removal, and another file of the same name
// trashed since has the entry's name: Undo of the first leaves it alone.
TEST_F(TrashTest, PutsBackOnlyTheFileItTrashed)
{
    const QString first = child(makeFolder(child(files, "rm3")), "a.bmp");
    const QString second = child(makeFolder(child(files, "elsewhere")), "a.bmp");
    writeFile(first, "first");
    const auto trashed = Trash::recycle({first});
    ASSERT_TRUE(trashed.at(0).entry);
    emptyTrash(trash);
    writeFile(second, "the second");
    const auto again = Trash::recycle({second});
    ASSERT_TRUE(again.at(0).entry);
    // The test depends on this: with both entries at one path, the path alone cannot tell the
    // restore which file it finds there.
    ASSERT_EQ(again[0].entry->filePath, trashed[0].entry->filePath) << "the name is free again";

    EXPECT_EQ(Trash::restore(*trashed[0].entry), Trash::Restored::EntryMissing);

    EXPECT_FALSE(nameExists(first));
    EXPECT_EQ(readFile(again[0].entry->filePath), "the second");
    EXPECT_EQ(recordedPath(again[0].entry->infoPath), pathToBytes(second));
    // The refused restore must have left the second entry whole, so it can still go back.
    EXPECT_EQ(Trash::restore(*again[0].entry), Trash::Restored::Done);
    EXPECT_EQ(readFile(second), "the second");
}

struct LongNameCase {
    const char *name;
    QByteArray fileName;
    QByteArray extension; // what every entry of it ends with
};

// The info file's name is the entry's and ".trashinfo": a name of more than
// 245 bytes gets a shorter entry, whose info file records the whole name.
class TrashLongNames : public TrashTest, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(TrashLongNames, GoUnderAShortenedNameAndComeBackWhole)
{
    QStringList originals;
    // Two files of the same long name, so that their shortened names would clash as well and must
    // be told apart.
    for (const QByteArray folder : {"one", "two"}) {
        originals << child(makeFolder(child(files, folder)), GetParam().fileName);
        writeFile(originals.last(), folder);
    }

    const auto outcomes = Trash::recycle(originals);

    ASSERT_EQ(movedFlags(outcomes), std::vector<bool>(2, true));
    EXPECT_NE(outcomes[0].entry->filePath, outcomes[1].entry->filePath);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Trash::Entry &entry = *outcomes[i].entry;
        const QByteArray infoName = pathToBytes(FileSystem::lastPathComponent(entry.infoPath));
        // NAME_MAX is 255 on Linux, and ".trashinfo" takes 10 bytes of it, which leaves 245 for
        // the entry's name.
        EXPECT_LE(infoName.size(), NAME_MAX);
        EXPECT_TRUE(infoName.endsWith(GetParam().extension + ".trashinfo")) << infoName.constData();
        EXPECT_TRUE(FileSystem::lastPathComponent(entry.filePath).isValidUtf16()) << "no character is cut in two";
        // The limit is on names and not on contents, so the record can hold the full path;
        // decoded, it must equal the original byte for byte.
        EXPECT_EQ(QByteArray::fromPercentEncoding(recordedPath(entry.infoPath)), pathToBytes(originals[int(i)]));
        // Restored inside the loop, so the second entry is checked after the first has left the
        // trash.
        EXPECT_EQ(Trash::restore(entry), Trash::Restored::Done);
    }
    EXPECT_EQ(readFile(originals[0]), "one");
    EXPECT_EQ(readFile(originals[1]), "two");
}

// The first two names are 250 bytes long, 246 + 4 and 2 * 123 + 4, and would need 260 with the
// suffix. The third has 255 bytes, of which the extension takes 254; that is above 245 by itself,
// so only ".trashinfo" is expected at the end.
INSTANTIATE_TEST_SUITE_P(
    Names, TrashLongNames,
    ::testing::Values(LongNameCase{"Ascii", QByteArray("x").repeated(246) + ".bmp", ".bmp"},
                      LongNameCase{"TwoByteCharacters", QByteArray("\xc3\xa9").repeated(123) + ".jpg", ".jpg"},
                      LongNameCase{"ExtensionTooLongToKeep", "a." + QByteArray("x").repeated(253), ""}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A folder of the home's device shown elsewhere by a bind mount: the kernel
// refuses a move between two mounts, so its files go to the trash at the top of
// their own mount, and come back from it.
void expectTrashedAtTheTopOf(const QString &mounted, const QString &original,
                             const std::vector<Trash::Recycled> &outcomes, const QString &homeTrash)
{
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].entry) << int(outcomes[0].failure);
    const QString root = mounted + u"/.Trash-"_s + QString::number(::geteuid());
    EXPECT_EQ(outcomes[0].entry->filePath, root + u"/files/a.jpg"_s);
    // The path is relative to the top of the mount: the file at album/a.jpg below it is recorded
    // as just that.
    EXPECT_EQ(recordedPath(outcomes[0].entry->infoPath), "album/a.jpg");
    EXPECT_TRUE(FileSystem::directoryEntries(child(homeTrash, "files")).isEmpty());
    EXPECT_EQ(Trash::restore(*outcomes[0].entry), Trash::Restored::Done);
    EXPECT_EQ(readFile(original), "picture");
}

TEST_F(TrashTest, AMountTellsWhereItsTrashIs)
{
    // Resolves links, since the mount table names real paths. The folder must exist before it can
    // be resolved.
    const QString mounted = *FileSystem::realPath(makeFolder(child(files, "mounted")));
    const QString original = child(makeFolder(child(mounted, "album")), "a.jpg");
    writeFile(original, "picture");
    // Nothing is mounted here: the table only says so, which lets the test run without special
    // rights. Both lines carry device 254:0, so the device number does not show the mount and the
    // mount point has to.
    const MountTable mounts = MountTable::fromMountInfo("32 2 254:0 / / rw - ext4 /dev/vda rw\n"
                                                        "72 32 254:0 /photos " + pathToBytes(mounted)
                                                        + " rw - ext4 /dev/vda rw\n");

    expectTrashedAtTheTopOf(mounted, original, Trash::recycle({original}, mounts), trash);
}

// Mounts made in a mount namespace of the test's own vanish with it; making
// one needs the administrator's rights.
bool inPrivateMountNamespace()
{
    // Static, so the process enters the namespace once and later calls get the same answer. The
    // second step runs only if the first succeeded, as it would otherwise change the machine's own
    // mounts. Making every mount private keeps later mounts from spreading back to the namespace
    // the process came from.
    static const bool entered = ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

// Shows one folder at a second path for as long as the object lives. The constructor does not
// report a failure itself, so the caller has to ask mounted() before relying on it.
class BindMount {
public:
    BindMount(const QString &shown, const QString &at) : _at(pathToBytes(at))
    {
        _mounted = ::mount(pathToBytes(shown).constData(), _at.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        // Undoes only a mount that was made here. MNT_DETACH takes it out of the tree at once,
        // even if something still uses it.
        if (_mounted)
            ::umount2(_at.constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;
    bool mounted() const { return _mounted; }

private:
    QByteArray _at;
    bool _mounted = false;
};

TEST_F(TrashTest, ABindMountKeepsItsFilesOnItsOwnMount)
{
    if (!inPrivateMountNamespace())
        GTEST_SKIP() << "no rights to make a mount";
    const QString shown = makeFolder(child(files, "shown"));
    const QString mounted = *FileSystem::realPath(makeFolder(child(files, "mounted")));
    // Being local to the test body, the mount is gone before the fixture's folders are torn down.
    const BindMount bind(shown, mounted);
    ASSERT_TRUE(bind.mounted());
    // Made through the mount's path after mounting, so that the file is reached on the bind mount
    // and not in the folder beneath it.
    const QString original = child(makeFolder(child(mounted, "album")), "a.jpg");
    writeFile(original, "picture");

    // No table is passed, unlike in AMountTellsWhereItsTrashIs, so the mount has to be found in
    // the system's own.
    expectTrashedAtTheTopOf(mounted, original, Trash::recycle({original}), trash);
}

struct MoveErrorCase {
    int error;
    // Changes the answer for EPERM in the cases below.
    bool onFuse;
    Trash::Failure failure;
};

// A file system's own limits are told as such, not as a lack of permission.
TEST(TrashFailure, NamesTheCauseOfAFailedMove)
{
    // EPERM on FUSE is told as a move the file system does not support, elsewhere as a lack of
    // permission. EACCES stays a lack of permission even on FUSE, and an error with no cause of
    // its own, such as EIO, becomes Other.
    const MoveErrorCase cases[] = {
        {EXDEV, false, Trash::Failure::Unsupported},      {ENOTSUP, false, Trash::Failure::Unsupported},
        {EPERM, true, Trash::Failure::Unsupported},       {EPERM, false, Trash::Failure::NoPermission},
        {EACCES, true, Trash::Failure::NoPermission},     {EROFS, false, Trash::Failure::NoPermission},
        {ENAMETOOLONG, false, Trash::Failure::NameTooLong}, {ENOENT, false, Trash::Failure::AlreadyGone},
        {EIO, false, Trash::Failure::Other},
    };
    for (const MoveErrorCase &move : cases)
        EXPECT_EQ(Trash::failureOfMove(move.error, move.onFuse), move.failure)
            << std::strerror(move.error) << (move.onFuse ? " on FUSE" : "");
}

} // namespace
