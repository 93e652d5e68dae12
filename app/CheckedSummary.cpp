/*
 * Adds up the groups' checked pictures and their sizes, and words both totals as one line.
 */
#include "CheckedSummary.h"

#include "views/DupSimilarImagesListView.h"

#include <QCoreApplication>

CheckedSummary CheckedSummary::ofGroups(const EngSimilarResult::Groups &groups)
{
    CheckedSummary summary;
    for (const auto &group : groups) {
        summary.count += group->numberOfFlagSelected();
        summary.size += group->sizeOfFlagSelected();
    }
    return summary;
}

QString CheckedSummary::text() const
{
    // %Ln takes the count and selects the plural form; arg() then fills %1 with the size.
    return QCoreApplication::translate("CheckedSummary", "%Ln picture(s) checked, occupying %1 of disk space.", nullptr,
                                       int(count))
        .arg(DupSimilarImagesListView::formatSize(size));
}
