#pragma once

#include "platform/Trash.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The lasting record of the removals: one small SQLite file with, for each
// Remove Checked or Move Checked To… that removed something, when it ran and,
// picture by picture, where the file was and which Trash entry holds it now,
// or where in the folder it was moved to. A removal is written before its
// first file moves and completed after its last, so a removal cut short by a
// crash can be completed at the next start from the Trash's own info files
// (or, for a move, from where each file was to go). Each call opens the file
// and closes it again: removals are rare, and nothing stays open for another
// process to wait on.
class RemovalJournal {
public:
    // Bump when the tables change; a file of a newer format is left alone.
    static constexpr int kFormatVersion = 2;
    static constexpr int kBusyTimeoutMilliseconds = 1000;

    enum class PictureState {
        Planned,   // to be removed; the removal has not said what became of it
        InTrash,   // moved to the Trash: its entry puts it back
        Deleted,   // deleted for good
        Restored,  // put back from the Trash
        Lost,      // gone, and no Trash entry of it was found
        Moved,     // moved to a folder: its entry puts it back
    };

    struct Picture {
        std::int64_t id = 0;
        // The original path is always set; the rest once it is in the Trash.
        platform::Trash::Entry entry;
        std::uint64_t size = 0;
        PictureState state = PictureState::Planned;
    };

    struct Removal {
        std::int64_t id = 0;
        QDateTime started;
        bool toTrash = true;
        bool completed = false;
        // The folder the pictures were moved to; empty for the Trash or a
        // deletion.
        QString movedTo;
        std::vector<Picture> pictures;
    };

    // A picture about to be removed.
    struct Planned {
        QString path;
        std::uint64_t size = 0;
        // Where a move to a folder is to put it, unless the name is taken.
        QString target = {};
    };

    // What happened to a planned picture, told when the removal completes;
    // a picture not told of stayed where it was.
    struct Outcome {
        QString path;
        std::optional<platform::Trash::Entry> entry; // none when deleted for good
    };

    // $XDG_DATA_HOME/dupfinder/removals.sqlite.
    static QString defaultLocation();

    explicit RemovalJournal(QString location = defaultLocation());

    // Each of these answers false (or none) when the file could not be
    // written or read; error() says why.

    // Records a removal before anything moves: its id. A move to a folder
    // names the folder, with toTrash false.
    std::optional<std::int64_t> begin(bool toTrash, const std::vector<Planned> &pictures,
                                      const QString &movedTo = QString());
    // What became of the pictures; the pictures that stayed are dropped, and
    // a removal that removed nothing goes altogether.
    bool complete(std::int64_t removal, const std::vector<Outcome> &outcomes);
    // Completes every removal a crash cut short, from the Trash's info files:
    // a planned picture found there is in the Trash, one still at its path
    // stayed, one found nowhere is lost (or deleted, for a removal for good).
    // Answers how many removals it completed.
    std::optional<int> completeInterrupted();
    // Every completed removal, the latest first.
    std::optional<std::vector<Removal>> removals();
    // Put back, or found no longer in the Trash.
    bool setState(const std::vector<std::int64_t> &pictures, PictureState state);

    QString error() const { return _error; }
    QString location() const { return _location; }

private:
    class Connection;
    std::optional<std::vector<Removal>> read(bool completed);

    QString _location;
    QString _error;
};
