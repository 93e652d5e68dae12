#pragma once

#include "engine/EngScanReport.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a scan passed over, as the user is told it after the scan: one line
// that sums it up ("2 pictures could not be read, 1 folder could not be
// scanned, 3 folders excluded") and the paths with their reasons.
class ScanProblems {
public:
    ScanProblems() = default;
    explicit ScanProblems(std::vector<EngScanReport::Entry> entries);

    bool isEmpty() const { return _entries.empty(); }
    // Empty when nothing was passed over.
    QString summaryLine() const;
    // "path — reason", in the order the scan met them.
    QStringList details() const;
    // The summary line, then the list: the whole story in one text.
    QString detailedText() const;

private:
    std::vector<EngScanReport::Entry> _entries;
};
