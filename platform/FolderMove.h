#pragma once

#include "platform/Trash.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Moving files into a folder the user chose, each keeping the folders it was
// in below the scanned folder it came from, that folder's own name first: so
// /a/photos/2019/IMG_0001.jpg and /b/phone/IMG_0001.jpg go to
// TARGET/photos/2019/IMG_0001.jpg and TARGET/phone/IMG_0001.jpg and never
// meet. Nothing is ever overwritten: a name taken gets " (2)", " (3)" …
// before its extension. Across devices a file is copied, checked and only
// then deleted (see FileTransfer).
class FolderMove {
public:
    // `target` is the folder chosen (made absolute), `sources` the folders
    // scanned.
    FolderMove(const QString &target, QStringList sources);

    const QString &target() const { return _target; }

    // Where the file at `path` goes, before any name is found taken. A file
    // under several scanned folders keeps the structure below the outermost;
    // one under none goes under its own folder's name.
    QString targetPath(const QString &path) const;
    // The scanned folder the target is in, or is: none when it is outside
    // every one. A move there is refused, as the next scan would find the
    // pictures again.
    std::optional<QString> sourceHoldingTarget() const;

    // What became of one file: where it went, or the system's error number.
    struct Moved {
        std::optional<Trash::Entry> entry;
        int error = 0;
        bool moved() const { return entry.has_value(); }
    };
    // Moves the file to its place, making the folders it needs. Thread-safe.
    Moved move(const QString &path) const;

    // "a.jpg", then "a (2).jpg", "a (3).jpg" …; "notes" gives "notes (2)".
    static QString numberedName(const QString &name, int attempt);

private:
    // The part of the path that goes below the target, the scanned folder's
    // name first.
    QString relativePath(const QString &path) const;

    QString _target;
    QStringList _sources;
};

} // namespace platform
