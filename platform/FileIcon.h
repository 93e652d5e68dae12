#pragma once

#include <QString>

class QMimeType;

namespace platform {

class OpenFile;

// A file's icon as the file manager shows it: the icon of the file's type
// (by name and content; a folder is a folder), else the type's generic icon,
// else a plain document or folder drawn here, so there always is an icon.
//
// The value is a single pointer to names shared by every file of the same
// type, so records made by the hundred thousand on worker threads stay small.
// It holds no icon: IconTheme, on the GUI thread, resolves it to one when it
// is first drawn. Thread-safe.
class FileIcon {
public:
    // The plain document icon.
    FileIcon() = default;

    static FileIcon forFile(const QString &path);
    // The same for a file already open (its contents read from the start).
    static FileIcon forOpenFile(const QString &path, const OpenFile &file);
    // The icon of a type found before, by the name typeName() gave.
    static FileIcon forTypeName(const QString &typeName);

    // The type's name, e.g. "image/jpeg"; empty for the plain document icon.
    QString typeName() const;

    // The icon theme's names for the type, e.g. "image-jpeg" and
    // "image-x-generic"; empty for the plain document icon.
    QString iconName() const;
    QString genericIconName() const;

    friend bool operator==(const FileIcon &, const FileIcon &) = default;

private:
    friend class IconTheme;
    struct Names;
    struct Registry;
    static Registry &registry();
    explicit FileIcon(const Names *names) : _names(names) {}
    static const Names *namesFor(const QMimeType &type);

    const Names *_names = nullptr; // shared, lives as long as the program
};

} // namespace platform
