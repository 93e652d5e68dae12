#pragma once

// Real input for views under test: mouse events go through the window, as
// the window system would deliver them, so they reach whichever child lies
// under the point; drags and drops are sent as the events Qt makes for them.

#include "platform/Geometry.h"

#include <QByteArrayList>
#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QRect>

#include <memory>

class QMenu;
class QWidget;

namespace testsupport {

// Shows the widget's window and waits until it can take input.
void showAndWait(QWidget &widget);

// The widget pixel whose lower-left corner is the unflipped point.
QPoint pixelAt(const QWidget &view, platform::Point point);
// The widget pixels an unflipped rectangle covers.
QRect pixelsOf(const QWidget &view, const platform::Rect &rect);

void click(QWidget &view, platform::Point point, Qt::KeyboardModifiers modifiers = {});
void doubleClick(QWidget &view, platform::Point point);
void press(QWidget &view, platform::Point point);
void moveTo(QWidget &view, platform::Point point);
void release(QWidget &view, platform::Point point);
void drag(QWidget &view, platform::Point from, platform::Point to);
// The right button, which opens a context menu where there is one.
void rightClick(QWidget &view, platform::Point point);
// A wheel turn over the middle of the view, in pixels as a touchpad reports
// them (negative y: towards the end of a list).
void wheel(QWidget &view, QPoint pixels);
// The context menu (or any pop-up) on screen, closed by closePopUp().
QMenu *popUpMenu();
void closePopUp();

// "text/uri-list" holding the given URLs, one a line.
std::unique_ptr<QMimeData> uriList(const QByteArrayList &urls);

struct DropOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
};
// A drag entering the view's centre and dropped there.
DropOutcome dragAndDrop(QWidget &view, const QMimeData &data);

// The widget drawn over a background of the given colour.
QImage render(QWidget &widget, const QColor &background);

// Pixels in the area that differ from the colour.
int pixelsDifferingFrom(const QImage &image, const QRect &area, const QColor &color);

} // namespace testsupport
