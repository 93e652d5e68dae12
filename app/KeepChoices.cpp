/*
 * Keeps the user's choices in QSettings and applies them to the groups a scan has made. Getters
 * read the settings afresh, so a change counts from the next call. The preferred and protected
 * lists share the same helpers, which bring each path to one form before it is stored or looked
 * up.
 */
#include "KeepChoices.h"

#include "platform/FileSystem.h"

#include <QSettings>

namespace {

const QString kKeptAfterScanKey = QStringLiteral("checks/keptAfterScan");
const QString kFirstFoundValue = QStringLiteral("first");
const QString kBestCopyValue = QStringLiteral("best");
const QString kPreferredFoldersKey = QStringLiteral("checks/preferredFolders");
const QString kProtectedFoldersKey = QStringLiteral("checks/protectedFolders");
const QString kConfirmsTrashRemovalKey = QStringLiteral("removal/confirmsTrash");

// Entries are compared as plain strings, so the paths stored and the paths asked about must both
// pass through here.
QString folderKey(const QString &folder)
{
    return platform::FileSystem::cleanAbsolutePath(folder);
}

QStringList foldersAt(const QString &key)
{
    return QSettings().value(key).toStringList();
}

void setFolderAt(const QString &key, const QString &folder, bool listed)
{
    QStringList folders = foldersAt(key);
    // Removing first keeps a folder from being listed twice. With [a, b], listing a again gives
    // [b, a]; unlisting it gives [b].
    folders.removeAll(folderKey(folder));
    if (listed)
        folders.append(folderKey(folder));
    QSettings().setValue(key, folders);
}

} // namespace

KeepChoices::KeptAfterScan KeepChoices::keptAfterScan()
{
    // An absent or unknown value counts as BestCopy.
    return QSettings().value(kKeptAfterScanKey).toString() == kFirstFoundValue ? KeptAfterScan::FirstFound
                                                                               : KeptAfterScan::BestCopy;
}

void KeepChoices::setKeptAfterScan(KeptAfterScan kept)
{
    QSettings().setValue(kKeptAfterScanKey, kept == KeptAfterScan::FirstFound ? kFirstFoundValue : kBestCopyValue);
}

QStringList KeepChoices::preferredFolders()
{
    return foldersAt(kPreferredFoldersKey);
}

bool KeepChoices::isPreferredFolder(const QString &folder)
{
    return preferredFolders().contains(folderKey(folder));
}

void KeepChoices::setPreferredFolder(const QString &folder, bool preferred)
{
    setFolderAt(kPreferredFoldersKey, folder, preferred);
}

QStringList KeepChoices::protectedFolders()
{
    return foldersAt(kProtectedFoldersKey);
}

bool KeepChoices::isProtectedFolder(const QString &folder)
{
    return protectedFolders().contains(folderKey(folder));
}

void KeepChoices::setProtectedFolder(const QString &folder, bool isProtected)
{
    setFolderAt(kProtectedFoldersKey, folder, isProtected);
}

void KeepChoices::markProtectedPictures(const EngBestCopy::Groups &groups)
{
    // Made once, so one list judges the whole pass. The flag is written either way: a picture
    // whose folder is no longer protected loses it.
    const EngFolderSet protectedFolders(KeepChoices::protectedFolders());
    for (const auto &group : groups)
        for (const auto &picture : group->imageSignatures())
            picture->setFlagProtected(protectedFolders.holds(picture->pathfile()));
}

bool KeepChoices::confirmsTrashRemoval()
{
    return QSettings().value(kConfirmsTrashRemovalKey, true).toBool();
}

void KeepChoices::setConfirmsTrashRemoval(bool confirms)
{
    QSettings().setValue(kConfirmsTrashRemovalKey, confirms);
}

EngBestCopy KeepChoices::bestCopy()
{
    return EngBestCopy(preferredFolders());
}

void KeepChoices::markGroupsAfterScan(const EngBestCopy::Groups &groups, const EngBestCopy::Alike &alike)
{
    // Protection is settled first, so that the marking below works on current flags.
    markProtectedPictures(groups);
    bestCopy().markAfterScan(groups, keptAfterScan(), alike);
}
