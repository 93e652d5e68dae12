#include "tests/hostile/HostileFolder.h"

#include "tests/support/PictureFiles.h"

#include <cstdint>
#include <random>
#include <utility>

namespace hostile {

namespace {

namespace ts = testsupport;

constexpr std::pair<const char *, ts::Format> kFormats[] = {
    {"png", ts::Format::Png}, {"jpg", ts::Format::Jpeg}, {"gif", ts::Format::Gif},
    {"tiff", ts::Format::Tiff}, {"bmp", ts::Format::Bmp},
};

// Large enough that a full decode needs gigabytes, small enough that libgd
// itself does not refuse it for overflowing its pixel count.
constexpr std::uint32_t kBombSide = 30000;
// Cut inside every format's header.
constexpr std::size_t kTruncatedLength = 24;
constexpr std::size_t kRandomLength = 4096;
constexpr int kLimit = 10000;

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
        written = written && ts::writeDeclaringSize(file("bomb" + suffix), format, kBombSide, kBombSide);
        const std::string picture = ts::encodedPicture(64, 48, format, ts::gradient(64, 48));
        written = written && ts::writeBytes(file("truncated" + suffix), picture.substr(0, kTruncatedLength));
        written = written && ts::writeBytes(file("empty" + suffix), "");
        written = written && ts::writeBytes(file("random" + suffix), randomBytes(generator));
    }
    // Read by the PNG reader first, then recognised by its leading bytes.
    written = written && ts::writeDeclaringSize(file("jpeg-bomb.png"), ts::Format::Jpeg, kBombSide, kBombSide);
    const std::string png = ts::encodedPicture(64, 48, ts::Format::Png, ts::gradient(64, 48));
    written = written && ts::writeBytes(file("truncated-data.png"), png.substr(0, png.size() / 2));
    written = written && ts::writePicture(file(kAcceptedName), kLimit, kLimit, ts::Format::Png, ts::solid({90, 60, 30}));
    written = written && ts::writePicture(file("wide.png"), kLimit + 1, 1, ts::Format::Png, ts::solid({90, 60, 30}));
    return written;
}

} // namespace hostile
