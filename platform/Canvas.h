#pragma once

#include "platform/Geometry.h"

#include <QColor>
#include <QString>

class QIcon;
class QImage;
class QPainter;
class QPointF;
class QRectF;

namespace platform {

class LinePath;
class NamedImage;
struct TextAttributes;

// Drawing in a view's unflipped coordinates. Every rectangle and point given
// here has its origin at the lower left; the canvas turns them into the
// painter's top-down coordinates as the very last step, so no view ever does
// that arithmetic itself.
class Canvas {
public:
    // Draws through `painter` onto a surface `height` units tall.
    Canvas(QPainter &painter, double height);

    // Source-atop paints only where the surface already has colour, keeping
    // the surface's opacity; on an opaque surface it is ordinary blending.
    enum class Blend { SourceOver, SourceAtop };

    void fillRect(const Rect &rect, const QColor &color, Blend blend = Blend::SourceOver);
    void fillRoundedRect(const Rect &rect, double radius, const QColor &color);

    // One unit wide. Lines run through the middle of the unit square above
    // and to the right of each point, so lines on whole units are crisp and a
    // line along the lower edge of a view stays inside it.
    void stroke(const LinePath &path, const QColor &color);

    void drawText(const QString &text, const Rect &box, const TextAttributes &attributes);

    // Pictures are scaled to fill the box exactly; callers fit them first.
    void drawImage(const QImage &image, const Rect &box);
    void drawIcon(const QIcon &icon, const Rect &box);
    void drawImage(const NamedImage &image, const Rect &box);

    QRectF toDevice(const Rect &rect) const;
    QPointF toDevice(Point point) const;

private:
    QPainter &_painter;
    double _height;
};

} // namespace platform
