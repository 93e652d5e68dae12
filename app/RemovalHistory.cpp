/*
 * Ties the removal journal to the groups of the results, so that removed pictures can be listed
 * and put back. begin() writes the checked pictures to the journal; complete() records under the
 * same id what was removed and keeps those removals in _shownRemovals. restore() uses both: the
 * journal's entries bring the files back, and _shownRemovals leads the pictures back to their
 * groups. Where the journal fails, its error text is passed on, and changed() tells windows such
 * as RecentlyRemovedWindow to read again.
 */
#include "RemovalHistory.h"

#include "RemovalReport.h"
#include "ReportTexts.h"

#include "engine/EngSimilarImages.h"
#include "platform/FileSystem.h"

#include <algorithm>

using PictureState = RemovalJournal::PictureState;

RemovalHistory &RemovalHistory::shared()
{
    // Made at the first call and never deleted, so no destructor runs for it at exit, when other
    // objects it may need could be gone.
    static auto *shared = new RemovalHistory;
    return *shared;
}

RemovalHistory::RemovalHistory(QString location, QObject *parent) : QObject(parent), _journal(std::move(location)) {}

std::optional<std::int64_t> RemovalHistory::begin(const EngRemovalDestination &destination,
                                                  const EngSimilarResult::Groups &groups, QString *error)
{
    const auto &move = destination.folderMove();
    // Unchecked pictures are left out. For a move to a folder each picture gets its target path
    // here; for the other destinations that path is empty.
    std::vector<RemovalJournal::Planned> planned;
    for (const auto &group : groups)
        for (const auto &picture : group->picturesSnapshot())
            if (picture->flagSelected())
                planned.push_back({picture->pathfile(), picture->size(),
                                   move ? move->targetPath(picture->pathfile()) : QString()});
    const auto removal = _journal.begin(destination.toTrash(), planned, move ? move->target() : QString());
    // Here and in complete(), completeInterrupted() and removals(), error must not be null, as it
    // is written without a test; latestUndoable() alone accepts null.
    if (!removal)
        *error = _journal.error();
    return removal;
}

bool RemovalHistory::complete(std::int64_t removal, std::vector<EngRemoval> removals, QString *error)
{
    // Only pictures that really went are reported. Paths and entries are copied out first, because
    // the removals themselves are moved away below.
    std::vector<RemovalJournal::Outcome> outcomes;
    for (const EngRemoval &each : removals)
        if (each.removed())
            outcomes.push_back({each.image->pathfile(), each.entry});
    const bool completed = _journal.complete(removal, outcomes);
    if (!completed)
        *error = _journal.error();
    // Kept even when the journal could not record the outcome, since the pictures have gone from
    // their groups either way. Without this, returnToGroup() finds nothing for the removal.
    if (!outcomes.empty())
        _shownRemovals[removal] = std::move(removals);
    emit changed();
    return completed;
}

void RemovalHistory::forgetShownGroups()
{
    // Lets go of the groups held here. Files can still be put back afterwards, but they no longer
    // return to a group.
    _shownRemovals.clear();
}

std::optional<int> RemovalHistory::completeInterrupted(QString *error)
{
    // No value means the journal failed, 0 that nothing had been interrupted; listeners are told
    // only when something was completed.
    const auto completed = _journal.completeInterrupted();
    if (!completed)
        *error = _journal.error();
    else if (*completed != 0)
        emit changed();
    return completed;
}

std::optional<std::vector<RemovalJournal::Removal>> RemovalHistory::removals(QString *error)
{
    auto removals = _journal.removals();
    if (!removals)
        *error = _journal.error();
    return removals;
}

std::optional<RemovalJournal::Removal> RemovalHistory::latestUndoable(QString *error)
{
    const auto removals = _journal.removals();
    if (!removals) {
        if (error)
            *error = _journal.error();
        return std::nullopt;
    }
    // Takes the first match, so the journal must list the latest removal first. It goes by the
    // recorded state and does not look at the disk: a picture gone from the Trash still counts
    // until restore() has marked it lost.
    for (const RemovalJournal::Removal &removal : *removals)
        if (std::any_of(removal.pictures.begin(), removal.pictures.end(),
                        [](const RemovalJournal::Picture &picture) { return canPutBack(picture.state); }))
            return removal;
    return std::nullopt;
}

bool RemovalHistory::canPutBack(RemovalJournal::PictureState state)
{
    return state == PictureState::InTrash || state == PictureState::Moved;
}

bool RemovalHistory::isRestorable(const RemovalJournal::Picture &picture)
{
    // The recorded state may be out of date, as the file can have been taken from the Trash or the
    // folder since, so the disk is asked too.
    return canPutBack(picture.state) && platform::FileSystem::nameExists(picture.entry.filePath);
}

QString RemovalHistory::stateText(const RemovalJournal::Picture &picture)
{
    switch (picture.state) {
    case PictureState::InTrash:
        return isRestorable(picture) ? tr("in the Trash")
                                     : RemovalReport::reasonText(platform::Trash::Restored::EntryMissing);
    case PictureState::Moved:
        return isRestorable(picture)
            ? tr("in [%1]").arg(platform::FileSystem::deletingLastPathComponent(picture.entry.filePath))
            : RemovalReport::reasonText(platform::Trash::Restored::EntryMissing, RemovalReport::Kept::InFolder);
    case PictureState::Deleted: return tr("deleted for good");
    case PictureState::Restored: return tr("put back");
    // Neither state points to a file that can be put back, so both get the text of a missing one.
    case PictureState::Planned:
    case PictureState::Lost: break;
    }
    return RemovalReport::reasonText(platform::Trash::Restored::EntryMissing);
}

RemovalHistory::Restored RemovalHistory::restore(const RemovalJournal::Removal &removal,
                                                 const std::vector<std::int64_t> &chosen)
{
    Restored restored;
    // Example: of 5 pictures in the Trash 3 come back, 1 is missing and 1 fails for another
    // reason. Then putBack has 3 ids, lost has 1, and two failures are listed.
    std::vector<std::int64_t> putBack, lost;
    // Gathered by group, so that each group takes its pictures back in one call after the loop.
    std::map<std::shared_ptr<EngSimilarImages>, EngSimilarImages::Pictures> backInGroups;
    for (const RemovalJournal::Picture &picture : removal.pictures) {
        const bool isChosen = chosen.empty() || std::find(chosen.begin(), chosen.end(), picture.id) != chosen.end();
        if (!isChosen || picture.state == PictureState::Restored)
            continue;
        if (!canPutBack(picture.state)) {
            // Only what was chosen by name is worth a word: a whole removal
            // passes over what never went to the Trash or a folder.
            if (!chosen.empty())
                restored.failures.append(
                    reporttext::pathWithReason(picture.entry.originalPath, stateText(picture)));
            continue;
        }
        const platform::Trash::Restored outcome = platform::Trash::restore(picture.entry);
        // Emptied from the Trash (or the folder) since: said once, then Undo
        // moves on.
        if (outcome == platform::Trash::Restored::EntryMissing)
            lost.push_back(picture.id);
        // A missing entry comes through here too, so it is both marked lost and listed. After
        // other failures the state stays as it was, and the picture can be tried again.
        if (outcome != platform::Trash::Restored::Done) {
            restored.failures.append(reporttext::pathWithReason(
                picture.entry.originalPath,
                RemovalReport::reasonText(outcome, picture.state == PictureState::Moved ? RemovalReport::Kept::InFolder
                                                                                        : RemovalReport::Kept::InTrash)));
            continue;
        }
        ++restored.restored;
        putBack.push_back(picture.id);
        // The result is not needed: the file is back and counted even when its group is no longer
        // held.
        returnToGroup(removal.id, picture.entry, &backInGroups);
    }
    for (const auto &[group, pictures] : backInGroups)
        group->restoreImageSignatures(pictures);
    // Written after the files have moved, so a journal error takes nothing back: it is added to
    // the failures, and the count of restored pictures stands. Empty lists are not written.
    if ((!putBack.empty() && !_journal.setState(putBack, PictureState::Restored))
        || (!lost.empty() && !_journal.setState(lost, PictureState::Lost)))
        restored.failures.append(tr("The removal history could not record what was put back: %1")
                                     .arg(_journal.error()));
    // Only when a group took a picture back; after forgetShownGroups() a restore emits changed()
    // alone.
    if (!backInGroups.empty())
        emit picturesReturnedToGroups();
    emit changed();
    return restored;
}

bool RemovalHistory::returnToGroup(
    std::int64_t removal, const platform::Trash::Entry &entry,
    std::map<std::shared_ptr<EngSimilarImages>, EngSimilarImages::Pictures> *backInGroups) const
{
    const auto shown = _shownRemovals.find(removal);
    if (shown == _shownRemovals.end())
        return false;
    // Compared by the whole entry that complete() received, not by path alone. The match is only
    // added to the caller's map; the group itself changes once restore() has finished its loop.
    const auto found = std::find_if(shown->second.begin(), shown->second.end(),
                                    [&entry](const EngRemoval &each) { return each.entry == entry; });
    if (found == shown->second.end())
        return false;
    (*backInGroups)[found->group].push_back(found->image);
    return true;
}
