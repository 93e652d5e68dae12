#pragma once

#include <QByteArray>
#include <QImageIOHandler>

#include <memory>

struct avifDecoder;

namespace platform {

// Reads AVIF pictures through libavif (the library libgd signs them with),
// for which Qt has no reader. The size comes from libavif's parse of the
// file's boxes, none of its coded data, so a picture can be refused by size
// unread.
class AvifImageHandler : public QImageIOHandler {
public:
    AvifImageHandler();
    ~AvifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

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
    QSize _scaledSize;
};

} // namespace platform
