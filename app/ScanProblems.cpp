/*
 * Sorts the entries of a scan report into three kinds by their reason alone, and words them as one
 * line or as a list. detailedText() joins both, and is empty when there are no entries.
 */
#include "ScanProblems.h"

#include "ReportTexts.h"

#include <algorithm>

ScanProblems::ScanProblems(std::vector<EngScanReport::Entry> entries) : _entries(std::move(entries)) {}

QString ScanProblems::summaryLine() const
{
    const auto excluded = std::size_t(std::count_if(_entries.begin(), _entries.end(), [](const auto &entry) {
        return entry.reason == EngScanReport::kExcludedFolder;
    }));
    // Excluded folders carry a folder reason too, so they are taken off here. Were
    // isFolderReason() false for kExcludedFolder, this unsigned subtraction could wrap around.
    const auto folders = std::size_t(std::count_if(_entries.begin(), _entries.end(), [](const auto &entry) {
        return EngScanReport::isFolderReason(entry.reason);
    })) - excluded;
    // What has no folder reason is a picture: of 6 entries, 4 with folder reasons and 3 of those
    // excluded, 1 folder and 2 pictures remain.
    const std::size_t files = _entries.size() - folders - excluded;
    QStringList parts;
    if (files != 0)
        parts.append(QStringLiteral("%1 could not be read")
                         .arg(reporttext::counted(files, QStringLiteral("picture"), QStringLiteral("pictures"))));
    if (folders != 0)
        parts.append(QStringLiteral("%1 could not be scanned")
                         .arg(reporttext::counted(folders, QStringLiteral("folder"), QStringLiteral("folders"))));
    // Passed over as the user asked: no fault, but said, so nothing goes missing unseen.
    if (excluded != 0)
        parts.append(QStringLiteral("%1 excluded")
                         .arg(reporttext::counted(excluded, QStringLiteral("folder"), QStringLiteral("folders"))));
    return parts.join(QStringLiteral(", "));
}

QStringList ScanProblems::details() const
{
    QStringList lines;
    for (const EngScanReport::Entry &entry : _entries)
        lines.append(reporttext::pathWithReason(entry.path, entry.reason));
    return lines;
}

QString ScanProblems::detailedText() const
{
    if (isEmpty())
        return QString();
    return summaryLine() + QStringLiteral(":\n\n") + details().join(QLatin1Char('\n'));
}
