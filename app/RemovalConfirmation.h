#pragma once

#include "app/RemovalPlan.h"

#include <QDialog>

class QCheckBox;
class QLabel;

// The question Remove Checked asks first, window-modal on the results
// window: how many pictures, their size, where they go, how many the search
// hides (with the choice to remove from the shown groups only), and how many
// groups would lose every picture (with the guard that keeps the best of
// each, on by default). A removal to the Trash may be told not to ask again;
// a removal for good always asks.
class RemovalConfirmation : public QDialog {
    Q_OBJECT
public:
    // `everywhere` covers every group, `shownOnly` the groups the search shows.
    RemovalConfirmation(QWidget *parent, const RemovalPlan &everywhere, const RemovalPlan &shownOnly, bool toTrash);

    RemovalChoice choice() const;
    bool dontAskAgain() const;

private:
    void showPlan();
    const RemovalPlan &currentPlan() const;

    RemovalPlan _everywhere;
    RemovalPlan _shownOnly;
    bool _toTrash;
    QLabel *_heading;
    QLabel *_destination;
    QLabel *_hidden;
    QCheckBox *_onlyShownGroups;
    QLabel *_emptied;
    QCheckBox *_keepBest;
    QCheckBox *_dontAskAgain;
};
