#include "tests/fuzz/SeedCorpus.h"

#include "tests/fuzz/PictureFuzz.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <utility>

namespace picturefuzz {

namespace {

namespace ts = testsupport;

constexpr std::pair<const char *, ts::Format> kFormats[] = {
    {"jpg", ts::Format::Jpeg}, {"png", ts::Format::Png}, {"gif", ts::Format::Gif},
    {"tiff", ts::Format::Tiff}, {"bmp", ts::Format::Bmp},   {"webp", ts::Format::Webp},
    {"heic", ts::Format::Heif}, {"avif", ts::Format::Avif},
};
// Small, so that mutations reach every part of the file quickly.
constexpr int kWidth = 12, kHeight = 9;
// Over the fuzz target's limits and within what every header reader accepts.
constexpr std::uint32_t kBombSide = 2000;

// What a file of the scratch folder holds once written.
std::string written(const ts::TempDir &scratch, const std::string &name,
                    const std::function<bool(const std::string &)> &write)
{
    const std::string path = scratch.file(name);
    return write(path) ? ts::readBytes(path) : std::string();
}

// The HEIF and AVIF boxes the platform loader reads beyond the size: a turn,
// a stream that codes more than the boxes declare (a grid of tiles for HEIF
// under 64 pixels high), and an animated WebP's frames.
void addIsoMediaAndAnimationSeeds(const ts::TempDir &scratch, std::vector<Seed> &seeds)
{
    constexpr int kTurnedSide = 64, kGridWidth = 70, kGridHeight = 40;
    constexpr std::uint32_t kDeclaredSide = 16;
    for (const auto &kind : {std::pair{"heic", ts::Format::Heif}, std::pair{"avif", ts::Format::Avif}}) {
        const char *extension = kind.first;
        const ts::Format format = kind.second;
        const std::string turned = written(scratch, std::string("turned.") + extension, [&](const std::string &path) {
            return ts::writeTurnedPicture(path, kTurnedSide, kTurnedSide, format, ts::blocks(7, 3));
        });
        seeds.push_back({std::string("turned-") + extension, PictureFuzz::inputFor(extension, turned), true});
        const std::string lying = written(scratch, std::string("lying.") + extension, [&](const std::string &path) {
            return ts::writeCodingAnotherSize(path, format, kGridWidth, kGridHeight, kDeclaredSide, kDeclaredSide);
        });
        // libheif decodes what the stream codes; libavif, what the boxes declare, which is refused.
        seeds.push_back({std::string("lying-") + extension, PictureFuzz::inputFor(extension, lying),
                         format == ts::Format::Heif});
    }
    const std::string animated = written(scratch, "animated.webp", [](const std::string &path) {
        return ts::writeAnimatedWebp(path, kWidth, kHeight, {ts::blocks(7, 3), ts::blocks(8, 3)});
    });
    seeds.push_back({"animated-webp", PictureFuzz::inputFor("webp", animated), true});
}

} // namespace

std::vector<Seed> seedCorpus()
{
    std::vector<Seed> seeds;
    ts::TempDir scratch;
    for (const auto &[extension, format] : kFormats) {
        const std::string picture = ts::encodedPicture(kWidth, kHeight, format, ts::blocks(7, 3));
        seeds.push_back({std::string("picture-") + extension, PictureFuzz::inputFor(extension, picture), true});
        const std::string bomb = scratch.file(std::string("bomb.") + extension);
        ts::writeDeclaringSize(bomb, format, kBombSide, kBombSide);
        seeds.push_back({std::string("bomb-") + extension, PictureFuzz::inputFor(extension, ts::readBytes(bomb)), false});
    }
    addIsoMediaAndAnimationSeeds(scratch, seeds);
    return seeds;
}

} // namespace picturefuzz
