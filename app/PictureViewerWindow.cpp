/*
 * Shows one decoded picture in a scrolling window and turns keys and wheel notches into zoom
 * changes. open() decodes first and makes a window only if that gave a picture. Later zoom changes
 * go through setZoom(), which clamps them, and showZoom(), which resizes the label that scales the
 * pixmap.
 */
#include "PictureViewerWindow.h"

#include "platform/FileSystem.h"
#include "platform/ImageLoader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The window opens around the picture, within this share of the screen.
constexpr double kScreenShare = 0.8;
// Qt gives wheel angles in eighths of a degree, and a usual notch is 15 degrees: 15 * 8 = 120.
constexpr int kWheelNotch = 120;

} // namespace

PictureViewerWindow *PictureViewerWindow::open(const QString &path)
{
    const QImage picture = platform::ImageLoader::load(path);
    if (picture.isNull())
        return nullptr;
    auto *window = new PictureViewerWindow(path, picture);
    window->show();
    return window;
}

void PictureViewerWindow::closeAll()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *viewer = dynamic_cast<PictureViewerWindow *>(window))
            viewer->close();
}

PictureViewerWindow::PictureViewerWindow(const QString &path, const QImage &picture)
    : _pictureSize(picture.size()), _canvas(new QLabel)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A look at a picture never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(platform::FileSystem::lastPathComponent(path));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    _canvas->setScaledContents(true);
    _canvas->setPixmap(QPixmap::fromImage(picture));
    setWidget(_canvas);
    showZoom();

    const QScreen *screen = QGuiApplication::primaryScreen();
    // With 1920 x 1080 available the window gets at most 1536 x 864. A smaller picture gets its
    // own size plus the frame on both sides, so it needs no scroll bars.
    const QSize room = screen ? screen->availableSize() * kScreenShare : _pictureSize;
    const QSize frame(2 * frameWidth(), 2 * frameWidth());
    resize((_pictureSize + frame).boundedTo(room));
}

void PictureViewerWindow::setZoom(double zoom)
{
    _zoom = std::clamp(zoom, kSmallestZoom, kLargestZoom);
    showZoom();
}

void PictureViewerWindow::zoomToFit()
{
    const QSize room = viewport()->size();
    // The tighter side decides: 4000 x 3000 in a viewport of 800 x 700 gives min(0.2, 0.233) =
    // 0.2.
    const double fit =
        std::min(double(room.width()) / _pictureSize.width(), double(room.height()) / _pictureSize.height());
    setZoom(std::min(1.0, fit));
}

// At 100 % the label shows the picture's own pixels; other zooms are drawn
// scaled from them, never stored at another size.
void PictureViewerWindow::showZoom()
{
    // A thin picture can round to nothing: 1000 x 10 at 1/32 is 31 x 0, which becomes 31 x 1.
    _canvas->resize((QSizeF(_pictureSize) * _zoom).toSize().expandedTo(QSize(1, 1)));
}

void PictureViewerWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Close) || event->matches(QKeySequence::Cancel)) {
        close();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_1: setZoom(1); break;
    case Qt::Key_F: zoomToFit(); break;
    default: QScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void PictureViewerWindow::wheelEvent(QWheelEvent *event)
{
    // Whole notches only: 60 gives 0 and scrolls as usual, 240 gives 2 and zooms by 1.25 * 1.25 =
    // 1.5625, and -120 zooms out one step.
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (notches == 0)
        return QScrollArea::wheelEvent(event);
    setZoom(_zoom * std::pow(kZoomStep, notches));
    event->accept();
}
