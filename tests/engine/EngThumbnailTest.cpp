// A thumbnail made from a picture's rows as they are decoded.

#include "engine/EngThumbnail.h"

#include <gtest/gtest.h>

#include <QColor>

#include <functional>
#include <vector>

namespace {

using Pixel = std::function<QColor(int x, int y)>;

// Feeds the picture's rows, top to bottom, up to (not including) row `stop`.
QImage thumbnailOf(int width, int height, QSize size, const Pixel &pixel, int stop = -1)
{
    // The size asked for is fixed here, before the picture's own size is known; begin() brings
    // that, and image() is asked only after the last row fed.
    EngThumbnail thumbnail(size);
    const SigRowVisitor_ visitor = thumbnail.rowVisitor();
    visitor.begin(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), visitor.user);
    // One buffer of three bytes a pixel, in the order red, green, blue, is overwritten for every
    // row, so its content holds good only during the visitor's call.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // A negative stop feeds the full height; with a height of 300, a stop of 299 leaves out just
    // the last row.
    for (int y = 0; y < (stop < 0 ? height : stop); ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor colour = pixel(x, y);
            row[3 * x] = static_cast<std::uint8_t>(colour.red());
            row[3 * x + 1] = static_cast<std::uint8_t>(colour.green());
            row[3 * x + 2] = static_cast<std::uint8_t>(colour.blue());
        }
        visitor.row(row.data(), static_cast<std::uint32_t>(y), visitor.user);
    }
    return thumbnail.image();
}

// A place in the thumbnail, not in the picture, and the exact colour expected there.
struct Probe {
    int x, y;
    QColor expected;
};

struct ThumbnailCase {
    const char *name;
    int width, height;
    QSize size;
    Pixel pixel;
    std::vector<Probe> probes;
    // GoogleTest finds this through the argument's type and prints the case's name in place of its
    // raw bytes.
    friend void PrintTo(const ThumbnailCase &c, std::ostream *out) { *out << c.name; }
};

class Thumbnails : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(Thumbnails, AverageTheirFootprint)
{
    const ThumbnailCase &c = GetParam();
    const QImage image = thumbnailOf(c.width, c.height, c.size, c.pixel);
    // Stops the test here, since a null image has no pixels to probe.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.size);
    for (const Probe &probe : c.probes)
        EXPECT_EQ(image.pixelColor(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
}

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kWhite(255, 255, 255);

INSTANTIATE_TEST_SUITE_P(
    Shapes, Thumbnails,
    ::testing::Values(
        // Each quadrant keeps its colour up to the thumbnail's middle lines.
        ThumbnailCase{"Quadrants", 240, 160, QSize(120, 80),
                      [](int x, int y) { return x < 120 ? (y < 80 ? kRed : kBlue) : (y < 80 ? kGreen : kWhite); },
                      {{0, 0, kRed}, {59, 39, kRed}, {0, 79, kBlue}, {119, 0, kGreen}, {119, 79, kWhite}, {60, 40, kWhite}}},
        // One-pixel stripes average to grey, rounded to nearest.
        ThumbnailCase{"Stripes", 960, 480, QSize(120, 60),
                      [](int x, int) { return x % 2 == 0 ? QColor(0, 0, 0) : kWhite; },
                      {{0, 0, QColor(128, 128, 128)}, {119, 59, QColor(128, 128, 128)}}},
        // One lit pixel in each footprint of 3 x 3 and of 8 x 8 samples:
        // means just below and just above a half round down and up.
        ThumbnailCase{"NineSamples", 360, 240, QSize(120, 80),
                      [](int x, int y) { return x % 3 == 1 && y % 3 == 2 ? QColor(22, 23, 255) : QColor(0, 0, 0); },
                      {{0, 0, QColor(2, 3, 28)}, {119, 79, QColor(2, 3, 28)}}},
        ThumbnailCase{"SixtyFourSamples", 960, 640, QSize(120, 80),
                      [](int x, int y) { return x % 8 == 5 && y % 8 == 0 ? QColor(31, 32, 255) : QColor(0, 0, 0); },
                      {{0, 0, QColor(0, 1, 4)}, {119, 79, QColor(0, 1, 4)}}},
        // Taller than the picture: every picture row serves several
        // thumbnail rows, the first and the last included.
        ThumbnailCase{"Enlarged", 7, 3, QSize(120, 51),
                      [](int x, int y) { return QColor(30 * x, 100 * y, 0); },
                      {{0, 0, QColor(0, 0, 0)}, {119, 0, QColor(180, 0, 0)}, {0, 50, QColor(0, 200, 0)},
                       {119, 50, QColor(180, 200, 0)}, {60, 25, QColor(90, 100, 0)}}}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST(Thumbnail, NoneUntilEveryRowHasArrived)
{
    const Pixel grey = [](int, int) { return QColor(100, 100, 100); };
    EXPECT_TRUE(thumbnailOf(400, 300, QSize(120, 90), grey, 299).isNull());
    EXPECT_FALSE(thumbnailOf(400, 300, QSize(120, 90), grey).isNull());
    // A default QSize is invalid, so even a complete picture yields no thumbnail.
    EXPECT_TRUE(thumbnailOf(400, 300, QSize(), grey).isNull());
}

} // namespace
