#pragma once

#include <QString>
#include <QStringList>

// Folders chosen by path (preferred, protected), asked whether a file lies
// anywhere below one of them. A folder named `/a/b` holds `/a/b/c.jpg` and
// `/a/b/d/e.jpg`, never `/a/bc/f.jpg`.
class EngFolderSet {
public:
    explicit EngFolderSet(const QStringList &folders = {});

    bool holds(const QString &path) const;

private:
    // Each folder clean and ending in a slash.
    QStringList _prefixes;
};
