#include "DemoPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTransform>
#include <QLinearGradient>
#include <QPainter>

#include <vector>

namespace {

const QStringList kFolderNames = {
    QStringLiteral("Holidays 2023"), QStringLiteral("Family"),      QStringLiteral("Screenshots"),
    QStringLiteral("Scans"),         QStringLiteral("Wallpapers"),  QStringLiteral("Camera Uploads"),
    QStringLiteral("A folder name far too long to fit under its icon"), QStringLiteral("Misc"),
};

// A landscape under a sky with a sun: the variations are what a duplicate
// finder would group, a resized copy, a brighter edit, a cropped shot.
struct Palette {
    QColor skyTop;
    QColor skyBottom;
    QColor middle; // the sea, or a hill
    QColor ground;
};

struct Scene {
    QString fileName;
    QSize size;
    int sunX; // in hundredths of the width
    int brightness;
};

struct SceneGroup {
    const char *folder;
    Palette palette;
    std::vector<Scene> scenes;
};

const Palette kSeaside{{40, 90, 170}, {250, 190, 120}, {20, 70, 110}, {225, 200, 150}};

const SceneGroup kSceneGroups[] = {
    {"Holidays 2023",
     kSeaside,
     {{QStringLiteral("beach.jpg"), {1600, 1000}, 70, 100},
      {QStringLiteral("beach (copy).jpg"), {800, 500}, 70, 100},
      {QStringLiteral("beach edited.png"), {1600, 1000}, 70, 125},
      {QStringLiteral("beach portrait.jpg"), {700, 1000}, 40, 100}}},
    {"Family",
     {{120, 40, 90}, {255, 140, 60}, {70, 40, 60}, {40, 30, 40}},
     {{QStringLiteral("sunset.jpg"), {1200, 800}, 30, 100},
      {QStringLiteral("sunset small.jpg"), {600, 400}, 30, 100}}},
    {"Wallpapers",
     {{90, 160, 220}, {200, 230, 250}, {60, 130, 60}, {40, 100, 40}},
     {{QStringLiteral("hills.png"), {1920, 1080}, 80, 100},
      {QStringLiteral("hills 1280.png"), {1280, 720}, 80, 100},
      {QStringLiteral("hills darker.png"), {1920, 1080}, 80, 85}}},
};

// Many more small groups, so that the group list has to scroll.
constexpr int kScanGroups = 12;
const QSize kScanSize{320, 240};

QImage drawScene(const Palette &palette, const Scene &scene)
{
    QImage image(scene.size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = scene.size.width();
    const int h = scene.size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, palette.skyTop.lighter(scene.brightness));
    sky.setColorAt(1, palette.skyBottom.lighter(scene.brightness));
    painter.fillRect(0, 0, w, int(h * 0.6), sky);
    painter.fillRect(0, int(h * 0.6), w, h, palette.middle.lighter(scene.brightness));
    painter.fillRect(0, int(h * 0.82), w, h, palette.ground.lighter(scene.brightness));
    painter.setBrush(QColor(255, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(w * scene.sunX / 100.0, h * 0.45), h * 0.1, h * 0.1);
    return image;
}

QStringList writeGroup(const QDir &folder, const Palette &palette, const std::vector<Scene> &scenes)
{
    QStringList paths;
    for (const Scene &scene : scenes) {
        const QString path = folder.filePath(scene.fileName);
        drawScene(palette, scene).save(path);
        paths.append(path);
    }
    return paths;
}

// A scanned page and its copy: a hue per page keeps the pages apart.
QStringList writeScanGroup(const QDir &folder, int page)
{
    const QColor paper = QColor::fromHsv(page * 360 / kScanGroups, 60, 240);
    const Palette palette{paper, paper.darker(110), paper.darker(130), paper.darker(160)};
    const QString name = QStringLiteral("page %1").arg(page + 1, 3, 10, QLatin1Char('0'));
    const int sunX = 10 + page * 6;
    const std::vector<Scene> scenes = {{name + QStringLiteral(".png"), kScanSize, sunX, 100},
                                       {name + QStringLiteral(" copy.png"), kScanSize, sunX, 100}};
    return writeGroup(folder, palette, scenes);
}

const Scene kPhonePortrait{QStringLiteral("IMG_2041.jpg"), {900, 1200}, 35, 100};
const char *const kPhoneCopyName = "IMG_2041 small.jpg";
constexpr qreal kPhoneCopyScale = 0.5;
constexpr int kPhoneQuality = 90;
// EXIF orientation 6: the stored rows are to be turned a quarter clockwise.
constexpr quint16 kTurnQuarterClockwise = 6;

// An APP1 segment holding a little-endian EXIF block of one entry: the
// orientation.
QByteArray exifOrientationSegment(quint16 orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);       // header, first directory at 8
    tiff.append("\x01\0", 2);                      // one entry
    tiff.append("\x12\x01\x03\0\x01\0\0\0", 8); // orientation, a short, one of it
    tiff.append(char(orientation & 0xFF)).append(char(orientation >> 8)).append(QByteArray(2, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2; // counts itself
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The picture stored on its side, as the phone's sensor saw it, with the tag
// that turns it upright.
bool writeSideways(const QImage &upright, const QString &path)
{
    constexpr qreal kQuarterAnticlockwise = -90;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!upright.transformed(QTransform().rotate(kQuarterAnticlockwise)).save(&buffer, "JPEG", kPhoneQuality))
        return false;
    constexpr int kAfterStartOfImage = 2;
    jpeg.insert(kAfterStartOfImage, exifOrientationSegment(kTurnQuarterClockwise));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

} // namespace

QStringList DemoPictures::writePhonePictures(const QString &folder)
{
    QDir().mkpath(folder);
    const QImage upright = drawScene(kSeaside, kPhonePortrait);
    const QString original = QDir(folder).filePath(kPhonePortrait.fileName);
    const QString copy = QDir(folder).filePath(QString::fromUtf8(kPhoneCopyName));
    writeSideways(upright, original);
    writeSideways(upright.scaled(upright.size() * kPhoneCopyScale, Qt::KeepAspectRatio, Qt::SmoothTransformation), copy);
    return {original, copy};
}

DemoPictures DemoPictures::writeInto(const QString &root)
{
    DemoPictures pictures;
    const QDir dir(root);
    for (const QString &name : kFolderNames) {
        dir.mkpath(name);
        pictures.folders.append(dir.filePath(name));
    }
    for (const SceneGroup &group : kSceneGroups)
        pictures.groups.push_back(writeGroup(QDir(dir.filePath(QString::fromUtf8(group.folder))), group.palette,
                                             group.scenes));
    const QDir scans(dir.filePath(QStringLiteral("Scans")));
    for (int page = 0; page < kScanGroups; ++page)
        pictures.groups.push_back(writeScanGroup(scans, page));
    return pictures;
}
