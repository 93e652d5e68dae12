/*
 * Turns points and rectangles measured from a view's lower-left corner into Qt's top-down pixels,
 * and drives the view with synthetic events. Mouse helpers map the point on into the top-level
 * window and send the event there, while wheel and drop events go straight to the view. Call
 * showAndWait before the mouse helpers, since they need the native window. The last two functions
 * draw a widget into an image and count pixels in it.
 */
#include "ViewInput.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace testsupport {

namespace {

// The handle is null until the top-level widget has a native window, which showing it creates.
QWindow *windowOf(QWidget &view)
{
    return view.window()->windowHandle();
}

QPoint windowPoint(QWidget &view, platform::Point point)
{
    return view.mapTo(view.window(), pixelAt(view, point));
}

} // namespace

void showAndWait(QWidget &widget)
{
    widget.window()->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(widget.window());
}

QPoint pixelAt(const QWidget &view, platform::Point point)
{
    // Row 0 is at the top in Qt, so y is flipped. In a view 40 high, y = 12.5 gives 40 - 1 - 12 =
    // 27.
    return {static_cast<int>(std::floor(point.x)), view.height() - 1 - static_cast<int>(std::floor(point.y))};
}

QRect pixelsOf(const QWidget &view, const platform::Rect &rect)
{
    // The upper edge becomes the top row. In a view 40 high, a rectangle from y = 10.5 to 29.5
    // starts at row floor(10.5) = 10 and is 19 rows high.
    return QRect(static_cast<int>(std::floor(rect.minX())), static_cast<int>(std::floor(view.height() - rect.maxY())),
                 static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())));
}

void click(QWidget &view, platform::Point point, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(windowOf(view), Qt::LeftButton, modifiers, windowPoint(view, point));
}

void doubleClick(QWidget &view, platform::Point point)
{
    QTest::mouseDClick(windowOf(view), Qt::LeftButton, {}, windowPoint(view, point));
}

void rightClick(QWidget &view, platform::Point point)
{
    QTest::mouseClick(windowOf(view), Qt::RightButton, {}, windowPoint(view, point));
}

void wheel(QWidget &view, QPoint pixels)
{
    const QPointF at(view.width() / 2.0, view.height() / 2.0);
    QWheelEvent event(at, view.mapToGlobal(at), pixels, pixels * 3, Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollUpdate, false);
    QApplication::sendEvent(&view, &event);
}

QMenu *popUpMenu()
{
    // Null when nothing is open, and also when the open pop-up is not a menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void closePopUp()
{
    if (QWidget *popUp = QApplication::activePopupWidget())
        popUp->close();
}

void press(QWidget &view, platform::Point point)
{
    QTest::mousePress(windowOf(view), Qt::LeftButton, {}, windowPoint(view, point));
}

void moveTo(QWidget &view, platform::Point point)
{
    QTest::mouseMove(windowOf(view), windowPoint(view, point));
}

void release(QWidget &view, platform::Point point)
{
    QTest::mouseRelease(windowOf(view), Qt::LeftButton, {}, windowPoint(view, point));
}

void drag(QWidget &view, platform::Point from, platform::Point to)
{
    press(view, from);
    // One move straight to the end point, with no steps between.
    moveTo(view, to);
    release(view, to);
}

std::unique_ptr<QMimeData> uriList(const QByteArrayList &urls)
{
    auto data = std::make_unique<QMimeData>();
    // Each URL ends with CRLF, the last one included, as the format asks.
    data->setData(QStringLiteral("text/uri-list"), urls.join("\r\n") + "\r\n");
    return data;
}

DropOutcome dragAndDrop(QWidget &view, const QMimeData &data)
{
    const QPoint centre = view.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // The drop is sent even if the view refused the enter event, so the two results are
    // independent.
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

QImage render(QWidget &widget, const QColor &background)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // Leaving out DrawWindowBackground lets the fill show wherever the widget paints nothing.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int pixelsDifferingFrom(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    // Parts outside the image are not counted, so an area wholly outside gives 0.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += image.pixelColor(x, y) != color ? 1 : 0;
    return count;
}

} // namespace testsupport
