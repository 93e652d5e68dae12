/*
 * Tests a view that shows two pictures side by side, by rendering it into an image and reading
 * pixels, comparing its rectangles and sending it mouse clicks. Each test starts with a new 801 x
 * 400 view and a new temporary folder; pictures are written there, their paths are handed to the
 * view, and the result is read from what it draws or reports. The background is black, so a pixel
 * of another colour counts as drawn.
 */
#include "views/DupCompareView.h"

#include "views/DupCompareViewDelegate.h"

#include "platform/ByteSizeText.h"
#include "platform/NamedColors.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/ViewInput.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ts = testsupport;
using platform::Rect;

namespace {

// 801 wide, so each half is exactly 400 wide with the divider between.
constexpr int kWidth = 801;
constexpr int kHeight = 400;
const QColor kBackground = Qt::black;
const QColor kRed(255, 0, 0);

class DupCompareViewTest : public ::testing::Test {
protected:
    void SetUp() override { view.setFrameSize({kWidth, kHeight}); }

    QString writeRedPicture(const QString &name, int width, int height)
    {
        const QString path = dir.filePath(name);
        // EXPECT is needed here because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ts::writePicture(path.toStdString(), width, height, ts::Format::Png, ts::solid({255, 0, 0})));
        return path;
    }

    QImage rendered() { return ts::render(view, kBackground); }

    // Horizontal extent of what was drawn inside the area.
    static std::pair<int, int> inkColumns(const QImage &image, const QRect &area)
    {
        // The bounds start crossed over, so an area without ink returns left greater than right,
        // which expectHintIn turns into a failure. Both results are columns that hold ink, as
        // QRect's right() and bottom() are themselves inside the area.
        int left = area.right();
        int right = area.left();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y) != kBackground) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return {left, right};
    }

    void expectHintIn(const QImage &image, bool first)
    {
        const QRect band = ts::pixelsOf(view, view.rectForTips(first));
        const auto [left, right] = inkColumns(image, band);
        ASSERT_LT(left, right) << "no hint drawn";
        const double halfCentre = view.rectForImage(first).minX() + view.rectForImage(first).width() / 2;
        // Both columns are inclusive, so the 1 brings the centre to the middle of the ink: columns
        // 10 to 19 give 15. The halves expect 200 and 601, give or take 3.
        EXPECT_NEAR((left + right + 1) / 2.0, halfCentre, 3);
        const QRect half = ts::pixelsOf(view, view.rectForImage(first));
        // The band lies inside its half, so equal counts leave no drawn pixel outside the band.
        EXPECT_EQ(ts::pixelsDifferingFrom(image, half, kBackground), ts::pixelsDifferingFrom(image, band, kBackground))
            << "ink outside the hint band";
    }

    QTemporaryDir dir;
    DupCompareView view;
};

TEST_F(DupCompareViewTest, HalvesLeaveAOneUnitGapAndTheHintBandIsCentred)
{
    // 801 splits into 400 + 1 + 400, so the second half starts at 401. The 30-unit hint band
    // starts at (400 - 30) / 2 = 185.
    EXPECT_EQ(view.rectForImage(true), (Rect{{0, 0}, {400, 400}}));
    EXPECT_EQ(view.rectForImage(false), (Rect{{401, 0}, {400, 400}}));
    EXPECT_EQ(view.rectForTips(true), (Rect{{0, 185}, {400, 30}}));
    EXPECT_EQ(view.rectForTips(false), (Rect{{401, 185}, {400, 30}}));
}

TEST_F(DupCompareViewTest, EmptyHalvesSayNoImageSelectedInLightGrey)
{
    const QImage image = rendered();
    expectHintIn(image, true);
    expectHintIn(image, false);
    const QRect band = ts::pixelsOf(view, view.rectForTips(true));
    const int lightGreyPixels =
        band.width() * band.height() - ts::pixelsDifferingFrom(image, band, platform::colors::lightGray());
    EXPECT_GT(lightGreyPixels, 0);
}

TEST_F(DupCompareViewTest, DividerIsALightGreyColumnBetweenTheHalves)
{
    const QImage image = rendered();
    for (int y : {0, kHeight / 2, kHeight - 1})
        EXPECT_EQ(image.pixelColor(400, y), platform::colors::lightGray()) << y;
}

TEST_F(DupCompareViewTest, SmallPictureIsEnlargedToFillItsHalf)
{
    // The scale is the smaller of 400 / 40 = 10 and 400 / 20 = 20, so the picture covers rows 100
    // to 299 and the probes below sit just inside and just outside it.
    view.setImageFile1(writeRedPicture("wide.png", 40, 20));
    const QImage image = rendered();
    // 40 x 20 fills the 400-unit half as 400 x 200, centred vertically.
    EXPECT_EQ(image.pixelColor(2, 101), kRed);
    EXPECT_EQ(image.pixelColor(397, 298), kRed);
    EXPECT_EQ(image.pixelColor(200, 98), kBackground);
    EXPECT_EQ(image.pixelColor(200, 301), kBackground);
    expectHintIn(image, false);
}

TEST_F(DupCompareViewTest, SettingTheSamePathAgainDoesNotReload)
{
    const QString path = writeRedPicture("once.png", 40, 20);
    view.setImageFile2(path);
    // With the file gone a second reading would fail, so a red pixel at the end means the picture
    // from the first call was kept.
    ASSERT_TRUE(QFile::remove(path));
    view.setImageFile2(path);
    EXPECT_EQ(rendered().pixelColor(600, 200), kRed);
}

TEST_F(DupCompareViewTest, ClearingThePathShowsTheHintAgain)
{
    view.setImageFile1(writeRedPicture("a.png", 40, 20));
    view.setImageFile1(std::nullopt);
    EXPECT_FALSE(view.imageFile1().has_value());
    expectHintIn(rendered(), true);
}

TEST_F(DupCompareViewTest, UnreadableFileKeepsItsPathAndShowsTheHint)
{
    const QString path = dir.filePath("broken.jpg");
    ASSERT_TRUE(ts::writeBytes(path.toStdString(), "not a picture"));
    view.setImageFile1(path);
    EXPECT_EQ(view.imageFile1(), path);
    expectHintIn(rendered(), true);
}

TEST_F(DupCompareViewTest, EachHalfTellsItsResolutionAndFileSize)
{
    const QString original = writeRedPicture("original.png", 868, 600);
    const QString reduced = writeRedPicture("reduced.png", 217, 150);
    view.setImageFile1(original);
    view.setImageFile2(reduced);
    EXPECT_EQ(view.infoText(true), QStringLiteral("868 × 600, %1").arg(platform::byteSizeText(QFile(original).size())));
    EXPECT_EQ(view.infoText(false), QStringLiteral("217 × 150, %1").arg(platform::byteSizeText(QFile(reduced).size())));

    // White text on a darkened band over the red picture; nothing on an
    // empty half.
    view.setImageFile2(std::nullopt);
    EXPECT_EQ(view.infoText(false), QString());
    const QImage image = rendered();
    const QRect band = ts::pixelsOf(view, view.rectForInfo(true));
    const QRect emptyBand = ts::pixelsOf(view, view.rectForInfo(false));
    EXPECT_GT(band.width() * band.height() - ts::pixelsDifferingFrom(image, band, Qt::white), 0);
    // An empty half still has its info rectangle. No ink there also shows that the hint drawn in
    // that half stays out of it.
    EXPECT_EQ(ts::pixelsDifferingFrom(image, emptyBand, kBackground), 0);
}

// A phone's JPEG stored on its side with an EXIF orientation, beside a HEIC
// copy stored upright: both halves show the picture upright at its upright
// size.
TEST_F(DupCompareViewTest, PhonePictureAndItsHeicCopyShowUpright)
{
    const ts::Rgb red{230, 10, 10}, blue{10, 10, 230};
    const QString phone = dir.filePath("phone.jpg");
    const std::string sideways = ts::encodedPicture(300, 150, ts::Format::Jpeg, ts::halves(300, red, blue));
    // Orientation 6 puts the stored left edge at the top: 300 x 150 turns into 150 x 300, and red
    // has to come out above blue, as in the copy painted upright below.
    ASSERT_TRUE(ts::writeBytes(phone.toStdString(), ts::withExifOrientation(sideways, 6)));
    const QString copy = dir.filePath("copy.heic");
    ASSERT_TRUE(ts::writePicture(copy.toStdString(), 150, 300, ts::Format::Heif,
                                 [&](int, int y) { return y < 150 ? red : blue; }));
    view.setImageFile1(phone);
    view.setImageFile2(copy);

    const QImage image = rendered();
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "phone" : "copy");
        EXPECT_TRUE(view.infoText(first).startsWith(QStringLiteral("150 × 300, ")));
        const QRect shown = ts::pixelsOf(view, DupCompareView::fitSize_toRect({150, 300}, view.rectForImage(first)));
        // The probes sit at a quarter and three quarters of the height, far from the colour
        // boundary. A threshold replaces exact colours because lossy compression shifts them a
        // little, and 150 still tells 230 from 10.
        EXPECT_GT(qRed(image.pixel(shown.center().x(), shown.top() + shown.height() / 4)), 150);
        EXPECT_GT(qBlue(image.pixel(shown.center().x(), shown.top() + shown.height() * 3 / 4)), 150);
    }
}

struct OpenedFiles : DupCompareViewDelegate {
    QStringList opened;
    void compareView_openImageFile(DupCompareView *, const QString &path) override { opened.append(path); }
};

TEST_F(DupCompareViewTest, DoubleClickOnAPictureAsksForACloserLook)
{
    OpenedFiles delegate;
    view.setDelegate(&delegate);
    const QString path = writeRedPicture("a.png", 40, 20);
    view.setImageFile1(path);
    ts::showAndWait(view);
    ts::doubleClick(view, {200, 200});
    ts::doubleClick(view, {600, 200}); // the empty half
    ts::click(view, {100, 200});
    // Only the first double click may count: the second hits a half without a picture and the last
    // is a single click.
    EXPECT_EQ(delegate.opened, QStringList{path});
}

} // namespace
