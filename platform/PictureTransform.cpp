/*
 * Detaches a decoder's picture from its buffer, optionally resized, and turns pictures or bare
 * sizes upright.
 */
#include "PictureTransform.h"

#include <QTransform>

namespace platform {

namespace {

constexpr qreal kQuarterTurn = 90;

} // namespace

QImage reducedCopy(const QImage &lent, QSize size)
{
    if (size.isValid() && size != lent.size())
        return lent.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A deep copy, since a plain QImage copy would still share the lent pixels.
    return lent.copy();
}

QImage oriented(QImage picture, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone)
        return picture;
    picture = std::move(picture).mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                          orientation.testFlag(QImageIOHandler::TransformationFlip));
    // Rotate270 sets all three flags: both mirrorings make 180 degrees, and this turn makes 270.
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(kQuarterTurn));
    return picture;
}

QSize orientedSize(QSize stored, QImageIOHandler::Transformations orientation)
{
    // Only a quarter turn swaps the sides: 4000x3000 becomes 3000x4000.
    return orientation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

} // namespace platform
