// From picture files to difference vectors and histograms, checked against a
// plain reference written from the definitions, and on the pictures whose
// results are known exactly.

#include "src/crop.h"
#include "src/differences.h"
#include "src/signature.h"
#include "tests/support/EngineTunables.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ts = testsupport;

namespace {

// This is the number of ordered neighbour pairs in an 11 x 11 grid: 4 corners with 3 neighbours,
// 36 edge points with 5 and 81 inner points with 8 give 12 + 180 + 648 = 840.
constexpr std::uint64_t kVectorLength = 840; // 4 x (11 - 1) x (2 x 11 - 1)

// ------------------------------------------------------------ reference
// Straight from the definitions: accessor calls per pixel, the crop by
// running sums, every 3 x 3 mean computed on its own.
struct Reference {
    // Held by reference, so the context must outlive the Reference, and a tunable changed between
    // load() and differences() takes effect.
    const SigContext_ &context;
    int width = 0, height = 0;
    std::vector<int> luma;

    // Pixels lie row by row and nothing checks the range. The index depends on width, so luma and
    // width must change together.
    int at(int x, int y) const { return luma[x + y * width]; }

    // Fills width, height and luma from the file, and returns false without touching them if libgd
    // cannot read it. The libgd image is freed before returning; later steps need only luma.
    bool load(const std::string &path)
    {
        gdImagePtr image = gdImageCreateFromFile(path.c_str());
        if (image == nullptr)
            return false;
        width = gdImageSX(image);
        height = gdImageSY(image);
        // The cast comes first so that the product is computed in size_t and not in int.
        luma.assign(static_cast<std::size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int r, g, b;
                // A true-colour pixel holds its channels packed in one int, while a palette pixel
                // is an index whose channels must be looked up in the image's colour table.
                if (gdImageTrueColor(image)) {
                    const int c = gdImageGetTrueColorPixel(image, x, y);
                    r = gdTrueColorGetRed(c), g = gdTrueColorGetGreen(c), b = gdTrueColorGetBlue(c);
                } else {
                    const int c = gdImagePalettePixel(image, x, y);
                    r = gdImageRed(image, c), g = gdImageGreen(image, c), b = gdImageBlue(image, c);
                }
                // The weights add up to 256, so the shift by 8 divides by their sum, and the 128
                // rounds to nearest. White gives (255 x 256 + 128) >> 8 = 255, so the result stays
                // within 0 to 255.
                luma[x + y * width] = (77 * r + 151 * g + 28 * b + 128) >> 8;
            }
        }
        gdImageDestroy(image);
        return true;
    }

    // Finds the first and last line to keep, both inclusive, along one axis. lines counts the
    // columns or rows being judged and length is the number of pixels in each; columns tells which
    // way round at() is called.
    void cropAxis(int lines, int length, bool columns, int *first, int *last) const
    {
        *first = 0, *last = lines - 1;
        // Both sides must reach 100, whichever axis is asked for: a 120 x 3 picture keeps its
        // whole width although 120 columns would be enough.
        if (lines < 100 || length < 100)
            return;
        std::vector<double> totals(lines, 0.0);
        for (int k = 0; k < lines; ++k)
            for (int i = 0; i < length; ++i)
                totals[k] += columns ? at(k, i) : at(i, k);
        double sum = 0;
        for (double t : totals)
            sum += t;
        // The barrier is a share of the total light. In a black picture it is 0, which the first
        // line already reaches with a running sum of 0, so nothing is cut.
        const double barrier = sum * context.contrast_barrier_for_cropping;
        double running = 0;
        for (int k = 0; k < lines; ++k) {
            running += totals[k];
            if (running >= barrier)
                break;
            *first = k + 1;
            if (*first == lines - 1)
                break;
        }
        // The far end is scanned on its own, from a fresh sum and without regard to where the
        // first scan stopped. Only the limit applied afterwards keeps the two ends apart.
        running = 0;
        for (int k = lines - 1; k >= 0; --k) {
            running += totals[k];
            if (running >= barrier)
                break;
            *last = k - 1;
            if (*last == 0)
                break;
        }
        // Caps the cut at each end. With 1000 lines and a ratio of 0.05, 999 x 0.05 = 49.95 rounds
        // to 50, so first is at most 50 and last at least 949. At a ratio of 0.5 the two ends
        // could cross here, so the reference suits smaller ratios.
        const int maxCrop = static_cast<int>(std::round((lines - 1) * context.max_cropping_ratio));
        *first = std::min(*first, maxCrop);
        *last = std::max(*last, lines - 1 - maxCrop);
    }

    // Replaces the picture by its kept rectangle. Both axes are measured on the uncropped pixels,
    // so cutting the columns does not alter the row totals.
    void crop()
    {
        int x0, x1, y0, y1;
        cropAxis(width, height, true, &x0, &x1);
        cropAxis(height, width, false, &y0, &y1);
        std::vector<int> kept;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                kept.push_back(at(x, y));
        // The size is updated only after the copying is done, because at() indexes the old pixels
        // with the old width.
        luma = kept;
        width = x1 - x0 + 1;
        height = y1 - y0 + 1;
    }

    // Averages the pixel with those neighbours that exist, dividing by their number and not by 9:
    // a corner of a larger picture has 4 values, an edge pixel 6, and the pixel of a 1 x 1 picture
    // just itself.
    double blockMean(int x, int y) const
    {
        double sum = 0;
        int count = 0;
        for (int yy = y - 1; yy <= y + 1; ++yy)
            for (int xx = x - 1; xx <= x + 1; ++xx)
                if (xx >= 0 && yy >= 0 && xx < width && yy < height)
                    sum += at(xx, yy), ++count;
        return sum / count;
    }

    // Crops, averages a square around each of L x L grid points, then subtracts neighbouring
    // points. It works on luma in place, so a second call would crop the already cropped picture;
    // load the file again first.
    std::vector<double> differences()
    {
        crop();
        const int L = static_cast<int>(context.lambdas);
        // This comes down to width / (2 x (L + 1)), half a grid step. For a width of 120 and L =
        // 11 it is (120 - 110) x 0.5 = 5.
        const double xMargin = (width - L * static_cast<double>(width) / (L + 1)) * 0.5;
        const double yMargin = (height - L * static_cast<double>(height) / (L + 1)) * 0.5;
        // The side of the averaged squares follows the shorter side of the cropped picture. With a
        // p_ratio of 2, L = 11 and a shorter side of 120, it is 120 / 24 = 5; small pictures are
        // held at 2.
        int p = static_cast<int>(std::round(std::min(width, height) / (context.p_ratio * (L + 1))));
        if (p <= 2)
            p = 2;
        // Places square i along one axis. For extent 120, L = 11, margin 5 and p = 5, square 0 has
        // lo = 5 and a step s of 119 / 12, rounded to 10; half the slack is 2.5, so start is
        // round(7.5) = 8 and the square covers 8 to 12. When fewer than p pixels remain after
        // start, the size drops to 1, which keeps tiny pictures within their bounds.
        const auto span = [&](int i, int extent, double margin, int *start, int *size) {
            const double lo = i * (extent - 1.0) / (L + 1) + margin;
            const int s = static_cast<int>(std::round((i + 1) * (extent - 1.0) / (L + 1) + margin - lo));
            *start = static_cast<int>(p < s ? std::round(lo + (s - p) * 0.5) : std::round(lo));
            *size = extent - *start < p ? 1 : p;
        };
        // Indexed by i + L * j, with i running along the width and j along the height. The
        // differences below read it with the same layout.
        std::vector<double> grid(L * L);
        for (int i = 0; i < L; ++i) {
            for (int j = 0; j < L; ++j) {
                int xs, xn, ys, yn;
                span(i, width, xMargin, &xs, &xn);
                span(j, height, yMargin, &ys, &yn);
                // An average of averages: each pixel in the square contributes its 3 x 3 mean, so
                // light from one pixel outside the square counts too.
                double sum = 0;
                for (int y = ys; y < ys + yn; ++y)
                    for (int x = xs; x < xs + xn; ++x)
                        sum += blockMean(x, y);
                grid[i + L * j] = sum / (xn * yn);
            }
        }
        // The order is part of the definition, since the test compares position by position: grid
        // columns first, then rows, and within a point its neighbours in the same order. Each pair
        // appears twice, once from either side, with opposite signs.
        std::vector<double> out;
        for (int x = 0; x < L; ++x)
            for (int y = 0; y < L; ++y)
                for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, L - 1); ++xx)
                    for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, L - 1); ++yy)
                        if (xx != x || yy != y)
                            out.push_back(grid[x + L * y] - grid[xx + L * yy]);
        return out;
    }
};

// The members are public because the helper functions and table lambdas further down, which are
// not members of the fixture, use dir and picture().
class DiffVec : public ::testing::Test {
public:
    SigContext_ context{};
    ts::TempDir dir;

    void SetUp() override { ts::useEngineTunables(&context); }

    // The result of one fill, copied out of the engine's vector so that it can be compared after
    // that vector has been released. vec stays empty unless status is SIG_OK.
    struct Filled {
        SigStatus_ status;
        std::vector<double> vec;
        SigHistogram_ histogram;
    };

    // Runs one file through the engine with a new vector and a cleared histogram, so several fills
    // in one test do not affect each other.
    Filled fill(const std::string &path)
    {
        Filled out{};
        SigDiffVec_ diffvec;
        sig_diffvec_init(&diffvec);
        sig_histogram_clear(&context, &out.histogram);
        out.status = sig_fill_diffvec_from_file(&context, &diffvec, &out.histogram, path.c_str());
        if (out.status == SIG_OK)
            out.vec.assign(diffvec.vec, diffvec.vec + diffvec.sizeof_vec);
        // Runs after a failure as well as a success, and must follow the copy above, which reads
        // the memory that diffvec owns.
        sig_diffvec_release(&context, &diffvec);
        return out;
    }

    // Writes a picture into the test's own folder and returns its path. It uses EXPECT and not
    // ASSERT because the ASSERT macros return without a value and so fit only void functions.
    std::string picture(const std::string &name, int w, int h, const ts::PixelFunction &pixel,
                        ts::Format format = ts::Format::Png)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(ts::writePicture(path, w, h, format, pixel));
        return path;
    }
};

// ------------------------------------------------- against the reference

struct ReferenceCase {
    const char *name;
    int width, height;
    unsigned seed;
    int block;
};

// Adds parameters to the existing fixture, so these tests share its SetUp and helpers with the
// plain TEST_F ones.
class DiffVecReference : public DiffVec, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(DiffVecReference, MatchesThePlainDefinition)
{
    const ReferenceCase &c = GetParam();
    // PNG is lossless, so the reference and the engine start from the same pixels and a mismatch
    // comes from the computation.
    const std::string path = picture("ref.png", c.width, c.height, ts::blocks(c.seed, c.block));
    Reference reference{context, 0, 0, {}};
    ASSERT_TRUE(reference.load(path));
    const std::vector<double> expected = reference.differences();
    const Filled filled = fill(path);
    ASSERT_EQ(filled.status, SIG_OK);
    // The sizes must agree before the loop, which indexes both vectors by the length of the
    // expected one.
    ASSERT_EQ(filled.vec.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(filled.vec[i], expected[i], 1e-9) << "difference " << i;
}

// The first four sizes have a side below 100 and are not cropped. The last two are: at 5 % a side,
// 150 x 120 loses 7 columns and 6 rows at each end and becomes 136 x 108, and 101 x 257 becomes 91
// x 231.
INSTANTIATE_TEST_SUITE_P(Sizes, DiffVecReference,
                         ::testing::Values(ReferenceCase{"OnePixel", 1, 1, 1, 1},
                                           ReferenceCase{"TwoByFive", 2, 5, 2, 1},
                                           ReferenceCase{"ThinStrip", 120, 3, 3, 2},
                                           ReferenceCase{"SmallUncropped", 37, 23, 4, 3},
                                           ReferenceCase{"CroppedSquare", 150, 120, 5, 7},
                                           ReferenceCase{"CroppedTall", 101, 257, 6, 5}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------ known pictures

TEST_F(DiffVec, CropOfA1000By800MapKeeps900By720)
{
    std::vector<std::uint8_t> pixels(1000 * 800, 128);
    // The map only points at the vector's bytes, so pixels must live as long as map is in use.
    SigLumaMap_ map{1000, 800, pixels.size(), pixels.data()};
    std::uint32_t first, last;
    ASSERT_EQ(sig_crop_axis(&context, &map, SIG_AXIS_COLUMNS, &first, &last), 0);
    EXPECT_EQ(first, 50u);
    EXPECT_EQ(last, 949u);
    // The rows are still measured on all 800 lines: finding the columns' range above did not
    // shrink the map. 799 x 0.05 = 39.95 rounds to 40, hence 40 and 799 - 40 = 759.
    ASSERT_EQ(sig_crop_axis(&context, &map, SIG_AXIS_ROWS, &first, &last), 0);
    EXPECT_EQ(first, 40u);
    EXPECT_EQ(last, 759u);
}

// The engine's barrier (5) lies above the whole luminance total, so that no
// line reaches it: any map but a black one is cropped as far as the ratio
// allows (5 % of each side), however its light is spread.
TEST_F(DiffVec, BarrierAboveTheTotalCropsAsFarAsTheRatioAllowsUnlessBlack)
{
    // A lit pixel at x, y and the size expected after the crop; a negative x leaves the map black.
    // For 200 x 120 the cuts are round(9.95) = 10 and round(5.95) = 6 at each end, which leaves
    // 180 x 108.
    struct Lit {
        const char *name;
        int x, y;
        std::uint32_t width, height;
    };
    for (const Lit lit : {Lit{"Black", -1, -1, 200, 120}, Lit{"OneCornerPixel", 0, 0, 180, 108},
                          Lit{"OneMiddlePixel", 100, 60, 180, 108}}) {
        std::vector<std::uint8_t> pixels(200 * 120, 0);
        if (lit.x >= 0)
            pixels[lit.x + 200 * lit.y] = 1;
        SigLumaMap_ map{200, 120, pixels.size(), pixels.data()};
        std::uint32_t first, last;
        ASSERT_EQ(sig_crop_axis(&context, &map, SIG_AXIS_COLUMNS, &first, &last), 0);
        EXPECT_EQ(last - first + 1, lit.width) << lit.name;
        // Must come after the single-axis check, since it changes the map's width and height, and
        // the check expects a range measured on the full 200 columns.
        ASSERT_EQ(sig_crop_map(&context, &map), SIG_OK);
        EXPECT_EQ(map.map_width, lit.width) << lit.name;
        EXPECT_EQ(map.map_height, lit.height) << lit.name;
    }
}

TEST_F(DiffVec, NarrowOrBlackMapsAreNotCropped)
{
    std::vector<std::uint8_t> grey(99 * 400, 128), black(400 * 400, 0);
    SigLumaMap_ narrow{99, 400, grey.size(), grey.data()};
    SigLumaMap_ dark{400, 400, black.size(), black.data()};
    std::uint32_t first, last;
    // The 400 rows are enough, but each is only 99 pixels long, so the axis is skipped. The result
    // 1 tells this apart from the 0 of the black map below, which is examined and found to need no
    // cut. In both cases first and last still cover the whole axis.
    EXPECT_EQ(sig_crop_axis(&context, &narrow, SIG_AXIS_ROWS, &first, &last), 1);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 399u);
    EXPECT_EQ(sig_crop_axis(&context, &dark, SIG_AXIS_COLUMNS, &first, &last), 0);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 399u);
}

TEST_F(DiffVec, CropRatioOfOneHalfKeepsTheWholeAxis)
{
    // With 100 lines, 99 x 0.5 = 49.5 rounds to 50, so cutting both ends to the limit would give
    // first = 50 and last = 49, an empty range. The engine must then keep all 100 lines.
    sig_set_max_cropping_ratio(&context, 0.5);
    std::vector<std::uint8_t> grey(100 * 100, 128);
    SigLumaMap_ map{100, 100, grey.size(), grey.data()};
    std::uint32_t first, last;
    ASSERT_EQ(sig_crop_axis(&context, &map, SIG_AXIS_ROWS, &first, &last), 0);
    // Checked separately because both are unsigned: a crossed range would make last - first wrap
    // round to a huge number.
    EXPECT_LE(first, last);
    EXPECT_EQ(last - first, 99u);
}

TEST_F(DiffVec, UniformPicturesGiveAllZeroDifferences)
{
    // The single pixel is the smallest case: all grid points fall on it, yet the vector must have
    // its full length.
    for (const auto &[name, w, h, colour] : {std::tuple{"black.png", 300, 200, ts::Rgb{0, 0, 0}},
                                             std::tuple{"dot.png", 1, 1, ts::Rgb{200, 10, 90}}}) {
        const Filled filled = fill(picture(name, w, h, ts::solid(colour)));
        ASSERT_EQ(filled.status, SIG_OK) << name;
        EXPECT_EQ(filled.vec, std::vector<double>(kVectorLength, 0.0)) << name;
    }
}

TEST_F(DiffVec, HistogramCountsEveryPixelBeforeTheCrop)
{
    const Filled filled = fill(picture("wide.png", 2000, 1000, ts::solid({10, 20, 30})));
    ASSERT_EQ(filled.status, SIG_OK);
    // 2000 x 1000 pixels. At 5 % a side the crop would leave 1800 x 900, or 1620000, so a count
    // taken after it would show here and in the channel counts.
    EXPECT_EQ(filled.histogram.sizeof_pixels, 2000000u);
    EXPECT_EQ(filled.histogram.sizeof_panels, 3);
    EXPECT_EQ(filled.histogram.valueCount[0][10], 2000000);
    EXPECT_EQ(filled.histogram.valueCount[1][20], 2000000);
    EXPECT_EQ(filled.histogram.valueCount[2][30], 2000000);
    // Three panels are in use for red, green and blue, so the fourth must stay as the clearing
    // left it.
    EXPECT_EQ(filled.histogram.valueCount[3][0], 0);
}

TEST_F(DiffVec, PaletteAndTrueColourWithTheSameColoursAgree)
{
    const auto pixel = ts::blocks(11, 9);
    const std::string truecolour = picture("true.png", 90, 70, pixel);
    const std::string palette = dir.file("palette.png");
    ASSERT_TRUE(ts::writePalettePicture(palette, 90, 70, ts::Format::Png, pixel));
    const Filled a = fill(truecolour), b = fill(palette);
    ASSERT_EQ(a.status, SIG_OK);
    ASSERT_EQ(b.status, SIG_OK);
    // Compared exactly, without a tolerance: the same colours must lead to the same arithmetic,
    // however the pixels are stored.
    EXPECT_EQ(a.vec, b.vec);
    EXPECT_EQ(std::memcmp(&a.histogram, &b.histogram, sizeof a.histogram), 0);
}

TEST_F(DiffVec, SamePixelsInLosslessFormatsGiveIdenticalVectors)
{
    const auto pixel = ts::gradient(160, 130);
    const Filled png = fill(picture("g.png", 160, 130, pixel, ts::Format::Png));
    ASSERT_EQ(png.status, SIG_OK);
    // JPEG is left out because it is lossy and would change the pixels before the engine sees
    // them.
    for (const auto &[name, format] : {std::pair{"g.bmp", ts::Format::Bmp}, std::pair{"g.tiff", ts::Format::Tiff}}) {
        const Filled other = fill(picture(name, 160, 130, pixel, format));
        ASSERT_EQ(other.status, SIG_OK) << name;
        EXPECT_EQ(other.vec, png.vec) << name;
    }
}

// --------------------------------------------------------------- loading

TEST_F(DiffVec, LoaderFindsTheReaderByExtensionOrLeadingBytes)
{
    const auto pixel = ts::gradient(64, 48);
    picture("upper.JPG", 64, 48, pixel, ts::Format::Jpeg);
    picture("jpeg-named.png", 64, 48, pixel, ts::Format::Jpeg);
    picture("gif-named.tif", 64, 48, pixel, ts::Format::Gif);
    picture("png-named.dat", 64, 48, pixel, ts::Format::Png);
    picture("upper.HEIF", 64, 48, pixel, ts::Format::Heif);
    picture("webp-named.png", 64, 48, pixel, ts::Format::Webp);
    picture("heic-named.jpg", 64, 48, pixel, ts::Format::Heif);
    picture("avif-named.dat", 64, 48, pixel, ts::Format::Avif);
    // The names cover an extension in capitals that fits the content, an extension that belongs to
    // another format, and one that names no picture format. In the last two cases the content has
    // to decide.
    for (const char *name : {"upper.JPG", "jpeg-named.png", "gif-named.tif", "png-named.dat", "upper.HEIF",
                             "webp-named.png", "heic-named.jpg", "avif-named.dat"}) {
        gdImagePtr image = sig_load_picture(&context, dir.file(name).c_str());
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(gdImageSX(image), 64);
        gdImageDestroy(image);
    }
}

struct CutJpeg {
    const char *name;
    // The share of the file kept.
    double kept;
    bool loads;
};

class DiffVecCutJpeg : public DiffVec, public ::testing::WithParamInterface<CutJpeg> {};

// libgd pads a JPEG that ends early with grey; such a picture is refused, by
// its extension's reader and by its leading bytes alike. Data past the end of
// a complete picture changes nothing.
TEST_P(DiffVecCutJpeg, LoadsOnlyWhenThePictureIsComplete)
{
    const std::string whole = ts::encodedPicture(320, 240, ts::Format::Jpeg, ts::blocks(3, 16));
    // The conversion drops the fraction, so 0.999 removes at least one byte from any file that is
    // not empty: 10000 bytes become 9990. A share above 1 is filled up with zero bytes, while
    // exactly 1 takes the substr branch and keeps the whole file.
    const auto length = static_cast<std::size_t>(static_cast<double>(whole.size()) * GetParam().kept);
    const std::string bytes = GetParam().kept > 1 ? whole + std::string(length - whole.size(), '\0')
                                                  : whole.substr(0, length);
    for (const char *name : {"cut.jpg", "cut-jpeg-named.png"}) {
        ASSERT_TRUE(ts::writeBytes(dir.file(name), bytes));
        gdImagePtr image = sig_load_picture(&context, dir.file(name).c_str());
        EXPECT_EQ(image != nullptr, GetParam().loads) << name;
        if (image != nullptr)
            gdImageDestroy(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, DiffVecCutJpeg,
                         ::testing::Values(CutJpeg{"FivePercent", 0.05, false}, CutJpeg{"Half", 0.5, false},
                                           CutJpeg{"AllButTheLastBytes", 0.999, false},
                                           CutJpeg{"Whole", 1.0, true}, CutJpeg{"TrailingBytes", 1.5, true}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DiffVec, PicturesUpToTheLimitAreSigned)
{
    // The limit itself is allowed; the bad inputs below use 10001 for either side to show where
    // refusal begins.
    EXPECT_EQ(fill(picture("limit.png", 10000, 10000, ts::solid({1, 2, 3}))).status, SIG_OK);
    EXPECT_EQ(fill(picture("long.png", 1, 10000, ts::solid({1, 2, 3}))).status, SIG_OK);
}

// make builds the file and returns its path. It is a function because the table is set up before a
// fixture, and with it a folder to write in, exists.
struct BadInput {
    const char *name;
    std::function<std::string(DiffVec &)> make;
    SigStatus_ status;
};

class DiffVecBadInput : public DiffVec, public ::testing::WithParamInterface<BadInput> {};

// Each failure says why: the reason goes on to the user.
TEST_P(DiffVecBadInput, FailsWithItsReason)
{
    const std::string path = GetParam().make(*this);
    const Filled filled = fill(path);
    EXPECT_EQ(filled.status, GetParam().status);
}

// Writes a complete picture, then replaces it by its first keptBytes bytes. If the picture were no
// longer than that, substr would return all of it and the file would not be cut, so keptBytes must
// stay below the encoded size.
std::string truncated(DiffVec &test, const std::string &name, ts::Format format, std::size_t keptBytes)
{
    const std::string path = test.dir.file(name);
    EXPECT_TRUE(ts::writePicture(path, 300, 200, format, ts::blocks(3, 10)));
    EXPECT_TRUE(ts::writeBytes(path, ts::readBytes(path).substr(0, keptBytes)));
    return path;
}

// A byte changed in the middle of the compressed pixels: the chunk's check
// sum no longer holds, and libpng refuses the file before its end.
std::string damagedPng(DiffVec &test)
{
    const std::string path = test.dir.file("damaged.png");
    std::string bytes = ts::encodedPicture(300, 200, ts::Format::Png, ts::blocks(3, 10));
    // XOR with a value other than 0 changes the byte whatever it was, while the file keeps its
    // length, so the expected reason is damage and not a missing end.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    EXPECT_TRUE(ts::writeBytes(path, bytes));
    return path;
}

// The seven-byte file is the PNG signature without its eighth and last byte, so it does not count
// as a PNG despite its name. The rows for cut files tell SIG_CUT_SHORT, where a picture was
// recognised but ended early, from SIG_NOT_A_PICTURE.
INSTANTIATE_TEST_SUITE_P(
    Files, DiffVecBadInput,
    ::testing::Values(
        BadInput{"EmptyFile", [](DiffVec &fixture) { ts::writeBytes(fixture.dir.file("empty.jpg"), ""); return fixture.dir.file("empty.jpg"); },
                 SIG_NOT_A_PICTURE},
        BadInput{"SevenBytes", [](DiffVec &fixture) { ts::writeBytes(fixture.dir.file("seven.png"), "\x89PNG\r\n\x1a"); return fixture.dir.file("seven.png"); },
                 SIG_NOT_A_PICTURE},
        BadInput{"TextNamedJpg", [](DiffVec &fixture) { ts::writeBytes(fixture.dir.file("text.jpg"), "just some words, not a picture\n"); return fixture.dir.file("text.jpg"); },
                 SIG_NOT_A_PICTURE},
        BadInput{"JpegCutInItsHeader", [](DiffVec &fixture) { return truncated(fixture, "cut.jpg", ts::Format::Jpeg, 100); },
                 SIG_CUT_SHORT},
        // libjpeg would fill the missing rows with grey: a picture that is
        // not all there is not signed.
        BadInput{"JpegCutInItsPixelData", [](DiffVec &fixture) { return truncated(fixture, "half.jpg", ts::Format::Jpeg, 4000); },
                 SIG_CUT_SHORT},
        BadInput{"TruncatedPng", [](DiffVec &fixture) { return truncated(fixture, "cut.png", ts::Format::Png, 2000); }, SIG_CUT_SHORT},
        BadInput{"TruncatedPngNamedJpg", [](DiffVec &fixture) { return truncated(fixture, "cut-png.jpg", ts::Format::Png, 2000); },
                 SIG_CUT_SHORT},
        BadInput{"PngWithADamagedByte", damagedPng, SIG_DAMAGED},
        // The WebP reader takes the whole file before it decodes: a file cut
        // short looks to it like any other it cannot decode.
        BadInput{"WebpCutHalfWay", [](DiffVec &fixture) { return truncated(fixture, "cut.webp", ts::Format::Webp, 1000); },
                 SIG_DAMAGED},
        BadInput{"DirectoryNamedPng", [](DiffVec &fixture) { mkdir(fixture.dir.file("x.png").c_str(), 0700); return fixture.dir.file("x.png"); },
                 SIG_UNREADABLE},
        // No reader is chosen by these formats' leading bytes.
        BadInput{"BmpNamedDat", [](DiffVec &fixture) { return fixture.picture("bmp.dat", 40, 30, ts::gradient(40, 30), ts::Format::Bmp); },
                 SIG_NOT_A_PICTURE},
        BadInput{"TiffWithoutExtension", [](DiffVec &fixture) { return fixture.picture("tiff", 40, 30, ts::gradient(40, 30), ts::Format::Tiff); },
                 SIG_NOT_A_PICTURE},
        BadInput{"Missing", [](DiffVec &fixture) { return fixture.dir.file("missing.png"); }, SIG_UNREADABLE},
        BadInput{"TooWide", [](DiffVec &fixture) { return fixture.picture("wide.png", 10001, 50, ts::solid({5, 5, 5})); }, SIG_TOO_LARGE},
        BadInput{"TooTall", [](DiffVec &fixture) { return fixture.picture("tall.gif", 1, 10001, ts::solid({5, 5, 5}), ts::Format::Gif); },
                 SIG_TOO_LARGE}),
    [](const auto &instance) { return std::string(instance.param.name); });

// Size limits the luminance map cannot hold are refused, so that with the
// limits at their largest a header that lies is still refused for its size,
// with the size it declares, before a single row is read.
TEST_F(DiffVec, LyingHeaderAtTheLargestLimitsIsTooLarge)
{
    EXPECT_EQ(sig_set_max_width(&context, 65535), -1);
    EXPECT_EQ(sig_set_max_height(&context, 65535), -1);
    ASSERT_EQ(sig_set_max_width(&context, kSigLargestSide), 0);
    ASSERT_EQ(sig_set_max_height(&context, kSigLargestSide), 0);
    // Named as a PNG too, so that it is read by its leading bytes.
    for (const char *name : {"lying.jpg", "lying.png"}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(ts::writeDeclaringSize(path, ts::Format::Jpeg, 50000, 50000)) << name;
        SigPictureFile_ file;
        ASSERT_EQ(sig_picture_file_open(path.c_str(), &file), SIG_OK);
        SigDiffVec_ diffvec;
        SigHistogram_ histogram;
        sig_histogram_clear(&context, &histogram);
        // Receives the declared size even though the call fails, so that the caller can name it.
        // It starts at zero, so the values checked below must come from the call.
        SigPictureSize_ size{};
        EXPECT_EQ(sig_fill_diffvec_from_open_file_visiting(&context, &diffvec, &histogram, &file, nullptr, &size),
                  SIG_TOO_LARGE)
            << name;
        EXPECT_EQ(size.width, 50000u) << name;
        EXPECT_EQ(size.height, 50000u) << name;
        sig_diffvec_release(&context, &diffvec);
        sig_picture_file_close(&file);
    }
}

// A read that fails is no fault of the picture's: a folder's descriptor
// refuses every read, whatever reader the name picks.
TEST_F(DiffVec, AFailingReadIsUnreadable)
{
    for (const char *name : {"folder.jpg", "folder.png", "folder"}) {
        const std::string path = dir.file(name);
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(descriptor, 0);
        constexpr std::uint64_t kClaimedSize = 4096;
        // Filled in by hand instead of through sig_picture_file_open, so that the failure is met
        // while reading. Opening a folder read-only succeeds; it is read() on it that the system
        // refuses.
        const SigPictureFile_ file{descriptor, name, kClaimedSize};
        SigDiffVec_ diffvec;
        SigHistogram_ histogram;
        sig_histogram_clear(&context, &histogram);
        EXPECT_EQ(sig_fill_diffvec_from_open_file_visiting(&context, &diffvec, &histogram, &file, nullptr, nullptr),
                  SIG_UNREADABLE)
            << name;
        sig_diffvec_release(&context, &diffvec);
        ::close(descriptor);
    }
}

// ------------------------------------------------------- declared size

struct DeclaredCase {
    const char *name;
    std::string bytes;
    int status;
    std::uint32_t width, height;
};

// Called while the parameter table is built, outside any fixture, so it needs a folder of its own.
// The bytes are read into the returned string before scratch is destroyed.
std::string declaring(ts::Format format, std::uint32_t width, std::uint32_t height)
{
    ts::TempDir scratch;
    EXPECT_TRUE(ts::writeDeclaringSize(scratch.file("bomb"), format, width, height));
    return ts::readBytes(scratch.file("bomb"));
}

class DeclaredSize : public DiffVec, public ::testing::WithParamInterface<DeclaredCase> {};

TEST_P(DeclaredSize, ReadFromTheFixedHeaderFields)
{
    // The name has no extension, so only the bytes can tell the format.
    const std::string path = dir.file("file");
    ASSERT_TRUE(ts::writeBytes(path, GetParam().bytes));
    std::uint32_t width = 0, height = 0;
    EXPECT_EQ(sig_declared_size(path.c_str(), &width, &height), GetParam().status);
    if (GetParam().status == 0) {
        EXPECT_EQ(width, GetParam().width);
        EXPECT_EQ(height, GetParam().height);
    }
}

// An OS/2 BMP: file header, then a 12-byte info header with 16-bit sizes.
std::string coreBmp(std::uint16_t width, std::uint16_t height)
{
    // The explicit length is needed because the literal contains zero bytes, at which a string
    // made from the pointer alone would end. The pixel offset 0x1a is 26, the 14 bytes of the file
    // header plus the 12 of the info header.
    std::string bytes("BM\x20\0\0\0\0\0\0\0\x1a\0\0\0\x0c\0\0\0", 18);
    // Each value is written low byte first, as BMP stores it: 500 is 0x01F4 and becomes F4 01.
    for (const std::uint16_t value : {width, height}) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    // One colour plane and 24 bits per pixel complete the info header; two more bytes follow it.
    return bytes + std::string("\x01\0\x18\0\0\0", 6);
}

// A BMP whose rows run top to bottom declares a negative height.
std::string topDownBmp()
{
    std::string bytes = declaring(ts::Format::Bmp, 300, 0);
    const std::int32_t height = -200;
    // The height is at offset 22, after the 14-byte file header, the 4-byte header size and the
    // 4-byte width. The copy uses the machine's byte order, which matches the file's on a
    // little-endian machine. The reader must report 200, the height without its sign.
    std::memcpy(&bytes[22], &height, sizeof height);
    return bytes;
}

// The BMP width of 70000 does not fit in 16 bits, so it shows that the newer header is read with
// wider fields than the old one. The short GIF has 7 bytes, while its size fields take up bytes 6
// to 9. A PNG gives -1 here although its header is well formed up to the size.
INSTANTIATE_TEST_SUITE_P(
    Headers, DeclaredSize,
    ::testing::Values(DeclaredCase{"GifScreen", declaring(ts::Format::Gif, 40000, 30000), 0, 40000, 30000},
                      DeclaredCase{"Bmp", declaring(ts::Format::Bmp, 70000, 30000), 0, 70000, 30000},
                      DeclaredCase{"TopDownBmp", topDownBmp(), 0, 300, 200},
                      DeclaredCase{"OldBmp", coreBmp(500, 400), 0, 500, 400},
                      DeclaredCase{"Png", declaring(ts::Format::Png, 40000, 30000), -1, 0, 0},
                      DeclaredCase{"ShortGif", "GIF89a\x10", -1, 0, 0},
                      DeclaredCase{"Empty", "", -1, 0, 0}),
    [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
