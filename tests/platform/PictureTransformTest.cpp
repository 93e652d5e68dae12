#include "platform/PictureTransform.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

using platform::MirrorAxis;

// Every turn, with and without each mirroring: the orientation found for the
// boxes turns a picture as turning it anticlockwise, then mirroring it, does.
TEST(IsoMediaOrientation, TurnsAsTheBoxesSayInTheirOrder)
{
    QImage stored(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
    }
    constexpr qreal kQuarterAnticlockwise = -90;
    const std::optional<MirrorAxis> mirrors[] = {std::nullopt, MirrorAxis::LeftToRight, MirrorAxis::TopToBottom};
    for (int turns = 0; turns < 4; ++turns) {
        for (const std::optional<MirrorAxis> mirror : mirrors) {
            QImage expected = stored.transformed(QTransform().rotate(kQuarterAnticlockwise * turns));
            if (mirror)
                expected = expected.mirrored(*mirror == MirrorAxis::LeftToRight, *mirror == MirrorAxis::TopToBottom);
            EXPECT_EQ(platform::oriented(stored, platform::isoMediaOrientation(turns, mirror)), expected)
                << turns << " turns, mirror " << (mirror ? int(*mirror) : -1);
        }
    }
}

} // namespace
