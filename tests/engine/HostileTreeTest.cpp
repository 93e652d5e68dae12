// Trees a file system can hold at its most awkward: several paths to one file
// (links to files and folders, hard links), links that branch at every level,
// folder arguments that are not what their text says, names swapped while a
// scan runs. Each file gets one record, kept under a path through no link
// where there is one, and everything passed over is in the scan report.

#include "engine/EngCandidateCount.h"
#include "engine/EngFolderWalk.h"
#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace enginetest;

namespace {

void makeLink(const std::string &target, const std::string &link)
{
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

void picture(const ts::TempDir &root, const std::string &name, unsigned seed)
{
    const bool jpeg = name.ends_with(".jpg");
    writePicture(root.file(name), 48, 36, ts::blocks(seed, 4), jpeg ? ts::Format::Jpeg : ts::Format::Png);
}

// The records' paths below the root, sorted.
QStringList recordPaths(const EngSimilarResult &result, const ts::TempDir &root)
{
    const QString prefix = qpath(root.path()) + '/';
    QStringList paths;
    for (const auto &group : result.arrayOfSimilarImages())
        for (const auto &image : group->imageSignatures())
            paths.append(image->pathfile().mid(prefix.size()));
    paths.sort();
    return paths;
}

QStringList reportedPaths(const EngScanReport &report, const ts::TempDir &root)
{
    const QString prefix = qpath(root.path()) + '/';
    QStringList paths;
    for (const EngScanReport::Entry &entry : report.entries())
        paths.append(entry.path.startsWith(prefix) ? entry.path.mid(prefix.size()) : entry.path);
    paths.sort();
    return paths;
}

// ------------------------------------------------------ one file, one record

struct TreeCase {
    const char *name;
    // Makes the tree below the root; "lib" is scanned.
    std::function<void(const ts::TempDir &root)> make;
    // Paths below the root that get a record.
    QStringList recorded;
    // When the paths to a file are all links, or all real (hard links), the
    // first met is kept, and which that is depends on the listing order:
    // these paths may be recorded instead.
    QStringList orInstead = {};
};

class OneRecordPerFile : public ::testing::TestWithParam<TreeCase> {
protected:
    ts::TempDir dir;
};

TEST_P(OneRecordPerFile, EachFileIsSignedOnceUnderItsPathThroughNoLink)
{
    GetParam().make(dir);
    const ScanRun run = scan(std::make_shared<EngSimilarContext>(), {qpath(dir.file("lib"))}, true);
    const QStringList paths = recordPaths(*run.result, dir);
    EXPECT_TRUE(paths == GetParam().recorded || (!GetParam().orInstead.isEmpty() && paths == GetParam().orInstead))
        << paths.join(", ").toStdString();
    EXPECT_EQ(run.result->numberOfTotalImages(), std::uint64_t(GetParam().recorded.size()));
    // The progress display's total: the files the scan examines, however
    // many paths lead to them.
    EXPECT_EQ(EngCandidateCount::count({qpath(dir.file("lib"))}, true, [] { return false; }),
              std::uint64_t(run.progressCalls));
}

const TreeCase kTrees[] = {
    {"LinksToAFileAndToItsFolder",
     [](const ts::TempDir &root) {
         picture(root, "lib/2024/x.jpg", 1);
         picture(root, "lib/2024/y.png", 2);
         makeLink("2024", root.file("lib/latest"));
         makeLink("../2024/y.png", root.file("lib/albums/fav.png"));
     },
     {"lib/2024/x.jpg", "lib/2024/y.png"}},
    {"LinksListedBeforeTheRealFile",
     [](const ts::TempDir &root) {
         // Whatever order the folder lists them in, the links wait.
         picture(root, "lib/z/real.png", 3);
         for (const char *name : {"a.png", "b.png", "c.png"})
             makeLink("z/real.png", root.file(std::string("lib/") + name));
     },
     {"lib/z/real.png"}},
    {"HardLinksToOneFile",
     [](const ts::TempDir &root) {
         picture(root, "lib/only.png", 4);
         std::filesystem::create_directories(root.file("lib/sub"));
         ASSERT_EQ(::link(root.file("lib/only.png").c_str(), root.file("lib/sub/only.png").c_str()), 0);
     },
     {"lib/only.png"},
     {"lib/sub/only.png"}},
    {"FolderReachedOnlyThroughLinks",
     [](const ts::TempDir &root) {
         picture(root, "elsewhere/far.png", 5);
         makeLink("../elsewhere", root.file("lib/out"));
         makeLink("../elsewhere", root.file("lib/again"));
     },
     {"lib/out/far.png"},
     {"lib/again/far.png"}},
    {"LinkLoopAndLinkBackToTheScannedFolder",
     [](const ts::TempDir &root) {
         picture(root, "lib/a/p.png", 6);
         makeLink("..", root.file("lib/a/up"));
         makeLink(root.file("lib"), root.file("lib/a/b/top"));
     },
     {"lib/a/p.png"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, OneRecordPerFile, ::testing::ValuesIn(kTrees),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Two arguments reaching one file: one record, under the path through no link.
TEST(OneRecordPerScan, FileReachedFromTwoFoldersIsSignedOnce)
{
    ts::TempDir dir;
    picture(dir, "b/real.png", 7);
    makeLink("../b/real.png", dir.file("a/link.png"));
    const ScanRun run = scan(std::make_shared<EngSimilarContext>(), {qpath(dir.file("a")), qpath(dir.file("b"))}, true);
    EXPECT_EQ(recordPaths(*run.result, dir), QStringList{"b/real.png"});
}

// ----------------------------------------------------- every folder once

// Every level holds two links to the next: 2^levels paths, levels folders.
TEST(BranchingLinks, EveryFolderIsWalkedOnce)
{
    constexpr int kLevels = 41;
    ts::TempDir dir;
    for (int level = 0; level < kLevels; ++level) {
        const std::string folder = dir.file("lib/L" + std::to_string(level));
        std::filesystem::create_directories(folder);
        for (const char *name : {"a", "b"})
            makeLink("../L" + std::to_string(level + 1), folder + "/" + name);
    }
    picture(dir, "lib/L" + std::to_string(kLevels) + "/end.png", 8);
    int examined = 0;
    EngFolderWalk walk(qpath(dir.file("lib")), true, [] { return false; });
    while (walk.nextCandidate())
        ++examined;
    EXPECT_EQ(examined, 1);
}

// Deeper than the walk keeps folders open: it comes back up through folders
// it had to close, and still finds every file of every level.
TEST(DeepChain, EveryLevelIsWalked)
{
    constexpr int kLevels = 300;
    ts::TempDir dir;
    std::string folder = dir.file("lib");
    for (int level = 0; level < kLevels; ++level) {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(ts::writeBytes(folder + "/level.png", "walked, not read"));
        folder += "/d";
    }
    int examined = 0;
    EngScanReport report;
    EngFolderWalk walk(qpath(dir.file("lib")), true, [] { return false; }, &report);
    while (walk.nextCandidate())
        ++examined;
    EXPECT_EQ(examined, kLevels);
    EXPECT_TRUE(report.entries().empty());
}

// --------------------------------------------------------- folder arguments

struct ArgumentCase {
    const char *name;
    // Folder arguments, below the root unless empty or absolute.
    QStringList arguments;
    bool recursive;
    QStringList kept;
    QStringList reported;
};

class FolderArguments : public ::testing::TestWithParam<ArgumentCase> {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("p/q"));
        std::filesystem::create_directories(dir.file("elsewhere/sub"));
        makeLink("../elsewhere/sub", dir.file("p/l"));
        makeLink("q", dir.file("p/toq"));
        ASSERT_TRUE(ts::writeBytes(dir.file("p/file.png"), "not a folder"));
    }

    QString argument(const QString &name) const
    {
        return name.isEmpty() || name.startsWith('/') ? name : qpath(dir.file(name.toStdString()));
    }

    ts::TempDir dir;
};

TEST_P(FolderArguments, AreComparedAsTheFoldersTheyLeadTo)
{
    QStringList arguments, kept;
    for (const QString &name : GetParam().arguments)
        arguments.append(argument(name));
    for (const QString &name : GetParam().kept)
        kept.append(argument(name));
    EngScanReport report;
    EXPECT_EQ(EngSimilarContext::filterSubfolders_recursive(arguments, GetParam().recursive, &report), kept);
    EXPECT_EQ(reportedPaths(report, dir), GetParam().reported);
}

const ArgumentCase kArguments[] = {
    // p/l/.. is elsewhere, not p.
    {"DotDotThroughALink", {"p", "p/l/.."}, true, {"p", "p/l/.."}, {}},
    {"LinkToACoveredFolder", {"p", "p/toq"}, true, {"p"}, {}},
    {"LinkToACoveredFolderNotRecursive", {"p", "p/toq"}, false, {"p", "p/toq"}, {}},
    {"SameFolderByTwoNames", {"p/q", "p/toq"}, false, {"p/q"}, {}},
    {"EmptyArgumentCoversNothing", {"", "p", "elsewhere"}, true, {"p", "elsewhere"}, {""}},
    {"MissingFolder", {"p", "missing"}, true, {"p"}, {"missing"}},
    {"FileInsteadOfAFolder", {"p/file.png"}, true, {}, {"p/file.png"}},
};

INSTANTIATE_TEST_SUITE_P(Arguments, FolderArguments, ::testing::ValuesIn(kArguments),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(ScanReport, MissingFolderAndUnreadablePicturesAreReported)
{
    ts::TempDir dir;
    picture(dir, "p/good.png", 9);
    ASSERT_TRUE(ts::writeBytes(dir.file("p/broken.png"), "not a picture at all"));
    ASSERT_EQ(::mkfifo(dir.file("p/pipe.jpg").c_str(), 0600), 0);
    const ScanRun run = scan(std::make_shared<EngSimilarContext>(), {qpath(dir.file("p")), qpath(dir.file("gone"))},
                             true);
    EXPECT_EQ(recordPaths(*run.result, dir), QStringList{"p/good.png"});
    EXPECT_EQ(reportedPaths(run.result->scanReport(), dir), (QStringList{"gone", "p/broken.png", "p/pipe.jpg"}));
    // The picture that could not be read was examined; the pipe never was.
    EXPECT_EQ(run.progressCalls, 2);
    EXPECT_EQ(run.result->numberOfExaminedFiles(), 2u);
    EXPECT_EQ(EngCandidateCount::count({qpath(dir.file("p")), qpath(dir.file("gone"))}, true, [] { return false; }),
              2u);
}

// ------------------------------------------------------------ swapped names

// A second thread keeps swapping a name between a picture and a pipe while
// the folder is scanned over and over: no scan may wait on the pipe.
TEST(SwappedNames, PipeSwappedInNeverHoldsUpAScan)
{
    constexpr int kScans = 30;
    ts::TempDir dir;
    for (unsigned seed = 0; seed < 3; ++seed)
        picture(dir, "p/still" + std::to_string(seed) + ".png", 10 + seed);
    picture(dir, "spare.png", 20);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string swapped = dir.file("p/swapped.png");
    ASSERT_EQ(::link(dir.file("spare.png").c_str(), swapped.c_str()), 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (bool pipe = true; !done.load(); pipe = !pipe) {
            const std::string source = pipe ? dir.file("pipe") : dir.file("spare.png");
            const std::string staging = dir.file("staging");
            ::unlink(staging.c_str());
            if (::link(source.c_str(), staging.c_str()) == 0)
                ::rename(staging.c_str(), swapped.c_str());
        }
    });
    for (int i = 0; i < kScans; ++i) {
        const ScanRun run = scan(std::make_shared<EngSimilarContext>(), {qpath(dir.file("p"))}, false);
        const std::uint64_t total = run.result->numberOfTotalImages();
        EXPECT_TRUE(total == 3 || total == 4) << total;
    }
    done.store(true);
    swapper.join();
}

} // namespace
