#pragma once

#include "src/luma.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

// Reduces a picture to thumbnail size from its rows while it is decoded for
// its signature: a thumbnail never costs a second decode of the file, and
// only one picture row of sums is kept, never a full-size copy.
class EngThumbnail {
public:
    // Each thumbnail pixel averages an evenly spread grid of at most
    // kSamplesPerSide x kSamplesPerSide picture pixels of its footprint: the
    // look of an area average at a small fixed cost per thumbnail pixel.
    static constexpr int kSamplesPerSide = 8;

    // A thumbnail of the given size; none is made when the size is empty, nor
    // when `pictureSize` is valid and the picture decoded is of another size.
    explicit EngThumbnail(QSize size, QSize pictureSize = QSize()) : _size(size), _pictureSize(pictureSize) {}

    // Feeds this thumbnail from the rows a signature fill reads. The
    // thumbnail must outlive the fill.
    SigRowVisitor_ rowVisitor();

    // The picture's size, before its first row.
    void begin(int pictureWidth, int pictureHeight);
    // Row y of the picture as packed red, green, blue bytes; rows arrive top
    // to bottom.
    void addRow(const uchar *rgb, int y);

    // The thumbnail once every row it samples has arrived, else null.
    QImage image() const;
    // Whether the picture decoded was not of the size it was expected to be.
    bool pictureSizeDiffered() const { return _pictureSizeDiffered; }

private:
    // The picture pixels sampled along one axis for every thumbnail pixel:
    // `samples` positions spread evenly over that pixel's footprint, in
    // increasing order.
    struct AxisSamples {
        std::vector<int> positions; // thumbnailExtent x samples
        int samples = 1;
    };
    static AxisSamples axisSamples(int pictureExtent, int thumbnailExtent);

    // `first`: the first row sampled for the thumbnail row in progress.
    void addSampledRow(const uchar *rgb, bool first);
    void finishThumbnailRow(int thumbnailRow);

    QSize _size;
    QSize _pictureSize;
    bool _pictureSizeDiffered = false;
    QImage _image;
    AxisSamples _columns;
    AxisSamples _rows;
    std::size_t _nextRowSample = 0; // into _rows.positions
    // Per byte of a picture row, the sum of the rows sampled so far for the
    // thumbnail row in progress; the columns are sampled from these once
    // that row is complete. At most kSamplesPerSide rows of 255 each; the
    // first row sampled for a thumbnail row replaces what the last one left.
    std::vector<std::uint16_t> _columnSums;
    static_assert(kSamplesPerSide * 255 <= UINT16_MAX);
};
