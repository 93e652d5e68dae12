#include "ClippingViewport.h"

#include "platform/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

ClippingViewport::ClippingViewport(QWidget *parent) : QWidget(parent) {}

void ClippingViewport::setDocumentView(View *document)
{
    _document = document;
    _origin = {};
    document->setParent(this);
    placeDocument();
}

Rect ClippingViewport::documentVisibleRect() const
{
    if (!_document)
        return {};
    const Rect shown{_origin, {double(width()), double(height())}};
    return shown.intersected(_document->bounds());
}

void ClippingViewport::scrollToPoint(Point origin)
{
    _origin = clamped(origin);
    placeDocument();
}

void ClippingViewport::documentFrameDidChange()
{
    scrollToPoint(_origin);
}

// The document is offered the viewport's size, as a view that grows and
// shrinks with its window would be; the self-sizing views take what their
// content needs instead. Re-placing the document keeps the scroll origin
// inside it.
void ClippingViewport::resizeEvent(QResizeEvent *)
{
    if (_document)
        _document->setFrameSize({double(width()), double(height())});
}

Point ClippingViewport::clamped(Point origin) const
{
    const Rect document = _document ? _document->bounds() : Rect{};
    const double maxX = std::max(0.0, document.width() - width());
    const double maxY = std::max(0.0, document.height() - height());
    return {std::clamp(origin.x, 0.0, maxX), std::clamp(origin.y, 0.0, maxY)};
}

void ClippingViewport::placeDocument()
{
    if (!_document)
        return;
    // The document's unflipped origin.y lies on the viewport's lower edge.
    const double top = height() - _document->height() + _origin.y;
    _document->move(static_cast<int>(std::lround(-_origin.x)), static_cast<int>(std::lround(top)));
}

} // namespace platform
