#pragma once

#include <QImageIOHandler>
#include <QSize>

#include <optional>

namespace platform {

// What the readers of formats Qt cannot read share: the picture's size comes
// from a parse of the file's boxes, none of its coded data, so a picture can
// be refused by size unread; and a read may be asked for a reduced copy.
class ParsedPictureHandler : public QImageIOHandler {
public:
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

protected:
    // The size the boxes give, parsed once; none when they cannot be read.
    virtual std::optional<QSize> parsedSize() const = 0;
    // The size a read is asked for; empty for the whole picture.
    QSize scaledSize() const { return _scaledSize; }

private:
    QSize _scaledSize;
};

} // namespace platform
