// Folders as real collections hold them at their worst: the walk finishes
// over special files, broken links, odd names and paths too long to open, and
// a removal touches only the files the user checked, as they were scanned.

#include "engine/EngBestCopy.h"
#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"
#include "platform/ContentCheck.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/Trash.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;

namespace {

// Permission bits do not stop the superuser, whom CI runs as.
bool permissionsApply()
{
    return ::geteuid() != 0;
}

// Takes its list by value, so the caller's list keeps its own order. The record names and the
// expected names of a walk case both pass through here, which keeps the comparison free of the
// order in which the walk meets the entries.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The file names of every record of the scan, sorted.
QStringList recordNames(const EngSimilarResult &result)
{
    QStringList names;
    // Some names from describe() carry a leading '*', which is dropped here: "*good.png" counts as
    // "good.png". A test file must therefore not have a name that itself begins with '*'.
    for (const QStringList &group : describe(result))
        for (const QString &name : group)
            names.append(name.startsWith('*') ? name.mid(1) : name);
    return sorted(names);
}

// The target is stored as given, so a relative one is resolved from the link's own folder. A
// failed assertion returns from this function only; the caller goes on, with the test already
// marked as failed.
void makeLink(const std::string &target, const std::string &link)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// ------------------------------------------------------------------ walk

struct WalkCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char *name;
    // Makes entries in folder "p" of the root, beside p/good.png.
    std::function<void(const ts::TempDir &root)> make;
    // File names (as bytes) that get a record.
    std::vector<std::string> signedNames;
    // Set for the cases that rest on mode 0 keeping the walk out; they are skipped when the tests
    // run as root.
    bool needsPermissions = false;
};

class WalkFaults : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override { ts::testApplication<QCoreApplication>(); }
    // Runs while dir still exists, and gives the owner access again, since a folder of mode 0
    // can't be listed or emptied. In the cases without p/locked the call fails, and its result is
    // ignored.
    void TearDown() override { ::chmod(dir.file("p/locked").c_str(), 0700); }

    std::shared_ptr<EngSimilarContext> context = std::make_shared<EngSimilarContext>();
    ts::TempDir dir;
};

// The folders within the name need not exist yet: one case passes p/folder.jpg/inner.png without
// making p/folder.jpg first.
void picture(const ts::TempDir &root, const std::string &name, unsigned seed)
{
    writePicture(root.file(name), 48, 36, ts::blocks(seed, 4));
}

TEST_P(WalkFaults, ScanFinishesAndSignsOnlyReadablePictures)
{
    if (GetParam().needsPermissions && !permissionsApply())
        GTEST_SKIP() << "permission bits do not apply to the superuser";
    // Written before the case's own entries because it also brings folder "p" into being, which
    // mkfifo and symlink need but do not make.
    picture(dir, "p/good.png", 1);
    GetParam().make(dir);
    QStringList expected;
    // The expected names go through the platform's conversion from bytes, so that a name that
    // isn't valid UTF-8, such as the one with byte 0xE9, is compared in the form the platform code
    // gives it.
    for (const std::string &name : GetParam().signedNames)
        expected.append(platform::pathFromBytes(QByteArray::fromStdString(name)));
    const ScanRun run = scan(context, {qpath(dir.file("p"))}, true);
    EXPECT_EQ(recordNames(*run.result), sorted(expected));
}

// Every case expects good.png as well, so a walk that gives up at the odd entry fails the test
// instead of passing with no records. The pipe is the entry that could hang a scan: a plain open
// for reading waits until some process opens the other end for writing.
const WalkCase kWalkCases[] = {
    {"PipeNamedLikeAPicture",
     [](const ts::TempDir &root) { ASSERT_EQ(::mkfifo(root.file("p/pipe.jpg").c_str(), 0600), 0); },
     {"good.png"}},
    {"DanglingLink", [](const ts::TempDir &root) { makeLink("missing.png", root.file("p/dangling.png")); },
     {"good.png"}},
    {"FolderNamedLikeAPicture", [](const ts::TempDir &root) { picture(root, "p/folder.jpg/inner.png", 2); },
     {"good.png", "inner.png"}},
    {"LinkToAPictureOutside",
     [](const ts::TempDir &root) {
         // The picture lies beside "p", not in it, so the link is the only way to it. Its record
         // carries the link's name, near.png, and not the target's.
         picture(root, "outside/far.png", 3);
         makeLink(root.file("outside/far.png"), root.file("p/near.png"));
     },
     {"good.png", "near.png"}},
    {"LinkToAFolderOutside",
     [](const ts::TempDir &root) {
         // Here the link stands for the folder, so the picture found through it keeps its own
         // name, far.png.
         picture(root, "outside/far.png", 3);
         makeLink(root.file("outside"), root.file("p/elsewhere"));
     },
     {"far.png", "good.png"}},
    {"NameNotUtf8", [](const ts::TempDir &root) { picture(root, "p/caf\xe9.png", 4); }, {"caf\xe9.png", "good.png"}},
    {"UnreadableFile",
     [](const ts::TempDir &root) {
         // The file's name can still be listed, because the folder stays readable; only opening
         // the file fails.
         picture(root, "p/locked.png", 5);
         ASSERT_EQ(::chmod(root.file("p/locked.png").c_str(), 0), 0);
     },
     {"good.png"}, true},
    {"UnreadableFolder",
     [](const ts::TempDir &root) {
         // The picture must be written before the folder is locked. Unlike the locked file, its
         // name can't even be listed.
         picture(root, "p/locked/inner.png", 6);
         ASSERT_EQ(::chmod(root.file("p/locked").c_str(), 0), 0);
     },
     {"good.png"}, true},
};

INSTANTIATE_TEST_SUITE_P(Entries, WalkFaults, ::testing::ValuesIn(kWalkCases),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A chain of folders whose full path outgrows what the system opens. Made and
// removed through folder descriptors, since no full path reaches its end.
class DeepFolders {
public:
    static constexpr int kDepth = 24;
    // One name of 200 bytes stays within the usual limit of 255, so each mkdirat is accepted; only
    // the sum is too long. With its slash a level takes 201 bytes, and 24 x 201 = 4824 against the
    // 4096 of Linux.
    static constexpr std::size_t kNameLength = 200; // 24 x 201 bytes is past PATH_MAX

    explicit DeepFolders(const std::string &top) : _top(top)
    {
        int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < kDepth && folder >= 0; ++level) {
            ::mkdirat(folder, name().c_str(), 0700);
            // A picture goes into the folder held at that moment, before the next level is
            // entered. level2.png thus lies below 2 long names, about 402 bytes down, where a full
            // path still works, and level23.png below 23 of them, 4623 bytes down, where it
            // doesn't.
            if (level == 2 || level == kDepth - 1)
                writePictureAt(folder, "level" + std::to_string(level) + ".png", level);
            // The next folder is opened through the current one, so the current one can be closed
            // only afterwards. One descriptor is carried from level to level, and a failed open
            // ends the loop by making it negative.
            const int next = ::openat(folder, name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = next;
        }
        // After a full run this is the innermost folder, which stays empty.
        if (folder >= 0)
            ::close(folder);
    }
    // Has to run before the temporary folder's own destructor, so a DeepFolders must be declared
    // after the TempDir it is built in.
    ~DeepFolders()
    {
        const int folder = ::open(_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        removeTreeAt(folder, name());
        ::close(folder);
    }
    // A copy would remove the same tree a second time.
    DeepFolders(const DeepFolders &) = delete;
    DeepFolders &operator=(const DeepFolders &) = delete;

    static std::string name() { return std::string(kNameLength, 'd'); }

private:
    // Creates the file relative to the open folder, so the length of the full path plays no part.
    // The write is expected to take all the bytes at once; a short count is reported as a failure.
    static void writePictureAt(int folder, const std::string &file, int seed)
    {
        const std::string bytes = ts::encodedPicture(40, 30, ts::Format::Png, ts::blocks(unsigned(seed), 5));
        const int fd = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }

    // Removes the entry depth first, one name at a time from its parent's descriptor, since rmdir
    // accepts only empty folders.
    static void removeTreeAt(int parent, const std::string &entry)
    {
        // With O_DIRECTORY and O_NOFOLLOW the open fails for a file and for a symbolic link, and
        // the entry itself is then unlinked. A link is thus removed without touching what it
        // points to.
        const int folder = ::openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            ::unlinkat(parent, entry.c_str(), 0);
            return;
        }
        DIR *listing = ::fdopendir(folder);
        // The names are gathered before anything is deleted, because deleting entries while
        // readdir is under way leaves open what it returns next. Without the test for "." and ".."
        // the recursion would go back into the same folder or climb to its parent.
        std::vector<std::string> names;
        while (const dirent *child = listing ? ::readdir(listing) : nullptr)
            if (std::string(child->d_name) != "." && std::string(child->d_name) != "..")
                names.emplace_back(child->d_name);
        for (const std::string &child : names)
            removeTreeAt(folder, child);
        // fdopendir takes over the descriptor, so closedir closes it too; only when fdopendir
        // failed must it be closed directly. This comes after the children, which are removed
        // through that same descriptor.
        listing ? ::closedir(listing) : ::close(folder);
        ::unlinkat(parent, entry.c_str(), AT_REMOVEDIR);
    }

    std::string _top;
};

// The walk opens each folder from its parent, so no path is too long for it.
TEST(DeepFolderWalk, PicturesBelowPathsTooLongToOpenAreSigned)
{
    ts::testApplication<QCoreApplication>();
    ts::TempDir dir;
    const DeepFolders deep(dir.path());
    const ScanRun run = scan(std::make_shared<EngSimilarContext>(), {qpath(dir.path())}, true);
    // The expected list is written in sorted order: after "level2" the '.' sorts before the '3'.
    EXPECT_EQ(recordNames(*run.result), (QStringList{"level2.png", "level23.png"}));
    // Nothing may be reported as passed over: finding both pictures isn't enough if the walk also
    // complained about a path.
    EXPECT_TRUE(run.result->scanReport().entries().empty());
}

// --------------------------------------------------------------- removal

class RemovalFaults : public ::testing::Test {
protected:
    EngSimilarContext context;
    // Under the private home, so the home Trash is on the same device.
    ts::TempDir dir{QDir::homePath().toStdString()};
    platform::LogCapture log;

    // The options are set before any test calls record(), which signs its picture with this
    // context.
    void SetUp() override { context.setContextOptions(); }

    // Writes the picture and signs it at once, so the record describes the file as it is now.
    // Whatever a test does to the file afterwards counts as a change since the scan.
    std::shared_ptr<EngImageSignature> record(const std::string &name, unsigned seed)
    {
        return EngImageSignature::initWithPathFile_withContext(
            writePicture(dir.file(name), 40, 30, ts::blocks(seed, 3)), context.context());
    }

    // A group of an unchecked picture and the checked one.
    std::shared_ptr<EngSimilarImages> groupOf(const std::shared_ptr<EngImageSignature> &unchecked,
                                              const std::shared_ptr<EngImageSignature> &checked)
    {
        checked->setFlagSelected(true);
        auto group = EngSimilarImages::initWithImage(unchecked);
        group->addImageSignature(checked);
        group->numberOfImages(); // asked through the queue: the addition has landed
        return group;
    }

    // Compares pointers, so it asks for this very record and not for another one of the same file.
    static bool inGroup(EngSimilarImages &group, const std::shared_ptr<EngImageSignature> &image)
    {
        const auto pictures = group.imageSignatures();
        return std::find(pictures.begin(), pictures.end(), image) != pictures.end();
    }
};

// The change is given both paths because one case turns the checked name into a link to the
// unchecked picture.
struct ChangeCase {
    const char *name;
    // Changes the checked file between the scan and the removal.
    std::function<void(const std::string &checked, const std::string &unchecked)> change;
};

// Larger than the scanned one: a change within the file system's timestamp
// granularity shows by its size.
void writeOtherPicture(const std::string &path)
{
    ASSERT_TRUE(ts::writeBytes(path, ts::encodedPicture(60, 45, ts::Format::Png, ts::blocks(99, 3))));
}

const ChangeCase kChanges[] = {
    {"ReplacedByAnotherPicture",
     [](const std::string &checked, const std::string &) {
         // Written under another name and renamed over the checked one: the path then leads to a
         // different file, whereas the next case keeps the file and replaces its contents.
         writeOtherPicture(checked + ".new");
         ASSERT_EQ(::rename((checked + ".new").c_str(), checked.c_str()), 0);
     }},
    {"RewrittenInPlace", [](const std::string &checked, const std::string &) { writeOtherPicture(checked); }},
    {"RewrittenInPlaceToTheSameSizeAndTime",
     [](const std::string &checked, const std::string &) {
         struct stat before {};
         ASSERT_EQ(::stat(checked.c_str(), &before), 0);
         std::string bytes = ts::readBytes(checked);
         // Inverting a byte always changes it and keeps the length, so the size can't give the
         // change away.
         bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
         ASSERT_TRUE(ts::writeBytes(checked, bytes));
         // Puts back the access and modification times. The status-change time can't be set this
         // way and moves on by itself, so that time and the contents are what still differ.
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, checked.c_str(), times, 0), 0);
     }},
    {"ReplacedByAFolder",
     [](const std::string &checked, const std::string &) {
         // The folder holds a file, so a removal that took whatever stands at the name would take
         // something that was never scanned.
         ASSERT_EQ(::unlink(checked.c_str()), 0);
         ASSERT_EQ(::mkdir(checked.c_str(), 0700), 0);
         ASSERT_TRUE(ts::writeBytes(checked + "/inside", "kept"));
     }},
    {"ReplacedByALinkToTheUncheckedPicture",
     [](const std::string &checked, const std::string &unchecked) {
         // The checked name now leads to the picture the user keeps; a removal that followed the
         // link would reach that one.
         ASSERT_EQ(::unlink(checked.c_str()), 0);
         makeLink(unchecked, checked);
     }},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from RemovalFaults.
class ChangedBeforeRemoval : public RemovalFaults,
                             public ::testing::WithParamInterface<std::tuple<ChangeCase, bool>> {};

TEST_P(ChangedBeforeRemoval, IsLeftAloneAndStaysChecked)
{
    const auto &[change, toTrash] = GetParam();
    auto unchecked = record("keep.png", 1), checked = record("checked.png", 2);
    auto group = groupOf(unchecked, checked);
    const std::string checkedPath = dir.file("checked.png"), uncheckedPath = dir.file("keep.png");
    const std::string uncheckedBytes = ts::readBytes(uncheckedPath);
    change.change(checkedPath, uncheckedPath);
    // Taken after the change and before the removal, as the state that must survive: the same
    // stamp afterwards shows that the removal left the changed entry alone.
    const auto changed = platform::FileSystem::nameStamp(qpath(checkedPath));
    ASSERT_TRUE(changed);

    const std::vector<EngRemoval> removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(toTrash));

    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].outcome, EngRemoval::Outcome::ChangedSinceScan);
    // No entry, as nothing went to the Trash and there is nothing to undo.
    EXPECT_FALSE(removals[0].entry);
    EXPECT_EQ(platform::FileSystem::nameStamp(qpath(checkedPath)), changed);
    EXPECT_EQ(ts::readBytes(uncheckedPath), uncheckedBytes);
    EXPECT_TRUE(inGroup(*group, checked));
    EXPECT_TRUE(checked->flagSelected());
    EXPECT_EQ(log.lines().size(), 1);
}

// Five changes, each with the Trash and for good, make ten tests, with names such as
// ReplacedByAFolderForGood.
INSTANTIATE_TEST_SUITE_P(Changes, ChangedBeforeRemoval, ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::Bool()),
                         [](const auto &instance) {
                             return std::string(std::get<0>(instance.param).name)
                                 + (std::get<1>(instance.param) ? "ToTrash" : "ForGood");
                         });

// Undo moves the file back, which changes its status-change time but not
// its contents: it is still the picture the user checked.
TEST_F(RemovalFaults, APicturePutBackByUndoCanBeRemovedAgain)
{
    auto unchecked = record("keep.png", 1), checked = record("again.png", 2);
    auto group = groupOf(unchecked, checked);
    std::vector<EngRemoval> removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
    ASSERT_EQ(removals.size(), 1u);
    ASSERT_TRUE(removals[0].removed() && removals[0].entry);
    ASSERT_EQ(platform::Trash::restore(*removals[0].entry), platform::Trash::Restored::Done);
    // Restoring the file doesn't bring its record back to the group, so that is done separately.
    // The mark isn't set again: the second removal works only if the record is still checked.
    group->restoreImageSignatures({checked});
    removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].outcome, EngRemoval::Outcome::Removed);
    EXPECT_FALSE(platform::FileSystem::nameExists(checked->pathfile()));
    ASSERT_TRUE(removals[0].entry);
    EXPECT_EQ(platform::Trash::restore(*removals[0].entry), platform::Trash::Restored::Done);
}

// The home Trash inside the folder scanned, as ~/.local/share/Trash is in a
// scan of the home folder: once a copy is trashed, a rescan must not find it
// and offer the picture still in the library as its duplicate.
TEST_F(RemovalFaults, ARescanPassesTheTrashByAndKeepsWhatIsLeft)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Puts the home Trash at library/.local/share/Trash, inside the folder to be scanned. It has
    // to be set before the first removal and the first scan look for the Trash.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("library/.local/share")));
    const std::string kept = dir.file("library/Pictures/p4.png");
    writePicture(kept, 40, 30, ts::blocks(4, 3));
    std::filesystem::copy_file(kept, dir.file("library/Pictures/p4-copy.png"));
    // A device's trash at the top of the folder scanned, as on a card.
    writePicture(dir.file("library/.Trash-1000/files/p4.png"), 40, 30, ts::blocks(4, 3));
    // The order matters: the first round trashes one of the two copies, and the second starts from
    // what is left and only scans.
    for (const auto grouping : {EngSimilarContext::Grouping::AsFound, EngSimilarContext::Grouping::WholePhotos}) {
        auto scanner = std::make_shared<EngSimilarContext>();
        scanner->setGrouping(grouping);
        // The home Trash lies below a hidden folder, which only a scan that
        // includes hidden folders reaches.
        scanner->setFolderExclusions(EngFolderExclusions({}, true));
        if (grouping == EngSimilarContext::Grouping::AsFound) {
            ScanRun before = scan(scanner, {qpath(dir.file("library"))}, true);
            const auto groups = before.result->arrayOfSimilarImages();
            // One group of the picture and its copy. The picture in .Trash-1000 shows the same
            // scene and would be alike with both if the walk went in.
            ASSERT_EQ(groups.size(), 1u);
            EngBestCopy().markAfterScan(groups, EngBestCopy::Kept::BestCopy,
                                        [&](const auto &a, const auto &b) { return scanner->picturesAlike(a, b); });
            const std::vector<EngRemoval> removals = groups.front()->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
            ASSERT_EQ(removals.size(), 1u);
            ASSERT_TRUE(removals[0].removed());
        }
        const ScanRun after = scan(scanner, {qpath(dir.file("library"))}, true);
        // The trashed copy and the card's picture are both still on the disk, so a walk that
        // entered either Trash would count more than one.
        EXPECT_EQ(after.result->numberOfTotalImages(), 1u) << "only the picture left in the library";
        const auto entries = after.result->scanReport().entries();
        std::set<QString> trashes;
        for (const auto &entry : entries)
            if (entry.reason == EngScanReport::kTrashFolder)
                trashes.insert(entry.path);
        // The report names each Trash folder itself, not the files in it. A set is compared, so
        // the order of the entries doesn't matter.
        EXPECT_EQ(trashes, (std::set<QString>{qpath(dir.file("library/.Trash-1000")),
                                             qpath(dir.file("library/.local/share/Trash"))}));
        // A folder given inside a Trash is passed over too.
        const ScanRun inside = scan(scanner, {qpath(dir.file("library/.local/share/Trash/files"))}, true);
        EXPECT_EQ(inside.result->numberOfTotalImages(), 0u);
    }
    // Which of the two copies is kept is left to EngBestCopy, so either may be the one that
    // remains.
    EXPECT_TRUE(platform::FileSystem::nameExists(qpath(kept)) || platform::FileSystem::nameExists(qpath(dir.file("library/Pictures/p4-copy.png"))));
    qputenv("XDG_DATA_HOME", dataHome);
}

// Where the change time cannot be trusted, the record's stamp holds a hash of
// the file's ends: taken the same way at the scan and at the removal, so an
// unchanged picture still goes.
TEST_F(RemovalFaults, WhereTheChangeTimeIsNotTrustedAnUnchangedPictureIsStillRemoved)
{
    // Switched on before the records are made, since their stamps are taken then, and off right
    // after the removal. No assertion that could end the test early stands between the two, so the
    // switch doesn't stay on for later tests.
    platform::ContentCheck::distrustEveryChangeTime(true);
    auto unchecked = record("keep.png", 1), checked = record("checked.png", 2);
    auto group = groupOf(unchecked, checked);
    const std::vector<EngRemoval> removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(false));
    platform::ContentCheck::distrustEveryChangeTime(false);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].outcome, EngRemoval::Outcome::Removed);
    EXPECT_TRUE(platform::FileSystem::nameExists(unchecked->pathfile()));
}

// The parameter is true for the Trash and false for deletion for good; each test below runs once
// with either.
class RemovalMode : public RemovalFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(RemovalMode, VanishedFileLeavesTheGroupAndNothingElseIsTouched)
{
    auto unchecked = record("keep.png", 1), checked = record("gone.png", 2);
    auto group = groupOf(unchecked, checked);
    const std::string uncheckedBytes = ts::readBytes(dir.file("keep.png"));
    ASSERT_EQ(::unlink(dir.file("gone.png").c_str()), 0);
    const std::vector<EngRemoval> removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(GetParam()));
    ASSERT_EQ(removals.size(), 1u);
    // Unlike a changed file, one that is gone takes its record out of the group, as no file is
    // left to decide about.
    EXPECT_EQ(removals[0].outcome, EngRemoval::Outcome::AlreadyGone);
    EXPECT_FALSE(inGroup(*group, checked));
    EXPECT_EQ(ts::readBytes(dir.file("keep.png")), uncheckedBytes);
}

TEST_P(RemovalMode, CheckedLinkToAPictureOutsideGoesAndItsTargetStays)
{
    auto unchecked = record("keep.png", 1);
    writePicture(dir.file("outside/target.png"), 40, 30, ts::blocks(2, 3));
    const std::string target = dir.file("outside/target.png"), link = dir.file("scanned/link.png");
    // symlink doesn't create the folder it writes into, so "scanned" must exist first.
    std::filesystem::create_directories(dir.file("scanned"));
    makeLink(target, link);
    // Signed directly and not through record(), which would write a picture at the path instead of
    // using the link.
    auto checked = EngImageSignature::initWithPathFile_withContext(qpath(link), context.context());
    ASSERT_TRUE(checked);
    auto group = groupOf(unchecked, checked);
    const std::string targetBytes = ts::readBytes(target);
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(GetParam()));
    EXPECT_FALSE(platform::FileSystem::nameExists(qpath(link)));
    EXPECT_EQ(ts::readBytes(target), targetBytes);
    EXPECT_FALSE(inGroup(*group, checked));
}

TEST_P(RemovalMode, CheckedNameThatIsNotUtf8IsRemoved)
{
    // The hexadecimal escape ends at the '.', which is no hexadecimal digit; a letter from a to f
    // there would be read as part of it.
    auto unchecked = record("keep.png", 1), checked = record("caf\xe9.png", 2);
    auto group = groupOf(unchecked, checked);
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(GetParam()));
    EXPECT_FALSE(platform::FileSystem::nameExists(checked->pathfile()));
    EXPECT_TRUE(platform::FileSystem::nameExists(unchecked->pathfile()));
    EXPECT_FALSE(inGroup(*group, checked));
}

// As root only an immutable folder refuses (see ReadOnlyFolder).
TEST_P(RemovalMode, FileInAReadOnlyFolderStaysCheckedAndTheOtherGoes)
{
    auto unchecked = record("keep.png", 1), removable = record("removable.png", 3);
    writePicture(dir.file("locked/stuck.png"), 40, 30, ts::blocks(2, 3));
    auto stuck = EngImageSignature::initWithPathFile_withContext(qpath(dir.file("locked/stuck.png")), context.context());
    ASSERT_TRUE(stuck);
    auto group = groupOf(unchecked, stuck);
    group->addImageSignature(removable);
    // Asked for the same reason as in groupOf: the second addition must have landed before the
    // removal.
    group->numberOfImages();
    stuck->setFlagSelected(true);
    removable->setFlagSelected(true);

    std::vector<EngRemoval> removals;
    {
        // The folder is locked for this block only, so it is writable again before the checks
        // below and before dir is cleaned up, even if one of them ends the test early.
        const ts::ReadOnlyFolder locked(dir.file("locked"));
        removals = group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(GetParam()));
    }

    ASSERT_EQ(removals.size(), 2u);
    // Looks a removal up by its record, so the order of the results doesn't matter. A record with
    // no result yields Failed, which neither expectation below accepts.
    const auto outcomeOf = [&](const auto &image) {
        for (const EngRemoval &removal : removals)
            if (removal.image == image)
                return removal.outcome;
        return EngRemoval::Outcome::Failed;
    };
    EXPECT_EQ(outcomeOf(stuck), EngRemoval::Outcome::NoPermission);
    EXPECT_EQ(outcomeOf(removable), EngRemoval::Outcome::Removed);
    EXPECT_TRUE(platform::FileSystem::nameExists(stuck->pathfile()));
    EXPECT_TRUE(inGroup(*group, stuck));
    EXPECT_TRUE(stuck->flagSelected());
    EXPECT_FALSE(inGroup(*group, removable));
    for (const EngRemoval &removal : removals) {
        EXPECT_EQ(removal.group, group);
        // Only what went to the Trash can come back.
        EXPECT_EQ(removal.entry.has_value(), GetParam() && removal.removed());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RemovalMode, ::testing::Bool(),
                         [](const auto &instance) { return std::string(instance.param ? "ToTrash" : "ForGood"); });

} // namespace
