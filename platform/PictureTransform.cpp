/*
 * Copies or shrinks decoded pictures and turns them upright, and translates the rotation and
 * mirroring of ISO media files into Qt's orientation flags. The translation models each turn or
 * mirroring as a 2x2 integer matrix and searches the flag combinations for the one whose matrix
 * equals the wanted motion. That search relies on motionOf() composing the flags in the same order
 * as oriented() applies them to pixels; change one and the other must follow.
 */
#include "PictureTransform.h"

#include <QTransform>

namespace platform {

namespace {

constexpr qreal kQuarterTurn = 90;

// A turn or mirroring of pixel positions (x to the right, y down), as the
// images of the two unit vectors.
struct Motion {
    int xx, xy, yx, yy; // x' = xx x + xy y, y' = yx x + yy y

    // The matrix product next times this, so this motion acts first; the order matters, as a turn
    // and a mirroring do not commute.
    Motion then(const Motion &next) const
    {
        return {next.xx * xx + next.xy * yx, next.xx * xy + next.xy * yy, next.yx * xx + next.yy * yx,
                next.yx * xy + next.yy * yy};
    }
    friend bool operator==(const Motion &, const Motion &) = default;
};

constexpr Motion kStill{1, 0, 0, 1};
constexpr Motion kLeftToRight{-1, 0, 0, 1};
constexpr Motion kTopToBottom{1, 0, 0, -1};
constexpr Motion kClockwise{0, -1, 1, 0};
constexpr Motion kAnticlockwise{0, 1, -1, 0};

// What oriented() does for the orientation.
Motion motionOf(QImageIOHandler::Transformations orientation)
{
    Motion motion = kStill;
    if (orientation.testFlag(QImageIOHandler::TransformationMirror))
        motion = motion.then(kLeftToRight);
    if (orientation.testFlag(QImageIOHandler::TransformationFlip))
        motion = motion.then(kTopToBottom);
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        motion = motion.then(kClockwise);
    return motion;
}

} // namespace

QImage reducedCopy(const QImage &lent, QSize size)
{
    // Equal sizes must not reach scaled(), which would return an image sharing the lent pixels;
    // copy() duplicates them.
    if (size.isValid() && size != lent.size())
        return lent.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return lent.copy();
}

QImage oriented(QImage picture, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone)
        return picture;
    picture = std::move(picture).mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                                          orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(kQuarterTurn));
    return picture;
}

QImageIOHandler::Transformations isoMediaOrientation(int anticlockwiseQuarterTurns, std::optional<MirrorAxis> mirror)
{
    Motion wanted = kStill;
    // One turn without a mirror gives {0, 1, -1, 0}, which the search below finds at flags 7:
    // mirror, flip, then a clockwise quarter.
    for (int turn = 0; turn < anticlockwiseQuarterTurns; ++turn)
        wanted = wanted.then(kAnticlockwise);
    if (mirror)
        wanted = wanted.then(*mirror == MirrorAxis::LeftToRight ? kLeftToRight : kTopToBottom);
    // The eight orientations are the eight combinations of the three flags.
    constexpr int kOrientations = 8;
    for (int flags = 0; flags < kOrientations; ++flags) {
        const auto orientation = QImageIOHandler::Transformations(flags);
        if (motionOf(orientation) == wanted)
            return orientation;
    }
    return QImageIOHandler::TransformationNone;
}

QSize orientedSize(QSize stored, QImageIOHandler::Transformations orientation)
{
    // Mirroring keeps the dimensions; only the quarter turn swaps them, 4000x3000 becoming
    // 3000x4000.
    return orientation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

} // namespace platform
