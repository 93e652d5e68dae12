#pragma once

#include <gd.h>

#include <QImage>
#include <QSize>

// Reduces a decoded picture to thumbnail size while its pixels are still in
// memory, so a thumbnail never costs a second decode of the file.
class EngThumbnail {
public:
    // Each thumbnail pixel averages an evenly spread grid of at most
    // kSamplesPerSide x kSamplesPerSide picture pixels of its footprint: the
    // look of an area average at a small fixed cost per thumbnail pixel.
    static constexpr int kSamplesPerSide = 8;

    static QImage fromPicture(gdImagePtr picture, QSize size);
};
