#include "KeepChoices.h"

#include "platform/FileSystem.h"

#include <QSettings>

namespace {

const QString kKeptAfterScanKey = QStringLiteral("checks/keptAfterScan");
const QString kFirstFoundValue = QStringLiteral("first");
const QString kBestCopyValue = QStringLiteral("best");
const QString kPreferredFoldersKey = QStringLiteral("checks/preferredFolders");
const QString kConfirmsTrashRemovalKey = QStringLiteral("removal/confirmsTrash");

QString folderKey(const QString &folder)
{
    return platform::FileSystem::cleanAbsolutePath(folder);
}

} // namespace

KeepChoices::KeptAfterScan KeepChoices::keptAfterScan()
{
    return QSettings().value(kKeptAfterScanKey).toString() == kFirstFoundValue ? KeptAfterScan::FirstFound
                                                                               : KeptAfterScan::BestCopy;
}

void KeepChoices::setKeptAfterScan(KeptAfterScan kept)
{
    QSettings().setValue(kKeptAfterScanKey, kept == KeptAfterScan::FirstFound ? kFirstFoundValue : kBestCopyValue);
}

QStringList KeepChoices::preferredFolders()
{
    return QSettings().value(kPreferredFoldersKey).toStringList();
}

bool KeepChoices::isPreferredFolder(const QString &folder)
{
    return preferredFolders().contains(folderKey(folder));
}

void KeepChoices::setPreferredFolder(const QString &folder, bool preferred)
{
    QStringList folders = preferredFolders();
    folders.removeAll(folderKey(folder));
    if (preferred)
        folders.append(folderKey(folder));
    QSettings().setValue(kPreferredFoldersKey, folders);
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
    bestCopy().markAfterScan(groups, keptAfterScan(), alike);
}
