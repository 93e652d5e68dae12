#include "tests/hostile/HostileFolder.h"

#include "tests/support/PictureFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <utility>

namespace hostile {

namespace {

namespace ts = testsupport;

constexpr std::pair<const char *, ts::Format> kFormats[] = {
    {"png", ts::Format::Png}, {"jpg", ts::Format::Jpeg}, {"gif", ts::Format::Gif},
    {"tiff", ts::Format::Tiff}, {"bmp", ts::Format::Bmp},   {"webp", ts::Format::Webp},
    {"heic", ts::Format::Heif}, {"avif", ts::Format::Avif},
};

// Large enough that a full decode needs gigabytes, small enough that libgd
// itself does not refuse it for overflowing its pixel count.
constexpr std::uint32_t kBombSide = 30000;
// Cut inside every format's header.
constexpr std::size_t kTruncatedLength = 24;
constexpr std::size_t kRandomLength = 4096;
constexpr int kLimit = 10000;
// The files whose headers are cut short and followed by this much of nothing
// (sparse, so it takes no disk space).
constexpr std::uintmax_t kSparseTail = std::uintmax_t(2) << 30;

enum class MetaBox { AsWritten, ClaimingTheTail };

// The header of a WebP, HEIF or AVIF picture cut inside the part that
// declares its size, then a sparse tail: libgd's readers of these formats
// take the whole file into memory before they parse that part. A meta box
// claiming the tail would be taken whole by a parse that trusts it.
bool writeCutHeader(const std::string &path, ts::Format format, MetaBox meta = MetaBox::AsWritten)
{
    std::string picture = ts::encodedPicture(64, 48, format, ts::gradient(64, 48));
    // Inside the lossy frame header, or inside the boxes that describe the
    // picture.
    constexpr std::size_t kWebpFrameHeaderAt = 20, kIntoTheMetaBox = 64, kBoxSizeLength = 4;
    const std::size_t metaAt = picture.find("meta");
    const std::size_t cut = format == ts::Format::Webp ? kWebpFrameHeaderAt : metaAt + kIntoTheMetaBox;
    if (meta == MetaBox::ClaimingTheTail) {
        const auto claimed = static_cast<std::uint32_t>(kSparseTail - metaAt);
        for (std::size_t i = 0; i < kBoxSizeLength; ++i)
            picture[metaAt - kBoxSizeLength + i] = static_cast<char>(claimed >> (8 * (kBoxSizeLength - 1 - i)));
    }
    if (!ts::writeBytes(path, picture.substr(0, cut)))
        return false;
    std::error_code error;
    std::filesystem::resize_file(path, kSparseTail, error);
    return !error;
}

std::string randomBytes(std::mt19937 &generator)
{
    std::string bytes(kRandomLength, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace

bool makeHostileFolder(const std::string &folder)
{
    const auto file = [&folder](const std::string &name) { return folder + "/" + name; };
    std::mt19937 generator(6);
    bool written = true;
    for (const auto &[extension, format] : kFormats) {
        const std::string suffix = std::string(".") + extension;
        const std::uint32_t side = std::min(kBombSide, ts::largestDeclarableSide(format));
        written = written && ts::writeDeclaringSize(file("bomb" + suffix), format, side, side);
        const std::string picture = ts::encodedPicture(64, 48, format, ts::gradient(64, 48));
        written = written && ts::writeBytes(file("truncated" + suffix), picture.substr(0, kTruncatedLength));
        written = written && ts::writeBytes(file("empty" + suffix), "");
        written = written && ts::writeBytes(file("random" + suffix), randomBytes(generator));
    }
    for (const auto &[name, format] : {std::pair{"cut-header.webp", ts::Format::Webp},
                                       std::pair{"cut-boxes.heic", ts::Format::Heif},
                                       std::pair{"cut-boxes.avif", ts::Format::Avif}})
        written = written && writeCutHeader(file(name), format);
    for (const auto &[name, format] : {std::pair{"huge-meta.heic", ts::Format::Heif},
                                       std::pair{"huge-meta.avif", ts::Format::Avif}})
        written = written && writeCutHeader(file(name), format, MetaBox::ClaimingTheTail);
    // Read by the PNG reader first, then recognised by its leading bytes.
    written = written && ts::writeDeclaringSize(file("jpeg-bomb.png"), ts::Format::Jpeg, kBombSide, kBombSide);
    const std::string png = ts::encodedPicture(64, 48, ts::Format::Png, ts::gradient(64, 48));
    written = written && ts::writeBytes(file("truncated-data.png"), png.substr(0, png.size() / 2));
    written = written && ts::writePicture(file(kAcceptedName), kLimit, kLimit, ts::Format::Png, ts::solid({90, 60, 30}));
    written = written && ts::writePicture(file("wide.png"), kLimit + 1, 1, ts::Format::Png, ts::solid({90, 60, 30}));
    return written;
}

} // namespace hostile
