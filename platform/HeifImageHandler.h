#pragma once

#include "platform/ParsedPictureHandler.h"

#include <memory>

struct heif_context;
struct heif_image_handle;

namespace platform {

// Reads HEIF pictures (HEIC from phones) through libheif, for which Qt has no
// reader; the size comes from the primary image's handle. libheif applies the
// file's rotation, mirroring and crop, so the pixels and the size are those of
// the picture upright.
class HeifImageHandler : public ParsedPictureHandler {
public:
    HeifImageHandler();
    ~HeifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;

protected:
    std::optional<QSize> parsedSize() const override;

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
};

} // namespace platform
