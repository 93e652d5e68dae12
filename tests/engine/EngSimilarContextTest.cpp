// The tunables, the threshold and the pair decision of the similarity context.

#include "engine/EngSimilarContext.h"
#include "platform/Log.h"
#include "src/distance.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts = testsupport;

namespace {

// Checks three stages of a picture comparison: how a similarity level becomes a distance
// threshold, how the tunables reach the record handed to the signature code, and how a pair of
// pictures is judged. The threshold falls in a straight line as the level rises, so a higher level
// asks for a closer match. The pair tests write real pictures into a temporary folder, pass their
// paths to the context, and read the captured log to see which step gave the answer. The last test
// skips files and builds signatures and histograms by hand, to land exactly on the threshold.
struct ThresholdCase {
    const char *name;
    double level;
    double storedLevel;
    double threshold;
};

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, ClampsAndKeepsTheLevel)
{
    EngSimilarContext context;
    context.setSimilarLevel(GetParam().level);
    // Compared exactly, not within a tolerance, so even a rearranged formula that rounds
    // differently in the last digit fails here.
    EXPECT_EQ(context.threshold(), GetParam().threshold);
    EXPECT_EQ(context.similarLevel(), GetParam().storedLevel);
}

// The expected values follow 0.8 - level * 5 / 7: level 0 gives 0.8 and level 1 gives 0.0857. A
// level outside 0 to 1 is clamped before it is stored, so 1.5 reads back as 1.0 and -0.2 as 0.0.
// The name column becomes part of the test's name, so it has to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Levels, Threshold,
    ::testing::Values(ThresholdCase{"Zero", 0.0, 0.0, 0.8}, ThresholdCase{"One", 1.0, 1.0, 0.08571428571428574},
                      ThresholdCase{"Default", EngSimilarContext::kDefaultSimilarLevel,
                                    EngSimilarContext::kDefaultSimilarLevel, 0.3000000085149493},
                      ThresholdCase{"AboveOne", 1.5, 1.0, 0.08571428571428574},
                      ThresholdCase{"BelowZero", -0.2, 0.0, 0.8}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST(EngSimilarContext, OptionsReachTheRecordAndRejectedValuesAreIgnored)
{
    EngSimilarContext context;
    context.setContextOptions();
    // Held by reference: the checks after the second setContextOptions read this same record
    // again, so the context must update it in place and not replace it.
    const SigContext_ &record = *context.context();
    EXPECT_EQ(record.max_width, 10000u);
    EXPECT_EQ(record.max_height, 10000u);
    EXPECT_EQ(record.lambdas, 11u);
    EXPECT_EQ(record.p_ratio, 1.0);
    EXPECT_EQ(record.noise_cutoff, 0.0);
    EXPECT_EQ(record.contrast_barrier_for_cropping, 5.0);
    // This is 0.05 held as a float and widened to double, hence the tail of digits.
    EXPECT_EQ(record.max_cropping_ratio, 0.05000000074505806);
    EXPECT_EQ(record.enable_autocrop, 1);

    // Zero lambdas and a ratio of 0.5 are refused by their setters, so the next setContextOptions
    // writes the earlier 11 and 1.0 again.
    context.setLambdas(0);
    context.setP_Ratio(0.5);
    context.setMaxWidth((std::int64_t{1} << 32) + 7); // only the low 32 bits reach the record
    context.setContextOptions();
    EXPECT_EQ(record.lambdas, 11u);
    EXPECT_EQ(record.p_ratio, 1.0);
    EXPECT_EQ(record.max_width, 7u);
}

TEST(EngSimilarContext, SupportedExtensionsInOrder)
{
    // List equality includes the order. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(EngSimilarContext::supportImageFormats(),
              (QStringList{"jpg", "jpeg", "png", "gif", "tif", "tiff", "bmp", "webp", "heic", "heif", "avif"}));
}

// Each test gets a new context, folder and log capture. setContextOptions is not called here, so
// the pairs are judged with the settings a newly built context has.
class PairDecision : public ::testing::Test {
protected:
    EngSimilarContext context;
    ts::TempDir dir;
    platform::LogCapture log;

    // Returns the path even when writing failed. The failure is recorded with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QString picture(const std::string &name, int w, int h, const ts::PixelFunction &pixel,
                    ts::Format format = ts::Format::Png)
    {
        EXPECT_TRUE(ts::writePicture(dir.file(name), w, h, format, pixel));
        return QString::fromStdString(dir.file(name));
    }
};

TEST_F(PairDecision, SamePixelsAreEqualByHistogram)
{
    const auto pixel = ts::blocks(1, 8);
    const QString a = picture("a.png", 120, 90, pixel);
    const QString b = picture("b.bmp", 120, 90, pixel, ts::Format::Bmp);
    EXPECT_TRUE(context.image_similarTo(a, b));
    // The log line shows which step decided; the returned true alone would not tell a histogram
    // match from a signature match.
    EXPECT_EQ(log.lines(), QStringList{"Histogram equal."});
}

TEST_F(PairDecision, MirrorImageIsAlikeByHistogramAlone)
{
    // Mirroring moves pixels without changing their colours, so the count of each value stays the
    // same while the layout differs.
    const auto pixel = ts::gradient(200, 150);
    const QString original = picture("o.png", 200, 150, pixel);
    const QString mirror = picture("m.png", 200, 150, ts::mirrored(pixel, 200));
    EXPECT_TRUE(context.image_similarTo(original, mirror));
    EXPECT_EQ(log.lines(), QStringList{"Histogram equal."});
}

TEST_F(PairDecision, DoubledPictureHasAnEqualHistogram)
{
    const auto pixel = ts::blocks(4, 5);
    const QString small = picture("s.png", 60, 40, pixel);
    // Halving the coordinates turns each small pixel into a 2 by 2 block: (3, 5) reads (1, 2). The
    // 2400 pixels become 9600 and each colour occurs four times as often, so equality has to rest
    // on proportions, not on raw counts.
    const QString large = picture("l.png", 120, 80, [&](int x, int y) { return pixel(x / 2, y / 2); });
    EXPECT_TRUE(context.image_similarTo(small, large));
    EXPECT_EQ(log.lines(), QStringList{"Histogram equal."});
}

TEST_F(PairDecision, UnrelatedPicturesAreNotAlike)
{
    EXPECT_FALSE(context.image_similarTo(picture("x.png", 150, 100, ts::blocks(7, 9)),
                                         picture("y.png", 150, 100, ts::gradient(150, 100))));
    // An empty log tells a true "not alike" from the refusals tested below, which also return
    // false but leave a message.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PairDecision, ShortPathIsAParameterError)
{
    // The second picture is valid, so the three-character path alone causes the refusal. No
    // "Unable to read" line follows, which shows that the check comes before any reading.
    EXPECT_FALSE(context.image_similarTo("a.p", picture("ok.png", 10, 10, ts::solid({1, 1, 1}))));
    EXPECT_EQ(log.lines(), QStringList{"Parameter error"});
}

TEST_F(PairDecision, UnreadableFileIsLoggedWithItsPath)
{
    const QString good = picture("good.png", 10, 10, ts::solid({1, 1, 1}));
    const QString bad = QString::fromStdString(dir.file("bad.jpg"));
    // The file exists and has an accepted extension, so it is the decoding that fails.
    ts::writeBytes(bad.toStdString(), "text");
    EXPECT_FALSE(context.image_similarTo(good, bad));
    // Asked in both positions, because either path may be the unreadable one. Each call logs one
    // line, and it names the bad file, not its partner.
    EXPECT_FALSE(context.image_similarTo(bad, good));
    EXPECT_EQ(log.lines(), (QStringList{"Unable to read [" + bad + "], please check image",
                                        "Unable to read [" + bad + "], please check image"}));
}

TEST_F(PairDecision, PictureDeclaredOverTheLimitsIsRefusedUnread)
{
    const QString good = picture("good.png", 10, 10, ts::solid({1, 1, 1}));
    const QString bomb = QString::fromStdString(dir.file("bomb.jpg"));
    // ASSERT, because the refusal below proves nothing unless this file was really written with
    // the declared size.
    ASSERT_TRUE(ts::writeDeclaringSize(bomb.toStdString(), ts::Format::Jpeg, 20000, 20000));
    EXPECT_FALSE(context.image_similarTo(good, bomb));
    EXPECT_EQ(log.lines(), QStringList{"Unable to read [" + bomb + "], please check image"});
}

TEST(PairDecisionFromRecords, DistanceEqualToTheThresholdIsAlike)
{
    EngSimilarContext context;
    // The signatures only point to these arrays, so the arrays have to live as long as the
    // comparisons below.
    std::int8_t a[4] = {1, 1, 0, 0}, b[4] = {1, 0, 1, -1};
    SigSignature_ first{4, a}, second{4, b};
    SigHistogram_ red{}, blue{};
    red.sizeof_pixels = blue.sizeof_pixels = 1;
    red.sizeof_panels = blue.sizeof_panels = 3;
    // One pixel each, red with 255 in channel 0 and blue with 255 in channel 2. The histograms
    // differ, so they cannot settle the answer and the signature distance has to.
    red.valueCount[0][255] = blue.valueCount[2][255] = 1;
    red.valueCount[1][0] = red.valueCount[2][0] = blue.valueCount[0][0] = blue.valueCount[1][0] = 1;

    const double distance = sig_signature_distance(context.context(), &first, &second, true);
    // Find the level whose threshold is exactly this distance.
    double level = (0.8 - distance) * 7.0 / 5.0;
    // Inverting the formula can miss by a rounding error, so the level is moved one representable
    // double at a time. The 64 steps bound the search.
    for (int step = 0; step < 64; ++step) {
        context.setSimilarLevel(level);
        const double threshold = context.threshold();
        if (threshold == distance)
            break;
        // The threshold falls as the level rises, so a threshold that is too large calls for a
        // higher level.
        level = std::nextafter(level, threshold > distance ? 2.0 : -1.0);
    }
    // Stops the test if the search ran out of steps, since the next check is about exact equality.
    ASSERT_EQ(context.threshold(), distance);
    // The boundary itself belongs to the alike side: the pair matches when the distance is not
    // greater than the threshold.
    EXPECT_TRUE(context.imageVec_his_similarToVec_his(&first, &red, &second, &blue));
    context.setSimilarLevel(std::nextafter(context.similarLevel(), 2.0));
    EXPECT_FALSE(context.imageVec_his_similarToVec_his(&first, &red, &second, &blue));
}

} // namespace
