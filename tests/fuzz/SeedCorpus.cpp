#include "tests/fuzz/SeedCorpus.h"

#include "tests/fuzz/PictureFuzz.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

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
    return seeds;
}

} // namespace picturefuzz
