/*
 * Draws shapes, text and pictures through a QPainter, flipping lower-left coordinates to top-down
 * ones on the way. Each drawing method passes its geometry through toDevice(), so the height given
 * at construction must match the surface. Methods that change the painter's clip, font, pen or
 * blending save and restore its state, so one call does not affect the next.
 */
#include "Canvas.h"

#include "platform/LinePath.h"
#include "platform/NamedImage.h"
#include "platform/TextAttributes.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

constexpr double kLineWidth = 1;

Qt::TextElideMode elideModeFor(TextAttributes::LineBreak lineBreak)
{
    return lineBreak == TextAttributes::LineBreak::TruncateMiddle ? Qt::ElideMiddle : Qt::ElideRight;
}

} // namespace

Canvas::Canvas(QPainter &painter, double height) : _painter(painter), _height(height)
{
    _painter.setRenderHint(QPainter::Antialiasing);
    _painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QRectF Canvas::toDevice(const Rect &rect) const
{
    // The rectangle's upper edge becomes its top: on a surface 100 high, a rectangle from y 10 to
    // 30 starts at 100 - 30 = 70.
    return QRectF(rect.minX(), _height - rect.maxY(), rect.width(), rect.height());
}

QPointF Canvas::toDevice(Point point) const
{
    return QPointF(point.x, _height - point.y);
}

void Canvas::fillRect(const Rect &rect, const QColor &color, Blend blend)
{
    if (blend == Blend::SourceOver) {
        _painter.fillRect(toDevice(rect), color);
        return;
    }
    _painter.save();
    _painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    _painter.fillRect(toDevice(rect), color);
    _painter.restore();
}

void Canvas::fillRoundedRect(const Rect &rect, double radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(toDevice(rect), radius, radius);
    _painter.fillPath(path, color);
}

void Canvas::stroke(const LinePath &path, const QColor &color)
{
    // Up is negative in device coordinates. With a height of 100, point (0, 0) maps to (0, 100)
    // and shifts to (0.5, 99.5), the middle of the lowest unit row.
    const QPointF toUnitCentre(kLineWidth / 2, -kLineWidth / 2);
    QPainterPath device;
    for (const auto &line : path.lines()) {
        if (line.empty())
            continue;
        device.moveTo(toDevice(line.front()) + toUnitCentre);
        for (std::size_t k = 1; k < line.size(); ++k)
            device.lineTo(toDevice(line[k]) + toUnitCentre);
    }
    // The square cap adds half a unit at each end, so a horizontal line from 0 to 10 covers 0 to
    // 11 and fills the unit squares of both end points.
    _painter.strokePath(device, QPen(color, kLineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

void Canvas::drawText(const QString &text, const Rect &box, const TextAttributes &attributes)
{
    const QRectF target = toDevice(box);
    const QFont font = attributes.font();
    _painter.save();
    // Intersecting keeps a clip the caller has already set, so text cannot spill outside it.
    _painter.setClipRect(target, Qt::IntersectClip);
    _painter.setFont(font);
    _painter.setPen(attributes.color);
    const Qt::Alignment alignment = attributes.alignment | Qt::AlignTop;
    if (attributes.lineBreak == TextAttributes::LineBreak::WordWrap) {
        _painter.drawText(target, int(alignment | Qt::TextWordWrap), text);
    } else {
        const QString line = QFontMetricsF(font).elidedText(text, elideModeFor(attributes.lineBreak), target.width());
        _painter.drawText(target, int(alignment | Qt::TextSingleLine), line);
    }
    _painter.restore();
}

void Canvas::drawImage(const QImage &image, const Rect &box)
{
    _painter.drawImage(toDevice(box), image);
}

void Canvas::drawIcon(const QIcon &icon, const Rect &box)
{
    const QRectF target = toDevice(box);
    // The pixmap is requested at the device's pixel ratio to stay sharp on dense screens; its full
    // pixel rectangle is then mapped onto the box.
    const QPixmap pixmap = icon.pixmap(target.size().toSize(), _painter.device()->devicePixelRatioF());
    _painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

void Canvas::drawImage(const NamedImage &image, const Rect &box)
{
    image.render(_painter, toDevice(box));
}

} // namespace platform
