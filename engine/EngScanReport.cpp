/*
 * Holds the texts of the reasons for passing something over, chooses one for a picture from the
 * status of its reading, and collects path and reason pairs under a lock. A reason is stored as
 * plain text with no separate code, so telling folders from files later means comparing that text
 * with the constants.
 */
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
const QString EngScanReport::kPictureCutShort = QStringLiteral("picture cut short");
const QString EngScanReport::kNotAPicture = QStringLiteral("not a picture");
const QString EngScanReport::kPictureDamaged = QStringLiteral("picture damaged");
const QString EngScanReport::kOutOfMemory = QStringLiteral("out of memory");

namespace {

QString sizeText(SigPictureSize_ size)
{
    return QStringLiteral("%1×%2").arg(size.width).arg(size.height);
}

QString tooLarge(SigPictureSize_ size, SigPictureSize_ largest)
{
    const QString most = QStringLiteral("at most ") + sizeText(largest);
    // A size of 0×0 stands for one not found, and only the limit is given then. Otherwise both
    // appear, as in "picture too large (30000×20000, at most 16384×16384)".
    return size.width == 0 && size.height == 0
        ? QStringLiteral("picture too large (%1)").arg(most)
        : QStringLiteral("picture too large (%1, %2)").arg(sizeText(size), most);
}

} // namespace

QString EngScanReport::pictureReason(SigStatus_ status, SigPictureSize_ size, SigPictureSize_ largest)
{
    switch (status) {
    case SIG_TOO_LARGE: return tooLarge(size, largest);
    case SIG_CUT_SHORT: return kPictureCutShort;
    case SIG_NOT_A_PICTURE: return kNotAPicture;
    case SIG_DAMAGED: return kPictureDamaged;
    case SIG_OUT_OF_MEMORY: return kOutOfMemory;
    // SIG_OK has no reason of its own, so it shares the general one below with SIG_UNREADABLE.
    case SIG_OK:
    case SIG_UNREADABLE: break;
    }
    return kPictureUnreadable;
}

bool EngScanReport::isFolderReason(const QString &reason)
{
    // A new reason for folders must be added here too, or it counts as a file's.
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
    // The copy is made while the lock is held, so the caller can go through it while other threads
    // add entries.
    const std::lock_guard lock(_lock);
    return _entries;
}
