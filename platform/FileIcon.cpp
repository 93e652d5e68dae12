#include "FileIcon.h"

#include "platform/FileSystem.h"
#include "platform/OpenFile.h"

#include <QFile>
#include <QMimeDatabase>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

struct FileIcon::Names {
    QString iconName;
    QString genericIconName;
};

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

} // namespace platform
