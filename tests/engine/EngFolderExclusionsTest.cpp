// The sub-folders a scan passes over: the pattern language, hidden folders,
// and what a real scan then leaves out and reports.

#include "engine/EngFolderExclusions.h"
#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace enginetest;

namespace {

// Each row pairs one pattern with one folder path and the verdict expected for it. The
// instantiation below turns the name into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
struct MatchCase {
    const char *name;
    const char *pattern;
    const char *path;
    bool excluded;
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, ExcludesTheFoldersItNames)
{
    // The verdict has to come from the pattern alone: the true passed below lets hidden folders
    // through, so a row such as "/home/u/Pictures/a/b/.thumbnails" cannot pass merely because its
    // name starts with a dot.
    const MatchCase &c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    const EngFolderExclusions exclusions({QString::fromUtf8(c.pattern)}, true);
    // A pattern that fails to parse is dropped from the list, and then every row expecting false
    // would pass without testing anything.
    ASSERT_EQ(exclusions.patterns().size(), 1);
    // The folder's own name goes in beside its path: section -1 is the part after the last slash,
    // "cache1" for "/p/cache1".
    EXPECT_EQ(exclusions.excludes(path, path.section(QLatin1Char('/'), -1)), c.excluded);
}

INSTANTIATE_TEST_SUITE_P(
    Globs, PatternMatch,
    ::testing::Values(MatchCase{"StarCrossesFolders", "*/.thumbnails/*", "/home/u/Pictures/a/b/.thumbnails", true},
                      MatchCase{"NameWithoutTrailingStar", "*/@eaDir", "/nas/photos/@eaDir", true},
                      MatchCase{"WholeNameOnly", "*/@eaDir/*", "/nas/photos/@eaDir2", false},
                      MatchCase{"CaseSensitive", "*/@eaDir/*", "/nas/photos/@EADIR", false},
                      MatchCase{"AnchoredAtTheStart", "photos/*", "/nas/photos/x", false},
                      MatchCase{"FullPath", "/nas/photos/raw", "/nas/photos/raw", true},
                      MatchCase{"QuestionMarkOneCharacter", "*/cache?", "/p/cache1", true},
                      MatchCase{"QuestionMarkNotTwo", "*/cache?", "/p/cache12", false},
                      MatchCase{"SetRange", "*/backup[0-9]", "/p/backup7", true},
                      MatchCase{"SetNegated", "*/backup[!0-9]", "/p/backup7", false},
                      MatchCase{"SetWithClosingBracketFirst", "*/x[]]", "/p/x]", true},
                      MatchCase{"EscapedStarIsAStar", "*/a\\*", "/p/a*", true},
                      MatchCase{"EscapedStarMatchesNoOther", "*/a\\*", "/p/ab", false},
                      MatchCase{"RegexCharactersAreLiteral", "*/a.b(c)", "/p/a.b(c)", true},
                      MatchCase{"DotIsNoWildcard", "*/a.b", "/p/axb", false}),
    [](const auto &instance) { return std::string(instance.param.name); });

// The four bad patterns are an empty one, a set never closed, a backslash with nothing after it,
// and a negated set that ends at once.
TEST(PatternErrors, APatternThatDoesNotParseSaysWhyAndIsLeftOut)
{
    for (const char *bad : {"", "*/[abc", "*/x\\", "*/[!"}) {
        const std::optional<QString> error = EngFolderExclusions::patternError(QString::fromUtf8(bad));
        ASSERT_TRUE(error) << bad;
        EXPECT_FALSE(error->isEmpty()) << bad;
    }
    EXPECT_FALSE(EngFolderExclusions::patternError(QStringLiteral("*/.thumbnails/*")));
    // The constructor reports no error: it drops the broken pattern and keeps the good one beside
    // it.
    const EngFolderExclusions exclusions({QStringLiteral("*/[abc"), QStringLiteral("*/raw")}, false);
    EXPECT_EQ(exclusions.patterns(), QStringList{QStringLiteral("*/raw")});
}

// A path full of pattern characters matches itself alone: not its
// neighbours the unescaped glob would take, nor a sub-folder's own pattern.
TEST(PathPatterns, MatchTheOnePathWhateverCharactersItHolds)
{
    const QString path = QStringLiteral("/p/[raw]*?\\ x");
    const QString pattern = EngFolderExclusions::patternForPath(path);
    ASSERT_FALSE(EngFolderExclusions::patternError(pattern)) << pattern.toStdString();
    const EngFolderExclusions exclusions({pattern}, true);
    EXPECT_TRUE(exclusions.excludes(path, QStringLiteral("[raw]*?\\ x")));
    for (const char *other : {"/p/r", "/p/[raw]ab\\ x", "/p/[raw]*?\\ x/sub", "/p/[raw]*?\\ xy"})
        EXPECT_FALSE(exclusions.excludes(QString::fromUtf8(other), QStringLiteral("x"))) << other;
}

// The constructor's second argument says whether hidden folders are scanned: false excludes them
// even with no pattern at all, while a default-made object lets them through.
TEST(HiddenFolders, AreExcludedOnRequestAndNothingIsByDefault)
{
    const QString hidden = QStringLiteral("/p/.cache");
    EXPECT_FALSE(EngFolderExclusions().excludes(hidden, QStringLiteral(".cache")));
    EXPECT_TRUE(EngFolderExclusions({}, false).excludes(hidden, QStringLiteral(".cache")));
    EXPECT_FALSE(EngFolderExclusions({}, true).excludes(hidden, QStringLiteral(".cache")));
    EXPECT_FALSE(EngFolderExclusions().excludes(QStringLiteral("/p/a.b"), QStringLiteral("a.b")));
}

class ExcludingScan : public ::testing::Test {
protected:
    void SetUp() override { ts::testApplication<QCoreApplication>(); }

    std::shared_ptr<EngSimilarContext> context = std::make_shared<EngSimilarContext>();
    ts::TempDir dir;

    // The seed alone decides the pixels, so two names given the same seed are copies of one
    // picture.
    void picture(const std::string &name, unsigned seed)
    {
        writePicture(dir.file(name), 96, 72, ts::blocks(seed, 6), ts::Format::Png);
    }
    // Keeps the report's own order and drops entries with other reasons; callers expecting several
    // folders sort first.
    QStringList excludedFolders(const EngSimilarResult &result) const
    {
        QStringList folders;
        for (const EngScanReport::Entry &entry : result.scanReport().entries())
            if (entry.reason == EngScanReport::kExcludedFolder)
                folders.append(entry.path);
        return folders;
    }
};

// A library with a thumbnail cache, a NAS index and a hidden folder, each
// holding copies of the library's pictures, and a folder whose name only
// begins like an excluded one.
TEST_F(ExcludingScan, PassesOverTheExcludedSubFoldersAndReportsEach)
{
    picture("lib/a.png", 1);
    picture("lib/b.png", 2);
    picture("lib/trip/.thumbnails/a.png", 1);
    picture("lib/@eaDir/b.png", 2);
    picture("lib/.hidden/deep/a.png", 1);
    picture("lib/@eaDirectory/kept.png", 3);
    // Four pictures remain: a.png, b.png, kept.png and the one under .hidden, since hidden folders
    // are let through here.
    context->setFolderExclusions(EngFolderExclusions({QStringLiteral("*/.thumbnails/*"), QStringLiteral("*/@eaDir/*")}, true));
    const ScanRun withHidden = scan(context, {qpath(dir.file("lib"))}, true);
    EXPECT_EQ(withHidden.result->numberOfTotalImages(), 4u);
    EXPECT_EQ(withHidden.progressCalls, 4) << "the count of pictures leaves the excluded ones out too";
    QStringList excluded = excludedFolders(*withHidden.result);
    excluded.sort();
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(excluded, (QStringList{qpath(dir.file("lib/@eaDir")), qpath(dir.file("lib/trip/.thumbnails"))}));

    // This replaces the earlier exclusions. No pattern names .thumbnails now, but its leading dot
    // still rules it out, and .hidden goes too, leaving a.png, b.png and kept.png.
    context->setFolderExclusions(EngFolderExclusions({QStringLiteral("*/@eaDir/*")}, false));
    const ScanRun hiddenLeftOut = scan(context, {qpath(dir.file("lib"))}, true);
    EXPECT_EQ(hiddenLeftOut.result->numberOfTotalImages(), 3u);
    excluded = excludedFolders(*hiddenLeftOut.result);
    excluded.sort();
    // For .hidden only the folder itself is reported, not "deep" inside it, because the scan never
    // goes down there.
    EXPECT_EQ(excluded, (QStringList{qpath(dir.file("lib/.hidden")), qpath(dir.file("lib/@eaDir")),
                                     qpath(dir.file("lib/trip/.thumbnails"))}));
}

// The user named the folder: it is scanned, hidden or matching, and only its
// sub-folders are weighed.
TEST_F(ExcludingScan, AFolderGivenToTheScanIsNeverExcluded)
{
    picture("lib/.hidden/a.png", 1);
    picture("lib/.hidden/b.png", 1);
    picture("lib/.hidden/.inner/c.png", 1);
    // Both rules speak against the starting folder: the pattern matches it and its name is hidden.
    context->setFolderExclusions(EngFolderExclusions({QStringLiteral("*/.hidden")}, false));
    const ScanRun run = scan(context, {qpath(dir.file("lib/.hidden"))}, true);
    EXPECT_EQ(run.result->numberOfTotalImages(), 2u);
    // The pattern does not match .inner, whose path goes on past ".hidden"; the hidden rule
    // excludes it, so c.png is not counted.
    EXPECT_EQ(excludedFolders(*run.result), QStringList{qpath(dir.file("lib/.hidden/.inner"))});
}

} // namespace
