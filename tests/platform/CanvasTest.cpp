/*
 * Paints through a Canvas into a small image and reads the pixels back. The canvas has its origin
 * at the lower left with y going up, while image rows count from the top, so the tests turn
 * heights into rows by subtracting from kSide. draw() prepares a white image for a painting
 * function; the blending test sets up its own, as it needs a transparent one.
 */
#include "platform/Canvas.h"
#include "platform/LinePath.h"
#include "platform/TextAttributes.h"

#include "tests/support/ViewInput.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ts = testsupport;
using platform::Rect;

namespace {

constexpr int kSide = 40;

// Only the width can be chosen: the canvas is given kSide as its height to turn y around, so the
// image must be just as high.
QImage draw(const std::function<void(platform::Canvas &)> &paint, int width = kSide)
{
    QImage image(width, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::Canvas canvas(painter, kSide);
    paint(canvas);
    return image;
}

TEST(Canvas, UnflippedRectangleLandsAtTheLowerLeft)
{
    // Covers x 0 to 9 and heights 0 to 4, which are rows 39 down to 35. The four pixels checked
    // are two corners inside and their neighbours just outside, at column 10 and row 34.
    const QImage image = draw([](platform::Canvas &c) { c.fillRect({{0, 0}, {10, 5}}, Qt::red); });
    EXPECT_EQ(image.pixelColor(0, kSide - 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(9, kSide - 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, kSide - 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, kSide - 6), QColor(Qt::white));
}

TEST(Canvas, LinesOnWholeUnitsAreOnePixelWideAndStayInside)
{
    const QImage image = draw([](platform::Canvas &c) {
        // A one-unit line centred on a whole coordinate would straddle two pixels and, at height
        // 0, lie half outside the image. The checks want it whole in one: row 39 for the lower
        // edge, column 20 for the vertical line.
        platform::LinePath path;
        path.moveTo({0, 0}); // along the lower edge
        path.lineTo({kSide, 0});
        path.moveTo({20, 0}); // a vertical line
        path.lineTo({20, kSide});
        c.stroke(path, Qt::black);
    });
    for (int x : {0, 10, kSide - 1})
        EXPECT_EQ(image.pixelColor(x, kSide - 1), QColor(Qt::black)) << x;
    EXPECT_EQ(image.pixelColor(10, kSide - 2), QColor(Qt::white));
    for (int y : {0, 15, kSide - 1})
        EXPECT_EQ(image.pixelColor(20, y), QColor(Qt::black)) << y;
    EXPECT_EQ(image.pixelColor(19, 15), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(21, 15), QColor(Qt::white));
}

struct TextCase {
    const char *name;
    platform::TextAttributes::LineBreak lineBreak;
};

class CanvasText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CanvasText, LongTextNeverLeavesItsBox)
{
    const Rect box{{5, 10}, {30, 12}};
    const platform::TextAttributes attributes{13, Qt::black, Qt::AlignLeft, GetParam().lineBreak};
    const QImage image = draw([&](platform::Canvas &c) {
        c.drawText(QStringLiteral("a rather long text that cannot fit"), box, attributes);
    });
    // The box reaches from height 10 to 22, so its top row is 40 - 22 = 18.
    const QRect inside(5, kSide - 22, 30, 12);
    // Without this, drawing nothing at all would pass the next check.
    EXPECT_GT(ts::pixelsDifferingFrom(image, inside, Qt::white), 0);
    // Equal counts for the whole image and for the box mean that no pixel outside the box was
    // touched.
    EXPECT_EQ(ts::pixelsDifferingFrom(image, image.rect(), Qt::white),
              ts::pixelsDifferingFrom(image, inside, Qt::white));
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, CanvasText,
                         ::testing::Values(TextCase{"WordWrap", platform::TextAttributes::LineBreak::WordWrap},
                                           TextCase{"TruncateTail", platform::TextAttributes::LineBreak::TruncateTail},
                                           TextCase{"TruncateMiddle",
                                                    platform::TextAttributes::LineBreak::TruncateMiddle}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST(Canvas, SourceAtopPaintsOnlyOverWhatIsThere)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    platform::Canvas canvas(painter, kSide);
    canvas.fillRect({{0, 0}, {10, 10}}, Qt::black);
    // SourceAtop keeps the alpha of what lies below. White at 0.2 over black gives 0.2 * 255 = 51
    // in each channel.
    canvas.fillRect({{0, 0}, {20, 20}}, QColor::fromRgbF(1, 1, 1, 0.2), platform::Canvas::Blend::SourceAtop);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, kSide - 5), QColor(51, 51, 51));
    // Inside the white square but outside the black one, where the image must stay transparent.
    EXPECT_EQ(qAlpha(image.pixel(15, kSide - 15)), 0);
}

// The width tells where a one-line text ends: a box that wide holds it whole.
TEST(Canvas, TextFitsABoxOfItsMeasuredWidth)
{
    const platform::TextAttributes attributes{13, Qt::black, Qt::AlignLeft,
                                              platform::TextAttributes::LineBreak::TruncateMiddle};
    const QString text = QStringLiteral("IMG_1234.jpg");
    const double width = attributes.widthOfText(text);
    constexpr int kWide = 200;
    // The drawing in the wide box serves as the untruncated reference, so the text has to fit
    // there.
    ASSERT_LT(width, kWide);
    const auto drawInto = [&](double boxWidth) {
        return draw([&](platform::Canvas &c) { c.drawText(text, {{0, 10}, {boxWidth, 16}}, attributes); }, kWide);
    };
    // Rounded up, since a box cut to a whole number below the width could truncate the text.
    EXPECT_EQ(drawInto(std::ceil(width)), drawInto(kWide));
    EXPECT_NE(drawInto(std::ceil(width) - 3), drawInto(kWide)) << "a narrower box truncates it";
    EXPECT_LT(attributes.widthOfText(QStringLiteral("IMG")), width);
}

} // namespace
