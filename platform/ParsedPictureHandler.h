#pragma once

#include <QImageIOHandler>
#include <QSize>

#include <optional>

namespace platform {

// What the readers of formats Qt cannot read share: the picture's size and
// orientation come from a parse of the file's boxes and of the coded
// stream's parameters, none of its pixels, so a picture can be refused by
// size unread; and a read may be asked for a reduced copy.
//
// The boxes declare the picture's size, but the decoder allocates what the
// stream codes, and a hostile file may declare a small picture and code a
// huge one. So the size a handler gives, on which the picture is refused and
// its decode's memory counted, is on each side the larger of the two; and a
// decode that yields a picture of another size is refused. The pixels are
// read as stored, and the handler tells how to turn them upright.
class ParsedPictureHandler : public QImageIOHandler {
public:
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

    // How the picture's samples are coded: what its decoders' memory depends on.
    struct Coding {
        int bitDepth = 8;
        bool fullChroma = false; // 4:4:4 (or monochrome), else subsampled
        bool alpha = false;
    };
    // None when the boxes cannot be read.
    virtual std::optional<Coding> parsedCoding() const = 0;

protected:
    // The picture's size as the handler's read gives it, parsed once; none
    // when the boxes cannot be read.
    virtual std::optional<QSize> parsedSize() const = 0;
    // How to turn the pixels read upright.
    virtual Transformations parsedOrientation() const { return TransformationNone; }
    // On each side the larger of the declared and the coded sizes.
    static QSize decidingSize(QSize declared, std::optional<QSize> coded);

    // The size a read is asked for; empty for the whole picture.
    QSize scaledSize() const { return _scaledSize; }

private:
    QSize _scaledSize;
};

} // namespace platform
