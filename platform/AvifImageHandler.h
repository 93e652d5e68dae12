#pragma once

#include "platform/ParsedPictureHandler.h"

#include <QByteArray>

#include <memory>

struct avifDecoder;

namespace platform {

// Reads AVIF pictures through libavif (the library libgd signs them with),
// for which Qt has no reader; the size comes from libavif's parse and the
// stream's sequence header. Neither libavif nor libgd applies the file's
// rotation and mirroring ('irot', 'imir'): the pixels read are as stored, and
// the handler tells how to turn them upright, as EXIF does for a JPEG.
class AvifImageHandler : public ParsedPictureHandler {
public:
    AvifImageHandler();
    ~AvifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    std::optional<Coding> parsedCoding() const override;

protected:
    std::optional<QSize> parsedSize() const override;
    Transformations parsedOrientation() const override;

private:
    struct DecoderDeleter {
        void operator()(avifDecoder *decoder) const;
    };

    // Parses the boxes once; whether the picture's size is known.
    bool parse() const;

    // The size of the first frame's stream, read once the boxes are parsed.
    std::optional<QSize> codedSize() const;

    mutable std::unique_ptr<avifDecoder, DecoderDeleter> _decoder;
    mutable std::optional<QSize> _codedSize;
    mutable bool _parsed = false;
    // The bytes of the device's latest read, lent to libavif until the next.
    mutable QByteArray _lent;
};

} // namespace platform
