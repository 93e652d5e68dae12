/*
 * Translates between Qt's coordinates, with y down from the top, and the views' own, with y up
 * from the bottom. Qt's handlers convert positions with the current height and pass them to
 * virtual methods, whose defaults here do nothing, return nothing or refuse. The unflipped origin
 * in _frameOrigin is what persists; the widget's position is derived from it and from both
 * heights, so it is worked out again when either changes. Inside a ClippingViewport the viewport
 * is told of the change instead. The click count set by a press is kept for the drag and release
 * that follow.
 */
#include "View.h"

#include "platform/Canvas.h"
#include "platform/ClippingViewport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace platform {

namespace {

// A wheel notch scrolls the desktop's number of lines; a line is one row of
// the detail lists.
constexpr double kUnitsPerWheelLine = 20;
// Qt reports wheel angles in eighths of a degree, and a usual notch is 15 degrees.
constexpr double kAngleUnitsPerNotch = 120;

double wheelDelta(int pixels, int angle)
{
    if (pixels != 0)
        return pixels;
    // Used only when the device reports no pixel distance. With 3 lines per notch, an angle of 120
    // gives 120 / 120 * 3 * 20 = 60 units.
    return angle / kAngleUnitsPerNotch * QApplication::wheelScrollLines() * kUnitsPerWheelLine;
}

} // namespace

View::View(QWidget *parent) : QWidget(parent) {}

Rect View::bounds() const
{
    return {{0, 0}, {double(width()), double(height())}};
}

void View::setFrame(const Rect &frame)
{
    _frameOrigin = frame.origin;
    resize(static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
    // Comes after the resize because the position depends on the new height. The subviews are
    // placed explicitly since Qt holds back the resize event of a widget that is not shown yet.
    placeInParent();
    placeSubviews();
}

void View::setFrameSize(const Size &size)
{
    setFrame({_frameOrigin, size});
}

void View::placeInParent()
{
    if (auto *viewport = dynamic_cast<ClippingViewport *>(parentWidget())) {
        viewport->documentFrameDidChange();
        return;
    }
    // Qt wants the top edge measured from the parent's top: in a parent 300 high, a view 50 high
    // with origin y 20 goes to 300 - 20 - 50 = 230.
    if (parentWidget())
        move(static_cast<int>(std::lround(_frameOrigin.x)),
             static_cast<int>(std::lround(parentWidget()->height() - _frameOrigin.y)) - height());
}

void View::placeSubviews()
{
    for (QObject *child : children()) {
        if (auto *subview = dynamic_cast<View *>(child))
            subview->placeInParent();
    }
}

Rect View::parentBounds() const
{
    if (!parentWidget())
        return {};
    return {{0, 0}, {double(parentWidget()->width()), double(parentWidget()->height())}};
}

Rect View::visibleRect() const
{
    if (auto *viewport = dynamic_cast<const ClippingViewport *>(parentWidget()))
        return viewport->documentVisibleRect();
    return bounds();
}

void View::scrollPoint(Point origin)
{
    if (auto *viewport = dynamic_cast<ClippingViewport *>(parentWidget()))
        viewport->scrollToPoint(origin);
}

void View::addSubview(View *child)
{
    // Reparenting hides a widget in Qt, so show() has to come after it.
    if (child->parentWidget() != this)
        child->setParent(this);
    child->show();
}

void View::removeFromSuperview()
{
    hide();
}

QWidget *View::superview() const
{
    // isHidden() tells of this view's own hidden state, not its ancestors': a shown subview in a
    // window not yet opened still has its superview.
    return isHidden() ? nullptr : parentWidget();
}

Point View::locationOfEvent(const QPointF &widgetPosition) const
{
    // One device pixel in widget units. In a view 100 high at ratio 1, the bottom row y = 99 gives
    // 100 - 99 - 1 = 0 and the top row y = 0 gives 99; at ratio 2 the pixel is 0.5.
    const double pixel = 1 / devicePixelRatioF();
    return {widgetPosition.x(), height() - widgetPosition.y() - pixel};
}

void View::drawRect(Canvas &, const Rect &) {}
void View::mouseDown(const MouseEvent &) {}
void View::mouseDragged(const MouseEvent &) {}
void View::mouseUp(const MouseEvent &) {}

void View::scrollWheel(const WheelEvent &) {}

QString View::stringForToolTip(Point)
{
    return {};
}

QList<QAction *> View::actionsForContextMenu(Point)
{
    return {};
}

DragOperation View::draggingEntered(const QMimeData &)
{
    return DragOperation::None;
}

bool View::performDragOperation(const QMimeData &)
{
    return false;
}

void View::popUpMenu(QMenu &menu, QAction *positionedItem, Point location)
{
    // A point between pixels is meant here, not a pixel that was hit, so no pixel is subtracted as
    // in locationOfEvent().
    const QPoint widgetPoint(static_cast<int>(std::lround(location.x)),
                             static_cast<int>(std::lround(height() - location.y)));
    menu.popup(mapToGlobal(widgetPoint), positionedItem);
    // Highlighted, as a pop-up button shows its current item.
    menu.setActiveAction(positionedItem);
}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Canvas canvas(painter, height());
    const QRect dirty = event->rect();
    // The flipped origin is the dirty area's bottom edge: in a view 100 high, rows 10 to 29 give y
    // = 100 - 10 - 20 = 70.
    drawRect(canvas, {{double(dirty.x()), double(height() - dirty.y() - dirty.height())},
                      {double(dirty.width()), double(dirty.height())}});
}

void View::resizeEvent(QResizeEvent *)
{
    placeSubviews();
}

MouseEvent View::mouseEventFrom(const QMouseEvent &event, int clickCount) const
{
    return {locationOfEvent(event.position()), clickCount, event.modifiers().testFlag(Qt::ShiftModifier),
            event.modifiers().testFlag(Qt::ControlModifier)};
}

void View::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _clickCount = 1;
    mouseDown(mouseEventFrom(*event, _clickCount));
}

// Qt delivers the second press of a double click as this event alone.
void View::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    _clickCount = 2;
    mouseDown(mouseEventFrom(*event, _clickCount));
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own; the buttons held down tell whether this is a drag.
    if (!event->buttons().testFlag(Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    mouseDragged(mouseEventFrom(*event, _clickCount));
}

void View::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    mouseUp(mouseEventFrom(*event, _clickCount));
}

void View::wheelEvent(QWheelEvent *event)
{
    scrollWheel({wheelDelta(event->pixelDelta().x(), event->angleDelta().x()),
                 wheelDelta(event->pixelDelta().y(), event->angleDelta().y())});
}

void View::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up: moveUp(); break;
    case Qt::Key_Down: moveDown(); break;
    case Qt::Key_Left: moveLeft(); break;
    case Qt::Key_Right: moveRight(); break;
    case Qt::Key_Home: moveToBeginningOfDocument(); break;
    case Qt::Key_End: moveToEndOfDocument(); break;
    case Qt::Key_PageUp: pageUp(); break;
    case Qt::Key_PageDown: pageDown(); break;
    // Unhandled keys go to QWidget, which lets the parent have them.
    default: QWidget::keyPressEvent(event); break;
    }
}

void View::contextMenuEvent(QContextMenuEvent *event)
{
    const QList<QAction *> actions = actionsForContextMenu(locationOfEvent(event->pos()));
    if (actions.isEmpty())
        return event->ignore();
    // On the heap because popup() returns while the menu is still open; it deletes itself on
    // closing. addActions() takes no ownership, so the caller's actions survive it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions);
    menu->popup(event->globalPos());
    event->accept();
}

void View::dragEnterEvent(QDragEnterEvent *event)
{
    // Refusing the drag on entry also means that Qt sends this view no drop for it.
    if (!event->mimeData() || draggingEntered(*event->mimeData()) == DragOperation::None)
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void View::dropEvent(QDropEvent *event)
{
    if (!event->mimeData() || !performDragOperation(*event->mimeData()))
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool View::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QString tip = stringForToolTip(locationOfEvent(help->pos()));
    if (tip.isEmpty()) {
        // Moving from a spot with a tip to one without takes the old tip away.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

} // namespace platform
