#pragma once

#include "platform/Geometry.h"

#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace platform {

// One of the application's own pictures, looked up by name among the
// resources (":/images/NAME.svg"). They are vector drawings, so they stay
// crisp at any size and pixel ratio. GUI thread only.
class NamedImage {
public:
    // A null image when the application has no picture of that name.
    static NamedImage named(const QString &name);

    bool isNull() const { return !_renderer; }
    // The size the picture was drawn for; zero for a null image.
    Size size() const;

    void render(QPainter &painter, const QRectF &target) const;

private:
    std::shared_ptr<QSvgRenderer> _renderer;
};

} // namespace platform
