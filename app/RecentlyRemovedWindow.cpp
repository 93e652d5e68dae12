/*
 * Lists past removals in a tree, a top row for each removal and a child row for each of its
 * pictures, and puts the selected ones back. reloadData() reads the removals from RemovalHistory
 * and builds the rows; restoreSelected() turns the selection into removals with chosen picture ids
 * and passes them to RemovalHistory::restore(). That call emits changed(), which runs reloadData()
 * again, so the rows are replaced while a restore of several removals is still under way.
 */
#include "RecentlyRemovedWindow.h"

#include "PathListBox.h"
#include "RemovalHistory.h"
#include "RemovalReport.h"

#include "views/DupSimilarImagesListView.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 420;
// The item data that says which removal or picture a row is.
constexpr int kIdRole = Qt::UserRole;

// A plain enum, so that the values serve directly as Qt's column numbers. Their order must match
// the header labels set in the constructor.
enum Column { Where, Pictures, Size, State };

std::uint64_t sizeOf(const RemovalJournal::Removal &removal)
{
    // Adds up all pictures of the removal, those already put back included.
    std::uint64_t size = 0;
    for (const RemovalJournal::Picture &picture : removal.pictures)
        size += picture.size;
    return size;
}

// The text for a whole removal. Unless it was deleted for good, the pictures are tested as they
// are now: of 5 pictures, 3 restorable ones give the text with the number 3, while 0 and 5 have
// texts of their own.
QString removalState(const RemovalJournal::Removal &removal)
{
    if (!removal.toTrash && removal.movedTo.isEmpty())
        return RecentlyRemovedWindow::tr("deleted for good: cannot be restored");
    const auto restorable = std::count_if(removal.pictures.begin(), removal.pictures.end(),
                                          &RemovalHistory::isRestorable);
    // Tested before the comparison below, where a removal without pictures would give 0 == 0 and
    // read as restorable.
    if (restorable == 0)
        return RecentlyRemovedWindow::tr("nothing left to restore");
    if (std::size_t(restorable) == removal.pictures.size())
        return RecentlyRemovedWindow::tr("restorable");
    return RecentlyRemovedWindow::tr("%1 restorable").arg(RemovalReport::picturesText(std::size_t(restorable)));
}

} // namespace

RecentlyRemovedWindow::RecentlyRemovedWindow(RemovalHistory &history, QWidget *parent)
    : QDialog(parent), _history(history)
{
    setObjectName(QStringLiteral("recentlyRemoved"));
    setWindowTitle(tr("Recently Removed"));
    resize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    _list = new QTreeWidget(this);
    _list->setObjectName(QStringLiteral("removals"));
    _list->setHeaderLabels({tr("Removed"), tr("Pictures"), tr("Size"), tr("State")});
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Paths keep both ends: the folder's start and the file's name.
    _list->setTextElideMode(Qt::ElideMiddle);
    // The room left over goes to the Where column, not to the last one, which like the others fits
    // its contents.
    _list->header()->setStretchLastSection(false);
    _list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _list->header()->setSectionResizeMode(Where, QHeaderView::Stretch);
    _report = new QLabel(this);
    _report->setObjectName(QStringLiteral("restoreReport"));
    _report->setWordWrap(true);
    _report->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    _restore = buttons->addButton(tr("&Restore"), QDialogButtonBox::ActionRole);
    _restore->setObjectName(QStringLiteral("restoreButton"));
    layout->addWidget(_list);
    layout->addWidget(_report);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_restore, &QPushButton::clicked, this, &RecentlyRemovedWindow::restoreSelected);
    connect(_list, &QTreeWidget::itemSelectionChanged, this, &RecentlyRemovedWindow::updateRestoreButton);
    // A removal or restore made elsewhere through the same history refreshes this list too.
    connect(&_history, &RemovalHistory::changed, this, &RecentlyRemovedWindow::reloadData);
    reloadData();
}

void RecentlyRemovedWindow::reloadData()
{
    QString error;
    auto removals = _history.removals(&error);
    _list->clear();
    // Rows and _removals are replaced together, so that top row n stands for _removals[n];
    // selectedRemovals() relies on it. When the journal cannot be read, both end up empty and the
    // label below gives the error.
    _removals = removals ? std::move(*removals) : std::vector<RemovalJournal::Removal>{};
    for (const RemovalJournal::Removal &removal : _removals)
        _list->addTopLevelItem(removalItem(removal));
    if (!removals) {
        _report->setText(tr("The removal history cannot be read: %1").arg(error));
        _report->show();
    }
    updateRestoreButton();
}

QTreeWidgetItem *RecentlyRemovedWindow::removalItem(const RemovalJournal::Removal &removal) const
{
    auto *item = new QTreeWidgetItem;
    item->setText(Where, QLocale().toString(removal.started.toLocalTime(), QLocale::LongFormat));
    item->setText(Pictures, RemovalReport::picturesText(removal.pictures.size()));
    item->setText(Size, DupSimilarImagesListView::formatSize(sizeOf(removal)));
    item->setText(State, removalState(removal));
    item->setData(Where, kIdRole, QVariant::fromValue(removal.id));
    for (const RemovalJournal::Picture &picture : removal.pictures) {
        auto *child = new QTreeWidgetItem(item);
        child->setText(Where, picture.entry.originalPath);
        child->setText(Size, DupSimilarImagesListView::formatSize(picture.size));
        child->setText(State, RemovalHistory::stateText(picture));
        // selectedRemovals() reads this id back, and restore() compares it with the ids of the
        // removal's pictures.
        child->setData(Where, kIdRole, QVariant::fromValue(picture.id));
    }
    return item;
}

std::vector<std::pair<RemovalJournal::Removal, std::vector<std::int64_t>>>
RecentlyRemovedWindow::selectedRemovals() const
{
    // Holds copies of the removals, not references into _removals: the first restore makes
    // reloadData() replace _removals while restoreSelected() is still going through this result.
    std::vector<std::pair<RemovalJournal::Removal, std::vector<std::int64_t>>> selected;
    for (int row = 0; row < _list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = _list->topLevelItem(row);
        std::vector<std::int64_t> chosen;
        for (int child = 0; child < item->childCount(); ++child)
            if (item->child(child)->isSelected())
                chosen.push_back(item->child(child)->data(Where, kIdRole).toLongLong());
        // A selected removal is put back whole, whichever of its pictures are selected too.
        if (item->isSelected())
            chosen.clear();
        // An empty list of ids means the whole removal to restore(), so a removal with nothing
        // selected must be left out here. With 2 of 4 pictures selected the entry has 2 ids; with
        // the top row selected as well it has none, and all 4 are meant.
        if (item->isSelected() || !chosen.empty())
            selected.emplace_back(_removals[std::size_t(row)], std::move(chosen));
    }
    return selected;
}

void RecentlyRemovedWindow::updateRestoreButton()
{
    // Any selected row enables the button, whatever its state; what can be put back is decided in
    // RemovalHistory::restore().
    _restore->setEnabled(!_list->selectedItems().isEmpty());
}

void RecentlyRemovedWindow::restoreSelected()
{
    RemovalHistory::Restored restored;
    // The selection is read in full before the first restore, as each restore rebuilds the rows
    // and so drops it. The counts and failures are added up for one report on all removals.
    for (const auto &[removal, chosen] : selectedRemovals()) {
        const RemovalHistory::Restored each = _history.restore(removal, chosen);
        restored.restored += each.restored;
        restored.failures.append(each.failures);
    }
    _report->setText(tr("%1 put back").arg(RemovalReport::picturesText(restored.restored)));
    _report->show();
    if (restored.failures.isEmpty())
        return;
    showPathList(this, QStringLiteral("restoreFailures"), tr("Some Pictures Stayed"),
                 tr("%1 could not be put back.").arg(RemovalReport::picturesText(std::size_t(restored.failures.size()))),
                 restored.failures);
}
