/*
 * Finds a file's MIME type and reduces it to a pointer to a shared record of names. The registry
 * holds one record per type name under a mutex and does not remove any, so the pointers stay valid
 * and comparing two icons by pointer compares their types. Lookups by path or open file use the
 * name and content where the content can be read, and a null pointer stands for the plain document
 * icon.
 */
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
    QString typeName;
    QString iconName;
    QString genericIconName;
};

// The names of every type met so far, by type name; they live as long as
// the program.
struct FileIcon::Registry {
    std::mutex lock;
    std::unordered_map<QString, std::unique_ptr<const Names>> byType;
};

FileIcon::Registry &FileIcon::registry()
{
    static Registry registry;
    return registry;
}

const FileIcon::Names *FileIcon::namesFor(const QMimeType &type)
{
    Registry &known = registry();
    std::lock_guard lock(known.lock);
    // Indexing creates an empty slot for a new type, which is filled while the lock is still held,
    // so two threads cannot create separate records for one type.
    auto &names = known.byType[type.name()];
    if (!names)
        names = std::make_unique<const Names>(FileIcon::Names{type.name(), type.iconName(), type.genericIconName()});
    return names.get();
}

FileIcon FileIcon::forTypeName(const QString &typeName)
{
    if (typeName.isEmpty())
        return FileIcon();
    {
        // The lock must be released before namesFor() below, which takes the same non-recursive
        // mutex. A type already met is answered here without consulting the MIME database.
        Registry &known = registry();
        std::lock_guard lock(known.lock);
        const auto names = known.byType.find(typeName);
        if (names != known.byType.end())
            return FileIcon(names->second.get());
    }
    const QMimeType type = QMimeDatabase().mimeTypeForName(typeName);
    return type.isValid() ? FileIcon(namesFor(type)) : FileIcon();
}

QString FileIcon::typeName() const
{
    return _names ? _names->typeName : QString();
}

FileIcon FileIcon::forFile(const QString &path)
{
    const QMimeDatabase database;
    const QString name = FileSystem::lastPathComponent(path);
    QFile file;
    // Only regular files are opened for their content; folders and files that cannot be opened go
    // on to the cases below.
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
    // If the content cannot be read, the type is looked up from the name with no data.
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
