#pragma once

#include "platform/ParsedPictureHandler.h"

#include <QByteArray>

#include <memory>

struct avifDecoder;

namespace platform {

// Reads AVIF pictures through libavif (the library libgd signs them with),
// for which Qt has no reader; the size comes from libavif's parse.
class AvifImageHandler : public ParsedPictureHandler {
public:
    AvifImageHandler();
    ~AvifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

protected:
    std::optional<QSize> parsedSize() const override;

private:
    struct DecoderDeleter {
        void operator()(avifDecoder *decoder) const;
    };

    // Parses the boxes once; whether the picture's size is known.
    bool parse() const;

    mutable std::unique_ptr<avifDecoder, DecoderDeleter> _decoder;
    mutable bool _parsed = false;
    // The bytes of the device's latest read, lent to libavif until the next.
    mutable QByteArray _lent;
};

} // namespace platform
