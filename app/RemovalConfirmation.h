#pragma once

#include "app/RemovalPlan.h"

#include "engine/EngRemoval.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

// The question Remove Checked (and Move Checked To…) asks first, window-modal
// on the results window: how many pictures, their size, where they go, how
// many the search
// hides (with the choice to remove from the shown groups only), and how many
// groups would lose every picture (with the guard that keeps the best of
// each, on by default). A sweeping removal (see RemovalPlan::sweeps) says so
// first. A removal to the Trash may be told not to ask again; a removal for
// good, or a move to a folder, always asks. Enter removes only a plain
// removal to the Trash or a folder: for a sweeping one, or one for good,
// Cancel is the default button.
class RemovalConfirmation : public QDialog {
    Q_OBJECT
public:
    // `everywhere` covers every group, `shownOnly` the groups the search
    // shows; `scanned` is how many pictures the scan looked at.
    RemovalConfirmation(QWidget *parent, const RemovalPlan &everywhere, const RemovalPlan &shownOnly,
                        std::uint64_t scanned, const EngRemovalDestination &destination);

    RemovalChoice choice() const;
    bool dontAskAgain() const;

private:
    void showPlan();
    void showSweep(const RemovalPlan &plan);
    const RemovalPlan &currentPlan() const;

    RemovalPlan _everywhere;
    RemovalPlan _shownOnly;
    std::uint64_t _scanned;
    EngRemovalDestination _destination;
    QLabel *_sweeping;
    QLabel *_heading;
    QLabel *_where;
    QLabel *_hidden;
    QCheckBox *_onlyShownGroups;
    QLabel *_emptied;
    QCheckBox *_keepBest;
    QCheckBox *_dontAskAgain;
    QPushButton *_remove;
    QPushButton *_cancel;
};
