/*
 * Finds a HEIF file's primary picture in its boxes and gathers its turns, mirroring, HEVC
 * configuration and coded size. The 'meta' box is loaded whole, and the helpers then walk views
 * into those bytes: the item number from 'pitm' picks properties through 'ipma' and 'ipco', and a
 * derived picture's sources through 'iref'. The device is read again just for a grid's description
 * stored outside 'meta'. Sizes and offsets from the file are measured against the bytes at hand
 * before they are followed.
 */
#include "HeifBoxes.h"

#include <QByteArrayView>
#include <QIODevice>

#include "platform/CodedSize.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform {

namespace {

// The 'meta' box of a picture takes kilobytes; a hostile file may claim
// gigabytes for it.
constexpr qint64 kLargestMetaBox = qint64(16) << 20;

constexpr qsizetype kBoxHeader = 8;
constexpr qsizetype kLargeSizeBytes = 8;
// A full box's version and flags.
constexpr qsizetype kFullBoxHeader = 4;
// ipma flags: property indices of 15 bits instead of 7.
constexpr std::uint32_t kWideIndices = 1;

// The caller checks that the bytes are there and that length is at most 8. Length 0 gives 0, which
// itemData relies on for fields that take no space.
std::uint64_t bigEndian(QByteArrayView bytes, qsizetype at, int length)
{
    std::uint64_t value = 0;
    // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise widen to all
    // ones and wipe out the bytes before it.
    for (int i = 0; i < length; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

// Both members are views, so a Box is valid only as long as the bytes it was cut from.
struct Box {
    QByteArrayView type;
    QByteArrayView payload;
};

// The boxes one after the other in `bytes`; stops at the first that does
// not fit.
std::vector<Box> boxesIn(QByteArrayView bytes)
{
    std::vector<Box> boxes;
    qsizetype at = 0;
    while (at + kBoxHeader <= bytes.size()) {
        // A size of 1 means that the real size follows in 8 more bytes, and 0 that the box runs to
        // the end. If those 8 bytes are not there, the size stays 1 and fails the check against
        // the header below.
        std::uint64_t size = bigEndian(bytes, at, 4);
        qsizetype header = kBoxHeader;
        if (size == 1 && at + kBoxHeader + kLargeSizeBytes <= bytes.size()) {
            size = bigEndian(bytes, at + kBoxHeader, kLargeSizeBytes);
            header += kLargeSizeBytes;
        } else if (size == 0) {
            size = std::uint64_t(bytes.size() - at);
        }
        // Compared unsigned, before any cast, so a huge 64-bit size cannot turn negative.
        // Requiring at least the header also makes each round advance. A box of size 20 with a
        // plain header has a payload of 12 bytes, and the next one starts 20 further on.
        if (size < std::uint64_t(header) || size > std::uint64_t(bytes.size() - at))
            break;
        boxes.push_back({bytes.sliced(at + 4, 4), bytes.sliced(at + header, qsizetype(size) - header)});
        at += qsizetype(size);
    }
    return boxes;
}

// With several boxes of the same type the first one counts. The result points into the bytes
// passed in.
std::optional<QByteArrayView> child(QByteArrayView bytes, const char *type)
{
    for (const Box &box : boxesIn(bytes)) {
        if (box.type == QByteArrayView(type))
            return box.payload;
    }
    return std::nullopt;
}

// The top-level 'meta' box, read whole; none when it is missing or too big.
std::optional<QByteArray> metaBox(QIODevice *device)
{
    qint64 at = 0;
    while (device->seek(at)) {
        // Asks for the longer header at once; the last box of a file may be just 8 bytes long, so
        // fewer than 16 are accepted. At the end of the file nothing is read and the search stops.
        const QByteArray header = device->read(kBoxHeader + kLargeSizeBytes);
        if (header.size() < kBoxHeader)
            return std::nullopt;
        std::uint64_t size = bigEndian(header, 0, 4);
        qint64 headerBytes = kBoxHeader;
        if (size == 1 && header.size() == kBoxHeader + kLargeSizeBytes) {
            size = bigEndian(header, kBoxHeader, kLargeSizeBytes);
            headerBytes += kLargeSizeBytes;
        } else if (size == 0) {
            size = std::uint64_t(device->size() - at);
        }
        // A box reaching past the end of the file ends the search, so the position stays within
        // the file and the cast to a signed size below loses nothing.
        if (size < std::uint64_t(headerBytes) || size > std::uint64_t(device->size() - at))
            return std::nullopt;
        if (QByteArrayView(header).sliced(4, 4) == QByteArrayView("meta")) {
            // The limit is tested before reading, because the read allocates as much as the box
            // claims.
            if (qint64(size) > kLargestMetaBox || !device->seek(at + headerBytes))
                return std::nullopt;
            QByteArray payload = device->read(qint64(size) - headerBytes);
            return payload.size() == qint64(size) - headerBytes ? std::optional(payload) : std::nullopt;
        }
        at += qint64(size);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> primaryItem(QByteArrayView meta)
{
    const std::optional<QByteArrayView> pitm = child(meta, "pitm");
    if (!pitm || pitm->size() < kFullBoxHeader + 2)
        return std::nullopt;
    // Version 0 has item numbers of 2 bytes, later ones of 4. The check above covers the shorter
    // form, the one below the form actually found.
    const int idBytes = (*pitm)[0] == 0 ? 2 : 4;
    if (pitm->size() < kFullBoxHeader + idBytes)
        return std::nullopt;
    return std::uint32_t(bigEndian(*pitm, kFullBoxHeader, idBytes));
}

// The 1-based indices into 'ipco' of the properties associated with the
// item.
std::vector<int> propertiesOf(QByteArrayView ipma, std::uint32_t item)
{
    if (ipma.size() < kFullBoxHeader + 4)
        return {};
    const int idBytes = ipma[0] == 0 ? 2 : 4;
    const int indexBytes = (bigEndian(ipma, 1, 3) & kWideIndices) ? 2 : 1;
    const std::uint64_t entries = bigEndian(ipma, kFullBoxHeader, 4);
    qsizetype at = kFullBoxHeader + 4;
    // The number of entries is the file's claim, so the loop also ends once no further item number
    // and count would fit.
    for (std::uint64_t entry = 0; entry < entries && at + idBytes + 1 <= ipma.size(); ++entry) {
        const std::uint64_t id = bigEndian(ipma, at, idBytes);
        const int count = std::uint8_t(ipma[at + idBytes]);
        at += idBytes + 1;
        // An entry whose indices run past the box leaves nothing dependable after it, so the whole
        // lookup gives up.
        if (at + qsizetype(count) * indexBytes > ipma.size())
            return {};
        if (id == item) {
            std::vector<int> indices;
            for (int i = 0; i < count; ++i) {
                const std::uint64_t index = bigEndian(ipma, at + i * indexBytes, indexBytes);
                // With narrow indices 0x83 becomes 3; with wide ones 0x8003 does.
                indices.push_back(int(index & (indexBytes == 2 ? 0x7FFF : 0x7F))); // less the essential bit
            }
            return indices;
        }
        // Entries differ in length, so those of other items have to be stepped over by their own
        // count.
        at += qsizetype(count) * indexBytes;
    }
    return {};
}

// The items an item is derived from by 'dimg' references.
std::vector<std::uint32_t> sourcesOf(QByteArrayView iref, std::uint32_t item)
{
    if (iref.size() < kFullBoxHeader)
        return {};
    const int idBytes = iref[0] == 0 ? 2 : 4;
    for (const Box &reference : boxesIn(iref.sliced(kFullBoxHeader))) {
        const QByteArrayView bytes = reference.payload;
        if (reference.type != QByteArrayView("dimg") || bytes.size() < idBytes + 2
            || bigEndian(bytes, 0, idBytes) != item)
            continue;
        const int count = int(bigEndian(bytes, idBytes, 2));
        std::vector<std::uint32_t> sources;
        // A count larger than the payload gives just the sources that are there. With 2-byte
        // numbers the sources start at byte 4, so three of them need 10 bytes.
        for (int i = 0; i < count && idBytes + 2 + (i + 1) * idBytes <= bytes.size(); ++i)
            sources.push_back(std::uint32_t(bigEndian(bytes, idBytes + 2 + i * idBytes, idBytes)));
        return sources;
    }
    return {};
}

// The item's type from its 'infe' entry (of version 2 or 3, as HEIF has
// them): "hvc1" for a coded picture, "grid", "iden"...
QByteArrayView itemType(QByteArrayView iinf, std::uint32_t item)
{
    constexpr int kLeastInfeVersion = 2, kWideIdVersion = 3;
    if (iinf.size() < kFullBoxHeader)
        return {};
    // The entry count, 2 or 4 bytes long, is skipped and not used: the boxes themselves tell where
    // the list ends. The qMin below keeps the slice valid when the box is too short to hold the
    // count.
    const qsizetype entriesAt = kFullBoxHeader + (iinf[0] == 0 ? 2 : 4);
    for (const Box &entry : boxesIn(iinf.sliced(qMin(entriesAt, iinf.size())))) {
        const QByteArrayView bytes = entry.payload;
        if (entry.type != QByteArrayView("infe") || bytes.isEmpty() || bytes[0] < kLeastInfeVersion)
            continue;
        const int idBytes = bytes[0] >= kWideIdVersion ? 4 : 2;
        // The type starts at byte 8 with a 2-byte item number and at byte 10 with a 4-byte one.
        const qsizetype typeAt = kFullBoxHeader + idBytes + 2; // after the protection index
        if (bytes.size() >= typeAt + 4 && bigEndian(bytes, kFullBoxHeader, idBytes) == item)
            return bytes.sliced(typeAt, 4);
    }
    return {};
}

struct ItemProperties {
    int quarterTurns = 0;
    std::optional<MirrorAxis> mirror;
    QByteArray hevcConfiguration;
};

// Looks up one item's associations in the shared property list. Should a kind of property occur
// twice, the later one replaces the earlier.
ItemProperties propertiesOfItem(const std::vector<Box> &properties, QByteArrayView ipma, std::uint32_t item)
{
    ItemProperties found;
    for (int index : propertiesOf(ipma, item)) {
        // Indices count from 1; 0 and those past the list name no property here and are passed
        // over.
        if (index < 1 || std::size_t(index) > properties.size())
            continue;
        const Box &property = properties[std::size_t(index) - 1];
        if (property.type == QByteArrayView("irot") && !property.payload.isEmpty())
            found.quarterTurns = std::uint8_t(property.payload[0]) & 3;
        else if (property.type == QByteArrayView("imir") && !property.payload.isEmpty())
            found.mirror = (property.payload[0] & 1) ? MirrorAxis::LeftToRight : MirrorAxis::TopToBottom;
        else if (property.type == QByteArrayView("hvcC"))
            found.hevcConfiguration = property.payload.toByteArray();
    }
    return found;
}

// Where an item's data starts, from its first extent in 'iloc': in the file,
// or in the 'idat' box (construction method 1).
struct ItemData {
    std::uint64_t offset = 0;
    bool inIdat = false;
};

constexpr int kIdatConstruction = 1;

std::optional<ItemData> itemData(QByteArrayView iloc, std::uint32_t item)
{
    if (iloc.size() < kFullBoxHeader + 2)
        return std::nullopt;
    const int version = iloc[0];
    // Two bytes hold four field widths, a half byte each: 0x44 and 0x80 mean offsets and lengths
    // of 4 bytes, a base of 8 and no index.
    const auto sizes = std::uint8_t(iloc[kFullBoxHeader]), more = std::uint8_t(iloc[kFullBoxHeader + 1]);
    const int offsetBytes = sizes >> 4, lengthBytes = sizes & 0x0F, baseBytes = more >> 4;
    const int indexBytes = version == 1 || version == 2 ? more & 0x0F : 0;
    const int idBytes = version < 2 ? 2 : 4;
    qsizetype at = kFullBoxHeader + 2;
    // Reads the next field and steps past it. A width of 0 yields 0 without moving; a width above
    // 8, which would not fit the result, or a field past the end yields none.
    const auto take = [&](int bytes) -> std::optional<std::uint64_t> {
        if (bytes > 8 || at + bytes > iloc.size())
            return std::nullopt;
        const std::uint64_t value = bigEndian(iloc, at, bytes);
        at += bytes;
        return value;
    };
    const std::optional<std::uint64_t> items = take(idBytes);
    for (std::uint64_t i = 0; items && i < *items; ++i) {
        const std::optional<std::uint64_t> id = take(idBytes);
        const std::optional<std::uint64_t> method
            = version == 1 || version == 2 ? take(2) : std::optional<std::uint64_t>(0);
        // The fields are taken in the order written, which is their order in the box; reordering
        // these declarations would misread everything after them.
        const std::optional<std::uint64_t> reference = take(2), base = take(baseBytes), extents = take(2);
        if (!id || !method || !reference || !base || !extents)
            return std::nullopt;
        std::optional<std::uint64_t> first;
        // Extents are walked even for items not asked for, since the next item starts after the
        // last of them. Just the first extent's offset is kept.
        for (std::uint64_t extent = 0; extent < *extents; ++extent) {
            const std::optional<std::uint64_t> index = take(indexBytes), offset = take(offsetBytes),
                                               length = take(lengthBytes);
            if (!index || !offset || !length)
                return std::nullopt;
            if (extent == 0)
                first = offset;
        }
        // An item without extents has no data to point at. Otherwise the offset is the item's base
        // plus that of its first extent.
        if (*id == item)
            return first ? std::optional(ItemData{*base + *first, (*method & 0x0F) == kIdatConstruction})
                         : std::nullopt;
    }
    return std::nullopt;
}

// A grid's description: version, flags, rows and columns less one, then the
// output width and height, 16-bit or, with flag 1, 32-bit.
constexpr qsizetype kGridHeader = 4;
// Four bytes of header and two fields of 4 bytes each: 12 bytes at most, so no more of the item is
// read.
constexpr qsizetype kLongestGrid = kGridHeader + 8;

std::optional<QSize> gridOutputSize(QByteArrayView grid)
{
    if (grid.size() < kGridHeader + 4)
        return std::nullopt;
    const int fieldBytes = (grid[1] & 1) ? 4 : 2;
    if (grid.size() < kGridHeader + 2 * fieldBytes)
        return std::nullopt;
    const std::uint64_t width = bigEndian(grid, kGridHeader, fieldBytes);
    const std::uint64_t height = bigEndian(grid, kGridHeader + fieldBytes, fieldBytes);
    constexpr std::uint64_t kLargestSide = std::numeric_limits<int>::max();
    // Sides of 32 bits can exceed an int; they are capped at its largest value, as a plain cast
    // could make them negative.
    return QSize(int(std::min(width, kLargestSide)), int(std::min(height, kLargestSide)));
}

// The tiles of a grid cover its picture and may overhang it by the blocks
// their encoder pads them to; a tile that overhangs it by more is a huge
// picture of its own that a small grid only seems to hold.
constexpr int kLargestOverhang = 64;

// Too much on either axis is enough. A tile 512 wide passes in a picture 448 wide, 448 + 64 being
// 512, but not in one 400 wide.
bool overhangs(QSize tile, QSize picture)
{
    return tile.width() > picture.width() + kLargestOverhang || tile.height() > picture.height() + kLargestOverhang;
}

// The bytes of a grid's description, wherever its item data is.
QByteArray gridBytes(QIODevice *device, QByteArrayView children, std::uint32_t item)
{
    const std::optional<QByteArrayView> iloc = child(children, "iloc");
    const std::optional<ItemData> data = iloc ? itemData(*iloc, item) : std::nullopt;
    if (!data)
        return {};
    if (data->inIdat) {
        const std::optional<QByteArrayView> idat = child(children, "idat");
        // Offsets into 'idat' count from the start of its payload, not of the file. The result may
        // be shorter than asked for; gridOutputSize checks its length.
        if (!idat || data->offset >= std::uint64_t(idat->size()))
            return {};
        const qsizetype at = qsizetype(data->offset);
        return idat->sliced(at, qMin(kLongestGrid, idat->size() - at)).toByteArray();
    }
    // The comparison is unsigned and comes first, so the cast to a signed position cannot
    // overflow. The seek leaves the device elsewhere, and callers have to reposition it.
    if (data->offset >= std::uint64_t(device->size()) || !device->seek(qint64(data->offset)))
        return {};
    return device->read(kLongestGrid);
}

} // namespace

std::optional<HeifBoxes> HeifBoxes::read(QIODevice *device)
{
    const std::optional<QByteArray> meta = metaBox(device);
    if (!meta || meta->size() < kFullBoxHeader)
        return std::nullopt;
    // These views point into meta, which therefore has to live to the end of the function; what is
    // returned holds copies.
    const QByteArrayView children = QByteArrayView(*meta).sliced(kFullBoxHeader);
    const std::optional<std::uint32_t> item = primaryItem(children);
    const std::optional<QByteArrayView> iprp = child(children, "iprp");
    if (!item || !iprp)
        return std::nullopt;
    const std::optional<QByteArrayView> ipco = child(*iprp, "ipco");
    const std::optional<QByteArrayView> ipma = child(*iprp, "ipma");
    if (!ipco || !ipma)
        return std::nullopt;
    // Boxes of unknown type stay in the list, because associations refer to properties by their
    // position in it.
    const std::vector<Box> properties = boxesIn(*ipco);
    ItemProperties primary = propertiesOfItem(properties, *ipma, *item);
    HeifBoxes boxes{primary.quarterTurns, primary.mirror, primary.hevcConfiguration,
                    hevcCodedSize(primary.hevcConfiguration)};
    // A picture derived from others has their coded streams: one it only
    // turns (an identity derivation), or the tiles of a grid, pasted into a
    // picture of the size the grid's description gives.
    const std::optional<QByteArrayView> iref = child(children, "iref");
    const std::optional<QByteArrayView> iinf = child(children, "iinf");
    const std::vector<std::uint32_t> sources = iref ? sourcesOf(*iref, *item) : std::vector<std::uint32_t>();
    const QByteArrayView type = iinf ? itemType(*iinf, *item) : QByteArrayView();
    const bool grid = type == QByteArrayView("grid");
    // A picture that is neither a grid nor an identity derivation, or that has no sources, keeps
    // the values from its own properties.
    if (sources.empty() || (type != QByteArrayView("iden") && !grid))
        return boxes;
    // The configuration comes from the first source, while turns and mirroring stay those of the
    // primary item.
    boxes.hevcConfiguration = propertiesOfItem(properties, *ipma, sources.front()).hevcConfiguration;
    std::optional<QSize> coded = grid ? gridOutputSize(gridBytes(device, children, *item)) : std::nullopt;
    for (const std::uint32_t source : sources) {
        const std::optional<QSize> tile = hevcCodedSize(propertiesOfItem(properties, *ipma, source).hevcConfiguration);
        // Tiles within the allowed overhang leave the grid's size alone: 512 x 512 tiles do not
        // change 4032 x 3024, but one of 8192 x 8192 raises it to 8192 x 8192. With no size known
        // yet, the first tile that has one supplies it.
        if (tile && (!coded || overhangs(*tile, *coded)))
            coded = coded ? coded->expandedTo(*tile) : *tile;
    }
    boxes.codedSize = coded;
    return boxes;
}

} // namespace platform
