#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <optional>

namespace platform {

// A copy of a picture a decoder lent, at `size` when that is valid (a
// smooth reduction), else at its own size: what a reader keeps once the
// decoder's full-size pixels are released.
QImage reducedCopy(const QImage &lent, QSize size);

// The picture turned upright as its file's orientation says (EXIF or the
// like): mirrored first, then turned a quarter clockwise, as the orientation
// values compose.
QImage oriented(QImage picture, QImageIOHandler::Transformations orientation);

// Which parts of a picture an ISO media file's 'imir' property exchanges.
enum class MirrorAxis { TopToBottom, LeftToRight };

// The orientation a HEIF or AVIF picture's transformative properties ask
// for: 'irot' turns it `anticlockwiseQuarterTurns`, then 'imir' mirrors it.
QImageIOHandler::Transformations isoMediaOrientation(int anticlockwiseQuarterTurns, std::optional<MirrorAxis> mirror);

// The size a picture of `stored` size has once turned upright.
QSize orientedSize(QSize stored, QImageIOHandler::Transformations orientation);

} // namespace platform
