#pragma once

#include "engine/EngRemoval.h"
#include "platform/Trash.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// What one Remove Checked did, picture by picture: the report line, the list
// of pictures that stayed with the reason, and the Undo of a removal to the
// Trash.
class RemovalReport {
public:
    // What an Undo put back, and what it could not, with the reason.
    struct Undone {
        std::size_t restored = 0;
        QStringList failures;
    };

    RemovalReport() = default;
    RemovalReport(bool toTrash, std::vector<EngRemoval> removals);

    bool toTrash() const { return _toTrash; }
    std::size_t removedCount() const;
    // "path — reason" for each picture that stayed (or was gone already).
    QStringList failures() const;
    // The report line, with an "undo" link when Undo can put things back.
    QString summaryLine() const;
    bool canUndo() const;

    // Puts every file this removal moved to the Trash back at its path (never
    // over a file that has its name now) and its picture back in its group,
    // checked as before. Once: afterwards there is nothing left to undo.
    Undone undo();

    static QString reasonText(EngRemoval::Outcome outcome);
    static QString reasonText(platform::Trash::Restored restored);
    // "1 picture", "2 pictures".
    static QString picturesText(std::size_t count);

private:
    bool _toTrash = true;
    std::vector<EngRemoval> _removals;
};
