#pragma once

#include "app/RemovalJournal.h"

#include "engine/EngRemoval.h"
#include "engine/EngSimilarResult.h"

#include <QObject>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Every removal of the program, from the journal, and what puts them back:
// Undo takes the latest removal that has pictures in the Trash (or moved to a
// folder), Recently Removed any removal or any of its pictures, after a
// restart too. While the results that removed pictures are shown, the
// pictures put back return to their groups, checked as before.
class RemovalHistory : public QObject {
    Q_OBJECT
public:
    // Made on first request and kept for the life of the process.
    static RemovalHistory &shared();

    explicit RemovalHistory(QString location = RemovalJournal::defaultLocation(), QObject *parent = nullptr);

    // Records the checked pictures of the groups before any of them moves;
    // none, with *error saying why, when the journal cannot be written: then
    // nothing may move.
    std::optional<std::int64_t> begin(const EngRemovalDestination &destination, const EngSimilarResult::Groups &groups,
                                      QString *error);
    // What the removal did, recorded; the pictures of the groups shown are
    // kept to go back into them. False, with *error, when the journal could
    // not be completed (the next start completes it from the Trash).
    bool complete(std::int64_t removal, std::vector<EngRemoval> removals, QString *error);
    // The groups shown are no longer those the removals took pictures from.
    void forgetShownGroups();
    // Completes what a crash left half written; how many removals.
    std::optional<int> completeInterrupted(QString *error);

    // The latest first; none with *error when the journal cannot be read.
    std::optional<std::vector<RemovalJournal::Removal>> removals(QString *error);
    // The latest removal with a picture in the Trash or a folder; none, with
    // *error (when given) saying why when the journal cannot be read.
    std::optional<RemovalJournal::Removal> latestUndoable(QString *error = nullptr);
    // In the Trash or moved to a folder: what Undo and Restore put back.
    static bool canPutBack(RemovalJournal::PictureState state);
    // Whether the picture's Trash entry (or moved file) is still there to
    // put back.
    static bool isRestorable(const RemovalJournal::Picture &picture);
    // "in the Trash", "in [folder]", "deleted for good", "put back", "no
    // longer in the Trash".
    static QString stateText(const RemovalJournal::Picture &picture);

    // What a restoration put back, and what it could not, with the reason.
    struct Restored {
        std::size_t restored = 0;
        QStringList failures;
    };
    // Puts the chosen pictures of the removal (every one when none is
    // chosen) back at their paths, never over a file that has the name now.
    Restored restore(const RemovalJournal::Removal &removal, const std::vector<std::int64_t> &chosen = {});

signals:
    // The journal changed: a removal was added or pictures were put back.
    void changed();
    // Pictures went back into the groups shown.
    void picturesReturnedToGroups();

private:
    // Puts the picture back into its group when the results that removed it
    // are shown; false when they are not.
    bool returnToGroup(std::int64_t removal, const platform::Trash::Entry &entry,
                       std::map<std::shared_ptr<EngSimilarImages>, EngSimilarImages::Pictures> *backInGroups) const;

    RemovalJournal _journal;
    // The removals of the results shown, by journal id.
    std::map<std::int64_t, std::vector<EngRemoval>> _shownRemovals;
};
