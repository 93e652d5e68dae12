#include "RemovalReport.h"

#include "ReportTexts.h"

#include "engine/EngSimilarImages.h"

#include <algorithm>

RemovalReport::RemovalReport(bool toTrash, std::vector<EngRemoval> removals)
    : _toTrash(toTrash), _removals(std::move(removals))
{
}

std::size_t RemovalReport::removedCount() const
{
    return std::size_t(std::count_if(_removals.begin(), _removals.end(), [](const auto &r) { return r.removed(); }));
}

QStringList RemovalReport::failures() const
{
    QStringList lines;
    for (const EngRemoval &removal : _removals)
        if (!removal.removed())
            lines.append(reporttext::pathWithReason(removal.image->pathfile(), reasonText(removal.outcome)));
    return lines;
}

bool RemovalReport::canUndo() const
{
    return std::any_of(_removals.begin(), _removals.end(),
                       [](const EngRemoval &removal) { return removal.removed() && removal.trashEntry; });
}

QString RemovalReport::summaryLine() const
{
    const QString pictures = picturesText(removedCount());
    if (!_toTrash)
        return QStringLiteral("%1 deleted for good (this cannot be undone)").arg(pictures);
    if (!canUndo())
        return QStringLiteral("%1 moved to the Trash").arg(pictures);
    return QStringLiteral("%1 moved to the Trash — <a href=\"undo\">Undo</a>").arg(pictures);
}

QString RemovalReport::reasonText(EngRemoval::Outcome outcome)
{
    switch (outcome) {
    case EngRemoval::Outcome::Removed: return QStringLiteral("removed");
    case EngRemoval::Outcome::ChangedSinceScan: return QStringLiteral("changed since the scan");
    case EngRemoval::Outcome::AlreadyGone: return QStringLiteral("already gone");
    case EngRemoval::Outcome::NoPermission: return QStringLiteral("no permission");
    case EngRemoval::Outcome::NoTrash: return QStringLiteral("no Trash on that device");
    case EngRemoval::Outcome::NameTooLong: return QStringLiteral("its name is too long for the Trash");
    case EngRemoval::Outcome::MoveUnsupported: return QStringLiteral("its file system cannot move it to the Trash");
    case EngRemoval::Outcome::Failed: break;
    }
    return QStringLiteral("could not be removed");
}

QString RemovalReport::reasonText(platform::Trash::Restored restored)
{
    switch (restored) {
    case platform::Trash::Restored::Done: return QStringLiteral("put back");
    case platform::Trash::Restored::OriginalTaken: return QStringLiteral("a file now has its name; it stays in the Trash");
    case platform::Trash::Restored::FolderGone: return QStringLiteral("its folder is gone; it stays in the Trash");
    case platform::Trash::Restored::EntryMissing: return QStringLiteral("it is no longer in the Trash");
    case platform::Trash::Restored::Failed: break;
    }
    return QStringLiteral("could not be put back; it stays in the Trash");
}

QString RemovalReport::picturesText(std::size_t count)
{
    return reporttext::counted(count, QStringLiteral("picture"), QStringLiteral("pictures"));
}
