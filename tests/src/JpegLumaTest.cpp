// JPEG read straight through libjpeg against libgd's reader of the same file:
// the same luminance map, colour counts, rows and signature for every kind of
// JPEG libgd reads, the same recovery from damaged data, and the refusals.

#include "src/differences.h"
#include "src/jpeg_luma.h"
#include "src/signature.h"
#include "tests/support/EngineTunables.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

namespace ts = testsupport;

namespace {

// ------------------------------------------------------------- fixtures

// How libjpeg's compressor stores a fixture.
struct Encoding {
    J_COLOR_SPACE input;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    J_COLOR_SPACE stored; // the colour space in the file
    // Overrides the choice jpeg_set_colorspace makes from the stored space, so a CMYK file can be
    // written without the marker.
    bool adobeMarker = true;
    bool progressive = false;
    // Restart markers are placed after this many rows of coding units, not pixel rows; 0 writes
    // none.
    unsigned restartRows = 0;
    bool fullChroma = false; // no subsampling
};

// Meant for the compressor's input space only, where it sets the samples per pixel. JCS_YCCK has
// four components but would get 3 here, so the stored space must not be passed in.
int componentsOf(J_COLOR_SPACE space)
{
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// Coloured blocks with a gradient over them: edges and smooth areas, every
// channel different.
std::uint8_t sampleAt(int x, int y, int channel)
{
    // Channels 0 to 2 start from the block colour; channel 3, a plain gradient, is reached only by
    // four-component input.
    const ts::Rgb block = ts::blocks(7, 9)(x, y);
    const int values[] = {block.r, block.g, block.b, (x * 5 + y * 3) & 0xFF};
    // The mask wraps the sum instead of capping it: a block value of 250 at x = 10, y = 0 gives
    // 260 and is stored as 4. The wrap adds further hard edges inside a block.
    return static_cast<std::uint8_t>((values[channel] + x + 2 * y) & 0xFF);
}

// Encodes the sampleAt pattern in memory and returns the whole file as bytes. The order of the
// libjpeg calls matters, because each setup helper overwrites fields the earlier ones set; the
// per-fixture changes therefore come after the defaults and the colour space.
std::string compressed(int width, int height, const Encoding &encoding)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard handler ends the process on a fatal error, so an encoding libjpeg rejects stops
    // the test program instead of returning a partial file.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the output itself and grows it as needed;
    // the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    const int components = componentsOf(encoding.input);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = encoding.input;
    // Reads in_color_space to pick its defaults, so the input description above must be complete
    // by now.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, encoding.stored);
    // Must follow jpeg_set_colorspace, which sets this flag itself.
    info.write_Adobe_marker = encoding.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, 85, TRUE);
    // The scan script is built from the component count and the stored colour space, so both must
    // already be final.
    if (encoding.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = static_cast<int>(encoding.restartRows);
    // For YCbCr, jpeg_set_colorspace gives the first component 2 x 2 sampling and the chroma 1 x
    // 1. Setting every factor to 1 stores all the components at full resolution.
    if (encoding.fullChroma)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // One row of interleaved samples, reused for each scanline: with three components, pixel x
    // starts at index 3 * x.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x) * components + c] = sampleAt(x, y, c);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last data and stores the final address and length in buffer and size; neither
    // may be used before this call.
    jpeg_finish_compress(&info);
    // Releases the compressor's own memory but not the output buffer, which is copied and freed
    // below.
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

// ------------------------------------------------- the two readers' output

// What a reader made of a file: the map, the counts and every row it showed.
struct Read {
    // Stays in force until a fill returns its own status.
    SigStatus_ status = SIG_UNREADABLE;
    std::vector<std::uint8_t> map;
    // The width is first set by the visitor's size call and replaced by the map's after a
    // successful read. The height comes from the map alone, so it stays 0 after a failure.
    std::uint32_t width = 0, height = 0;
    SigHistogram_ histogram{};
    // Three bytes per pixel, rows joined without padding.
    std::vector<std::uint8_t> rows;
    std::uint32_t rowsSeen = 0;
};

// Row callback of the visitor. It takes the row length from read->width, so rememberSize has to
// run first; with a width of 0 nothing would be copied.
void rememberRow(const std::uint8_t *rgb, std::uint32_t y, void *user)
{
    auto *read = static_cast<Read *>(user);
    // The count of rows seen so far is also the index expected next, so a skipped, repeated or
    // reordered row fails here.
    EXPECT_EQ(y, read->rowsSeen) << "rows arrive top to bottom";
    read->rows.insert(read->rows.end(), rgb, rgb + 3 * static_cast<std::size_t>(read->width));
    ++read->rowsSeen;
}

// Size callback of the visitor. After a refused read, a width that is still 0 shows that it was
// not called.
void rememberSize(std::uint32_t width, std::uint32_t, void *user)
{
    static_cast<Read *>(user)->width = width;
}

// Runs one reader under the conditions shared by both: a cleared histogram, an empty map and a
// visitor that records into the result. The fill receives pointers to locals, so it must not keep
// them after returning.
template <typename Fill>
Read readWith(const SigContext_ &context, Fill fill)
{
    Read read;
    sig_histogram_clear(&context, &read.histogram);
    const SigRowVisitor_ visitor{rememberSize, rememberRow, &read};
    // Zeroed because the release below also runs when a fill fails before it has touched the map.
    SigLumaMap_ map{};
    read.status = fill(&map, &read.histogram, &visitor);
    if (read.status == SIG_OK) {
        // Copied out here because the pixels are gone once the map is released.
        read.map.assign(map.map_pixels, map.map_pixels + map.sizeof_pixels);
        read.width = map.map_width;
        read.height = map.map_height;
    }
    // The map is the caller's, whatever the reader made of the file.
    sig_luma_map_release(&map);
    return read;
}

// Reads through the engine's own JPEG reader. A file that can't be opened gives SIG_UNREADABLE;
// otherwise the reader's status is passed on unchanged.
Read readStraight(const SigContext_ &context, const std::string &path)
{
    return readWith(context, [&](SigLumaMap_ *map, SigHistogram_ *histogram, const SigRowVisitor_ *visitor) {
        SigPictureFile_ file;
        if (sig_picture_file_open(path.c_str(), &file) != SIG_OK)
            return SIG_UNREADABLE;
        SigFileSource_ source;
        // The source works on the open descriptor, so the file must stay open until the fill has
        // returned.
        sig_file_source_init(&source, file.descriptor, file.read_limit);
        const SigStatus_ status = sig_jpeg_fill_luma(&context, &source, map, histogram, visitor);
        sig_picture_file_close(&file);
        return status;
    });
}

// The reference read: libgd decodes the whole picture first, then the engine's picture fill turns
// it into a map, counts and rows. Any decoding failure becomes SIG_DAMAGED, so this path can't
// tell one kind of damage from another.
Read readWithLibgd(const SigContext_ &context, const std::string &path)
{
    return readWith(context, [&](SigLumaMap_ *map, SigHistogram_ *histogram, const SigRowVisitor_ *visitor) {
        FILE *file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return SIG_UNREADABLE;
        gdImagePtr picture = gdImageCreateFromJpeg(file);
        std::fclose(file);
        if (picture == nullptr)
            return SIG_DAMAGED;
        const SigStatus_ status = sig_fill_luma_from_picture(picture, map, histogram, visitor);
        gdImageDestroy(picture);
        return status;
    });
}

// Field by field: the record's tail padding holds no counts.
bool sameCounts(const SigHistogram_ &a, const SigHistogram_ &b)
{
    return a.sizeof_pixels == b.sizeof_pixels && a.sizeof_panels == b.sizeof_panels
        && std::memcmp(a.valueCount, b.valueCount, sizeof a.valueCount) == 0;
}

// The two status checks are fatal to this helper only: on failure it returns at once, and the
// calling test goes on.
void expectSameRead(const Read &straight, const Read &libgd)
{
    ASSERT_EQ(straight.status, SIG_OK);
    ASSERT_EQ(libgd.status, SIG_OK);
    EXPECT_EQ(straight.width, libgd.width);
    EXPECT_EQ(straight.height, libgd.height);
    EXPECT_TRUE(straight.map == libgd.map) << "luminance maps differ";
    EXPECT_TRUE(sameCounts(straight.histogram, libgd.histogram)) << "counts differ";
    // The visitor must have been shown each row once, not just have received matching bytes.
    EXPECT_EQ(straight.rowsSeen, straight.height);
    EXPECT_TRUE(straight.rows == libgd.rows) << "rows shown to the visitor differ";
}

// Computes a signature from pixels alone, through the difference vector. An empty result means
// that one of the two steps failed. The pixels are taken by value because the map record needs a
// pointer it may write through.
std::vector<std::int8_t> signatureOfMap(const SigContext_ &context, std::vector<std::uint8_t> pixels,
                                        std::uint32_t width, std::uint32_t height)
{
    // Borrows the vector's memory, so this map must not be passed to sig_luma_map_release.
    SigLumaMap_ map{width, height, pixels.size(), pixels.data()};
    SigDiffVec_ diffvec;
    sig_diffvec_init(&diffvec);
    SigSignature_ signature;
    sig_signature_init(&context, &signature);
    std::vector<std::int8_t> out;
    // The signature is filled only if the difference vector was, and both records are released
    // below in either case.
    if (sig_fill_diffvec_from_map(&context, &map, &diffvec) == SIG_OK
        && sig_fill_signature_from_diffvec(&context, &signature, &diffvec) == SIG_OK)
        out.assign(signature.vec, signature.vec + signature.sizeof_vec);
    sig_diffvec_release(&context, &diffvec);
    sig_signature_release(&context, &signature);
    return out;
}

// The file signed as the engine signs it has the signature of the reference
// read's map and its counts.
void expectSignedLike(const SigContext_ &context, const std::string &path, const Read &reference)
{
    SigSignature_ signature;
    sig_signature_init(&context, &signature);
    SigHistogram_ histogram;
    sig_histogram_clear(&context, &histogram);
    ASSERT_EQ(sig_fill_signature_from_file(&context, &signature, &histogram, path.c_str()), SIG_OK) << path;
    // Copied before the release, since signature.vec belongs to the signature record.
    const std::vector<std::int8_t> fromFile(signature.vec, signature.vec + signature.sizeof_vec);
    sig_signature_release(&context, &signature);
    EXPECT_EQ(fromFile, signatureOfMap(context, reference.map, reference.width, reference.height)) << path;
    EXPECT_TRUE(sameCounts(histogram, reference.histogram)) << path;
}

// Gives each test its own context and its own temporary folder, so limits changed or files written
// by one test don't reach another.
class JpegLuma : public ::testing::Test {
public:
    SigContext_ context{};
    ts::TempDir dir;

    void SetUp() override { ts::useEngineTunables(&context); }

    // Writes the bytes under the given name and returns the full path. A failed write is recorded
    // as a test failure, but the path is still returned.
    std::string file(const std::string &name, const std::string &bytes)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(ts::writeBytes(path, bytes));
        return path;
    }
};

// --------------------------------------------------- every kind of JPEG

struct KindCase {
    const char *name;
    // A function rather than the bytes themselves, so a fixture is encoded when its test runs and
    // not when the suite is registered.
    std::function<std::string()> bytes;
    // Lets GoogleTest show the case by its name instead of dumping the record's raw bytes.
    friend void PrintTo(const KindCase &c, std::ostream *out) { *out << c.name; }
};

class JpegKinds : public JpegLuma, public ::testing::WithParamInterface<KindCase> {};

// The straight reader's map, counts and rows equal those from libgd's reader,
// and the file's signature (as the engine computes it) equals the signature
// of libgd's map.
TEST_P(JpegKinds, ReadLikeLibgd)
{
    const std::string path = file("kind.jpg", GetParam().bytes());
    const Read straight = readStraight(context, path);
    const Read libgd = readWithLibgd(context, path);
    expectSameRead(straight, libgd);

    expectSignedLike(context, path, libgd);
}

// With 2 x 2 chroma sampling a coding unit covers 16 x 16 pixels: 173 = 10 * 16 + 13 and 131 = 8 *
// 16 + 3, so the last column and the last row of units are both partly filled.
constexpr int kWidth = 173, kHeight = 131; // odd sides: partial blocks at the edges

// The braces fill Encoding by position: input, stored, Adobe marker, progressive, restart rows,
// full chroma. A new field placed between these would silently shift the meaning of the cases.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegKinds,
    ::testing::Values(
        KindCase{"BaselineByLibgd", [] { return ts::encodedPicture(kWidth, kHeight, ts::Format::Jpeg, ts::blocks(3, 7), 90); }},
        KindCase{"BaselineSubsampled", [] { return compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr}); }},
        KindCase{"BaselineFullChroma", [] { return compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, false, 0, true}); }},
        KindCase{"Progressive", [] { return compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, true}); }},
        KindCase{"Greyscale", [] { return compressed(kWidth, kHeight, {JCS_GRAYSCALE, JCS_GRAYSCALE}); }},
        KindCase{"ProgressiveGreyscale", [] { return compressed(kWidth, kHeight, {JCS_GRAYSCALE, JCS_GRAYSCALE, true, true}); }},
        KindCase{"CmykAdobe", [] { return compressed(kWidth, kHeight, {JCS_CMYK, JCS_CMYK}); }},
        KindCase{"CmykWithoutAdobeMarker", [] { return compressed(kWidth, kHeight, {JCS_CMYK, JCS_CMYK, false}); }},
        KindCase{"Ycck", [] { return compressed(kWidth, kHeight, {JCS_CMYK, JCS_YCCK}); }},
        KindCase{"RestartMarkers", [] { return compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, false, 1}); }},
        KindCase{"OnePixel", [] { return compressed(1, 1, {JCS_RGB, JCS_YCbCr}); }}),
    [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------- damaged files

// The first byte of the entropy-coded data of the first scan.
std::size_t scanDataStart(const std::string &bytes)
{
    const std::size_t sos = bytes.find("\xFF\xDA");
    EXPECT_NE(sos, std::string::npos);
    // The two bytes after the marker hold the header's length, high byte first, and count
    // themselves. A three-component scan header has length 12, so its data starts at sos + 14. The
    // unsigned casts keep bytes above 0x7F from turning negative.
    const auto length = static_cast<std::size_t>((static_cast<unsigned char>(bytes[sos + 2]) << 8)
                                                 | static_cast<unsigned char>(bytes[sos + 3]));
    return sos + 2 + length;
}

// One marker after each row of coding units: 131 pixel rows make 9 such rows, with 8 restart
// markers between them.
std::string withRestartMarkers()
{
    return compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, false, 1});
}

// Bytes of the scan data inverted at the given shares of its length.
std::string flipped(std::string bytes, std::initializer_list<double> shares)
{
    // The last two bytes are the end marker and stay intact, so the file still counts as complete.
    // Shares must be below 1 to stay inside the data.
    const std::size_t start = scanDataStart(bytes), end = bytes.size() - 2;
    for (const double share : shares) {
        const auto at = start + static_cast<std::size_t>(share * static_cast<double>(end - start));
        // The low seven bits are always inverted, so the byte is sure to change: 0x25 becomes
        // 0x5A, and 0xFF becomes 0x00.
        bytes[at] = static_cast<char>(~static_cast<unsigned char>(bytes[at]) & 0x7F); // never 0xFF
    }
    return bytes;
}

// The second restart marker renumbered, as a damaged file shows it.
std::string misnumberedRestart()
{
    std::string bytes = withRestartMarkers();
    // Inside scan data a plain 0xFF byte is followed by a zero byte, so FF D0 can only be a
    // restart marker there. In the headers the same pair might be ordinary table data.
    const std::size_t first = bytes.find("\xFF\xD0", scanDataStart(bytes));
    const std::size_t second = bytes.find("\xFF\xD1", first);
    EXPECT_NE(second, std::string::npos);
    // Restart markers count D0 to D7 in a cycle; the decoder expects D1 here and finds D5.
    bytes[second + 1] = '\xD5';
    return bytes;
}

// The frame header turned into one of a coding process libjpeg does not read.
std::string unsupportedFrame()
{
    std::string bytes = withRestartMarkers();
    // Needs a baseline file, whose frame marker is FF C0; a progressive one uses FF C2.
    bytes[bytes.find("\xFF\xC0") + 1] = '\xC3';
    return bytes;
}

// The share applies to the scan data and end marker only, so the headers stay whole: with 1000
// bytes after the scan header, 0.5 keeps the first 500.
std::string cutAt(double share)
{
    const std::string bytes = withRestartMarkers();
    const std::size_t start = scanDataStart(bytes);
    return bytes.substr(0, start + static_cast<std::size_t>(share * static_cast<double>(bytes.size() - start)));
}

// LikeLibgd wants two successful, identical reads; BothRefuse any failure from each; Refused means
// SIG_CUT_SHORT from the straight reader while libgd succeeds.
enum class Outcome { LikeLibgd, BothRefuse, Refused };

struct DamageCase {
    const char *name;
    std::function<std::string()> bytes;
    Outcome outcome;
    friend void PrintTo(const DamageCase &c, std::ostream *out) { *out << c.name; }
};

class JpegDamage : public JpegLuma, public ::testing::WithParamInterface<DamageCase> {};

// Damage inside a complete file is decoded as libgd decodes it; a damaged
// header is refused by both; data that stops early is refused, although libgd
// would fill the missing rows with grey.
TEST_P(JpegDamage, ReadOrRefused)
{
    const std::string path = file("damaged.jpg", GetParam().bytes());
    const Read straight = readStraight(context, path);
    const Read libgd = readWithLibgd(context, path);
    switch (GetParam().outcome) {
    case Outcome::LikeLibgd: expectSameRead(straight, libgd); break;
    case Outcome::BothRefuse:
        // Only failure is asked for, because the two paths name the same damage with different
        // statuses.
        EXPECT_NE(straight.status, SIG_OK);
        EXPECT_NE(libgd.status, SIG_OK);
        break;
    case Outcome::Refused:
        EXPECT_EQ(straight.status, SIG_CUT_SHORT);
        EXPECT_EQ(libgd.status, SIG_OK) << "libgd reads what there is";
        break;
    }
}

// CutBeforeItsEndMarker drops nothing but the two-byte end marker: all the coded pixels are there,
// and the file must still be refused as cut short.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegDamage,
    ::testing::Values(
        DamageCase{"OneByteFlipped", [] { return flipped(withRestartMarkers(), {0.5}); }, Outcome::LikeLibgd},
        DamageCase{"BytesFlippedWithoutRestarts",
                   [] { return flipped(compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr}), {0.2, 0.45, 0.7}); },
                   Outcome::LikeLibgd},
        DamageCase{"ProgressiveBytesFlipped",
                   [] { return flipped(compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, true}), {0.3, 0.6}); },
                   Outcome::LikeLibgd},
        DamageCase{"MisnumberedRestartMarker", misnumberedRestart, Outcome::LikeLibgd},
        DamageCase{"UnsupportedFrame", unsupportedFrame, Outcome::BothRefuse},
        DamageCase{"CutInItsHeader", [] { return withRestartMarkers().substr(0, 120); }, Outcome::BothRefuse},
        DamageCase{"CutEarlyInItsData", [] { return cutAt(0.1); }, Outcome::Refused},
        DamageCase{"CutHalfWay", [] { return cutAt(0.5); }, Outcome::Refused},
        DamageCase{"CutBeforeItsEndMarker", [] { const std::string b = withRestartMarkers(); return b.substr(0, b.size() - 2); },
                   Outcome::Refused},
        DamageCase{"ProgressiveCut",
                   [] { const std::string b = compressed(kWidth, kHeight, {JCS_RGB, JCS_YCbCr, true, true});
                        // Keeps three quarters of the file. A progressive file refines the whole
                        // picture scan by scan, so a usable coarse picture may already be there,
                        // yet the read must be refused.
                        return b.substr(0, b.size() * 3 / 4); },
                   Outcome::Refused}),
    [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------------- refusals

TEST_F(JpegLuma, SizeLimitsRefuseFromTheHeader)
{
    const std::string path = file("limit.jpg", compressed(64, 48, {JCS_RGB, JCS_YCbCr}));
    // The limits equal the picture's size, and the read succeeds: a limit is the largest size
    // accepted. Each side is then lowered by one on its own, so neither check can hide behind the
    // other.
    sig_set_max_width(&context, 64);
    sig_set_max_height(&context, 48);
    EXPECT_EQ(readStraight(context, path).status, SIG_OK);
    sig_set_max_width(&context, 63);
    EXPECT_EQ(readStraight(context, path).status, SIG_TOO_LARGE);
    sig_set_max_width(&context, 64);
    sig_set_max_height(&context, 47);
    EXPECT_EQ(readStraight(context, path).status, SIG_TOO_LARGE);

    // A few bytes declaring 60000 x 60000: refused before any row is decoded,
    // so the visitor hears nothing.
    ts::useEngineTunables(&context);
    ASSERT_TRUE(ts::writeDeclaringSize(dir.file("bomb.jpg"), ts::Format::Jpeg, 60000, 60000));
    const Read bomb = readStraight(context, dir.file("bomb.jpg"));
    EXPECT_EQ(bomb.status, SIG_TOO_LARGE);
    // rememberSize would have stored the declared width, so 0 proves the refusal came before the
    // visitor's first call.
    EXPECT_EQ(bomb.width, 0u);
}

TEST_F(JpegLuma, OtherContentIsRefused)
{
    // The PNG is a valid picture, but this reader handles JPEG only and must say so. The empty
    // file counts as no picture either, not as one cut short.
    for (const auto &[name, bytes] :
         {std::pair{"empty", std::string()}, std::pair{"text", std::string("not a picture at all\n")},
          std::pair{"png", ts::encodedPicture(8, 8, ts::Format::Png, ts::solid({1, 2, 3}))}})
        EXPECT_EQ(readStraight(context, file(name, bytes)).status, SIG_NOT_A_PICTURE) << name;
}

// A folder's descriptor refuses every read: the file is unreadable, not
// short of data.
TEST_F(JpegLuma, AFailingReadIsUnreadable)
{
    const std::string folder = dir.file("folder.jpg");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Opening a folder read-only works, while read() on its descriptor fails, which gives a real
    // read error without any mock.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    const auto fill = [&](SigLumaMap_ *map, SigHistogram_ *histogram, const SigRowVisitor_ *visitor) {
        SigFileSource_ source;
        // A size above 0 promises data, so the reader has a reason to try the read that fails.
        constexpr std::uint64_t kClaimedSize = 4096;
        sig_file_source_init(&source, descriptor, kClaimedSize);
        return sig_jpeg_fill_luma(&context, &source, map, histogram, visitor);
    };
    const Read read = readWith(context, fill);
    ::close(descriptor);
    EXPECT_EQ(read.status, SIG_UNREADABLE);
}

// The engine's fill chooses the reader as before, by the extension and then
// by the leading bytes, and gives what libgd's loader gives.
TEST_F(JpegLuma, FillChoosesTheFormatAsTheLoaderDoes)
{
    const auto pixel = ts::blocks(5, 6);
    const std::string jpeg = ts::encodedPicture(64, 48, ts::Format::Jpeg, pixel);
    const std::string png = ts::encodedPicture(64, 48, ts::Format::Png, pixel);
    // Names and contents disagree on purpose in some pairs: JPEG bytes under .png, .gif or no
    // extension, and PNG bytes under .jpg. The contents must win in each of them.
    for (const auto &[name, bytes] : {std::pair{"upper.JPG", jpeg}, std::pair{"long.jpeg", jpeg},
                                      std::pair{"jpeg-named.png", jpeg}, std::pair{"jpeg-named.gif", jpeg},
                                      std::pair{"no-extension", jpeg}, std::pair{"png-named.jpg", png}}) {
        const std::string path = file(name, bytes);
        gdImagePtr picture = sig_load_picture(&context, path.c_str());
        ASSERT_NE(picture, nullptr) << name;
        // Fills from the picture already loaded, so the reference comes from the format
        // sig_load_picture chose; the picture may be destroyed only after this read.
        const Read libgd = readWith(context, [&](SigLumaMap_ *map, SigHistogram_ *histogram, const SigRowVisitor_ *visitor) {
            return sig_fill_luma_from_picture(picture, map, histogram, visitor);
        });
        gdImageDestroy(picture);

        expectSignedLike(context, path, libgd);
    }
    const std::string cut = file("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    SigDiffVec_ diffvec;
    SigHistogram_ histogram;
    sig_histogram_clear(&context, &histogram);
    EXPECT_EQ(sig_fill_diffvec_from_file(&context, &diffvec, &histogram, cut.c_str()), SIG_CUT_SHORT);
    // A failed fill leaves no vector behind, so there is nothing to release.
    EXPECT_EQ(diffvec.vec, nullptr);
}

} // namespace
