#include "FileIcon.h"

#include "platform/FileSystem.h"
#include "platform/MainQueue.h"
#include "platform/OpenFile.h"
#include "platform/NamedColors.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

struct FileIcon::Names {
    QString iconName;
    QString genericIconName;
};

namespace {

// What is drawn when the desktop has no icon for a type: a sheet of paper
// with its top right corner folded, or a folder, in the named greys, at
// any size.
class DrawnIconEngine : public QIconEngine {
public:
    enum class Shape { Document, Folder };

    explicit DrawnIconEngine(Shape shape) : _shape(shape) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        constexpr qreal kLineWidthPerUnit = 1.0 / 32;
        const qreal side = qMin(rect.width(), rect.height());
        const qreal lineWidth = qMax<qreal>(1.0, side * kLineWidthPerUnit);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colors::darkGray(), lineWidth, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        if (_shape == Shape::Folder)
            paintFolder(*painter, QRectF(rect), side - lineWidth);
        else
            paintDocument(*painter, QRectF(rect), side - lineWidth);
        painter->restore();
    }

    // The default pixmap starts uninitialised; the drawing needs a clear margin.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, image.rect(), mode, state);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(_shape); }

private:
    static QRectF centred(const QRectF &rect, qreal width, qreal height)
    {
        return {rect.x() + (rect.width() - width) / 2, rect.y() + (rect.height() - height) / 2, width, height};
    }

    static void paintDocument(QPainter &painter, const QRectF &rect, qreal height)
    {
        // Proportions of a sheet of paper, and of its fold to its width.
        constexpr qreal kSheetAspect = 0.75;
        constexpr qreal kFoldRatio = 0.3;
        const QRectF sheet = centred(rect, height * kSheetAspect, height);
        const qreal fold = sheet.width() * kFoldRatio;

        QPainterPath outline;
        outline.moveTo(sheet.topLeft());
        outline.lineTo(sheet.right() - fold, sheet.top());
        outline.lineTo(sheet.right(), sheet.top() + fold);
        outline.lineTo(sheet.bottomRight());
        outline.lineTo(sheet.bottomLeft());
        outline.closeSubpath();

        QPainterPath corner;
        corner.moveTo(sheet.right() - fold, sheet.top());
        corner.lineTo(sheet.right() - fold, sheet.top() + fold);
        corner.lineTo(sheet.right(), sheet.top() + fold);

        painter.setBrush(Qt::white);
        painter.drawPath(outline);
        painter.setBrush(colors::lightGray());
        painter.drawPath(corner);
    }

    // A grey back with a tab at its top left, and a white front before it.
    static void paintFolder(QPainter &painter, const QRectF &rect, qreal width)
    {
        constexpr qreal kFolderAspect = 0.75;
        constexpr qreal kTabWidthRatio = 0.4;
        constexpr qreal kTabHeightRatio = 0.15;
        const QRectF folder = centred(rect, width, width * kFolderAspect);
        const qreal tabWidth = folder.width() * kTabWidthRatio;
        const qreal tabHeight = folder.height() * kTabHeightRatio;

        QPainterPath back;
        back.moveTo(folder.topLeft());
        back.lineTo(folder.left() + tabWidth, folder.top());
        back.lineTo(folder.left() + tabWidth + tabHeight, folder.top() + tabHeight);
        back.lineTo(folder.right(), folder.top() + tabHeight);
        back.lineTo(folder.bottomRight());
        back.lineTo(folder.bottomLeft());
        back.closeSubpath();

        painter.setBrush(colors::lightGray());
        painter.drawPath(back);
        painter.setBrush(Qt::white);
        painter.drawRect(folder.adjusted(0, 2 * tabHeight, 0, 0));
    }

    Shape _shape;
};

QIcon resolve(const FileIcon &fileIcon)
{
    for (const QString &name : {fileIcon.iconName(), fileIcon.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    const bool folder = fileIcon.genericIconName() == QLatin1String("folder");
    return QIcon(new DrawnIconEngine(folder ? DrawnIconEngine::Shape::Folder : DrawnIconEngine::Shape::Document));
}

} // namespace

const FileIcon::Names *FileIcon::namesFor(const QMimeType &type)
{
    static std::mutex mutex;
    static std::unordered_map<QString, std::unique_ptr<const Names>> byType;
    std::lock_guard lock(mutex);
    auto &names = byType[type.name()];
    if (!names)
        names = std::make_unique<const Names>(FileIcon::Names{type.iconName(), type.genericIconName()});
    return names.get();
}

FileIcon FileIcon::forFile(const QString &path)
{
    const QMimeDatabase database;
    const QString name = FileSystem::lastPathComponent(path);
    QFile file;
    if (FileSystem::openRegularFile(path, file))
        return FileIcon(namesFor(database.mimeTypeForFileNameAndData(name, &file)));
    // A folder has no content to tell its type by.
    if (FileSystem::kind(path) == FileSystem::Kind::Directory)
        return FileIcon(namesFor(database.mimeTypeForName(QStringLiteral("inode/directory"))));
    return FileIcon(namesFor(database.mimeTypeForFileNameAndData(name, QByteArray())));
}

FileIcon FileIcon::forOpenFile(const QString &path, const OpenFile &opened)
{
    const QMimeDatabase database;
    const QString name = FileSystem::lastPathComponent(path);
    QFile file;
    if (!opened.readFromStart(file))
        return FileIcon(namesFor(database.mimeTypeForFileNameAndData(name, QByteArray())));
    return FileIcon(namesFor(database.mimeTypeForFileNameAndData(name, &file)));
}

QString FileIcon::iconName() const
{
    return _names ? _names->iconName : QString();
}

QString FileIcon::genericIconName() const
{
    return _names ? _names->genericIconName : QString();
}

QIcon FileIcon::icon() const
{
    Q_ASSERT_X(MainQueue::isCurrentThread(), "FileIcon::icon", "icons live on the GUI thread");
    static QHash<const Names *, QIcon> resolved;
    auto found = resolved.find(_names);
    if (found == resolved.end())
        found = resolved.insert(_names, resolve(*this));
    return *found;
}

QImage FileIcon::image(QSize size) const
{
    return icon().pixmap(size).toImage();
}

} // namespace platform
