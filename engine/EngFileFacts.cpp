#include "engine/EngFileFacts.h"

#include "platform/OpenFile.h"
#include "src/picture_format.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ------------------------------------------------------------ reading

// Bounded reads of the open file: each names its offset and length, and
// fails unless every byte of it lies within the file.
class FileBytes {
public:
    FileBytes(int descriptor, std::uint64_t size) : _descriptor(descriptor), _size(size) {}

    std::uint64_t size() const { return _size; }

    bool read(std::uint64_t offset, std::size_t length, std::uint8_t *out) const
    {
        if (length > _size || offset > _size - length)
            return false;
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(_descriptor, out + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    std::optional<Bytes> read(std::uint64_t offset, std::size_t length) const
    {
        Bytes bytes(length);
        if (!read(offset, length, bytes.data()))
            return std::nullopt;
        return bytes;
    }

private:
    int _descriptor;
    std::uint64_t _size;
};

std::uint32_t bigEndian(const std::uint8_t *bytes, int length)
{
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::uint32_t littleEndian(const std::uint8_t *bytes, int length)
{
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool startsWith(std::span<const std::uint8_t> bytes, const char *text, std::size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// ------------------------------------------------------------ TIFF and EXIF
// EXIF is a TIFF structure: a header naming the byte order and the first
// directory, directories of 12-byte entries (tag, type, count, then the value
// or, when it does not fit four bytes, its offset), offsets counted from the
// header.

constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;
// More entries than any real directory holds: a count beyond this lies.
constexpr std::uint32_t kMostEntries = 1024;

constexpr std::uint16_t kMakeTag = 0x010F;
constexpr std::uint16_t kModelTag = 0x0110;
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kAsciiType = 2;

// "YYYY:MM:DD HH:MM:SS"
constexpr std::size_t kDateTimeBytes = 19;

// A TIFF structure's bytes from its header on: a block in memory (EXIF in a
// JPEG or PNG) or a TIFF file itself.
class TiffBytes {
public:
    explicit TiffBytes(std::span<const std::uint8_t> block) : _block(block) {}
    explicit TiffBytes(const FileBytes &file) : _file(&file) {}

    bool read(std::uint64_t offset, std::size_t length, std::uint8_t *out) const
    {
        if (_file != nullptr)
            return _file->read(offset, length, out);
        if (length > _block.size() || offset > _block.size() - length)
            return false;
        std::memcpy(out, _block.data() + offset, length);
        return true;
    }

private:
    std::span<const std::uint8_t> _block;
    const FileBytes *_file = nullptr;
};

struct DirectoryEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value; // or the value's offset
};

class TiffReader {
public:
    explicit TiffReader(const TiffBytes &bytes) : _bytes(bytes) {}

    // The first directory's offset; none when the header is no TIFF header.
    std::optional<std::uint32_t> firstDirectory()
    {
        std::uint8_t header[kTiffHeaderBytes];
        if (!_bytes.read(0, sizeof header, header))
            return std::nullopt;
        if (std::memcmp(header, "II*\0", 4) == 0)
            _littleEndian = true;
        else if (std::memcmp(header, "MM\0*", 4) == 0)
            _littleEndian = false;
        else
            return std::nullopt;
        return number(header + 4, 4);
    }

    // The entries of the directory at that offset; empty when it does not fit.
    std::vector<DirectoryEntry> directory(std::uint32_t offset) const
    {
        std::uint8_t countBytes[2];
        if (!_bytes.read(offset, sizeof countBytes, countBytes))
            return {};
        const std::uint32_t count = number(countBytes, 2);
        if (count > kMostEntries)
            return {};
        Bytes table(count * kEntryBytes);
        if (!_bytes.read(std::uint64_t{offset} + 2, table.size(), table.data()))
            return {};
        std::vector<DirectoryEntry> entries;
        entries.reserve(count);
        for (std::size_t at = 0; at < table.size(); at += kEntryBytes) {
            const std::uint8_t *entry = table.data() + at;
            entries.push_back({static_cast<std::uint16_t>(number(entry, 2)),
                               static_cast<std::uint16_t>(number(entry + 2, 2)), number(entry + 4, 4),
                               number(entry + 8, 4)});
        }
        return entries;
    }

    // A text value's first `length` bytes; none when the entry holds fewer or
    // they lie outside the structure. Values this long are never held in the
    // entry itself.
    std::optional<std::string> text(const DirectoryEntry &entry, std::size_t length) const
    {
        std::string value(length, '\0');
        if (entry.type != kAsciiType || entry.count < length
            || !_bytes.read(entry.value, length, reinterpret_cast<std::uint8_t *>(value.data())))
            return std::nullopt;
        return value;
    }

private:
    std::uint32_t number(const std::uint8_t *bytes, int length) const
    {
        return _littleEndian ? littleEndian(bytes, length) : bigEndian(bytes, length);
    }

    const TiffBytes &_bytes;
    bool _littleEndian = true;
};

const DirectoryEntry *entryTagged(const std::vector<DirectoryEntry> &entries, std::uint16_t tag)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [tag](const auto &e) { return e.tag == tag; });
    return found == entries.end() ? nullptr : &*found;
}

// "YYYY:MM:DD HH:MM:SS" as seconds since 1970, read as UTC; none when it is
// no such moment (cameras that do not know write blanks or zeros).
std::optional<std::int64_t> secondsOfDateTime(const std::string &text)
{
    static constexpr char kPattern[] = "dddd:dd:dd dd:dd:dd";
    for (std::size_t i = 0; i < kDateTimeBytes; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i])
            return std::nullopt;
    }
    const auto field = [&text](std::size_t at, std::size_t length) {
        return std::atoi(text.substr(at, length).c_str());
    };
    using namespace std::chrono;
    const year_month_day day{year(field(0, 4)), month(static_cast<unsigned>(field(5, 2))),
                             std::chrono::day(static_cast<unsigned>(field(8, 2)))};
    const int hours = field(11, 2), minutes = field(14, 2), secondsField = field(17, 2);
    constexpr int kHoursADay = 24, kMinutesAnHour = 60, kSecondsAMinute = 60;
    if (!day.ok() || hours >= kHoursADay || minutes >= kMinutesAnHour || secondsField >= kSecondsAMinute)
        return std::nullopt;
    const seconds since = sys_days(day).time_since_epoch() + std::chrono::hours(hours)
        + std::chrono::minutes(minutes) + seconds(secondsField);
    return since.count();
}

// The camera's marks in a TIFF structure: a Make or Model in the first
// directory, or a readable DateTimeOriginal in the EXIF directory.
void readCameraMetadata(const TiffBytes &bytes, EngFileFacts *facts)
{
    TiffReader reader(bytes);
    const std::optional<std::uint32_t> first = reader.firstDirectory();
    if (!first)
        return;
    const std::vector<DirectoryEntry> entries = reader.directory(*first);
    facts->cameraMetadata = entryTagged(entries, kMakeTag) != nullptr || entryTagged(entries, kModelTag) != nullptr;
    const DirectoryEntry *exif = entryTagged(entries, kExifDirectoryTag);
    if (exif == nullptr)
        return;
    const std::vector<DirectoryEntry> exifEntries = reader.directory(exif->value);
    const DirectoryEntry *taken = entryTagged(exifEntries, kDateTimeOriginalTag);
    const std::optional<std::string> text = taken ? reader.text(*taken, kDateTimeBytes) : std::nullopt;
    const std::optional<std::int64_t> seconds = text ? secondsOfDateTime(*text) : std::nullopt;
    if (seconds) {
        facts->cameraMetadata = true;
        facts->takenSeconds = *seconds;
    }
}

// ------------------------------------------------------------ JPEG
// Segments from the start of image on: a marker (0xFF, a code), then, but for
// the few markers that stand alone, a big-endian length that counts itself.
// The tables and metadata come before the scan.

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kQuantisationTables = 0xDB;
constexpr std::uint8_t kApplication1 = 0xE1;
constexpr std::uint8_t kFirstRestart = 0xD0, kLastRestart = 0xD7, kTemporary = 0x01;
// More segments than any real header holds before its scan (padding bytes
// counted): a file that goes on beyond this is not read further.
constexpr int kMostSegments = 512;
constexpr std::size_t kStartOfImageBytes = 2;
constexpr char kExifPrefix[] = "Exif\0\0";
constexpr std::size_t kExifPrefixBytes = sizeof kExifPrefix - 1;

constexpr int kTableEntries = 64;

// The standard luminance table, in the zigzag order a file keeps tables in.
constexpr std::uint16_t kStandardLuminance[kTableEntries] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

constexpr int kBestQuality = 100;

// The standard table as an encoder scales it for each quality from 1 to 100
// (at [quality - 1]): qualities below 50 scale it by 5000 / quality percent,
// the others by 200 - 2 x quality; entries are rounded and kept within 1 and
// 255. Worked out once, while compiling, rather than for every JPEG read.
constexpr auto kScaledLuminance = [] {
    constexpr long kHalf = 50, kLargestEntry = 255;
    std::array<std::array<std::uint8_t, kTableEntries>, kBestQuality> tables{};
    for (long quality = 1; quality <= kBestQuality; ++quality) {
        const long scale = quality < kHalf ? 5000 / quality : 200 - 2 * quality;
        for (int i = 0; i < kTableEntries; ++i)
            tables[quality - 1][i] =
                static_cast<std::uint8_t>(std::clamp((kStandardLuminance[i] * scale + 50) / 100, 1L, kLargestEntry));
    }
    return tables;
}();

// The luminance table (table 0) of a DQT segment's payload, if it holds it.
// Each table: precision (high four bits: 0 for bytes, 1 for 16-bit entries)
// and number, then its 64 entries.
bool readLuminanceTable(std::span<const std::uint8_t> payload, std::uint16_t (&table)[kTableEntries])
{
    std::size_t at = 0;
    while (at < payload.size()) {
        const int precision = payload[at] >> 4, number = payload[at] & 0x0F;
        const std::size_t entryBytes = precision == 0 ? 1 : 2;
        if (precision > 1 || payload.size() - at - 1 < kTableEntries * entryBytes)
            return false;
        const std::uint8_t *entries = payload.data() + at + 1;
        if (number == 0) {
            for (int i = 0; i < kTableEntries; ++i)
                table[i] =
                    static_cast<std::uint16_t>(bigEndian(entries + i * entryBytes, static_cast<int>(entryBytes)));
            return true;
        }
        at += 1 + kTableEntries * entryBytes;
    }
    return false;
}

// Whether the APP1 segment whose payload is there holds EXIF: other
// metadata (XMP) comes in segments of the same marker, often larger.
bool holdsExif(const FileBytes &file, std::uint64_t payloadAt, std::uint32_t payloadLength)
{
    std::uint8_t prefix[kExifPrefixBytes];
    return payloadLength >= kExifPrefixBytes && file.read(payloadAt, kExifPrefixBytes, prefix)
        && std::memcmp(prefix, kExifPrefix, kExifPrefixBytes) == 0;
}

void readJpeg(const FileBytes &file, EngFileFacts *facts)
{
    std::uint64_t at = kStartOfImageBytes;
    bool tableFound = false, exifFound = false;
    for (int segment = 0; segment < kMostSegments && !(tableFound && exifFound); ++segment) {
        std::uint8_t head[4];
        if (!file.read(at, 2, head) || head[0] != kMarker)
            return;
        const std::uint8_t code = head[1];
        if (code == kMarker) { // padding before a marker
            ++at;
            continue;
        }
        if (code == kStartOfScan || code == kEndOfImage)
            return;
        if (code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) {
            at += 2;
            continue;
        }
        if (!file.read(at + 2, 2, head + 2))
            return;
        const std::uint32_t length = bigEndian(head + 2, 2);
        if (length < 2)
            return;
        const std::uint64_t payloadAt = at + 4;
        const std::uint32_t payloadLength = length - 2;
        if (code == kQuantisationTables && !tableFound) {
            const std::optional<Bytes> payload = file.read(payloadAt, payloadLength);
            std::uint16_t table[kTableEntries];
            if (!payload)
                return;
            if (readLuminanceTable(*payload, table)) {
                facts->quality = EngFileFacts::estimatedJpegQuality(table);
                tableFound = true;
            }
        } else if (code == kApplication1 && !exifFound && holdsExif(file, payloadAt, payloadLength)) {
            const std::optional<Bytes> block =
                file.read(payloadAt + kExifPrefixBytes, payloadLength - kExifPrefixBytes);
            if (!block)
                return;
            readCameraMetadata(TiffBytes(std::span(*block)), facts);
            exifFound = true;
        }
        at += 2 + length;
    }
}

// ------------------------------------------------------------ PNG
// Chunks after the signature: a big-endian length, a type, the data and a
// checksum. An eXIf chunk holds a TIFF structure; metadata that comes after
// the pixel data is not looked for.

constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::size_t kChunkHeadBytes = 8, kChunkChecksumBytes = 4;
constexpr int kMostChunks = 256;
// EXIF of JPEG's size limit: more is no camera's.
constexpr std::uint32_t kMostExifBytes = 65535;

void readPng(const FileBytes &file, EngFileFacts *facts)
{
    std::uint64_t at = kPngSignatureBytes;
    for (int chunk = 0; chunk < kMostChunks; ++chunk) {
        std::uint8_t head[kChunkHeadBytes];
        if (!file.read(at, sizeof head, head))
            return;
        const std::uint32_t length = bigEndian(head, 4);
        const std::span<const std::uint8_t> type(head + 4, 4);
        if (startsWith(type, "IDAT", 4) || startsWith(type, "IEND", 4))
            return;
        if (startsWith(type, "eXIf", 4)) {
            if (length > kMostExifBytes)
                return;
            if (const std::optional<Bytes> block = file.read(at + kChunkHeadBytes, length))
                readCameraMetadata(TiffBytes(std::span(*block)), facts);
            return;
        }
        at += kChunkHeadBytes + std::uint64_t{length} + kChunkChecksumBytes;
    }
}

// ------------------------------------------------------------ WebP
// A RIFF file of little-endian sized chunks after "RIFF", its size and
// "WEBP": "VP8 " holds a lossy picture, "VP8L" a lossless one, and "VP8X"
// says more chunks follow, the picture's among them.

constexpr std::size_t kRiffHeadBytes = 12;
constexpr int kMostWebpChunks = 64;

void readWebp(const FileBytes &file, EngFileFacts *facts)
{
    std::uint64_t at = kRiffHeadBytes;
    for (int chunk = 0; chunk < kMostWebpChunks; ++chunk) {
        std::uint8_t head[kChunkHeadBytes];
        if (!file.read(at, sizeof head, head))
            return;
        const std::span<const std::uint8_t> type(head, 4);
        if (startsWith(type, "VP8L", 4)) {
            facts->quality = EngPictureFacts::kLossless;
            return;
        }
        if (startsWith(type, "VP8 ", 4))
            return;
        const std::uint32_t length = littleEndian(head + 4, 4);
        at += kChunkHeadBytes + std::uint64_t{length} + (length & 1); // chunks are padded to even sizes
    }
}

// ------------------------------------------------------------ formats

enum class Format { Jpeg, Png, Gif, Bmp, Tiff, Webp, Other };

// Enough for the modern formats' type box with a few brands.
constexpr std::size_t kHeadBytes = 64;

Format formatOf(std::span<const std::uint8_t> head)
{
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return Format::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n", kPngSignatureBytes))
        return Format::Png;
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return Format::Gif;
    if (startsWith(head, "BM", 2))
        return Format::Bmp;
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return Format::Tiff;
    if (sig_modern_format_of(head.data(), head.size()) == SIG_FORMAT_WEBP)
        return Format::Webp;
    return Format::Other; // HEIF and AVIF say nothing here
}

} // namespace

EngFileFacts EngFileFacts::read(const platform::OpenFile &file)
{
    EngFileFacts facts;
    const FileBytes bytes(file.descriptor(), file.size());
    std::uint8_t head[kHeadBytes];
    const std::size_t headLength = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, bytes.size()));
    if (!file.isOpen() || !bytes.read(0, headLength, head))
        return facts;
    switch (formatOf(std::span(head, headLength))) {
    case Format::Jpeg: readJpeg(bytes, &facts); break;
    case Format::Png:
        facts.quality = EngPictureFacts::kLossless;
        readPng(bytes, &facts);
        break;
    case Format::Gif:
        facts.quality = EngPictureFacts::kLossless;
        facts.paletteFormat = true;
        break;
    case Format::Bmp: facts.quality = EngPictureFacts::kLossless; break;
    case Format::Tiff:
        facts.quality = EngPictureFacts::kLossless;
        readCameraMetadata(TiffBytes(bytes), &facts);
        break;
    case Format::Webp: readWebp(bytes, &facts); break;
    case Format::Other: break;
    }
    return facts;
}

std::uint8_t EngFileFacts::estimatedJpegQuality(const std::uint16_t (&luminanceTable)[64])
{
    // The quality whose scaled standard table is nearest. Searching from the
    // top keeps the higher of equal fits.
    int bestQuality = kBestQuality;
    long bestError = std::numeric_limits<long>::max();
    for (int quality = kBestQuality; quality >= 1; --quality) {
        const std::array<std::uint8_t, kTableEntries> &scaled = kScaledLuminance[quality - 1];
        long error = 0;
        for (int i = 0; i < kTableEntries; ++i)
            error += std::labs(long{scaled[i]} - luminanceTable[i]);
        if (error < bestError) {
            bestError = error;
            bestQuality = quality;
        }
    }
    return static_cast<std::uint8_t>(bestQuality);
}
