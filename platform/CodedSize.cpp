#include "CodedSize.h"

#include <QByteArray>

#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Reads a stream bit by bit, most significant first. Reading past the end
// gives zeros and marks the reader exhausted, so a parse checks once at the
// end instead of at every field.
class BitReader {
public:
    explicit BitReader(QByteArrayView bytes) : _bytes(bytes) {}

    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    void skip(int count)
    {
        for (int i = 0; i < count; ++i)
            bit();
    }
    // An unsigned Exp-Golomb code (HEVC's ue(v)).
    std::uint32_t expGolomb()
    {
        int zeros = 0;
        while (bit() == 0) {
            if (++zeros > kLongestCode)
                return fail();
        }
        return (std::uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    // AV1's variable-length code (uvlc()).
    std::uint32_t uvlc()
    {
        int zeros = 0;
        while (bit() == 0) {
            if (++zeros >= kLongestCode)
                return fail();
        }
        return bits(zeros) + (std::uint32_t(1) << zeros) - 1;
    }
    bool exhausted() const { return _exhausted; }

private:
    static constexpr int kLongestCode = 31;

    std::uint32_t bit()
    {
        if (_at >= std::size_t(_bytes.size()) * 8) {
            _exhausted = true;
            return 0;
        }
        const auto byte = static_cast<std::uint8_t>(_bytes[qsizetype(_at / 8)]);
        return (byte >> (7 - _at++ % 8)) & 1;
    }
    std::uint32_t fail()
    {
        _exhausted = true;
        return 0;
    }

    QByteArrayView _bytes;
    std::size_t _at = 0;
    bool _exhausted = false;
};

// ------------------------------------------------------------------- HEVC

// The configuration record's fixed part, then its arrays of units: each a
// type byte, a count, and that many units, each after its 16-bit length.
constexpr qsizetype kHevcConfigurationHeader = 23;
constexpr int kHevcSequenceParameterSet = 33;
constexpr int kHevcUnitHeaderBytes = 2;
// The general profile, tier and level: 88 bits of profile, 8 of level; the
// same for each sub-layer that has them.
constexpr int kProfileBits = 88;
constexpr int kLevelBits = 8;
constexpr int kMostSubLayers = 8;
// An encoder codes whole blocks of up to this many samples a side and crops
// the padding away with the conformance window. A larger window would let a
// stream crop a huge allocation down to a small picture: the size is then
// the one allocated.
constexpr std::uint64_t kLargestCodingBlock = 64;
// chroma_format_idc of 4:4:4, which may code its planes separately.
constexpr std::uint32_t kChroma444 = 3;

std::uint16_t bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]));
}

// The unit's payload without its header and with the emulation prevention
// bytes (00 00 03) taken out.
QByteArray rawPayload(QByteArrayView unit)
{
    QByteArray raw;
    raw.reserve(unit.size());
    int zeros = 0;
    for (qsizetype i = kHevcUnitHeaderBytes; i < unit.size(); ++i) {
        const auto byte = std::uint8_t(unit[i]);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        raw.append(char(byte));
    }
    return raw;
}

std::optional<QByteArrayView> sequenceParameterSet(QByteArrayView configuration)
{
    if (configuration.size() < kHevcConfigurationHeader)
        return std::nullopt;
    const int arrays = std::uint8_t(configuration[kHevcConfigurationHeader - 1]);
    qsizetype at = kHevcConfigurationHeader;
    for (int array = 0; array < arrays && at + 3 <= configuration.size(); ++array) {
        const int type = std::uint8_t(configuration[at]) & 0x3F;
        const int units = bigEndian16(configuration, at + 1);
        at += 3;
        for (int unit = 0; unit < units && at + 2 <= configuration.size(); ++unit) {
            const qsizetype length = bigEndian16(configuration, at);
            at += 2;
            if (at + length > configuration.size())
                return std::nullopt;
            if (type == kHevcSequenceParameterSet && length > kHevcUnitHeaderBytes)
                return configuration.sliced(at, length);
            at += length;
        }
    }
    return std::nullopt;
}

void skipProfileTierLevel(BitReader &reader, int subLayers)
{
    reader.skip(kProfileBits + kLevelBits);
    bool profilePresent[kMostSubLayers] = {};
    bool levelPresent[kMostSubLayers] = {};
    for (int i = 0; i < subLayers; ++i) {
        profilePresent[i] = reader.bits(1);
        levelPresent[i] = reader.bits(1);
    }
    if (subLayers > 0)
        reader.skip(2 * (kMostSubLayers - subLayers)); // reserved
    for (int i = 0; i < subLayers; ++i)
        reader.skip((profilePresent[i] ? kProfileBits : 0) + (levelPresent[i] ? kLevelBits : 0));
}

// ------------------------------------------------------------------- AV1

constexpr int kAv1SequenceHeader = 1;
constexpr int kLeb128Bytes = 8;
// Above this seq_level_idx an operating point also names its tier.
constexpr std::uint32_t kLevelWithoutTier = 7;

// A LEB128 size; none when it runs off the end.
std::optional<std::uint64_t> leb128(QByteArrayView bytes, qsizetype &at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < kLeb128Bytes && at < bytes.size(); ++i) {
        const auto byte = std::uint8_t(bytes[at++]);
        value |= std::uint64_t(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

// The operating points of a full sequence header, up to the frame size.
void skipOperatingPoints(BitReader &reader)
{
    bool decoderModel = false;
    int bufferDelayBits = 0;
    if (reader.bits(1)) { // timing_info_present_flag
        reader.skip(32 + 32); // num_units_in_display_tick, time_scale
        if (reader.bits(1)) // equal_picture_interval
            reader.uvlc();
        decoderModel = reader.bits(1);
        if (decoderModel) {
            bufferDelayBits = int(reader.bits(5)) + 1;
            reader.skip(32 + 5 + 5); // decoding tick, removal and presentation time lengths
        }
    }
    const bool displayDelay = reader.bits(1);
    const int points = int(reader.bits(5)) + 1;
    for (int i = 0; i < points && !reader.exhausted(); ++i) {
        reader.skip(12); // operating_point_idc
        if (reader.bits(5) > kLevelWithoutTier)
            reader.skip(1);
        if (decoderModel && reader.bits(1))
            reader.skip(2 * bufferDelayBits + 1);
        if (displayDelay && reader.bits(1))
            reader.skip(4);
    }
}

std::optional<QSize> sequenceHeaderSize(QByteArrayView header)
{
    BitReader reader(header);
    reader.skip(3 + 1); // seq_profile, still_picture
    if (reader.bits(1)) // reduced_still_picture_header
        reader.skip(5);
    else
        skipOperatingPoints(reader);
    const int widthBits = int(reader.bits(4)) + 1;
    const int heightBits = int(reader.bits(4)) + 1;
    const std::uint64_t width = std::uint64_t(reader.bits(widthBits)) + 1;
    const std::uint64_t height = std::uint64_t(reader.bits(heightBits)) + 1;
    if (reader.exhausted() || width > std::uint64_t(std::numeric_limits<int>::max())
        || height > std::uint64_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    return QSize(int(width), int(height));
}

} // namespace

std::optional<QSize> hevcCodedSize(QByteArrayView configuration)
{
    const std::optional<QByteArrayView> unit = sequenceParameterSet(configuration);
    if (!unit)
        return std::nullopt;
    const QByteArray payload = rawPayload(*unit);
    BitReader reader(payload);
    reader.skip(4); // sps_video_parameter_set_id
    const int subLayers = int(reader.bits(3));
    reader.skip(1); // sps_temporal_id_nesting_flag
    skipProfileTierLevel(reader, subLayers);
    reader.expGolomb(); // sps_seq_parameter_set_id
    const std::uint32_t chroma = reader.expGolomb();
    if (chroma == kChroma444)
        reader.skip(1); // separate_colour_plane_flag
    const std::uint64_t width = reader.expGolomb();
    const std::uint64_t height = reader.expGolomb();
    std::uint64_t left = 0, right = 0, top = 0, bottom = 0;
    if (reader.bits(1)) { // conformance_window_flag
        left = reader.expGolomb();
        right = reader.expGolomb();
        top = reader.expGolomb();
        bottom = reader.expGolomb();
    }
    // The window's offsets count chroma samples: two luma samples across in
    // 4:2:0 and 4:2:2, two down in 4:2:0.
    const std::uint64_t across = chroma == 1 || chroma == 2 ? 2 : 1;
    const std::uint64_t down = chroma == 1 ? 2 : 1;
    std::uint64_t croppedWidth = across * (left + right), croppedHeight = down * (top + bottom);
    if (croppedWidth > kLargestCodingBlock || croppedHeight > kLargestCodingBlock)
        croppedWidth = croppedHeight = 0;
    if (reader.exhausted() || croppedWidth >= width || croppedHeight >= height
        || width > std::uint64_t(std::numeric_limits<int>::max())
        || height > std::uint64_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    return QSize(int(width - croppedWidth), int(height - croppedHeight));
}

std::optional<QSize> av1CodedSize(QByteArrayView units)
{
    qsizetype at = 0;
    while (at < units.size()) {
        const auto header = std::uint8_t(units[at++]);
        const int type = (header >> 3) & 0x0F;
        if (header & 0x04) // obu_extension_flag
            ++at;
        if ((header & 0x02) == 0) // no obu_has_size_field: the unit runs to the end
            return type == kAv1SequenceHeader ? sequenceHeaderSize(units.sliced(qMin(at, units.size())))
                                              : std::nullopt;
        const std::optional<std::uint64_t> size = leb128(units, at);
        if (!size || *size > std::uint64_t(units.size() - at))
            return std::nullopt;
        if (type == kAv1SequenceHeader)
            return sequenceHeaderSize(units.sliced(at, qsizetype(*size)));
        at += qsizetype(*size);
    }
    return std::nullopt;
}

} // namespace platform
