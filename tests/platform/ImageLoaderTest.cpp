/*
 * Checks what ImageLoader says about a picture before decoding and what it delivers afterwards.
 * Each test writes a picture file into a temporary folder, often with a header that declares
 * something unusual, and compares declaredSize, pictureSize, load and thumbnail on the same path.
 * declaredSize still reports a size beyond the limit, while pictureSize gives no value and the
 * decoding calls return a null image. Colours at chosen points show whether a picture came out
 * upright or from the right frame.
 */
#include "platform/ImageLoader.h"
#include "platform/Path.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using platform::ImageLoader;

namespace {

namespace ts = testsupport;

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ts::testApplication<QGuiApplication>(); }

    QTemporaryDir dir;

    QString write(const QString &name, QSize size, ts::Format format)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(ts::writePicture(path.toStdString(), size.width(), size.height(), format,
                                     ts::gradient(size.width(), size.height())));
        return path;
    }

    // Writes a PNG header and no pixel data, so a huge size costs next to nothing on disk.
    QString writeBomb(const QString &name, quint32 width, quint32 height)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(ts::writePngHeaderOnly(path.toStdString(), width, height));
        return path;
    }
};

// The name serves both as the file extension and as the suffix of the test's name.
struct FormatCase {
    const char *name;
    ts::Format format;
};

class ImageLoaderFormats : public ImageLoaderTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ImageLoaderFormats, ReadsDeclaredSizeAndThumbnail)
{
    const QString path = write(QStringLiteral("p.") + GetParam().name, QSize(400, 300), GetParam().format);
    const auto size = ImageLoader::pictureSize(path);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 400);
    EXPECT_EQ(size->height, 300);
    // The number bounds the width: 400 x 300 at 120 wide gives a height of 300 * 120 / 400 = 90.
    EXPECT_EQ(ImageLoader::thumbnail(path, 120).size(), QSize(120, 90));
}

INSTANTIATE_TEST_SUITE_P(AllScanFormats, ImageLoaderFormats,
                         ::testing::Values(FormatCase{"jpg", ts::Format::Jpeg}, FormatCase{"png", ts::Format::Png},
                                           FormatCase{"gif", ts::Format::Gif}, FormatCase{"tif", ts::Format::Tiff},
                                           FormatCase{"bmp", ts::Format::Bmp}, FormatCase{"webp", ts::Format::Webp},
                                           FormatCase{"heic", ts::Format::Heif}, FormatCase{"avif", ts::Format::Avif}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_P(ImageLoaderFormats, TellsTheDeclaredSizeOfABombAndDecodesNothing)
{
    const QString path = dir.filePath(QStringLiteral("bomb.") + GetParam().name);
    // Qt's BMP reader refuses headers that declare over 16384 x 16384 pixels.
    ASSERT_TRUE(ts::writeDeclaringSize(path.toStdString(), GetParam().format, 16000, 12000));
    // Both sides are below Qt's own bound yet above the 10000 that ImageLoader accepts, so the
    // refusals that follow come from the loader's limit, and the size can still be told.
    EXPECT_EQ(ImageLoader::declaredSize(path), QSize(16000, 12000));
    EXPECT_FALSE(ImageLoader::pictureSize(path).has_value());
    EXPECT_TRUE(ImageLoader::thumbnail(path, 120).isNull());
}

// Boxes cut inside the meta box: the parse fails before any coded data.
TEST_F(ImageLoaderTest, DamagedIsoMediaHeaderTellsNoSize)
{
    for (const auto &[name, format] : {std::pair{"cut.heic", ts::Format::Heif}, std::pair{"cut.avif", ts::Format::Avif}}) {
        const std::string bytes = ts::encodedPicture(64, 48, format, ts::gradient(64, 48));
        const QString path = dir.filePath(name);
        // find gives the position of the box's type, so the file ends 64 bytes after the start of
        // that word, in the middle of the boxes that describe the picture.
        ASSERT_TRUE(ts::writeBytes(path.toStdString(), bytes.substr(0, bytes.find("meta") + 64)));
        EXPECT_FALSE(ImageLoader::declaredSize(path).has_value()) << name;
        EXPECT_TRUE(ImageLoader::load(path).isNull()) << name;
    }
}

// A phone stores the picture as its sensor saw it and says in the EXIF
// orientation how to turn it: a quarter clockwise here, so the stored left
// half shows on top.
TEST_F(ImageLoaderTest, JpegIsShownUprightAsItsOrientationTagSays)
{
    // Each colour is strong in one channel and has 20 in the other, so a threshold of 150 tells
    // them apart despite the losses of compression.
    const ts::Rgb red{220, 20, 20}, blue{20, 20, 220};
    const std::string stored = ts::encodedPicture(80, 40, ts::Format::Jpeg, ts::halves(80, red, blue));
    const QString path = dir.filePath("phone.jpg");
    ASSERT_TRUE(ts::writeBytes(path.toStdString(), ts::withExifOrientation(stored, 6)));

    // declaredSize gives the size as stored, 80 x 40, while pictureSize gives it as shown, with
    // the sides exchanged. Code that lays out the picture needs the second.
    EXPECT_EQ(ImageLoader::declaredSize(path), QSize(80, 40));
    const auto size = ImageLoader::pictureSize(path);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(QSizeF(size->width, size->height), QSizeF(40, 80));
    // Covers full size, a reduced load and the thumbnail, since each could lose the orientation on
    // its own. Upright, they measure 40 x 80, 10 x 20 and 20 x 40, so the height is twice the
    // width in all three.
    for (const QImage &shown : {ImageLoader::load(path), ImageLoader::load(path, QSize(20, 20)),
                                ImageLoader::thumbnail(path, 20)}) {
        ASSERT_EQ(shown.height(), 2 * shown.width());
        // Sampled at an eighth and at seven eighths of the height, well away from the middle,
        // where scaling blends the two colours.
        EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 8)), 150);
        EXPECT_GT(qBlue(shown.pixel(shown.width() / 2, shown.height() * 7 / 8)), 150);
    }
}

class ImageLoaderIsoMedia : public ImageLoaderTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    QString path(const char *stem) const { return dir.filePath(QString(stem) + "." + GetParam().name); }
};

// The decoder allocates what the stream codes, whatever the boxes declare:
// the larger of the two decides, and no picture of another size is shown.
TEST_P(ImageLoaderIsoMedia, IsSizedByWhatItsStreamCodes)
{
    const QString small = path("small"), huge = path("huge");
    // libheif codes a picture less than 64 pixels high as a grid of tiles.
    for (const QSize coded : {QSize(128, 96), QSize(130, 63)}) {
        // The stream holds the coded size while the boxes declare only 32 x 24, so a loader that
        // believed the boxes would report too little.
        ASSERT_TRUE(ts::writeCodingAnotherSize(small.toStdString(), GetParam().format, coded.width(), coded.height(),
                                               32, 24));
        EXPECT_EQ(ImageLoader::declaredSize(small), coded);
        const QImage shown = ImageLoader::load(small);
        // Refusing to show such a picture is as good as showing it at its coded size; the test
        // excludes just a picture of some third size.
        EXPECT_TRUE(shown.isNull() || shown.size() == coded) << shown.width() << "x" << shown.height();
    }

    // The coded width of 10048 is over the limit of 10000, while the declared 64 x 64 is far below
    // it, so a check of the declared size alone would let the picture through to the decoder.
    ASSERT_TRUE(ts::writeCodingAnotherSize(huge.toStdString(), GetParam().format, 10048, 64, 64, 64));
    EXPECT_EQ(ImageLoader::declaredSize(huge), QSize(10048, 64));
    EXPECT_FALSE(ImageLoader::pictureSize(huge).has_value());
    EXPECT_TRUE(ImageLoader::load(huge).isNull());
}

// Stored turned a quarter anticlockwise with an 'irot' that turns it back,
// as a phone stores a portrait photo: upright, the top half is red.
TEST_P(ImageLoaderIsoMedia, IsShownUprightAsItsRotationSays)
{
    const ts::Rgb red{220, 20, 20}, blue{20, 20, 220};
    const QString phone = path("phone");
    // The function colours the picture as it should be seen: rows 0 to 79 are red and the other 80
    // are blue, so a missed or doubled turn changes the proportions or the colours.
    ASSERT_TRUE(ts::writeTurnedPicture(phone.toStdString(), 80, 160, GetParam().format,
                                       [&](int, int y) { return y < 80 ? red : blue; }));
    const auto size = ImageLoader::pictureSize(phone);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(QSizeF(size->width, size->height), QSizeF(80, 160));
    // From 80 x 160 upright, the bound of 20 x 20 gives 10 x 20 and the thumbnail of width 20
    // gives 20 x 40.
    for (const QImage &shown : {ImageLoader::load(phone), ImageLoader::load(phone, QSize(20, 20)),
                                ImageLoader::thumbnail(phone, 20)}) {
        ASSERT_EQ(shown.height(), 2 * shown.width());
        EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 8)), 150);
        EXPECT_GT(qBlue(shown.pixel(shown.width() / 2, shown.height() * 7 / 8)), 150);
    }
}

INSTANTIATE_TEST_SUITE_P(HeifAndAvif, ImageLoaderIsoMedia,
                         ::testing::Values(FormatCase{"heic", ts::Format::Heif}, FormatCase{"avif", ts::Format::Avif}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// A WebP animation is shown by its first frame, as a GIF animation is.
TEST_F(ImageLoaderTest, AnimatedWebpIsShownByItsFirstFrame)
{
    const ts::Rgb red{220, 20, 20}, blue{20, 20, 220};
    const QString path = dir.filePath("animated.webp");
    // The frames differ in nothing but colour, so the red value of one pixel tells which of them
    // was shown.
    ASSERT_TRUE(ts::writeAnimatedWebp(path.toStdString(), 40, 30, {ts::solid(red), ts::solid(blue)}));
    EXPECT_EQ(ImageLoader::declaredSize(path), QSize(40, 30));
    const QImage shown = ImageLoader::load(path);
    ASSERT_EQ(shown.size(), QSize(40, 30));
    EXPECT_GT(qRed(shown.pixel(20, 15)), 150);
}

TEST_F(ImageLoaderTest, TallPictureThumbnailKeepsProportions)
{
    // The width is bounded even when the height is the longer side: 300 x 400 becomes 120 x 160,
    // taller than the number passed in.
    EXPECT_EQ(ImageLoader::thumbnail(write("tall.png", QSize(300, 400), ts::Format::Png), 120).size(), QSize(120, 160));
}

TEST_F(ImageLoaderTest, LoadReducesToBoundOnlyWhenLarger)
{
    const QString path = write("big.jpg", QSize(800, 600), ts::Format::Jpeg);
    // The tighter side decides: 200 / 800 is less than 200 / 600, so both sides shrink to a
    // quarter. A bound larger than the picture changes nothing, as small pictures are not
    // enlarged.
    EXPECT_EQ(ImageLoader::load(path, QSize(200, 200)).size(), QSize(200, 150));
    EXPECT_EQ(ImageLoader::load(path, QSize(2000, 2000)).size(), QSize(800, 600));
    EXPECT_EQ(ImageLoader::load(path).size(), QSize(800, 600));
}

TEST_F(ImageLoaderTest, DeclaredSizeOverTheLimitIsRefusedBeforeDecoding)
{
    const QString bomb = writeBomb("bomb.png", 60000, 60000);
    EXPECT_FALSE(ImageLoader::pictureSize(bomb).has_value());
    EXPECT_TRUE(ImageLoader::load(bomb).isNull());
    EXPECT_TRUE(ImageLoader::thumbnail(bomb, 120).isNull());
    // One row of 10001 pixels is tiny in area, so the limit has to hold for each side and not just
    // for the product. Exactly 10000 on both sides is still accepted.
    EXPECT_FALSE(ImageLoader::pictureSize(writeBomb("wide.png", 10001, 1)).has_value());
    EXPECT_TRUE(ImageLoader::pictureSize(writeBomb("edge.png", 10000, 10000)).has_value());
}

TEST_F(ImageLoaderTest, PictureAtTheLimitDecodes)
{
    // At four bytes a pixel these 100 million pixels take about 400 MB, more than the 256 MB that
    // Qt 6's image reader allows by default, so a picture the size check accepts must also get
    // past that bound.
    const QString path = write("limit.png", QSize(10000, 10000), ts::Format::Png);
    EXPECT_EQ(ImageLoader::load(path).size(), QSize(10000, 10000));
}

TEST_F(ImageLoaderTest, UnreadableFilesGiveNothing)
{
    QFile text(dir.filePath("text.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    // Closing flushes the buffered text to disk before the loader opens the file by name.
    text.close();
    EXPECT_FALSE(ImageLoader::declaredSize(text.fileName()).has_value());
    EXPECT_FALSE(ImageLoader::pictureSize(text.fileName()).has_value());
    EXPECT_FALSE(ImageLoader::pictureSize(dir.filePath("missing.png")).has_value());
    // A folder's path must give a null image like an unreadable file, not an error that stops the
    // caller.
    EXPECT_TRUE(ImageLoader::thumbnail(dir.path(), 120).isNull());
}

TEST_F(ImageLoaderTest, NameThatIsNotUtf8IsRead)
{
    const QString written = write("plain.png", QSize(16, 8), ts::Format::Png);
    // The picture is first written under a plain ASCII name and then renamed with raw bytes,
    // because the helper passes its path through toStdString, which would turn the character into
    // two UTF-8 bytes.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xe9.png";
    ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), odd.constData()), 0);
    const auto size = ImageLoader::pictureSize(platform::pathFromBytes(odd));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 16);
}

} // namespace
