#pragma once

#include "engine/EngRemoval.h"
#include "platform/Trash.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// What one Remove Checked did, picture by picture: the report line and the
// list of pictures that stayed with the reason. RemovalHistory puts them back.
class RemovalReport {
public:
    RemovalReport() = default;
    RemovalReport(bool toTrash, std::vector<EngRemoval> removals);

    bool toTrash() const { return _toTrash; }
    std::size_t removedCount() const;
    // "path — reason" for each picture that stayed (or was gone already).
    QStringList failures() const;
    // The report line, with an "undo" link when Undo can put things back.
    QString summaryLine() const;
    bool canUndo() const;

    static QString reasonText(EngRemoval::Outcome outcome);
    static QString reasonText(platform::Trash::Restored restored);
    // "1 picture", "2 pictures".
    static QString picturesText(std::size_t count);

private:
    bool _toTrash = true;
    std::vector<EngRemoval> _removals;
};
