/*
 * Keeps the grouping rule as text in the user settings and offers it as two exclusive, checkable
 * menu items. The static functions go to the settings on each call, so there is no cached copy to
 * fall out of step. A pick in the menu is compared with the stored rule, stored if it differs, and
 * only then announced.
 */
#include "GroupingChoice.h"

#include <QAction>
#include <QActionGroup>
#include <QSettings>

namespace {

const QString kGroupingKey = QStringLiteral("scan/grouping");
const QString kAsFoundValue = QStringLiteral("asFound");
const QString kWholePhotosValue = QStringLiteral("wholePhotos");

} // namespace

GroupingChoice::Grouping GroupingChoice::grouping()
{
    // Only the exact stored text for AsFound selects it: an absent key reads as an empty string
    // and, like an unknown value, gives WholePhotos.
    return QSettings().value(kGroupingKey).toString() == kAsFoundValue ? Grouping::AsFound : Grouping::WholePhotos;
}

void GroupingChoice::setGrouping(Grouping grouping)
{
    QSettings().setValue(kGroupingKey, grouping == Grouping::AsFound ? kAsFoundValue : kWholePhotosValue);
}

GroupingChoice::GroupingChoice(QObject *parent)
    : QObject(parent), _choices(new QActionGroup(this)),
      _wholePhotos(_choices->addAction(QStringLiteral("Group: &Whole Photos"))),
      _asFound(_choices->addAction(QStringLiteral("Group: &As Found")))
{
    _wholePhotos->setObjectName(QStringLiteral("actionGroupWholePhotos"));
    _asFound->setObjectName(QStringLiteral("actionGroupAsFound"));
    _wholePhotos->setStatusTip(
        QStringLiteral("Pictures linked by a chain of alike pictures share a group; scans the folders again"));
    _asFound->setStatusTip(
        QStringLiteral("Each picture joins the newest group it is alike with; scans the folders again"));
    for (QAction *choice : actions())
        choice->setCheckable(true);
    (grouping() == Grouping::AsFound ? _asFound : _wholePhotos)->setChecked(true);
    // Picking the item already checked triggers the group too, so the comparison keeps that from
    // announcing a change.
    connect(_choices, &QActionGroup::triggered, this, [this](QAction *choice) {
        const Grouping chosen = choice == _asFound ? Grouping::AsFound : Grouping::WholePhotos;
        if (chosen == grouping())
            return;
        setGrouping(chosen);
        emit groupingChosen(chosen);
    });
}

QList<QAction *> GroupingChoice::actions() const
{
    return {_wholePhotos, _asFound};
}
