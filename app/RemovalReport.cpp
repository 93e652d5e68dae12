/*
 * Turns the outcome of each removal into the words the user reads: a summary line, and one line
 * for each picture that stayed. The summary depends on the destination first (deletion, folder or
 * Trash) and then on canUndo(), which decides whether the link is added. The reasonText()
 * overloads word a single outcome, of a removal or of putting a file back.
 */
#include "RemovalReport.h"

#include "ReportTexts.h"

#include "engine/EngSimilarImages.h"

#include <algorithm>
#include <cstring>

RemovalReport::RemovalReport(EngRemovalDestination destination, std::vector<EngRemoval> removals)
    : _destination(std::move(destination)), _removals(std::move(removals))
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
            lines.append(reporttext::pathWithReason(removal.image->pathfile(), reasonText(removal)));
    return lines;
}

bool RemovalReport::canUndo() const
{
    // One removed picture with an entry is enough, so a partly failed removal can still offer
    // Undo.
    return std::any_of(_removals.begin(), _removals.end(),
                       [](const EngRemoval &removal) { return removal.removed() && removal.entry; });
}

QString RemovalReport::summaryLine() const
{
    const QString pictures = picturesText(removedCount());
    // Deletion returns before the undo check, so its line can never carry the link.
    if (!_destination.keepsFiles())
        return QStringLiteral("%1 deleted for good (this cannot be undone)").arg(pictures);
    // The line may carry an HTML link, so the folder's name is escaped; otherwise a name with < or
    // & in it would be read as markup.
    const QString done = _destination.toFolder()
        ? QStringLiteral("%1 moved to [%2]").arg(pictures, _destination.folderMove()->target().toHtmlEscaped())
        : QStringLiteral("%1 moved to the Trash").arg(pictures);
    if (!canUndo())
        return done;
    return done + QStringLiteral(" — <a href=\"undo\">Undo</a>");
}

// The system's own words for an error no outcome names, a full disk for one.
QString RemovalReport::reasonText(const EngRemoval &removal)
{
    // Only Failed looks at the error number; the other outcomes have words of their own. Failed
    // with error 0 falls through to the general text, as strerror(0) would describe a success.
    if (removal.outcome == EngRemoval::Outcome::Failed && removal.error != 0)
        return QString::fromLocal8Bit(std::strerror(removal.error));
    return reasonText(removal.outcome);
}

QString RemovalReport::reasonText(EngRemoval::Outcome outcome)
{
    // With no default label, the compiler can warn when a new outcome has no words here. Failed
    // leaves the switch to share the closing text with values outside the enumeration.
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

QString RemovalReport::reasonText(platform::Trash::Restored restored, Kept kept)
{
    const bool inTrash = kept == Kept::InTrash;
    // Joined to each refusal that leaves the file in its place, so the user learns both why and
    // where it is now. EntryMissing goes without it, since nothing is left there to stay.
    const QString stays = inTrash ? QStringLiteral("it stays in the Trash") : QStringLiteral("it stays where it was moved");
    switch (restored) {
    case platform::Trash::Restored::Done: return QStringLiteral("put back");
    case platform::Trash::Restored::OriginalTaken: return QStringLiteral("a file now has its name; ") + stays;
    case platform::Trash::Restored::FolderGone: return QStringLiteral("its folder is gone; ") + stays;
    case platform::Trash::Restored::EntryMissing:
        return inTrash ? QStringLiteral("it is no longer in the Trash")
                       : QStringLiteral("it is no longer where it was moved");
    case platform::Trash::Restored::Failed: break;
    }
    return QStringLiteral("could not be put back; ") + stays;
}

QString RemovalReport::picturesText(std::size_t count)
{
    return reporttext::counted(count, QStringLiteral("picture"), QStringLiteral("pictures"));
}
