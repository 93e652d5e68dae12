// WebP, HEIF and AVIF told by their first bytes, and what only looks like them.

#include "src/picture_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char *name;
    std::string head;
    SigModernFormat_ format;
};

// A type box of the given size: "ftyp", major brand, minor version, then the
// compatible brands.
std::string typeBox(char size, const std::string &major, const std::string &compatible)
{
    return std::string("\0\0\0", 3) + size + "ftyp" + major + std::string(4, '\0') + compatible;
}

class ModernFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ModernFormat, IsToldByTheFirstBytes)
{
    const std::string &head = GetParam().head;
    EXPECT_EQ(sig_modern_format_of(reinterpret_cast<const unsigned char *>(head.data()), head.size()),
              GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, ModernFormat,
    ::testing::Values(
        FormatCase{"Webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), SIG_FORMAT_WEBP},
        FormatCase{"WaveSound", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), SIG_FORMAT_OTHER},
        FormatCase{"Heic", typeBox(24, "heic", "mif1heic"), SIG_FORMAT_HEIF},
        FormatCase{"AvifByItsMajorBrand", typeBox(24, "avif", "mif1miaf"), SIG_FORMAT_AVIF},
        // An AVIF names the general HEIF brand too; its own brand decides.
        FormatCase{"AvifByACompatibleBrand", typeBox(24, "mif1", "miafavif"), SIG_FORMAT_AVIF},
        FormatCase{"Mp4Video", typeBox(24, "isom", "iso2mp41"), SIG_FORMAT_OTHER},
        // Brands past the end of the type box are another box's bytes.
        FormatCase{"BrandPastTheBoxEnd", typeBox(20, "isom", "mp41heic"), SIG_FORMAT_OTHER},
        FormatCase{"CutBeforeTheMajorBrand", std::string("\0\0\0\x18" "ftyphe", 10), SIG_FORMAT_OTHER}),
    [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
