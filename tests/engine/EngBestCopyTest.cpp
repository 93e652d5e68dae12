// The rule that picks the copy to keep in a group.

#include "engine/EngBestCopy.h"
#include "tests/support/CameraExif.h"
#include "tests/support/PictureRecords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace ts = testsupport;
using Standing = EngBestCopy::Standing;

// One row is judged in both directions. aAbove and bAbove are separate answers, so a tie can be
// stated as false and false, which a single expected winner could not express.
struct RankCase {
    const char *name;
    Standing a;
    Standing b;
    bool aAbove;
    bool bAbove;
};

// Modification times in nanoseconds, unlike the two camera times below. setModified splits kOld
// into 1 s and 0 ns, and kNew into 2 s and 0 ns.
constexpr std::int64_t kOld = 1'000'000'000;
constexpr std::int64_t kNew = 2'000'000'000;
constexpr std::int64_t kTakenEarly = 1'500'000'000; // seconds
constexpr std::int64_t kTakenLate = 1'600'000'000;

using Colours = EngPictureFacts::Colours;
using Tier = EngBestCopy::QualityTier;

// preferred, pixels, colours, quality, taken, modified, size
Standing standing(bool preferred, std::uint64_t pixels, Colours colours, Tier quality, std::int64_t taken,
                  std::int64_t modified, std::uint64_t size)
{
    // The braces fill Standing by position, so this order must follow its members. taken and
    // modified share one type, and swapping them would still compile.
    return Standing{false, preferred, pixels, colours, quality, taken, modified, size};
}

// Each row differs in the one criterion it tests, with every lighter
// criterion pulling the other way, so a rule that weighs them in the wrong
// order fails.
Standing inTheTrash(Standing standing)
{
    // The argument is a copy, so a row can wrap a standing in this call without changing anything
    // else.
    standing.inTrash = true;
    return standing;
}

// In MorePixelsBeforeColour, for example, a has 900 pixels against 100 but is greyscale, low in
// quality, undated, newer and smaller in bytes. It can win only if pixels are weighed before all
// of those. A taken value of 0 stands for no camera date.
const RankCase kRankCases[] = {
    {"OutsideTheTrashBeforeAPreferredFolder",
     standing(false, 100, Colours::Greyscale, Tier::Low, 0, kNew, 10),
     inTheTrash(standing(true, 900, Colours::Full, Tier::Standard, kTakenEarly, kOld, 90)), true, false},
    {"PreferredFolderBeforeMorePixels", standing(true, 100, Colours::Greyscale, Tier::Low, 0, kNew, 10),
     standing(false, 900, Colours::Full, Tier::Standard, kTakenEarly, kOld, 90), true, false},
    {"MorePixelsBeforeColour", standing(false, 900, Colours::Greyscale, Tier::Low, 0, kNew, 10),
     standing(false, 100, Colours::Full, Tier::Standard, kTakenEarly, kOld, 90), true, false},
    {"ColourBeforeQuality", standing(false, 100, Colours::Palette, Tier::Low, 0, kNew, 10),
     standing(false, 100, Colours::Greyscale, Tier::Standard, kTakenEarly, kOld, 90), true, false},
    {"FullColourBeforeAPalette", standing(false, 100, Colours::Full, Tier::Low, 0, kNew, 10),
     standing(false, 100, Colours::Palette, Tier::Standard, kTakenEarly, kOld, 90), true, false},
    {"QualityBeforeAge", standing(false, 100, Colours::Full, Tier::Standard, 0, kNew, 10),
     standing(false, 100, Colours::Full, Tier::Low, kTakenEarly, kOld, 90), true, false},
    {"ACameraDateBeforeNone", standing(false, 100, Colours::Full, Tier::Standard, kTakenLate, kNew, 10),
     standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 90), true, false},
    {"TheEarlierCameraDateBeforeTheOlderFile", standing(false, 100, Colours::Full, Tier::Standard, kTakenEarly, kNew, 10),
     standing(false, 100, Colours::Full, Tier::Standard, kTakenLate, kOld, 90), true, false},
    {"OlderBeforeLargerFile", standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 10),
     standing(false, 100, Colours::Full, Tier::Standard, 0, kNew, 90), true, false},
    {"LargerFileLast", standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 90),
     standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 10), true, false},
    {"EqualLeavesTheOrderFound", standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 10),
     standing(false, 100, Colours::Full, Tier::Standard, 0, kOld, 10), false, false},
};

// Holds no state of its own. The parameter carries both standings, so these cases need no picture
// files and no engine.
class BestCopyRank : public ::testing::TestWithParam<RankCase> {};

TEST_P(BestCopyRank, WeighsTheCriteriaInOrder)
{
    // Asking both ways round catches a rule that answers true for either order. In the row of
    // equals both answers must be false, as a strict ordering demands; otherwise the order found
    // could not settle a tie.
    EXPECT_EQ(EngBestCopy::ranksAbove(GetParam().a, GetParam().b), GetParam().aAbove);
    EXPECT_EQ(EngBestCopy::ranksAbove(GetParam().b, GetParam().a), GetParam().bAbove);
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores, as the framework requires.
INSTANTIATE_TEST_SUITE_P(Cases, BestCopyRank, ::testing::ValuesIn(kRankCases),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(BestCopyQuality, OnlyAPlainlyDegradedJpegRanksLow)
{
    // 49 is the last quality that ranks low; the next loop starts at 50, so the two together pin
    // the boundary from both sides.
    for (const std::uint8_t quality : {std::uint8_t(1), std::uint8_t(15), std::uint8_t(49)})
        EXPECT_EQ(EngBestCopy::qualityTierOf(quality), Tier::Low) << int(quality);
    // The lossless and unknown markers go through the same function as real qualities and must
    // land in the standard tier. A picture whose quality can't be told is therefore not ranked
    // below one known to be good.
    for (const std::uint8_t quality : {std::uint8_t(50), std::uint8_t(75), std::uint8_t(92), EngPictureFacts::kLossless,
                                       EngPictureFacts::kQualityUnknown})
        EXPECT_EQ(EngBestCopy::qualityTierOf(quality), Tier::Standard) << int(quality);
}

// The assertion inside needs a function returning void. When it fails it leaves this helper only,
// and the calling test runs on with the failure recorded.
void setModified(const QString &path, std::int64_t nanoseconds)
{
    // Splits the count into whole seconds and the rest: kOld + 3 becomes 1 s and 3 ns. A negative
    // count would give a negative remainder, which utimensat refuses, so callers pass times after
    // the epoch.
    const timespec time{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Each test gets a fresh fixture, so pictures and engine settings don't carry over from one test
// to another.
class BestCopy : public ::testing::Test {
protected:
    // Runs before the test body, so the options are in place before a test signs a picture or asks
    // whether two are alike.
    void SetUp() override { engine.setContextOptions(); }

    ts::PictureRecords records;
    EngSimilarContext engine;
};

// Real records: the rule reads pixels, size, time and folder from them.
TEST_F(BestCopy, KeepsTheLargestPictureUnlessAFolderIsPreferred)
{
    // The largest picture is placed between the other two, so a rule that took the first or the
    // last would fail.
    const auto small = records.make("first/small.png", 16, 12);
    const auto large = records.make("second/large.png", 64, 48);
    const auto medium = records.make("kept/medium.png", 32, 24);
    const auto group = ts::PictureRecords::groupOf({small, large, medium});

    EXPECT_EQ(EngBestCopy().bestOf(*group), large);
    const QString keptFolder = QFileInfo(medium->pathfile()).absolutePath();
    // The preferred folder outweighs size: medium has 32 x 24 = 768 pixels and still beats large
    // with 64 x 48 = 3072.
    EXPECT_EQ(EngBestCopy({keptFolder}).bestOf(*group), medium);
    // A folder whose name merely starts the same is not inside.
    EXPECT_EQ(EngBestCopy({keptFolder.chopped(1)}).bestOf(*group), large);
    // An empty group has no best copy, and the answer is null rather than a failure, so callers
    // have to allow for it.
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{}), nullptr);
}

TEST_F(BestCopy, AmongEqualCopiesKeepsTheOldestThenTheFirstFound)
{
    const QString first = records.make("a.png", 32, 24)->pathfile();
    // Copies of one file: same pixels, same size.
    const QString copy = QFileInfo(first).absolutePath() + QStringLiteral("/b.png");
    ASSERT_TRUE(QFile::copy(first, copy));
    // A record holds the modification time read when it was signed. Calls therefore come after
    // setModified, and a file whose time changes later has to be signed again.
    const auto signedNow = [this](const QString &path) {
        return EngImageSignature::initWithPathFile_withContext(path, engine.context());
    };

    setModified(first, kNew);
    setModified(copy, kOld);
    const auto olderCopy = signedNow(copy);
    // The older copy stands second in the list, so its age must have won and not its place.
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{signedNow(first), olderCopy}), olderCopy);

    setModified(first, kOld);
    // Signed anew because the earlier record of this file still carries kNew. Both records now say
    // kOld, nothing else separates them, and the first in the list is kept.
    const auto sameTimeFirst = signedNow(first);
    EXPECT_EQ(EngBestCopy().bestOf(EngSimilarImages::Pictures{sameTimeFirst, olderCopy}), sameTimeFirst);
}

// A chain of scenes: each step alike with the next, the two ends not.
TEST_F(BestCopy, AfterAScanChecksOnlyThePicturesAlikeWithTheKeptCopy)
{
    // Eleven pictures, step 0 to step 10, each blend moving a tenth of the way from the first
    // block scene to the second.
    constexpr int kSteps = 10;
    EngSimilarImages::Pictures chain;
    for (int step = 0; step <= kSteps; ++step)
        chain.push_back(records.makePainted("step" + std::to_string(step) + ".png", 64, 48, ts::Format::Png,
                                            ts::blended(ts::blocks(1, 8), ts::blocks(2, 8), double(step) / kSteps)));
    // The times are one nanosecond apart: step 3 gets 1 s and 3 ns.
    for (int step = 0; step <= kSteps; ++step)
        setModified(chain[step]->pathfile(), kOld + step); // the first step is the oldest
    // Signed again: the records keep the times they were signed with.
    for (auto &picture : chain)
        picture = EngImageSignature::initWithPathFile_withContext(picture->pathfile(), engine.context());
    const auto alike = [this](const EngImageSignature &a, const EngImageSignature &b) {
        return engine.picturesAlike(a, b);
    };
    // The test rests on this. If the two ends were alike, the last picture would be checked and
    // the chain would show nothing about pictures joined only through others.
    ASSERT_FALSE(alike(*chain.front(), *chain.back()));
    // The front picture is both the oldest and the first found, so the two ways of choosing must
    // give the same keeper and the same checks.
    for (const EngBestCopy::Kept kept : {EngBestCopy::Kept::BestCopy, EngBestCopy::Kept::FirstFound}) {
        const auto group = ts::PictureRecords::groupOf(chain);
        EngBestCopy().markAfterScan({group}, kept, alike);
        const auto &keeper = chain.front(); // the oldest, and the first found
        EXPECT_FALSE(keeper->flagSelected());
        EXPECT_TRUE(group->keepReason(*keeper).startsWith("kept: ")) << group->keepReason(*keeper).toStdString();
        for (const auto &picture : chain) {
            if (picture == keeper)
                continue;
            // The expected mark is worked out against the keeper alone. Being alike with a
            // neighbour in the chain brings a picture into the group but isn't enough to have it
            // checked.
            const bool near = alike(*picture, *keeper);
            EXPECT_EQ(picture->flagSelected(), near) << picture->filename().toStdString();
            EXPECT_EQ(group->keepReason(*picture),
                      near ? "similar to the kept copy" : "similar to other pictures of the group");
        }
        // These two fix one picture on each side, so the loop above can't pass with every picture
        // checked or with none.
        EXPECT_TRUE(chain[1]->flagSelected());
        EXPECT_FALSE(chain.back()->flagSelected());
    }
    // All steps have the same size and format, so age is the criterion that decides, and the
    // reason names it.
    EXPECT_EQ(EngBestCopy().verdictOf(chain).reason, "kept: oldest");
}

// A camera's JPEG among copies a clean must never keep over it: lossless
// conversions of its pixels (larger files without the camera's data), a
// greyscale copy and a palette copy; every file of the same time, and the
// copies found first, so neither age nor the order found can save it.
TEST_F(BestCopy, TheCameraOriginalIsKeptOverConversionsAndReducedCopiesWhateverTheTimes)
{
    constexpr int kWidth = 96, kHeight = 72;
    const ts::PixelFunction scene = ts::blended(ts::gradient(kWidth, kHeight), ts::blocks(5, 12), 0.5);
    const std::string jpeg = ts::asCameraOriginal(ts::encodedPicture(kWidth, kHeight, ts::Format::Jpeg, scene, 92));
    // The conversions are made from the pixels the JPEG decodes to, not from the scene. Encoding
    // loses detail, and copies made from the scene would not match the original's pixel hash.
    const ts::PixelFunction decoded = ts::decodedJpegPixels(jpeg);
    const auto grey = [decoded](int x, int y) {
        const ts::Rgb c = decoded(x, y);
        // A weighted mean in tenths, with green counting most: (200, 100, 50) gives (600 + 600 +
        // 50) / 10 = 125.
        const int level = (c.r * 3 + c.g * 6 + c.b) / 10;
        return ts::Rgb{level, level, level};
    };
    const std::string folder = records.folder();
    // Returns the path, so a failed write is reported with EXPECT; ASSERT can't be used in a
    // function that returns a value.
    const auto write = [&](const std::string &name, ts::Format format, const ts::PixelFunction &pixel) {
        EXPECT_TRUE(ts::writePicture(folder + "/" + name, kWidth, kHeight, format, pixel, 95)) << name;
        return folder + "/" + name;
    };
    // The three exact conversions must stay first, because the hash check below goes by index over
    // the first three. The greyscale and palette files have changed pixels and would fail it.
    std::vector<std::string> copies = {write("conversion.png", ts::Format::Png, decoded),
                                       write("conversion.bmp", ts::Format::Bmp, decoded),
                                       write("conversion.tiff", ts::Format::Tiff, decoded),
                                       write("greyscale.png", ts::Format::Png, grey),
                                       // reduced to a palette as it is written
                                       write("palette.gif", ts::Format::Gif, decoded)};
    const std::string original = folder + "/original.jpg";
    ASSERT_TRUE(ts::writeBytes(original, jpeg));
    EngSimilarImages::Pictures pictures;
    for (const std::string &path : copies) {
        setModified(QString::fromStdString(path), kOld);
        pictures.push_back(EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path),
                                                                           engine.context()));
    }
    setModified(QString::fromStdString(original), kOld);
    const auto camera = EngImageSignature::initWithPathFile_withContext(QString::fromStdString(original),
                                                                        engine.context());
    ASSERT_TRUE(camera);
    // Added last, so a tie with any copy would go against it.
    pictures.push_back(camera);
    // The conversions are the original's very pixels.
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_EQ(pictures[i]->pictureFacts().pixelHash, camera->pictureFacts().pixelHash) << copies[i];

    const EngBestCopy::Verdict verdict = EngBestCopy().verdictOf(pictures);
    EXPECT_EQ(verdict.kept, camera) << verdict.kept->filename().toStdString();
    // The reason joins what set the original apart from its different rivals: colour against the
    // greyscale copy, full colour against the palette copy, and the camera's data against the
    // conversions with equal pixels.
    EXPECT_EQ(verdict.reason, "kept: colour, full colour, camera original");
    // With the original now first, the same answer shows that the order doesn't matter. From here
    // on the indices of pictures no longer match those of copies.
    std::reverse(pictures.begin(), pictures.end());
    EXPECT_EQ(EngBestCopy().bestOf(pictures), camera);

    const auto group = ts::PictureRecords::groupOf(pictures);
    EngBestCopy().markAfterScan({group}, EngBestCopy::Kept::BestCopy,
                                [this](const auto &a, const auto &b) { return engine.picturesAlike(a, b); });
    for (const auto &picture : pictures) {
        if (picture == camera)
            continue;
        EXPECT_TRUE(picture->flagSelected()) << picture->filename().toStdString();
        // The wording is tested just for copies with equal pixel hashes. The greyscale and palette
        // copies must be checked too, but their reason is left open here.
        if (picture->pictureFacts().pixelHash == camera->pictureFacts().pixelHash) {
            EXPECT_EQ(group->keepReason(*picture), "same pixels as the kept copy");
        }
    }
    EXPECT_FALSE(camera->flagSelected());
}

// Two shots of one scene, a moment apart, are alike; each is a photo of its
// own, and the one not kept is never checked. A copy that kept the camera's
// data (the same moment) is checked as any copy is.
TEST_F(BestCopy, AnotherCameraOriginalIsNeverCheckedByDefault)
{
    constexpr int kWidth = 96, kHeight = 72;
    const ts::PixelFunction scene = ts::blended(ts::gradient(kWidth, kHeight), ts::blocks(5, 12), 0.5);
    const ts::PixelFunction nextShot = ts::blended(ts::gradient(kWidth, kHeight), ts::blocks(5, 12), 0.52);
    const std::string folder = records.folder();
    // Writes, dates and signs in that order, so the record sees the finished file and its set
    // time. The taken text goes into the camera data and is what tells one shot from another.
    const auto camera = [&](const std::string &name, const ts::PixelFunction &pixel, int quality,
                            const std::string &taken) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(ts::writeBytes(path, ts::asCameraOriginal(
                                             ts::encodedPicture(kWidth, kHeight, ts::Format::Jpeg, pixel, quality), taken)));
        setModified(QString::fromStdString(path), kOld);
        return EngImageSignature::initWithPathFile_withContext(QString::fromStdString(path), engine.context());
    };
    const auto first = camera("IMG_0001.jpg", scene, 92, "2021:07:04 12:34:56");
    const auto second = camera("IMG_0002.jpg", nextShot, 92, "2021:07:04 12:34:57");
    // The same scene and the same moment as the first shot, encoded again at quality 60. It has
    // camera data of its own, so that data alone must not spare it.
    const auto keptData = camera("IMG_0001 small.jpg", scene, 60, "2021:07:04 12:34:56");
    const auto alike = [this](const EngImageSignature &a, const EngImageSignature &b) {
        return engine.picturesAlike(a, b);
    };
    // Both must be alike with the first shot. Otherwise the second could stay unchecked merely for
    // being different, and the moment it was taken would not be tested.
    ASSERT_TRUE(alike(*first, *second));
    ASSERT_TRUE(alike(*first, *keptData));
    const auto group = ts::PictureRecords::groupOf({first, second, keptData});
    // Keeping the first found fixes first as the keeper, so the outcome for the other two depends
    // on their camera times and not on the ranking.
    EngBestCopy().markAfterScan({group}, EngBestCopy::Kept::FirstFound, alike);
    EXPECT_FALSE(first->flagSelected());
    EXPECT_FALSE(second->flagSelected());
    EXPECT_EQ(group->keepReason(*second), "another shot: the camera took it at another moment");
    EXPECT_TRUE(keptData->flagSelected());
    EXPECT_EQ(group->keepReason(*keptData), "similar to the kept copy");
}

TEST_F(BestCopy, ChecksEveryPictureButTheOneKept)
{
    const auto small = records.make("small.png", 16, 12);
    const auto large = records.make("large.png", 64, 48);
    const auto middle = records.make("middle.png", 32, 24);
    const auto group = ts::PictureRecords::groupOf({small, large, middle});
    // Reads the marks afresh at each call, in the order small, large, middle, so one lambda serves
    // after every step below.
    const auto checks = [&] {
        return std::vector<bool>{small->flagSelected(), large->flagSelected(), middle->flagSelected()};
    };

    // No likeness test is passed here, unlike markAfterScan: every picture but the largest is
    // checked.
    EngBestCopy().checkAllButTheBest({group});
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, true}));
    // Starts from the marks just set and must both clear and set: small goes from checked to
    // unchecked, and large the other way.
    EngBestCopy::checkAllButTheFirstFound({group});
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true}));
    // Each mark is flipped on its own, so the picture that was kept becomes the one checked.
    // Inverting does not protect a keeper.
    group->invertChecks();
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false}));
    group->uncheckAll();
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, false}));
}

} // namespace
