#include "ScanProblems.h"

#include "ReportTexts.h"

#include "platform/ImageLoader.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// A picture the scan could not read because of its size says so, with the
// limit: "cannot be read" would send the user looking for damage.
EngScanReport::Entry withSizeReason(EngScanReport::Entry entry)
{
    if (entry.reason != EngScanReport::kPictureUnreadable)
        return entry;
    const std::optional<QSize> declared = platform::ImageLoader::declaredSize(entry.path);
    if (declared && !platform::ImageLoader::withinLimits(*declared))
        entry.reason = QCoreApplication::translate("ScanProblems", "larger than %1 pixels on a side")
                           .arg(platform::ImageLoader::kLargestSide);
    return entry;
}

} // namespace

ScanProblems::ScanProblems(std::vector<EngScanReport::Entry> entries)
{
    _entries.reserve(entries.size());
    for (EngScanReport::Entry &entry : entries)
        _entries.push_back(withSizeReason(std::move(entry)));
}

QString ScanProblems::summaryLine() const
{
    const auto excluded = std::size_t(std::count_if(_entries.begin(), _entries.end(), [](const auto &entry) {
        return entry.reason == EngScanReport::kExcludedFolder;
    }));
    const auto folders = std::size_t(std::count_if(_entries.begin(), _entries.end(), [](const auto &entry) {
        return EngScanReport::isFolderReason(entry.reason);
    })) - excluded;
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
