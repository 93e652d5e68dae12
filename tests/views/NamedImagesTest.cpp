/*
 * Looks up pictures by name and checks that each listed name gives one with a positive size that
 * leaves ink when drawn, while an unknown name gives a null one.
 */
#include "platform/NamedImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

class NamedImages : public ::testing::TestWithParam<const char *> {};

// Drawn into a 16-unit square on a transparent surface.
int inkedPixels(const platform::NamedImage &image)
{
    QImage surface(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels, so without this fill leftover alpha could
    // count as ink.
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    image.render(painter, QRectF(0, 0, 16, 16));
    painter.end();
    int inked = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            inked += qAlpha(surface.pixel(x, y)) != 0 ? 1 : 0;
    return inked;
}

TEST_P(NamedImages, EveryPictureTheViewsAskForIsThereAndDraws)
{
    const platform::NamedImage image = platform::NamedImage::named(QString::fromLatin1(GetParam()));
    // A null picture ends this case here, so the size and drawing checks run only on one that was
    // found.
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.size().width, 0);
    EXPECT_GT(image.size().height, 0);
    EXPECT_GT(inkedPixels(image), 0);
}

INSTANTIATE_TEST_SUITE_P(Resources, NamedImages,
                         ::testing::Values("checked", "unchecked", "mixchecked", "eye", "finder-icon",
                                           "dragFolderHere", "sortup", "sortdown"),
                         [](const auto &instance) {
                             std::string name = instance.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "finder-icon" becomes "findericon".
                             std::erase(name, '-');
                             return name;
                         });

TEST(NamedImage, UnknownNameIsNull)
{
    EXPECT_TRUE(platform::NamedImage::named(QStringLiteral("no-such-picture")).isNull());
}

} // namespace
