/*
 * Asks one question from two plans computed beforehand, and rewrites its text when the user
 * switches between them. The constructor makes the widgets and ends with showPlan(), which runs
 * again at each toggle of the "groups shown" box and takes its numbers from currentPlan(). Nothing
 * is removed here: the answers are read through choice() and dontAskAgain().
 */
#include "RemovalConfirmation.h"

#include "app/RemovalReport.h"
#include "views/DupSimilarImagesListView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *wrappedLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, bool checked)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QString groupsText(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 group") : QStringLiteral("%1 groups").arg(count);
}

} // namespace

// Both plans are copied into the dialog, so the numbers it shows do not follow check marks changed
// after it was made.
RemovalConfirmation::RemovalConfirmation(QWidget *parent, const RemovalPlan &everywhere, const RemovalPlan &shownOnly,
                                         bool toTrash)
    : QDialog(parent), _everywhere(everywhere), _shownOnly(shownOnly), _toTrash(toTrash)
{
    setObjectName(QStringLiteral("RemovalConfirmation"));
    setWindowTitle(QStringLiteral("Remove Checked Pictures"));
    setWindowModality(Qt::WindowModal);

    _heading = wrappedLabel(this, "heading");
    QFont bold = _heading->font();
    bold.setBold(true);
    _heading->setFont(bold);
    _destination = wrappedLabel(this, "destination");
    _destination->setText(toTrash ? QStringLiteral("They will be moved to the Trash; Edit › Undo puts them back.")
                                  : QStringLiteral("They will be deleted for good. This cannot be undone."));
    _hidden = wrappedLabel(this, "hidden");
    _onlyShownGroups =
        checkBox(this, "onlyShownGroups", QStringLiteral("Remove only from the groups shown"), false);
    _emptied = wrappedLabel(this, "emptied");
    _keepBest = checkBox(this, "keepBestOfEmptiedGroups",
                         QStringLiteral("Keep the best picture of each such group"), true);
    _dontAskAgain = checkBox(this, "dontAskAgain", QStringLiteral("Don't ask again before moving to the Trash"), false);
    // The box is made in both cases, so the other code needs no null test; it is only hidden when
    // the removal is for good.
    _dontAskAgain->setVisible(toTrash);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *remove = buttons->addButton(toTrash ? QStringLiteral("Move to Trash") : QStringLiteral("Delete"),
                                             QDialogButtonBox::AcceptRole);
    remove->setObjectName(QStringLiteral("removeButton"));
    // Enter accepts the removal; Escape rejects the dialog.
    remove->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the boxes got their first state, so setting that state does not call
    // showPlan() before the labels it writes to exist.
    connect(_onlyShownGroups, &QCheckBox::toggled, this, &RemovalConfirmation::showPlan);

    auto *layout = new QVBoxLayout(this);
    for (QWidget *widget : std::initializer_list<QWidget *>{_heading, _destination, _hidden, _onlyShownGroups,
                                                            _emptied, _keepBest, _dontAskAgain})
        layout->addWidget(widget);
    layout->addWidget(buttons);
    // The heading, the hidden line and the emptied line have no text until this first call, which
    // must follow the creation of all the widgets.
    showPlan();
}

const RemovalPlan &RemovalConfirmation::currentPlan() const
{
    return _onlyShownGroups->isChecked() ? _shownOnly : _everywhere;
}

// With 5 checked pictures everywhere, 2 of them hidden, and 3 in the shown plan, ticking the box
// changes the heading from 5 to 3 while the hidden line goes on saying 2.
void RemovalConfirmation::showPlan()
{
    const RemovalPlan &plan = currentPlan();
    const QString size = DupSimilarImagesListView::formatSize(plan.size);
    _heading->setText(plan.count == 1 ? QStringLiteral("Remove 1 checked picture (%1)?").arg(size)
                                      : QStringLiteral("Remove %1 checked pictures (%2)?").arg(plan.count).arg(size));
    // The hidden pictures are those of the whole removal: the choice is about them.
    const bool someHidden = _everywhere.hiddenCount != 0;
    // Were this read from the current plan, ticking the box could switch to a plan without hidden
    // pictures and hide the box itself, leaving no way to untick it.
    _hidden->setVisible(someHidden);
    _onlyShownGroups->setVisible(someHidden);
    _hidden->setText(QStringLiteral("%1 of them are in groups the search hides.")
                         .arg(RemovalReport::picturesText(_everywhere.hiddenCount)));
    const bool someEmptied = plan.emptiedGroups != 0;
    // These two rows follow the current plan, so they may come and go with the toggle. Hiding the
    // guard does not change its check mark, and choice() reports it either way.
    _emptied->setVisible(someEmptied);
    _keepBest->setVisible(someEmptied);
    _emptied->setText(QStringLiteral("%1 would lose every picture.").arg(groupsText(plan.emptiedGroups)));
    // Rows shown or hidden change the height the dialog needs.
    adjustSize();
}

RemovalChoice RemovalConfirmation::choice() const
{
    // The values go in the order of RemovalChoice's fields; both are bool, so a swap would compile
    // unnoticed. An untouched dialog gives false and true, the same as the struct's defaults.
    return RemovalChoice{_onlyShownGroups->isChecked(), _keepBest->isChecked()};
}

bool RemovalConfirmation::dontAskAgain() const
{
    // The hidden box of a removal for good can never count as a yes.
    return _toTrash && _dontAskAgain->isChecked();
}
