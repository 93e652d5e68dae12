#include "DemoPictures.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace {

const QStringList kFolderNames = {
    QStringLiteral("Holidays 2023"), QStringLiteral("Family"),      QStringLiteral("Screenshots"),
    QStringLiteral("Scans"),         QStringLiteral("Wallpapers"),  QStringLiteral("Camera Uploads"),
    QStringLiteral("A folder name far too long to fit under its icon"), QStringLiteral("Misc"),
};

// A seaside scene; the variations are what a duplicate finder would group:
// a resized copy, a brighter edit and a cropped, taller shot.
struct Scene {
    const char *fileName;
    QSize size;
    int sunX; // in hundredths of the width
    int brightness;
};

const Scene kScenes[] = {
    {"beach.jpg", {1600, 1000}, 70, 100},
    {"beach (copy).jpg", {800, 500}, 70, 100},
    {"beach edited.png", {1600, 1000}, 70, 125},
    {"beach portrait.jpg", {700, 1000}, 40, 100},
};

QImage drawScene(const Scene &scene)
{
    QImage image(scene.size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = scene.size.width();
    const int h = scene.size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(40, 90, 170).lighter(scene.brightness));
    sky.setColorAt(1, QColor(250, 190, 120).lighter(scene.brightness));
    painter.fillRect(0, 0, w, int(h * 0.6), sky);
    painter.fillRect(0, int(h * 0.6), w, h, QColor(20, 70, 110).lighter(scene.brightness));
    painter.fillRect(0, int(h * 0.82), w, h, QColor(225, 200, 150).lighter(scene.brightness));
    painter.setBrush(QColor(255, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(w * scene.sunX / 100.0, h * 0.45), h * 0.1, h * 0.1);
    return image;
}

} // namespace

DemoPictures DemoPictures::writeInto(const QString &root)
{
    DemoPictures pictures;
    const QDir dir(root);
    for (const QString &name : kFolderNames) {
        dir.mkpath(name);
        pictures.folders.append(dir.filePath(name));
    }
    const QDir holidays(pictures.folders.front());
    for (const Scene &scene : kScenes) {
        const QString path = holidays.filePath(QString::fromUtf8(scene.fileName));
        drawScene(scene).save(path);
        pictures.group.append(path);
    }
    return pictures;
}
