#pragma once

#include "engine/EngRemoval.h"
#include "platform/Trash.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// What one Remove Checked (or Move Checked To…) did, picture by picture: the
// report line and the list of pictures that stayed with the reason.
// RemovalHistory puts them back.
class RemovalReport {
public:
    RemovalReport() = default;
    RemovalReport(EngRemovalDestination destination, std::vector<EngRemoval> removals);

    const EngRemovalDestination &destination() const { return _destination; }
    std::size_t removedCount() const;
    // "path — reason" for each picture that stayed (or was gone already).
    QStringList failures() const;
    // The report line, with an "undo" link when Undo can put things back.
    QString summaryLine() const;
    bool canUndo() const;

    // Where a file that could not be put back stays.
    enum class Kept { InTrash, InFolder };

    static QString reasonText(const EngRemoval &removal);
    static QString reasonText(EngRemoval::Outcome outcome);
    static QString reasonText(platform::Trash::Restored restored, Kept kept = Kept::InTrash);
    // "1 picture", "2 pictures".
    static QString picturesText(std::size_t count);

private:
    EngRemovalDestination _destination = EngRemovalDestination::trashOrDeletion(true);
    std::vector<EngRemoval> _removals;
};
