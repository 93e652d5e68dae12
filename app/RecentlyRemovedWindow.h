#pragma once

#include "app/RemovalJournal.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RemovalHistory;

// File › Recently Removed…: the past removals, the latest first, each with
// its date, its pictures, their size and whether they can still be put back,
// and under it its pictures with where each is now. Restore puts back the
// removals and pictures selected, never over a file that has the name now;
// what could not come back is listed with the reason.
class RecentlyRemovedWindow : public QDialog {
    Q_OBJECT
public:
    RecentlyRemovedWindow(RemovalHistory &history, QWidget *parent);

    // Reads the journal again.
    void reloadData();
    // Puts back what is selected.
    void restoreSelected();

private:
    QTreeWidgetItem *removalItem(const RemovalJournal::Removal &removal) const;
    // Each selected removal, with the pictures chosen of it (none: all).
    std::vector<std::pair<RemovalJournal::Removal, std::vector<std::int64_t>>> selectedRemovals() const;
    void updateRestoreButton();

    RemovalHistory &_history;
    std::vector<RemovalJournal::Removal> _removals;
    QTreeWidget *_list;
    QLabel *_report;
    QPushButton *_restore;
};
