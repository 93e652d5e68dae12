#pragma once

#include <QImage>
#include <QScrollArea>
#include <QSize>

class QLabel;

// One picture at its real size (100 %) in a window of its own, for a close
// look at a copy: scroll bars move over it, the wheel and the "+" and "-"
// keys zoom in and out, "1" returns to 100 % and "F" fits the picture to the
// window; Escape and Ctrl+W close it. The picture is decoded whole once, for this window only, and kept
// once, as the label's pixmap.
class PictureViewerWindow : public QScrollArea {
public:
    static constexpr double kZoomStep = 1.25;
    static constexpr double kSmallestZoom = 1.0 / 32;
    static constexpr double kLargestZoom = 32;

    // A window that deletes itself when closed; none when the file cannot
    // be read as a picture.
    static PictureViewerWindow *open(const QString &path);
    // Closes every viewer: they go with the results they were opened from.
    static void closeAll();

    double zoom() const { return _zoom; }
    void setZoom(double zoom);
    void zoomIn() { setZoom(_zoom * kZoomStep); }
    void zoomOut() { setZoom(_zoom / kZoomStep); }
    // The largest zoom that shows the whole picture in the window, never
    // above 100 %.
    void zoomToFit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    PictureViewerWindow(const QString &path, const QImage &picture);
    void showZoom();

    QSize _pictureSize;
    double _zoom = 1;
    QLabel *_canvas;
};
