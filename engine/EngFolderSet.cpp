/*
 * Tells whether a path lies below one of several folders by comparing prefixes, with folders and
 * asked paths cleaned by the same function first.
 */
#include "engine/EngFolderSet.h"

#include "platform/FileSystem.h"

EngFolderSet::EngFolderSet(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString clean = platform::FileSystem::cleanAbsolutePath(folder);
        // The root already ends in a slash; a second one would match no ordinary path.
        _prefixes.append(clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/'));
    }
}

bool EngFolderSet::holds(const QString &path) const
{
    const QString clean = platform::FileSystem::cleanAbsolutePath(path);
    for (const QString &prefix : _prefixes)
        if (clean.startsWith(prefix))
            return true;
    return false;
}
