#pragma once

#include "platform/Geometry.h"
#include "platform/ViewEvents.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QMimeData;

namespace platform {

class Canvas;

// The base of the custom views: a widget that measures, draws and receives
// input in unflipped coordinates (origin at the lower left, y up) and turns
// Qt's events into the handful of calls the views implement.
//
// Geometry works on views that were resized but never shown, so layout and
// hit tests can be checked without a window.
class View : public QWidget {
public:
    explicit View(QWidget *parent = nullptr);

    // (0, 0, width, height).
    Rect bounds() const;
    // Where the view lies in its parent's unflipped coordinates.
    Rect frame() const { return {_frameOrigin, bounds().size}; }
    // A view keeps its frame's unflipped origin when its parent is resized.
    virtual void setFrame(const Rect &frame);
    virtual void setFrameSize(const Size &size);

    // The parent's bounds; the zero rectangle without a parent.
    Rect parentBounds() const;
    // The part of the bounds that its clipping viewport shows; the bounds
    // when the view is not in a viewport.
    Rect visibleRect() const;
    // Asks the enclosing clipping viewport to show this view from `origin`
    // (its lower-left visible point); the viewport keeps the visible area
    // inside the view.
    void scrollPoint(Point origin);

    // A subview is a child view that is shown; removing it only hides it,
    // so its owner keeps it for later.
    void addSubview(View *child);
    void removeFromSuperview();
    QWidget *superview() const;

    void setNeedsDisplay() { update(); }

    // An event position names the pixel it falls in; the unflipped point is
    // that pixel's lower-left corner, so a click lands in exactly the
    // rectangles that cover the pixel as drawn.
    Point locationOfEvent(const QPointF &widgetPosition) const;

protected:
    virtual void drawRect(Canvas &canvas, const Rect &dirtyRect);
    virtual void mouseDown(const MouseEvent &event);
    virtual void mouseDragged(const MouseEvent &event);
    virtual void mouseUp(const MouseEvent &event);
    virtual void scrollWheel(const WheelEvent &event);
    // The arrow keys while the view has keyboard focus.
    virtual void moveUp() {}
    virtual void moveDown() {}
    virtual void moveLeft() {}
    virtual void moveRight() {}
    // Home, End, Page Up and Page Down while the view has focus.
    virtual void moveToBeginningOfDocument() {}
    virtual void moveToEndOfDocument() {}
    virtual void pageUp() {}
    virtual void pageDown() {}
    // Empty for no tip.
    virtual QString stringForToolTip(Point location);
    // The commands of the context menu at the point, as the right button or
    // the menu key asks for it; none for no menu. The actions belong to the
    // caller and outlive the menu.
    virtual QList<QAction *> actionsForContextMenu(Point location);
    virtual DragOperation draggingEntered(const QMimeData &data);
    virtual bool performDragOperation(const QMimeData &data);

    // Opens `menu` without waiting for the choice. With `positionedItem` the
    // item's top-left corner is put at `location`, otherwise the menu's.
    void popUpMenu(QMenu &menu, QAction *positionedItem, Point location);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    MouseEvent mouseEventFrom(const QMouseEvent &event, int clickCount) const;
    void placeInParent();
    void placeSubviews();

    Point _frameOrigin;
    // Of the press that started the current drag.
    int _clickCount = 1;
};

} // namespace platform
