#include "engine/EngScanReport.h"

const QString EngScanReport::kFolderMissing = QStringLiteral("no such folder");
const QString EngScanReport::kNotAFolder = QStringLiteral("not a folder");
const QString EngScanReport::kFolderUnreadable = QStringLiteral("folder cannot be read");
const QString EngScanReport::kFolderChanged = QStringLiteral("folder changed during the scan");
const QString EngScanReport::kTrashFolder = QStringLiteral("a Trash: what was thrown away is not scanned");
const QString EngScanReport::kExcludedFolder = QStringLiteral("excluded from the scan");
const QString EngScanReport::kNotARegularFile = QStringLiteral("not a regular file");
const QString EngScanReport::kFileUnreadable = QStringLiteral("file cannot be opened");
const QString EngScanReport::kPictureUnreadable = QStringLiteral("picture cannot be read");

bool EngScanReport::isFolderReason(const QString &reason)
{
    return reason == kFolderMissing || reason == kNotAFolder || reason == kFolderUnreadable
        || reason == kFolderChanged || reason == kTrashFolder
        || reason == kExcludedFolder;
}

void EngScanReport::add(const QString &path, const QString &reason)
{
    const std::lock_guard lock(_lock);
    _entries.push_back(Entry{path, reason});
}

std::vector<EngScanReport::Entry> EngScanReport::entries() const
{
    const std::lock_guard lock(_lock);
    return _entries;
}
