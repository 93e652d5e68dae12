// A group of pictures: order, counts, questions and removal of checked files.

#include "engine/EngSimilarImages.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "tests/engine/ScanFixture.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

// Exercises a group of picture signatures, from its making through sorting, counting and distance
// questions to the removal of checked files. Additions are queued and questions go through the
// same queue, so a question sees the additions made before it without any waiting in the test. The
// signatures are shared objects: a flag set through a test's own pointer is seen by the group. The
// removal tests build on the same fixture and check both sides of the outcome, the files on disk
// and the pictures left in the group.
class Group : public ::testing::Test {
protected:
    EngSimilarContext context;
    // Under the private home, so the home Trash is on the same device.
    ts::TempDir dir{QDir::homePath().toStdString()};
    platform::LogCapture log;

    // Runs before a test makes its first picture, because each signature is created from the
    // context's record and needs the options in place.
    void SetUp() override { context.setContextOptions(); }

    // Writes the file, then reads it back into a signature. The same seed and size give the same
    // pixels, which the distance test uses to make a copy.
    std::shared_ptr<EngImageSignature> picture(const std::string &name, int w = 40, int h = 30,
                                               unsigned seed = 1)
    {
        return EngImageSignature::initWithPathFile_withContext(
            writePicture(dir.file(name), w, h, ts::blocks(seed, 3)), context.context());
    }

    // Needs at least one picture, because front() on an empty vector is undefined. The first one
    // founds the group and the others follow in the order given; for a single picture the added
    // list is simply empty.
    std::shared_ptr<EngSimilarImages> groupOf(const std::vector<std::shared_ptr<EngImageSignature>> &pictures)
    {
        auto group = EngSimilarImages::initWithImage(pictures.front());
        group->addImageSignatures({pictures.begin() + 1, pictures.end()});
        group->numberOfImages(); // asked through the queue: every addition has landed
        return group;
    }

    static QStringList names(const EngSimilarImages::Pictures &pictures)
    {
        QStringList out;
        for (const auto &p : pictures)
            out.append(p->filename());
        return out;
    }
};

TEST_F(Group, NewGroupOfOnePicture)
{
    auto group = EngSimilarImages::initWithImage(picture("only.png"));
    EXPECT_EQ(group->numberOfImages(), 1u);
    EXPECT_EQ(group->sortType(), EngSimilarImages::SortNone);
    EXPECT_FALSE(group->ascending());
    EXPECT_TRUE(group->selection().empty());
    EXPECT_EQ(group->description(), "only.png");
    EXPECT_TRUE(group->imageAtIndex(0));
    // An index past the end gives an empty pointer, so callers can test the result instead of
    // checking the count first.
    EXPECT_FALSE(group->imageAtIndex(1));
    // A null picture makes an empty group, not a group holding one null entry.
    EXPECT_EQ(EngSimilarImages::initWithImage(nullptr)->numberOfImages(), 0u);
}

TEST_F(Group, DescriptionCountsAndSums)
{
    auto a = picture("a.jpg"), b = picture("b.png", 80, 60, 2);
    auto group = groupOf({a, b});
    EXPECT_EQ(group->description(), "a.jpg,b.png");
    // Checked after the group was built: the counts below include it because the group shares the
    // signature and does not rely on the flag's state at the time of addition.
    b->setFlagSelected(true);
    EXPECT_EQ(group->numberOfFlagSelected(), 1u);
    EXPECT_EQ(group->sizeOfFlagSelected(), b->size());
    EXPECT_EQ(group->totalSize(), a->size() + b->size());
    EXPECT_EQ(group->pathfilesOfImageSign(), (QStringList{a->pathfile(), b->pathfile()}));
}

TEST_F(Group, SortsBySizeNameAndResolution)
{
    // The three orders differ on purpose: pixel size gives B, c, a, while byte order of the names
    // gives B, a, c. The file sizes are expected to grow with the pixel sizes.
    auto small = picture("B.png", 20, 10, 1), large = picture("a.png", 200, 100, 2), middle = picture("c.png", 80, 40, 3);
    auto group = groupOf({large, small, middle});
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"a.png", "B.png", "c.png"})); // order of addition

    group->setSortType(EngSimilarImages::SortBySize);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"B.png", "c.png", "a.png"}));
    // With ascending off the smallest comes first; turning it on puts the largest first. The flag
    // stays set when the sort type changes, so the name order below starts out reversed too.
    group->setAscending(true);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"a.png", "c.png", "B.png"}));

    group->setSortType(EngSimilarImages::SortByName);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"c.png", "a.png", "B.png"}));
    group->setAscending(false);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"B.png", "a.png", "c.png"})); // upper case first

    group->setSortType(EngSimilarImages::SortByResolution);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"B.png", "c.png", "a.png"}));
    // One position of the same order, and none past its end.
    EXPECT_EQ(group->sortedImageAtIndex(1), middle);
    // Index 3 equals the number of pictures, the first position past the end.
    EXPECT_EQ(group->sortedImageAtIndex(3), nullptr);
}

TEST_F(Group, ResolutionSortUsesHeightWhenWidthsAgree)
{
    auto shorter = picture("short.png", 64, 30), taller = picture("tall.png", 64, 50);
    // The taller picture is added first, so the expected order cannot come from the order of
    // addition. Both are 64 wide, which leaves 30 against 50 in height to decide.
    auto group = groupOf({taller, shorter});
    group->setSortType(EngSimilarImages::SortByResolution);
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"short.png", "tall.png"}));
}

TEST_F(Group, AdditionsQueuedBeforeAQuestionAreSeenByIt)
{
    auto group = EngSimilarImages::initWithImage(picture("first.png"));
    for (int i = 0; i < 20; ++i)
        group->addImageSignature(picture("more" + std::to_string(i) + ".png", 16, 16, i));
    // One founding picture and 20 queued additions. Nothing waits in between, so a count that
    // bypassed the queue could come out lower.
    EXPECT_EQ(group->numberOfImages(), 21u);
}

TEST_F(Group, GroupMayBeDroppedWhileAdditionsAreQueued)
{
    const auto image = picture("p.png");
    std::vector<std::weak_ptr<EngSimilarImages>> dropped;
    for (int i = 0; i < 200; ++i) {
        // This local is the test's only owner of the group and goes away at the end of the round,
        // possibly before the additions have run. The 200 rounds give that overlap many chances to
        // happen.
        auto group = EngSimilarImages::initWithImage(image);
        group->addImageSignatures({image, image, image});
        // Weak references do not keep a group alive, so the wait below ends when each group has
        // really been freed. A group that was never freed would show as a hang, not as a failed
        // check.
        dropped.push_back(group);
    }
    // The queued additions keep their groups until they have run.
    for (const auto &group : dropped)
        while (!group.expired())
            std::this_thread::yield();
}

TEST_F(Group, DistanceQuestions)
{
    auto a = picture("a.png", 60, 60, 1), copy = picture("copy.png", 60, 60, 1), other = picture("o.png", 60, 60, 9);
    auto group = groupOf({a});
    EXPECT_TRUE(group->equalHistogramForImage_similarLevel_withContext(*copy, 0.7, context.context()));
    // The group holds one picture with the same pixels, so the average is exactly zero.
    EXPECT_EQ(group->avgDistanceForFeature_withContext_fixForTexts(*copy, context.context(), true), 0.0);
    group->addImageSignature(other);
    // The least distance is zero because the group now contains this very picture, though the
    // other member differs from it.
    const double toOther = group->minDistanceForFeature_withContext_fixForTexts(*other, context.context(), true);
    EXPECT_EQ(toOther, 0.0);
    // The copy matches the first member but not the second, so the average has to leave zero while
    // staying below one.
    const double average = group->avgDistanceForFeature_withContext_fixForTexts(*copy, context.context(), true);
    EXPECT_GT(average, 0.0);
    EXPECT_LT(average, 1.0);
}

TEST_F(Group, LeastDistanceStartsAtOne)
{
    // With no members there is nothing to lower the starting value, so an empty group answers 1.0
    // and not 0.0, which would read as a perfect match.
    EXPECT_EQ(EngSimilarImages::initWithImage(nullptr)->minDistanceForFeature_withContext_fixForTexts(
                  *picture("x.png"), context.context(), true),
              1.0);
}

// --------------------------------------------------------------- removal

class GroupRemoval : public Group {
protected:
    QString trashFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    }
    // Uses lstat, not stat, so a symbolic link is examined itself. With stat, a deleted link and a
    // link whose target is gone would look the same.
    static bool present(const QString &path)
    {
        struct stat info;
        return lstat(platform::pathToBytes(path).constData(), &info) == 0;
    }
};

TEST_F(GroupRemoval, NothingCheckedTouchesNothing)
{
    auto a = picture("a.png"), b = picture("b.png", 30, 30, 2);
    auto group = groupOf({a, b});
    // Tried with both destinations, true for the Trash and false for deletion, since they take
    // different routes to the files.
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(false));
    EXPECT_EQ(group->numberOfImages(), 2u);
    EXPECT_TRUE(present(a->pathfile()));
    EXPECT_TRUE(present(b->pathfile()));
}

TEST_F(GroupRemoval, ToTheTrashMovesOnlyCheckedFiles)
{
    auto keep = picture("keep.png"), go = picture("go.png", 30, 30, 2);
    go->setFlagSelected(true);
    auto group = groupOf({keep, go});
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
    EXPECT_EQ(names(group->imageSignatures()), QStringList{"keep.png"});
    EXPECT_TRUE(present(keep->pathfile()));
    EXPECT_FALSE(present(go->pathfile()));
    // Expects the name unchanged, which holds while no earlier go.png lies in that Trash. The info
    // entry beside it is what lets a desktop restore the file.
    EXPECT_TRUE(present(trashFolder() + "/files/go.png"));
    EXPECT_TRUE(present(trashFolder() + "/info/go.png.trashinfo"));
}

TEST_F(GroupRemoval, ForGoodDeletesCheckedFilesAndLinksNotTheirTargets)
{
    auto keep = picture("keep.png"), go = picture("go.png", 30, 30, 2);
    const QString target = writePicture(dir.file("outside/target.png"), 30, 30, ts::blocks(5, 3));
    const QString link = qpath(dir.file("link.png"));
    ASSERT_EQ(symlink(target.toStdString().c_str(), link.toStdString().c_str()), 0);
    // The picture is decoded through the link, but the signature keeps the link's path, and that
    // path is what removal acts on.
    auto linked = EngImageSignature::initWithPathFile_withContext(link, context.context());
    ASSERT_TRUE(linked);
    go->setFlagSelected(true);
    linked->setFlagSelected(true);
    auto group = groupOf({keep, go, linked});
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(false));
    EXPECT_EQ(names(group->imageSignatures()), QStringList{"keep.png"});
    EXPECT_FALSE(present(go->pathfile()));
    EXPECT_FALSE(present(link));
    // Deleting the path removes the link entry alone; resolving the link first would have
    // destroyed a picture that was never in the group.
    EXPECT_TRUE(present(target));
    EXPECT_TRUE(present(keep->pathfile()));
}

TEST_F(GroupRemoval, VanishedFileLeavesTheGroup)
{
    auto keep = picture("keep.png"), gone = picture("gone.png", 30, 30, 2);
    gone->setFlagSelected(true);
    auto group = groupOf({keep, gone});
    // The file disappears after its signature was made. A file already gone counts as removed, so
    // its entry leaves the group and does not stay behind with no file.
    ASSERT_EQ(unlink(gone->pathfile().toStdString().c_str()), 0);
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(true));
    EXPECT_EQ(names(group->imageSignatures()), QStringList{"keep.png"});
}

TEST_F(GroupRemoval, FileThatCannotBeRemovedStaysCheckedInTheGroup)
{
    auto keep = picture("keep.png"), stuck = picture("stuck.png", 30, 30, 2);
    stuck->setFlagSelected(true);
    auto group = groupOf({keep, stuck});
    // Between scan and removal the file was replaced by a folder of that name.
    ASSERT_EQ(unlink(stuck->pathfile().toStdString().c_str()), 0);
    ASSERT_EQ(mkdir(stuck->pathfile().toStdString().c_str(), 0700), 0);
    // The folder must not be empty: some delete calls, such as remove(), also take away empty
    // folders, and then the expected failure would not occur.
    ASSERT_TRUE(ts::writeBytes(dir.file("stuck.png/inside"), "x"));
    group->removeFlagSelected(EngRemovalDestination::trashOrDeletion(false));
    EXPECT_EQ(names(group->imageSignatures()), (QStringList{"keep.png", "stuck.png"}));
    // A failed removal leaves both the entry and its check mark, so the group still matches what
    // is on disk.
    EXPECT_TRUE(stuck->flagSelected());
    EXPECT_EQ(log.lines(), QStringList{"Unable to delete [" + stuck->pathfile() + "]"});
}

} // namespace
