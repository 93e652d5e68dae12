/*
 * Adds up the checked pictures and their bytes over the groups it is given and words both totals
 * as one line; an empty list gives zero for both.
 */
#include "CheckedSummary.h"

#include "views/DupSimilarImagesListView.h"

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
    return QStringLiteral("%1 image checked, ocupancy %2 disk space.")
        .arg(count)
        .arg(DupSimilarImagesListView::formatSize(size));
}
