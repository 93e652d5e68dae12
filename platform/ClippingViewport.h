#pragma once

#include "platform/Geometry.h"

#include <QWidget>

namespace platform {

class View;

// A window onto a larger view, its document: the document is a child that
// the viewport moves under itself and clips, with no scroll bars of its own
// (the views float their own scrollers). Positions are in the document's
// unflipped coordinates: the scroll origin is the document point shown at
// the viewport's lower-left corner. A document smaller than the viewport sits
// at its lower left.
class ClippingViewport : public QWidget {
public:
    explicit ClippingViewport(QWidget *parent = nullptr);

    // Makes `document` the viewport's child and shows it from its origin.
    void setDocumentView(View *document);
    View *documentView() const { return _document; }

    // The part of the document currently shown.
    Rect documentVisibleRect() const;
    // Shows the document from `origin`, moved as little as needed to keep the
    // visible area inside the document.
    void scrollToPoint(Point origin);

    // The document was resized: keep the scroll origin inside it.
    void documentFrameDidChange();

protected:
    // Asks the document to take the viewport's new size.
    void resizeEvent(QResizeEvent *event) override;

private:
    Point clamped(Point origin) const;
    void placeDocument();

    View *_document = nullptr;
    Point _origin;
};

} // namespace platform
