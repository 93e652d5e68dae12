// A picture file becomes a complete record, or none.

#include "engine/EngImageSignature.h"
#include "engine/EngSimilarContext.h"
#include "platform/ImageLoader.h"
#include "platform/Log.h"
#include "tests/engine/ScanFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace enginetest;

namespace {

// Shared ground for the record tests: a context with its options applied, a temporary directory
// for the pictures and a capture of the log. A refused picture shows up as a null record together
// with what the log holds, so tests look at both.
class ImageRecord : public ::testing::Test {
protected:
    EngSimilarContext context;
    ts::TempDir dir;
    platform::LogCapture log;

    void SetUp() override { context.setContextOptions(); }

    // Returns null when the picture is refused, so tests can check the result as a condition. It
    // signs with the fixture's context as it stands at the call, including limits a test has
    // changed.
    std::shared_ptr<EngImageSignature> record(const QString &path)
    {
        return EngImageSignature::initWithPathFile_withContext(path, context.context());
    }
};

// A picture's stored size, with the resolution text and thumbnail size expected from it.
struct ShapeCase {
    const char *name;
    int width, height;
    const char *resolutionText;
    QSize thumbnail;
};

class RecordShapes : public ImageRecord, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RecordShapes, ResolutionAndThumbnail)
{
    const ShapeCase &c = GetParam();
    const auto image = record(writePicture(dir.file("p.png"), c.width, c.height, ts::gradient(c.width, c.height)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->resolutionText(), c.resolutionText);
    EXPECT_EQ(image->thumbnailFromMemoryOrStore().size(), c.thumbnail);
    EXPECT_FALSE(image->flagSelected());
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecordShapes,
                         ::testing::Values(ShapeCase{"Wide", 400, 300, "400x300", QSize(120, 90)},
                                           ShapeCase{"Tall", 300, 400, "300x400", QSize(120, 160)},
                                           ShapeCase{"Tiny", 7, 3, "7x3", QSize(120, 51)},
                                           // Never taller than eight widths: a strip, not millions of pixels.
                                           ShapeCase{"OnePixelWide", 1, 10000, "1x10000", QSize(1, 960)},
                                           ShapeCase{"OnePixelHigh", 10000, 1, "10000x1", QSize(120, 1)},
                                           ShapeCase{"EightTimesTaller", 100, 800, "100x800", QSize(120, 960)}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(ImageRecord, ThumbnailShowsThePicture)
{
    // Left half red, right half blue: the thumbnail keeps both.
    const auto image = record(writePicture(dir.file("halves.png"), 480, 240, [](int x, int) {
        return x < 240 ? ts::Rgb{255, 0, 0} : ts::Rgb{0, 0, 255};
    }));
    ASSERT_TRUE(image);
    // Kept compressed: the colours come back within a few levels.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
            && std::abs(a.blue() - b.blue()) <= 4;
    };
    EXPECT_TRUE(near(image->thumbnailFromMemoryOrStore().pixelColor(10, 30), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image->thumbnailFromMemoryOrStore().pixelColor(110, 30), QColor(0, 0, 255)));
}

TEST_F(ImageRecord, NamesSizeAndIcon)
{
    // The second dot checks that the file name is kept whole.
    const QString path = writePicture(dir.file("a.b.jpg"), 64, 48, ts::blocks(2, 4), ts::Format::Jpeg);
    const auto image = record(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pathfile(), path);
    EXPECT_EQ(image->filename(), "a.b.jpg");
    EXPECT_EQ(image->size(), std::filesystem::file_size(path.toStdString()));
    EXPECT_EQ(image->icon().iconName(), "image-jpeg");
    EXPECT_EQ(image->feature()->sizeof_vec, 840u);
    // 64 * 48 = 3072 counts every pixel of the picture, so the histogram cannot come from the
    // smaller or larger thumbnail.
    EXPECT_EQ(image->histogram().sizeof_pixels, 64u * 48u);
}

// The record copies the tunables it was signed with: it reads its picture
// again with them, after its scan's context changed them (here to limits that
// would refuse the picture) and went.
TEST_F(ImageRecord, ReadsItsPictureAgainWithTheTunablesItWasSignedWith)
{
    const QString path = writePicture(dir.file("p.png"), 64, 48, ts::gradient(64, 48));
    std::shared_ptr<EngImageSignature> stored;
    SigHistogram_ signedCounts{};
    {
        EngSimilarContext scan;
        scan.setContextOptions();
        const auto image = EngImageSignature::initWithPathFile_withContext(path, scan.context());
        ASSERT_TRUE(image);
        signedCounts = image->histogram();
        // As a store hands the record out, and then lets the row go.
        const EngPictureFile picture{path, {}, platform::FileSystem::nameStamp(path)};
        const auto gone = std::make_shared<EngStoredPictures>(qpath(dir.file("gone/signatures.sqlite")));
        stored = EngImageSignature::initWithPictureFile_storedPicture(picture, scan.context(), image->storedPicture(),
                                                                       EngImageSignature::StoredRow{gone, {}});
        ASSERT_TRUE(stored);
        stored->keepColourCountsInStore();
        ASSERT_EQ(stored->partsState(), EngPictureParts::State::InStore);
        scan.setMaxWidth(32);
        scan.setContextOptions();
    }
    const SigHistogram_ readAgain = stored->histogram();
    EXPECT_EQ(readAgain.sizeof_pixels, signedCounts.sizeof_pixels);
    EXPECT_EQ(std::memcmp(readAgain.valueCount, signedCounts.valueCount, sizeof readAgain.valueCount), 0);
    EXPECT_TRUE(stored->thumbnailFromMemoryOrStore().isNull()) << "the views read it in the background";
}

TEST_F(ImageRecord, EveryScannedFormatGetsARecord)
{
    for (const auto &[name, format] : {std::pair{"f.jpg", ts::Format::Jpeg}, std::pair{"f.png", ts::Format::Png},
                                       std::pair{"f.gif", ts::Format::Gif}, std::pair{"f.tiff", ts::Format::Tiff},
                                       std::pair{"f.bmp", ts::Format::Bmp}, std::pair{"f.webp", ts::Format::Webp},
                                       std::pair{"f.heic", ts::Format::Heif}, std::pair{"f.avif", ts::Format::Avif}}) {
        EXPECT_TRUE(record(writePicture(dir.file(name), 50, 40, ts::gradient(50, 40), format))) << name;
    }
    // Checked after the loop, so a complaint about any one of the eight formats fails the test
    // even if its record was made.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ImageRecord, PictureAtTheSizeLimitGetsARecord)
{
    const auto image = record(writePicture(dir.file("limit.png"), 10000, 10000, ts::solid({40, 80, 120})));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->resolutionText(), "10000x10000");
    EXPECT_EQ(image->thumbnailFromMemoryOrStore().size(), QSize(120, 120));
}

// The extension names both the file and the test case, so it must be unique among the cases and
// hold only characters allowed in a test name.
struct FormatCase {
    const char *extension;
    ts::Format format;
};

class OversizedRecord : public ImageRecord, public ::testing::WithParamInterface<FormatCase> {};

// The bomb's pixels would take gigabytes: it is refused by its header alone.
TEST_P(OversizedRecord, DeclaredSizeOverTheLimitIsLoggedOnce)
{
    const QString path = qpath(dir.file(std::string("bomb.") + GetParam().extension));
    // Asserted, because a file that was never written would be refused too, and the test would
    // then show nothing about sizes.
    ASSERT_TRUE(ts::writeDeclaringSize(path.toStdString(), GetParam().format, 16000, 16000));
    EXPECT_FALSE(record(path));
    // Comparing the whole list catches a second line as well as a missing one.
    EXPECT_EQ(log.lines(), QStringList{"Unable to read [" + path + "], please check image"});
}

INSTANTIATE_TEST_SUITE_P(Formats, OversizedRecord,
                         ::testing::Values(FormatCase{"jpg", ts::Format::Jpeg}, FormatCase{"png", ts::Format::Png},
                                           FormatCase{"gif", ts::Format::Gif}, FormatCase{"tiff", ts::Format::Tiff},
                                           FormatCase{"bmp", ts::Format::Bmp}, FormatCase{"webp", ts::Format::Webp},
                                           FormatCase{"heic", ts::Format::Heif}, FormatCase{"avif", ts::Format::Avif}),
                         [](const auto &instance) { return std::string(instance.param.extension); });

// Qt's BMP reader refuses this header; libgd's would allocate for it.
TEST_F(ImageRecord, SizeTheLoaderCannotTellIsReadForLibgdsReaders)
{
    const QString path = qpath(dir.file("bomb.bmp"));
    ASSERT_TRUE(ts::writeDeclaringSize(path.toStdString(), ts::Format::Bmp, 30000, 30000));
    // Guards the premise: if the loader could tell this size, the checks below would no longer
    // exercise the case without one.
    ASSERT_FALSE(platform::ImageLoader::declaredSize(path));
    // The empty optional stands for the size the loader could not give, so the function has to
    // find the 30000x30000 in the open file itself.
    EXPECT_TRUE(EngImageSignature::declaresOversizedPicture(platform::OpenFile::openRegular(path), std::nullopt,
                                                            context.context()));
    EXPECT_FALSE(record(path));
}

TEST_F(ImageRecord, DeclaredSizeIsCheckedAgainstTheContextsOwnLimits)
{
    // SetUp has already applied the options with the default width, so they are applied again
    // after the change and before any record is made.
    context.setMaxWidth(100);
    context.setContextOptions();
    EXPECT_TRUE(record(writePicture(dir.file("narrow.png"), 100, 20, ts::gradient(100, 20))));
    EXPECT_FALSE(record(writePicture(dir.file("wide.png"), 101, 20, ts::gradient(101, 20))));
    // The single line belongs to the 101 wide picture. The one exactly 100 wide is accepted
    // without a word, so the limit is inclusive.
    EXPECT_EQ(log.lines().size(), 1);
}

// With the context's limits at their largest, a picture larger than the
// platform loader shows is still refused for its size, and says so: its
// record could show nothing of it.
TEST_F(ImageRecord, PictureLargerThanTheLoaderShowsIsReportedTooLarge)
{
    context.setMaxWidth(kSigLargestSide);
    context.setMaxHeight(kSigLargestSide);
    context.setContextOptions();
    const QString path = writePicture(dir.file("wide.png"), 12000, 10, ts::solid({5, 5, 5}));
    EngPictureFile picture{path, platform::OpenFile::openRegular(path), platform::FileSystem::nameStamp(path)};
    EngScanReport report;
    EXPECT_FALSE(EngImageSignature::initWithPictureFile_withContext(picture, context.context(), &report));
    EXPECT_EQ(report.entries(),
              (std::vector<EngScanReport::Entry>{{path, "picture too large (12000×10, at most 10000×10000)"}}));
}

TEST_F(ImageRecord, UnreadablePictureIsLoggedOnce)
{
    // The name promises a JPEG but the content is plain text, so the refusal comes from reading
    // the file and not from its name.
    const QString path = qpath(dir.file("text.jpg"));
    ts::writeBytes(path.toStdString(), "words, not pixels");
    EXPECT_FALSE(record(path));
    EXPECT_EQ(log.lines(), QStringList{"Unable to read [" + path + "], please check image"});
}

struct RefusedCase {
    const char *name;
    std::function<std::string(const ts::TempDir &dir)> make;
    // As the report says it.
    const char *reason;
};

class RefusedPicture : public ImageRecord, public ::testing::WithParamInterface<RefusedCase> {};

// JPEGs whose data ends before their picture does: libgd would pad them with
// grey, and pictures cut alike would then look alike. Logged, reported with
// the reason, and no record.
TEST_P(RefusedPicture, IsLoggedAndReported)
{
    const QString path = qpath(GetParam().make(dir));
    EngPictureFile picture{path, platform::OpenFile::openRegular(path), platform::FileSystem::nameStamp(path)};
    ASSERT_TRUE(picture.file.isOpen());
    EngScanReport report;
    EXPECT_FALSE(EngImageSignature::initWithPictureFile_withContext(picture, context.context(), &report));
    EXPECT_EQ(log.lines(), QStringList{"Unable to read [" + path + "], please check image"});
    const std::vector<EngScanReport::Entry> entries = report.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, path);
    EXPECT_EQ(entries[0].reason.toStdString(), GetParam().reason);
}

// Writes only the leading share of a valid JPEG: with kept at 0.95, a file of 20000 bytes would
// keep its first 19000. The header survives, so the size can still be read and only the picture
// data falls short.
std::string cutJpeg(const ts::TempDir &dir, const std::string &name, double kept)
{
    const std::string whole = ts::encodedPicture(320, 240, ts::Format::Jpeg, ts::blocks(5, 16));
    ts::writeBytes(dir.file(name), whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * kept)));
    return dir.file(name);
}

// Writes a file whose header claims a square picture of the given side, without encoding that many
// pixels.
std::string declaring(const ts::TempDir &dir, const std::string &name, ts::Format format, std::uint32_t side)
{
    ts::writeDeclaringSize(dir.file(name), format, side, side);
    return dir.file(name);
}

// Over the limits on one side only, so that it is quick to code; libheif
// codes the one under 64 pixels high as a grid of tiles.
std::string codingAnotherSize(const ts::TempDir &dir, const std::string &name, ts::Format format, int height = 64)
{
    ts::writeCodingAnotherSize(dir.file(name), format, 10048, height, 64, 64);
    return dir.file(name);
}

// Cut inside the boxes that describe the picture, and followed by a sparse
// gigabyte: libgd's reader would take all of it into memory before failing
// on the header the platform loader already failed on.
std::string cutBoxes(const ts::TempDir &dir, const std::string &name, ts::Format format)
{
    const std::string whole = ts::encodedPicture(64, 48, format, ts::gradient(64, 48));
    // The 64 bytes are counted from the start of the box name, so the name and 60 bytes after it
    // stay and the rest of the box is lost.
    ts::writeBytes(dir.file(name), whole.substr(0, whole.find("meta") + 64));
    // Growing the file fills it with zeros up to 2^30 bytes. A file system that supports holes
    // stores almost none of them, so the case stays cheap on disk.
    std::filesystem::resize_file(dir.file(name), std::uintmax_t(1) << 30);
    return dir.file(name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedPicture,
    ::testing::Values(
        RefusedCase{"JpegCutInHalf", [](const ts::TempDir &dir) { return cutJpeg(dir, "half.jpg", 0.5); },
                    "picture cut short"},
        RefusedCase{"JpegCutShortOfItsEnd", [](const ts::TempDir &dir) { return cutJpeg(dir, "most.jpg", 0.95); },
                    "picture cut short"},
        RefusedCase{"WebpOfTheLargestSize",
                    [](const ts::TempDir &dir) { return declaring(dir, "huge.webp", ts::Format::Webp, 16383); },
                    "picture too large (16383×16383, at most 10000×10000)"},
        // libheif and libavif refuse boxes that declare more than they ever
        // decode, as they refuse damaged ones: no header tells the size.
        RefusedCase{"HeifOfAHugeSize",
                    [](const ts::TempDir &dir) { return declaring(dir, "huge.heic", ts::Format::Heif, 60000); },
                    "picture damaged"},
        RefusedCase{"AvifOfAHugeSize",
                    [](const ts::TempDir &dir) { return declaring(dir, "huge.avif", ts::Format::Avif, 60000); },
                    "picture damaged"},
        // Boxes that declare a small picture, a stream that codes one over the
        // limits: the size is the one the decoder found.
        RefusedCase{"HeifCodingAHugerPictureThanItDeclares",
                    [](const ts::TempDir &dir) { return codingAnotherSize(dir, "lying.heic", ts::Format::Heif); },
                    "picture too large (10048×64, at most 10000×10000)"},
        RefusedCase{"HeifGridCodingAHugerPictureThanItDeclares",
                    [](const ts::TempDir &dir) { return codingAnotherSize(dir, "grid.heic", ts::Format::Heif, 48); },
                    // As large as the decoder made it.
                    "picture too large (10048×64, at most 10000×10000)"},
        RefusedCase{"AvifCodingAHugerPictureThanItDeclares",
                    [](const ts::TempDir &dir) { return codingAnotherSize(dir, "lying.avif", ts::Format::Avif); },
                    "picture too large (10048×64, at most 10000×10000)"},
        // libavif decodes to the boxes' size, not the size the stream codes and
        // the decode was allowed for.
        RefusedCase{"AvifDecodingToAnotherSizeThanItCodes",
                    [](const ts::TempDir &dir) {
                        ts::writeCodingAnotherSize(dir.file("small.avif"), ts::Format::Avif, 128, 96, 32, 24);
                        return dir.file("small.avif");
                    },
                    "picture damaged"},
        RefusedCase{"HeifWithCutBoxes",
                    [](const ts::TempDir &dir) { return cutBoxes(dir, "cut.heic", ts::Format::Heif); },
                    "picture damaged"},
        RefusedCase{"AvifWithCutBoxesNamedPng",
                    [](const ts::TempDir &dir) { return cutBoxes(dir, "cut.png", ts::Format::Avif); },
                    "picture damaged"}),
    [](const auto &instance) { return std::string(instance.param.name); });

// The signature is the stored pixels'; what the views show is upright.
TEST_F(ImageRecord, PhonePictureIsShownUprightAndSignedAsStored)
{
    const ts::Rgb red{220, 20, 20}, blue{20, 20, 220};
    const std::string stored = ts::encodedPicture(160, 80, ts::Format::Jpeg, ts::halves(160, red, blue));
    ts::writeBytes(dir.file("plain.jpg"), stored);
    ts::writeBytes(dir.file("phone.jpg"), ts::withExifOrientation(stored, 6));
    const auto plain = record(qpath(dir.file("plain.jpg")));
    const auto phone = record(qpath(dir.file("phone.jpg")));
    ASSERT_TRUE(plain && phone);

    EXPECT_EQ(phone->resolutionText(), "80x160");
    const QImage thumbnail = phone->thumbnailFromMemoryOrStore();
    ASSERT_EQ(thumbnail.size(), QSize(120, 240));
    EXPECT_GT(qRed(thumbnail.pixel(60, 20)), 150);
    EXPECT_GT(qBlue(thumbnail.pixel(60, 220)), 150);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(phone->feature()->vec), int(phone->feature()->sizeof_vec)),
              QByteArray(reinterpret_cast<const char *>(plain->feature()->vec), int(plain->feature()->sizeof_vec)));
}

// libheif decodes what the stream codes: the picture is that size.
TEST_F(ImageRecord, HeifCodingMoreThanItDeclaresIsOfTheSizeCoded)
{
    ASSERT_TRUE(ts::writeCodingAnotherSize(dir.file("small.heic"), ts::Format::Heif, 128, 96, 32, 24));
    const auto image = record(qpath(dir.file("small.heic")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->resolutionText(), "128x96");
    EXPECT_EQ(image->thumbnailFromMemoryOrStore().size(), QSize(120, 90));
}

class TurnedIsoMedia : public ImageRecord, public ::testing::WithParamInterface<ts::Format> {};

// A phone stores a portrait HEIF or AVIF turned, with an 'irot' that turns
// it back: the thumbnail shows it upright, top half red.
TEST_P(TurnedIsoMedia, ThumbnailIsUpright)
{
    const ts::Rgb red{220, 20, 20}, blue{20, 20, 220};
    const std::string path = dir.file(GetParam() == ts::Format::Heif ? "phone.heic" : "phone.avif");
    ASSERT_TRUE(ts::writeTurnedPicture(path, 80, 160, GetParam(), [&](int, int y) { return y < 80 ? red : blue; }));
    const auto phone = record(qpath(path));
    ASSERT_TRUE(phone);

    EXPECT_EQ(phone->resolutionText(), "80x160");
    const QImage thumbnail = phone->thumbnailFromMemoryOrStore();
    ASSERT_EQ(thumbnail.size(), QSize(120, 240));
    for (const int x : {10, 60, 110}) {
        EXPECT_GT(qRed(thumbnail.pixel(x, 20)), 150) << x;
        EXPECT_GT(qBlue(thumbnail.pixel(x, 220)), 150) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(HeifAndAvif, TurnedIsoMedia, ::testing::Values(ts::Format::Heif, ts::Format::Avif),
                         [](const auto &instance) { return instance.param == ts::Format::Heif ? "Heif" : "Avif"; });

// A WebP animation is signed by its first frame, as a GIF animation is.
TEST_F(ImageRecord, AnimatedWebpIsSignedByItsFirstFrame)
{
    const ts::PixelFunction first = ts::blocks(3, 8), second = ts::blocks(4, 8);
    ASSERT_TRUE(ts::writeAnimatedWebp(dir.file("animated.webp"), 96, 64, {first, second}));
    ASSERT_TRUE(ts::writePicture(dir.file("first.webp"), 96, 64, ts::Format::Webp, first, ts::kLosslessWebp));
    const auto animated = record(qpath(dir.file("animated.webp")));
    const auto still = record(qpath(dir.file("first.webp")));
    ASSERT_TRUE(animated && still);
    EXPECT_EQ(animated->resolutionText(), "96x64");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(animated->feature()->vec),
                         int(animated->feature()->sizeof_vec)),
              QByteArray(reinterpret_cast<const char *>(still->feature()->vec), int(still->feature()->sizeof_vec)));
}

// Only the readers of the scanned formats are asked for a size, so no
// vector-drawing reader parses a drawing named like a picture, at any cost.
TEST_F(ImageRecord, DrawingNamedPngIsNotSizedByAnyReader)
{
    const std::string path = dir.file("drawing.png");
    // The drawing states a modest 500x400, so a reader that did parse it would have a size to
    // return, and the empty answer shows that none did.
    ts::writeBytes(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500\" height=\"400\"></svg>");
    EXPECT_FALSE(platform::ImageLoader::declaredSize(platform::OpenFile::openRegular(qpath(path))));
}

} // namespace
