// What the picture list shows of a picture beyond its record's own texts:
// the date it was taken and its format's name.

#include "engine/EngImageSignature.h"
#include "engine/EngShownFacts.h"
#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/CameraExif.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace enginetest;

namespace {

struct FormatCase {
    const char *typeName;
    const char *path;
    const char *shown;
};

// The type the contents showed wins over the name; a type the desktop does
// not know leaves it to the extension, in any case; another format shows none.
TEST(ShownFacts, FormatNamesFollowTheFileTypeThenTheExtension)
{
    const FormatCase cases[] = {
        {"image/jpeg", "/p/a.jpg", "JPEG"},     {"image/png", "/p/really-a-png.jpg", "PNG"},
        {"image/gif", "/p/a", "GIF"},           {"image/tiff", "/p/a.tif", "TIFF"},
        {"image/x-ms-bmp", "/p/a.bmp", "BMP"},  {"image/bmp", "/p/a.bmp", "BMP"},
        {"image/webp", "/p/a.webp", "WebP"},    {"image/heif", "/p/a.heif", "HEIC"},
        {"image/heic", "/p/a.heic", "HEIC"},    {"image/avif", "/p/a.avif", "AVIF"},
        {"", "/p/a.AVIF", "AVIF"},              {"application/octet-stream", "/p/a.jpeg", "JPEG"},
        {"", "/p/a.tiff", "TIFF"},              {"text/plain", "/p/a.txt", ""},
        {"", "/p/.jpg", ""},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(EngShownFacts::formatName(QString::fromLatin1(c.typeName), QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.shown))
            << c.typeName << " " << c.path;
}

class ShownDates : public ::testing::Test {
protected:
    void SetUp() override { context.setContextOptions(); }

    std::shared_ptr<EngImageSignature> record(const std::string &path)
    {
        auto made = EngImageSignature::initWithPathFile_withContext(qpath(path), context.context());
        EXPECT_TRUE(made) << path;
        return made;
    }

    EngSimilarContext context;
    ts::TempDir dir;
    const QLocale english{QLocale::English, QLocale::UnitedStates};
};

// The camera's date reads as the camera wrote it, whatever this machine's
// time zone; the file's time as this machine's clock showed it.
TEST_F(ShownDates, TheCamerasDateElseTheModificationTimeInTheLocalesShortFormat)
{
    const std::string camera = dir.file("camera.jpg");
    ts::writeBytes(camera, ts::asCameraOriginal(ts::encodedPicture(16, 12, ts::Format::Jpeg, ts::blocks(1, 4))));
    const auto original = record(camera);
    ASSERT_TRUE(original);
    EXPECT_EQ(EngShownFacts::dateTakenSeconds(*original), ts::kExifTakenSeconds);
    EXPECT_EQ(EngShownFacts::dateTakenText(*original, english), QStringLiteral("7/4/21 12:34 PM"));

    const std::string copy = dir.file("copy.png");
    ASSERT_TRUE(ts::writePicture(copy, 16, 12, ts::Format::Png, ts::blocks(1, 4)));
    const QDateTime localMoment(QDate(2020, 1, 2), QTime(3, 4, 5));
    const utimbuf times{localMoment.toSecsSinceEpoch(), localMoment.toSecsSinceEpoch()};
    ASSERT_EQ(utime(copy.c_str(), &times), 0);
    const auto converted = record(copy);
    ASSERT_TRUE(converted);
    EXPECT_EQ(EngShownFacts::dateTakenText(*converted, english), QStringLiteral("1/2/20 3:04 AM"));
    EXPECT_EQ(EngShownFacts::dateTakenSeconds(*converted), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC)
                                                               .toSecsSinceEpoch());
    EXPECT_EQ(EngShownFacts::formatName(*original), QStringLiteral("JPEG"));
    EXPECT_EQ(EngShownFacts::formatName(*converted), QStringLiteral("PNG"));
}

} // namespace
