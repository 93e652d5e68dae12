// The rule that picks the copy to keep in a group.

#include "engine/EngBestCopy.h"
#include "tests/support/PictureRecords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace ts = testsupport;
using Standing = EngBestCopy::Standing;

// A pair of standings with the answer expected in each direction. Asking both ways shows that the
// rule is strict: for the equal row neither side may rank above the other.
struct RankCase {
    const char *name;
    Standing a;
    Standing b;
    bool aAbove;
    bool bAbove;
};

// Nanoseconds, as setModified takes them. The rank rows use only which of the two is smaller.
constexpr std::int64_t kOld = 1'000'000'000;
constexpr std::int64_t kNew = 2'000'000'000;

// Each row differs from its neighbour in the one criterion it tests, with a
// lighter criterion pulling the other way, so a rule that weighs them in the
// wrong order fails.
const RankCase kRankCases[] = {
    {"PreferredFolderBeforeMorePixels", {true, 100, 10, kNew}, {false, 900, 90, kOld}, true, false},
    {"MorePixelsBeforeLargerFile", {false, 900, 10, kNew}, {false, 100, 90, kOld}, true, false},
    {"LargerFileBeforeOlder", {false, 100, 90, kNew}, {false, 100, 10, kOld}, true, false},
    {"OlderFirst", {false, 100, 10, kOld}, {false, 100, 10, kNew}, true, false},
    {"EqualLeavesTheOrderFound", {false, 100, 10, kOld}, {false, 100, 10, kOld}, false, false},
};

class BestCopyRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(BestCopyRank, WeighsTheCriteriaInOrder)
{
    EXPECT_EQ(EngBestCopy::ranksAbove(GetParam().a, GetParam().b), GetParam().aAbove);
    EXPECT_EQ(EngBestCopy::ranksAbove(GetParam().b, GetParam().a), GetParam().bAbove);
}

INSTANTIATE_TEST_SUITE_P(Cases, BestCopyRank, ::testing::ValuesIn(kRankCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Gives a file a chosen modification time. ASSERT_EQ needs a function returning void and leaves
// only this helper when it fails, so the calling test still runs on.
void setModified(const QString &path, std::int64_t nanoseconds)
{
    // Whole seconds and the remainder are stored apart: kNew becomes 2 seconds and 0 nanoseconds.
    // The time must not be negative, since utimensat refuses a negative nanosecond part.
    const timespec time{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class BestCopy : public ::testing::Test {
protected:
    // The options are applied before a test signs pictures through this context.
    void SetUp() override { engine.setContextOptions(); }

    ts::PictureRecords records;
    EngSimilarContext engine;
};

// Real records: the rule reads pixels, size, time and folder from them.
TEST_F(BestCopy, KeepsTheLargestPictureUnlessAFolderIsPreferred)
{
    // The largest picture is found second, so neither taking the first nor taking the last would
    // pass.
    const auto small = records.make("first/small.png", 16, 12);
    const auto large = records.make("second/large.png", 64, 48);
    const auto medium = records.make("kept/medium.png", 32, 24);
    const auto group = ts::PictureRecords::groupOf({small, large, medium});

    EXPECT_EQ(EngBestCopy().bestOf(*group), large);
    const QString keptFolder = QFileInfo(medium->pathfile()).absolutePath();
    // The preferred folder outweighs size: 32 x 24 = 768 pixels win over 64 x 48 = 3072.
    EXPECT_EQ(EngBestCopy({keptFolder}).bestOf(*group), medium);
    // A folder whose name merely starts the same is not inside.
    EXPECT_EQ(EngBestCopy({keptFolder.chopped(1)}).bestOf(*group), large);
    // With nothing to choose from, the answer is null.
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{}), nullptr);
}

TEST_F(BestCopy, AmongEqualCopiesKeepsTheOldestThenTheFirstFound)
{
    const QString first = records.make("a.png", 32, 24)->pathfile();
    // Copies of one file: same pixels, same size.
    const QString copy = QFileInfo(first).absolutePath() + QStringLiteral("/b.png");
    ASSERT_TRUE(QFile::copy(first, copy));
    // Builds a new record at each call, so it must be called after setModified for the record to
    // reflect the new time.
    const auto signedNow = [this](const QString &path) {
        return EngImageSignature::initWithPathFile_withContext(path, engine.context());
    };

    setModified(first, kNew);
    setModified(copy, kOld);
    const auto olderCopy = signedNow(copy);
    // The older copy comes second in the list, so its place there cannot be what makes it win.
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{signedNow(first), olderCopy}), olderCopy);

    // Now both files carry kOld. The copy's file is untouched, so its record is used again, and
    // only the order of the list is left to decide.
    setModified(first, kOld);
    const auto sameTimeFirst = signedNow(first);
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{sameTimeFirst, olderCopy}), sameTimeFirst);
}

TEST_F(BestCopy, ChecksEveryPictureButTheOneKept)
{
    const auto small = records.make("small.png", 16, 12);
    const auto large = records.make("large.png", 64, 48);
    const auto middle = records.make("middle.png", 32, 24);
    const auto group = ts::PictureRecords::groupOf({small, large, middle});
    const auto checks = [&] {
        return std::vector<bool>{small->flagSelected(), large->flagSelected(), middle->flagSelected()};
    };

    EngBestCopy().checkAllButTheBest({group});
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, true}));
    // Starts from the marks of the step before: the one on small must be cleared, not just new
    // ones added.
    EngBestCopy::checkAllButTheFirstFound({group});
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true}));
    // Inverting acts on the marks just left: false, true, true becomes true, false, false.
    group->invertChecks();
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
    group->uncheckAll();
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
}

} // namespace
