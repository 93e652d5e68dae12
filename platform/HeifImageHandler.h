#pragma once

#include <QImageIOHandler>

#include <memory>

struct heif_context;
struct heif_image_handle;

namespace platform {

// Reads HEIF pictures (HEIC from phones) through libheif, for which Qt has no
// reader. The size comes from the primary image's handle after a parse of
// the file's boxes, none of its coded data, so a picture can be refused by
// size unread. libheif applies the file's rotation, mirroring and crop, so
// the pixels and the size are those of the picture upright.
class HeifImageHandler : public QImageIOHandler {
public:
    HeifImageHandler();
    ~HeifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

private:
    struct ContextDeleter {
        void operator()(heif_context *context) const;
    };
    struct HandleDeleter {
        void operator()(heif_image_handle *handle) const;
    };

    // Reads the boxes once; whether the primary image was found.
    bool parse() const;

    mutable std::unique_ptr<heif_context, ContextDeleter> _context;
    mutable std::unique_ptr<heif_image_handle, HandleDeleter> _primary;
    mutable bool _parsed = false;
    QSize _scaledSize;
};

} // namespace platform
