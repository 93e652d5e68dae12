// Folders in, groups out: the walk, the grouping rule, the reports and stop.

#include "engine/EngSimilarContext.h"
#include "platform/Log.h"
#include "tests/engine/ScanFixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

using namespace enginetest;

namespace {

// Runs whole scans over temporary folders and checks the groups, counts and reports that come out.
// A scan drops repeated folders, walks the rest, takes candidates by extension, decodes each and
// puts it in a matching group or a new one, reporting progress per candidate between one start and
// one completion. The scan shares ownership of the context while it works, so the number of owners
// shows when it has let go. Folder listing order is not fixed, so tests that compare groups by
// content sort them first. The last tests call the folder filter directly, without a scan.
class Scan : public ::testing::Test {
protected:
    // An application object has to exist before a scan, because the reports are delivered through
    // its event loop.
    void SetUp() override { ts::testApplication<QCoreApplication>(); }

    std::shared_ptr<EngSimilarContext> context = std::make_shared<EngSimilarContext>();
    ts::TempDir dir;

    QString folder(const std::string &name) const { return qpath(dir.file(name)); }
    // Pictures made with the same seed have the same pixels and so belong in one group; different
    // seeds stand for unrelated pictures.
    QString picture(const std::string &name, unsigned seed, ts::Format format = ts::Format::Png)
    {
        return writePicture(dir.file(name), 96, 72, ts::blocks(seed, 6), format);
    }
};

TEST_F(Scan, ThreeCopiesMakeOneGroupWithTheFirstUnchecked)
{
    for (const char *name : {"p/a.png", "p/b.png", "p/c.png"})
        picture(name, 1);
    const ScanRun run = scan(context, {folder("p")}, false);
    ASSERT_EQ(run.result->arrayOfSimilarImages().size(), 1u);
    const auto group = run.result->arrayOfSimilarImages().front();
    ASSERT_EQ(group->numberOfImages(), 3u);
    // The first picture of a group stays unchecked and the later ones are checked, so removing
    // what is checked leaves one copy.
    EXPECT_FALSE(group->imageAtIndex(0)->flagSelected());
    EXPECT_TRUE(group->imageAtIndex(1)->flagSelected());
    EXPECT_TRUE(group->imageAtIndex(2)->flagSelected());
    // Counts the extra copies, not the group members: three alike pictures give 2, while the total
    // below gives 3.
    EXPECT_EQ(run.result->numberOfSimilarImages(), 2u);
    EXPECT_EQ(run.result->numberOfTotalImages(), 3u);
    EXPECT_EQ(run.events, (QStringList{"start", "complete"}));
    EXPECT_EQ(run.progressCalls, 3);
}

TEST_F(Scan, MirrorImageJoinsByHistogramAndUnrelatedStaysApart)
{
    const auto pixel = ts::gradient(160, 120);
    writePicture(dir.file("p/original.png"), 160, 120, pixel);
    writePicture(dir.file("p/mirror.png"), 160, 120, ts::mirrored(pixel, 160));
    picture("p/unrelated.png", 77);
    const ScanRun run = scan(context, {folder("p")}, false);
    std::vector<QStringList> groups = describe(*run.result);
    // Which group comes first depends on the order the folder is listed in, so the pair is moved
    // to the front before indexing.
    std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) { return a.size() > b.size(); });
    ASSERT_EQ(groups.size(), 2u);
    // Checks the size alone, because either of the two pictures may have been met first and be the
    // unchecked one.
    EXPECT_EQ(groups[0].size(), 2);
    EXPECT_EQ(groups[1], QStringList{"unrelated.png"});
    EXPECT_EQ(run.result->numberOfSimilarImages(), 1u);
}

TEST_F(Scan, CandidatesByExtensionAndFailedDecodes)
{
    picture("p/x.JPEG", 1, ts::Format::Jpeg);
    picture("p/y.Tif", 2, ts::Format::Tiff);
    // This file and the next hold valid PNG data, so it is their names that leave them out and not
    // a failed decode. The two above show that upper and mixed case extensions are accepted.
    picture("p/z.jxl", 3);
    picture("p/noextension", 4);
    ts::writeBytes(dir.file("p/broken.gif"), "not a picture");
    // The capture has to exist before the scan starts, or the message about broken.gif would be
    // missed.
    platform::LogCapture log;
    const ScanRun run = scan(context, {folder("p")}, false);
    EXPECT_EQ(run.progressCalls, 3); // x.JPEG, y.Tif and broken.gif
    // A failed decode still counts as progress but not as an image: three reports, two pictures.
    EXPECT_EQ(run.result->numberOfTotalImages(), 2u);
    EXPECT_EQ(log.lines().filter("Unable to read").size(), 1);
}

TEST_F(Scan, EveryFormatGetsARecord)
{
    int seed = 10;
    // Covers nine of the eleven supported extensions; jpeg and tif are used in the test above.
    for (const auto &[name, format] : {std::pair{"f/a.jpg", ts::Format::Jpeg}, std::pair{"f/b.png", ts::Format::Png},
                                       std::pair{"f/c.gif", ts::Format::Gif}, std::pair{"f/d.tiff", ts::Format::Tiff},
                                       std::pair{"f/e.bmp", ts::Format::Bmp}, std::pair{"f/f.webp", ts::Format::Webp},
                                       std::pair{"f/g.heic", ts::Format::Heif}, std::pair{"f/h.heif", ts::Format::Heif},
                                       std::pair{"f/i.avif", ts::Format::Avif}})
        picture(name, seed++, format);
    // The total counts pictures whatever group they land in, so the check does not depend on how
    // these seeds compare.
    EXPECT_EQ(scan(context, {folder("f")}, false).result->numberOfTotalImages(), 9u);
}

// Each group as the sorted names of its pictures joined by spaces, the groups
// sorted, leaving out the names `left` drops.
std::vector<std::string> sortedGroups(const EngSimilarResult &result,
                                      const std::function<bool(const QString &)> &left = nullptr)
{
    std::vector<std::string> groups;
    for (QStringList names : describe(result)) {
        // The marks must go before filtering and sorting, since a name that carries one could miss
        // an extension test or sort elsewhere.
        names.replaceInStrings("*", "");
        if (left)
            names.removeIf(left);
        names.sort();
        // A group whose names were all dropped is left out entirely, so a filtered result can
        // equal one from a scan that never saw those files.
        if (!names.isEmpty())
            groups.push_back(names.join(' ').toStdString());
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

// Web and phone copies of a library's pictures: each joins the group of the
// picture it was made from, and the pictures of the other formats group as
// they did without them.
TEST_F(Scan, WebpHeifAndAvifCopiesJoinTheirOriginalsGroups)
{
    constexpr int kWidth = 160, kHeight = 120, kLossyQuality = 75;
    constexpr unsigned kFirstSeed = 40;
    const std::pair<const char *, ts::Format> originals[] = {
        {"a.jpg", ts::Format::Jpeg}, {"b.png", ts::Format::Png}, {"c.jpg", ts::Format::Jpeg}, {"d.gif", ts::Format::Gif}};
    const std::pair<const char *, ts::Format> copies[] = {
        {"webp", ts::Format::Webp}, {"heic", ts::Format::Heif}, {"avif", ts::Format::Avif}};
    for (const char *into : {"old", "all"})
        std::filesystem::create_directories(dir.file(into));
    unsigned seed = kFirstSeed;
    for (const auto &[name, format] : originals) {
        // One pixel function per original, with seeds 40 to 43, shared by its copies, so
        // differences inside a family come from size-neutral encoding alone.
        const ts::PixelFunction pixel = ts::blocks(seed++, 10);
        for (const char *into : {"old/", "all/"})
            ts::writePicture(dir.file(std::string(into) + name), kWidth, kHeight, format, pixel);
        // The copies go into the "all" folder alone; "old" keeps what the library held without
        // them.
        for (const auto &[extension, copyFormat] : copies) {
            // Takes the first letter as the stem, so a.jpg yields all/a.webp. This works because
            // the originals have one-letter names.
            const std::string copy = "all/" + std::string(name).substr(0, 1) + "." + extension;
            ts::writePicture(dir.file(copy), kWidth, kHeight, copyFormat, pixel, kLossyQuality);
        }
    }
    // A BMP copy of a, so that the old formats make a group of their own too.
    for (const char *into : {"old/", "all/"})
        ts::writePicture(dir.file(std::string(into) + "a-copy.bmp"), kWidth, kHeight, ts::Format::Bmp,
                         ts::blocks(kFirstSeed, 10));

    const ScanRun all = scan(context, {folder("all")}, false);
    // Names are in sorted order inside each string; a-copy.bmp precedes a.avif because "-" sorts
    // before ".".
    const std::vector<std::string> expected{"a-copy.bmp a.avif a.heic a.jpg a.webp", "b.avif b.heic b.png b.webp",
                                            "c.avif c.heic c.jpg c.webp", "d.avif d.gif d.heic d.webp"};
    EXPECT_EQ(sortedGroups(*all.result), expected);

    const auto newFormat = [](const QString &name) {
        return name.endsWith(".webp") || name.endsWith(".heic") || name.endsWith(".avif");
    };
    const ScanRun old = scan(context, {folder("old")}, false);
    // With the new formats removed, "all" has to give the same groups as "old": a-copy.bmp with
    // a.jpg, and b.png, c.jpg and d.gif each alone. A copy that had joined two originals into one
    // group would show here.
    EXPECT_EQ(sortedGroups(*all.result, newFormat), sortedGroups(*old.result));
}

TEST_F(Scan, TheTotalIsCountedBesideTheScanAndMatchesWhatItExamines)
{
    for (int i = 0; i < 6; ++i)
        picture("p/" + std::to_string(i) + ".png", i + 1);
    picture("p/q/inner.png", 9);
    ts::writeBytes(dir.file("p/q/broken.jpg"), "not a picture");
    // Valid picture data under an extension that is not supported, so neither the count nor the
    // scan may include it. That leaves 6 + inner.png + broken.jpg = 8.
    picture("p/q/notes.txt", 10);
    std::vector<std::optional<std::uint64_t>> totals;
    const ScanRun run = scan(context, {folder("p")}, true, [&](const std::shared_ptr<EngSimilarResult> &result) {
        // The count runs on its own thread: it ends while the scan waits here.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Waits in the first report alone, when one file has been examined. An empty optional
        // means the count has not finished, and the deadline turns a count that never ends into a
        // failed check instead of a hang.
        while (result->numberOfExaminedFiles() == 1 && !result->numberOfCandidateFiles()
               && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        totals.push_back(result->numberOfCandidateFiles());
    });
    EXPECT_EQ(run.progressCalls, 8);
    // broken.jpg is included: examined means tried, whether or not the decode worked.
    EXPECT_EQ(run.result->numberOfExaminedFiles(), 8u);
    EXPECT_EQ(totals.back(), std::optional<std::uint64_t>(8));
}

TEST_F(Scan, EmptyFolderListReportsStartThenCompletion)
{
    const ScanRun run = scan(context, {}, true);
    // Even with nothing to walk both reports arrive, so a caller waiting for completion is not
    // left hanging.
    EXPECT_EQ(run.events, (QStringList{"start", "complete"}));
    EXPECT_TRUE(run.result->arrayOfSimilarImages().empty());
    EXPECT_EQ(run.result->numberOfSimilarImages(), 0u);
    EXPECT_EQ(run.result->numberOfTotalImages(), 0u);
}

TEST_F(Scan, StopFromTheProgressCallbackKeepsThePartialResult)
{
    for (int i = 0; i < 12; ++i)
        picture("p/" + std::to_string(i) + ".png", i + 1);
    const ScanRun run = scan(context, {folder("p")}, false, [this](const auto &) {
        // Progress is reported on the application's thread, not on a worker, so a callback may
        // touch the user interface directly.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        context->setTerminalFind(true);
    });
    EXPECT_EQ(run.progressCalls, 1);
    // Pictures examined ahead must not slip in after the stop: the result holds just the one that
    // was reported, and completion still follows.
    EXPECT_EQ(run.result->numberOfTotalImages(), 1u);
    EXPECT_EQ(run.events, (QStringList{"start", "complete"}));
}

TEST_F(Scan, StoppedAtEveryPointTheScanHoldsNothingOnceComplete)
{
    constexpr int kPictures = 6;
    for (int i = 0; i < kPictures; ++i)
        picture("p/" + std::to_string(i) + ".png", i + 1);
    // Each round uses the context that the previous round stopped, so a stop must not carry over
    // into the next scan. The last round stops at the final picture, when nothing is left to skip.
    for (int stopAt = 1; stopAt <= kPictures; ++stopAt) {
        const ScanRun run = scan(context, {folder("p")}, false, [&](const auto &result) {
            if (static_cast<int>(result->numberOfTotalImages()) == stopAt)
                context->setTerminalFind(true);
        });
        EXPECT_EQ(run.progressCalls, stopAt);
        EXPECT_EQ(run.result->numberOfTotalImages(), static_cast<std::uint64_t>(stopAt));
        EXPECT_EQ(run.events, (QStringList{"start", "complete"}));
        // The scan's work has ended and given the context up before its
        // completion report ran.
        EXPECT_EQ(context.use_count(), 1) << "stopped at " << stopAt;
    }
}

TEST_F(Scan, ThreadsDoNotGrowWithTheNumberOfFolders)
{
    constexpr int kFolders = 64;
    QStringList folders;
    for (int i = 0; i < kFolders; ++i) {
        writePicture(dir.file("f" + std::to_string(i) + "/a.png"), 16, 16, ts::blocks(i + 1, 4));
        folders.append(folder("f" + std::to_string(i)));
    }
    int mostThreads = 0;
    // Samples the shared pool at each report and keeps the highest value seen.
    const ScanRun run = scan(context, folders, true, [&](const auto &) {
        mostThreads = std::max(mostThreads, platform::WorkerPool::shared().threadCount());
    });
    EXPECT_EQ(run.result->numberOfTotalImages(), static_cast<std::uint64_t>(kFolders));
    // The workers, the scan's own task and a few waiting on queues.
    EXPECT_LE(mostThreads, 2 * platform::WorkerPool::shared().width() + 4);
}

TEST_F(Scan, DelegateThatListensToNothingIsFine)
{
    picture("p/a.png", 1);
    // The base class itself, with nothing overridden, and no progress callback either, so the scan
    // has to get by with the defaults for its reports.
    EngSimilarContextDelegate silent;
    context->setDelegate(&silent);
    context->findSimilarImagesAtFolders_withProcess_recursive({folder("p")}, nullptr, false);
    // The scan holds the context until its last report has been delivered.
    while (context.use_count() > 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The delegate was passed by address and dies with this test, so it is detached here, after
    // the loop has let the last report through.
    context->setDelegate(nullptr);
}

TEST_F(Scan, RecursionFollowsLinksButNeverIntoAnEnclosingFolder)
{
    picture("p/top.png", 1);
    picture("p/q/inner.png", 2);
    // Relative targets are resolved from the link's own folder: p/q/up leads back to p, and so
    // does p/self. Following either would walk p again without end.
    ASSERT_EQ(symlink("..", dir.file("p/q/up").c_str()), 0);
    ASSERT_EQ(symlink(".", dir.file("p/self").c_str()), 0);
    // Two pictures, each counted once; a walk that re-entered p through a link would give more.
    EXPECT_EQ(scan(context, {folder("p")}, true).result->numberOfTotalImages(), 2u);
    EXPECT_EQ(scan(context, {folder("p")}, false).result->numberOfTotalImages(), 1u);
}

TEST_F(Scan, NestedAndRepeatedFoldersAreScannedOnce)
{
    picture("p/top.png", 1);
    picture("p/q/inner.png", 2);
    picture("p/ab/other.png", 3);
    // With recursion p already covers p/q and the second p, so the three pictures are counted once
    // each.
    EXPECT_EQ(scan(context, {folder("p"), folder("p/q"), folder("p")}, true).result->numberOfTotalImages(), 3u);
    // Without sub-folders both are walked, each on its own.
    EXPECT_EQ(scan(context, {folder("p"), folder("p/q")}, false).result->numberOfTotalImages(), 2u);
}

TEST_F(Scan, FolderSharingANamePrefixIsStillScanned)
{
    picture("p/a/one.png", 1);
    // "p/a" is a textual prefix of "p/ab" but does not enclose it, so the comparison has to
    // respect the path separator.
    picture("p/ab/two.png", 2);
    EXPECT_EQ(scan(context, {folder("p/a"), folder("p/ab")}, true).result->numberOfTotalImages(), 2u);
}

TEST_F(Scan, LookAheadChangesNothingThatTheFoldersShow)
{
    // Families of near copies among unrelated pictures, across two folders.
    for (int i = 0; i < 24; ++i) {
        // Gives seeds 1 to 5 in turn, so the 24 files form five families. Odd numbers go to p and
        // even ones to q, and the widths run from 90 to 113, which makes family members near
        // copies and not identical ones.
        const unsigned family = static_cast<unsigned>(i % 5);
        writePicture(dir.file((i % 2 ? "p/" : "q/") + std::to_string(i) + ".jpg"), 90 + i, 70,
                     ts::blocks(family + 1, 9), ts::Format::Jpeg);
    }
    const QStringList folders{folder("p"), folder("q")};
    // Without look-ahead the pictures are handled one after another, which gives the reference
    // result.
    context->setLookAhead(0);
    const std::vector<QStringList> sequential = describe(*scan(context, folders, false).result);
    context->setLookAhead(EngSimilarContext::defaultLookAhead());
    // Repeated because the timing of the workers changes from run to run; the groups, their order
    // and their marks must not.
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(describe(*scan(context, folders, false).result), sequential);
    // Guards against an empty comparison: with 24 groups of one, the equality above would hold
    // without any grouping having taken place.
    EXPECT_LT(sequential.size(), 24u);
}

// Scan is a plain fixture, so the parameter comes from the added interface and not from
// TestWithParam.
class FlatPictures : public Scan, public ::testing::WithParamInterface<double> {};

// Flat colours have all-zero signatures: nothing in them to compare but their
// colours, so only equal histograms group them, at any level.
TEST_P(FlatPictures, AreGroupedOnlyByTheirColours)
{
    const std::pair<const char *, ts::Rgb> kColours[] = {
        {"p/red.png", {255, 0, 0}},     {"p/blue.png", {0, 0, 255}},        {"p/white.png", {255, 255, 255}},
        {"p/black.png", {0, 0, 0}},     {"p/red-again.png", {255, 0, 0}},
    };
    for (const auto &[name, colour] : kColours)
        writePicture(dir.file(name), 64, 48, ts::solid(colour));
    // Set before the scan, so that the whole scan runs under the one threshold being tested.
    context->setSimilarLevel(GetParam());
    const ScanRun run = scan(context, {folder("p")}, false);
    // Five pictures in four colours: the two reds share a group and the others stand alone. If the
    // all-zero signatures were compared, nothing would tell the colours apart.
    EXPECT_EQ(run.result->arrayOfSimilarImages().size(), 4u);
    EXPECT_EQ(run.result->numberOfSimilarImages(), 1u);
}

// Both ends of the range and the default, which correspond to thresholds of 0.8, about 0.0857 and
// about 0.3.
INSTANTIATE_TEST_SUITE_P(Levels, FlatPictures, ::testing::Values(0.0, EngSimilarContext::kDefaultSimilarLevel, 1.0));

// One folder list with the list expected back, in order. Paths are written as if from a root, and
// the fixture moves them below its own folder.
struct FilterCase {
    const char *name;
    QStringList folders;
    bool recursive;
    QStringList expected;
};

// The folders of each case are made below a temporary folder, "/" aside.
class FolderFilter : public ::testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override
    {
        for (const char *folder : {"p/q", "p/a", "p/ab", "q", "x/a/b/c", "a/b", "home/u"})
            std::filesystem::create_directories(dir.file(folder));
    }

    // Turns "/p" into a path inside the temporary folder. "/" is passed through unchanged, because
    // prefixed it would name the temporary folder and no longer the root.
    QStringList below(const QStringList &folders) const
    {
        QStringList paths;
        for (const QString &folder : folders)
            paths.append(folder == u"/" ? folder : qpath(dir.path()) + folder);
        return paths;
    }

    ts::TempDir dir;
};

TEST_P(FolderFilter, DropsRepeatedAndEnclosedFolders)
{
    // Input and expectation go through the same mapping, so the comparison concerns which entries
    // survive, their spelling and their order.
    EXPECT_EQ(EngSimilarContext::filterSubfolders_recursive(below(GetParam().folders), GetParam().recursive),
              below(GetParam().expected));
}

// Repeats are dropped with or without recursion, enclosed folders only with it. Survivors keep
// their order and their first spelling, so "/p/a/" wins over a later "/p/a" and "/p/../p" comes
// back as written. A parent also removes a child listed before it: "/p/q", "/x", "/p" becomes
// "/x", "/p".
INSTANTIATE_TEST_SUITE_P(
    Lists, FolderFilter,
    ::testing::Values(FilterCase{"Single", {"/p/../p"}, true, {"/p/../p"}},
                      FilterCase{"Repeated", {"/p", "/q", "/p"}, false, {"/p", "/q"}},
                      FilterCase{"RepeatedWithTrailingSeparator", {"/p/a/", "/p/a"}, true, {"/p/a/"}},
                      FilterCase{"ChildAfterParent", {"/p", "/p/q"}, true, {"/p"}},
                      FilterCase{"ChildBeforeParent", {"/p/q", "/x", "/p"}, true, {"/x", "/p"}},
                      FilterCase{"ChildKeptWithoutRecursion", {"/p", "/p/q"}, false, {"/p", "/p/q"}},
                      FilterCase{"SharedPrefixIsNotInside", {"/p/a", "/p/ab"}, true, {"/p/a", "/p/ab"}},
                      FilterCase{"SubstringElsewhereIsNotInside", {"/a/b", "/x/a/b/c"}, true, {"/a/b", "/x/a/b/c"}},
                      FilterCase{"RootCoversAll", {"/home/u", "/"}, true, {"/"}}),
    [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
