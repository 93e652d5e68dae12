#pragma once

#include "platform/Geometry.h"
#include "platform/ParsedPictureHandler.h"

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <optional>

namespace platform {

class OpenFile;

// The platform's picture loader: reads picture files for display, upright as
// their orientation tags say (EXIF in JPEG and TIFF, 'irot' and 'imir' in
// HEIF and AVIF), through Qt's readers or,
// for HEIF and AVIF, which Qt has none for, through libheif and libavif. Safe
// on any thread (it makes QImages, never QPixmaps). It never decodes a picture wider
// or taller than kLargestSide pixels: the declared size is read from the file's
// header first, so a small file that declares a huge picture costs nothing
// (for HEIF and AVIF, the larger of what the boxes declare and what the
// stream codes).
class ImageLoader {
public:
    // Matches the largest picture the engine signs.
    static constexpr int kLargestSide = 10000;

    // The picture's size as its header declares it, whatever it is, without
    // decoding pixels; none when no reader recognises the file. Code that
    // decodes by other means checks its own limits against this first.
    static std::optional<QSize> declaredSize(const QString &path);
    // The same for a file already open, read from its first byte.
    static std::optional<QSize> declaredSize(const OpenFile &file);

    // What the header of a file already open declares: the picture's size as
    // stored, before it is turned upright, and how to turn it upright.
    struct Header {
        QSize size;
        QImageIOHandler::Transformations orientation;
        // How HEIF and AVIF pictures are coded; none for the other formats.
        std::optional<ParsedPictureHandler::Coding> coding;
    };
    static std::optional<Header> header(const OpenFile &file);

    // Whether a picture of that declared size is one this loader decodes.
    static bool withinLimits(QSize declared);

    // The declared size, upright, when it is within the limits, else none.
    static std::optional<Size> pictureSize(const QString &path);

    // The decoded picture, upright, reduced to fit within `bound` (keeping
    // its proportions) when the bound is valid and smaller than the picture.
    // Formats that can decode at reduced size (JPEG) do so. A null image when
    // the file cannot be read or is over the limits.
    static QImage load(const QString &path, QSize bound = QSize());

    // The picture upright, drawn `width` pixels wide, height in proportion.
    static QImage thumbnail(const QString &path, int width);
};

} // namespace platform
