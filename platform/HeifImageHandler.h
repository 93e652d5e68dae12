#pragma once

#include "platform/HeifBoxes.h"
#include "platform/ParsedPictureHandler.h"

#include <memory>

struct heif_context;
struct heif_image_handle;

namespace platform {

// Reads HEIF pictures (HEIC from phones) through libheif, for which Qt has no
// reader. Like libgd's reader, which signs the picture, it reads the pixels
// as stored, neither turned nor cropped, and tells how to turn them upright
// as the file's 'irot' and 'imir' say, as EXIF does for a JPEG.
class HeifImageHandler : public ParsedPictureHandler {
public:
    HeifImageHandler();
    ~HeifImageHandler() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    std::optional<Coding> parsedCoding() const override;

protected:
    std::optional<QSize> parsedSize() const override;
    Transformations parsedOrientation() const override;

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
    mutable HeifBoxes _boxes;
    mutable bool _parsed = false;
};

} // namespace platform
