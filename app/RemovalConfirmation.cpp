/*
 * Asks before checked pictures are removed or moved, and gives the answer as the dialog's result
 * with choice() and dontAskAgain(); it removes nothing itself. Two plans come in, one for all
 * groups and one for the groups shown. The first box picks between them in currentPlan(), the
 * second says whether the best pictures of emptied groups are kept out of the count. Toggling
 * either runs showPlan(), which rewrites the texts and has showSweep() set the warnings and the
 * default button.
 */
#include "RemovalConfirmation.h"

#include "app/RemovalReport.h"
#include "views/DupSimilarImagesListView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wide enough for the first lines to read as lines, not as a column.
constexpr int kMinimumWidth = 460;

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

// With the thousands grouped, as the large counts of a sweep are read.
QString countText(std::uint64_t count)
{
    return QLocale(QLocale::English).toString(qulonglong(count));
}

// Expects at least one large group, which showSweep() tests first. With 3 such groups, the largest
// of 1250 pictures, the text starts with "3 groups" and names 1,250 as the largest; a single group
// is described by its own size alone.
QString largeGroupsText(const RemovalPlan &plan)
{
    if (plan.largeGroups == 1)
        return QStringLiteral("One group holds %1 pictures: it may join pictures that are not copies.")
            .arg(countText(plan.largestGroup));
    return QStringLiteral("%1 groups hold more than %2 pictures, the largest %3: they may join pictures that are "
                          "not copies.")
        .arg(countText(plan.largeGroups), countText(RemovalPlan::kLargestPlainGroup), countText(plan.largestGroup));
}

// Tells where the pictures go and whether Undo can bring them back. The text for a folder stands
// after the switch; folderMove() is read there only, as it must be set for that kind.
QString destinationText(const EngRemovalDestination &destination)
{
    switch (destination.kind()) {
    case EngRemovalDestination::Kind::Trash:
        return QStringLiteral("They will be moved to the Trash; Edit › Undo puts them back.");
    case EngRemovalDestination::Kind::DeleteForGood:
        return QStringLiteral("They will be deleted for good. This cannot be undone.");
    case EngRemovalDestination::Kind::Folder: break;
    }
    return QStringLiteral("They will be moved to [%1], each in the folders it was in below the scanned folder it "
                          "came from, never over a file; Edit › Undo puts them back.")
        .arg(destination.folderMove()->target());
}

QString actionText(const EngRemovalDestination &destination)
{
    switch (destination.kind()) {
    case EngRemovalDestination::Kind::Trash: return QStringLiteral("Move to Trash");
    case EngRemovalDestination::Kind::DeleteForGood: return QStringLiteral("Delete");
    case EngRemovalDestination::Kind::Folder: break;
    }
    return QStringLiteral("Move");
}

} // namespace

// The plans and the destination are kept as copies, so the dialog does not depend on the caller's
// objects while it is open.
RemovalConfirmation::RemovalConfirmation(QWidget *parent, const RemovalPlan &everywhere, const RemovalPlan &shownOnly,
                                         std::uint64_t scanned, const EngRemovalDestination &destination)
    : QDialog(parent), _everywhere(everywhere), _shownOnly(shownOnly), _scanned(scanned), _destination(destination)
{
    const bool toTrash = destination.toTrash();
    setObjectName(QStringLiteral("RemovalConfirmation"));
    setWindowTitle(destination.toFolder() ? QStringLiteral("Move Checked Pictures")
                                          : QStringLiteral("Remove Checked Pictures"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(kMinimumWidth);

    _sweeping = wrappedLabel(this, "sweeping");
    _heading = wrappedLabel(this, "heading");
    QFont bold = _heading->font();
    bold.setBold(true);
    _heading->setFont(bold);
    _sweeping->setFont(bold);
    _where = wrappedLabel(this, "destination");
    // A folder's name is shown as it is, whatever it holds.
    _where->setTextFormat(Qt::PlainText);
    _where->setText(destinationText(destination));
    _hidden = wrappedLabel(this, "hidden");
    // A search narrows what the user looks at: by default the removal does too.
    _onlyShownGroups = checkBox(this, "onlyShownGroups",
                                destination.toFolder() ? QStringLiteral("Move only from the groups shown")
                                                       : QStringLiteral("Remove only from the groups shown"),
                                everywhere.hiddenCount != 0);
    _emptied = wrappedLabel(this, "emptied");
    _keepBest = checkBox(this, "keepBestOfEmptiedGroups",
                         QStringLiteral("Keep the best picture of each such group"), true);
    _dontAskAgain = checkBox(this, "dontAskAgain", QStringLiteral("Don't ask again before moving to the Trash"), false);
    _dontAskAgain->setToolTip(QStringLiteral("A removal from groups the search hides, or one that sweeps, still asks. "
                                             "Edit › Ask Before Moving to the Trash brings the question back."));
    // The box is made for every destination and only hidden for the others, so the pointer can be
    // used without a test.
    _dontAskAgain->setVisible(toTrash);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    _cancel = buttons->button(QDialogButtonBox::Cancel);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _remove = buttons->addButton(actionText(destination), QDialogButtonBox::AcceptRole);
    _remove->setObjectName(QStringLiteral("removeButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the boxes have their first state, so setting that state does not run
    // showPlan() before the buttons exist.
    connect(_onlyShownGroups, &QCheckBox::toggled, this, &RemovalConfirmation::showPlan);
    connect(_keepBest, &QCheckBox::toggled, this, &RemovalConfirmation::showPlan);

    auto *layout = new QVBoxLayout(this);
    // The order here is the order on screen, with the sweep warning on top.
    for (QWidget *widget : std::initializer_list<QWidget *>{_sweeping, _heading, _where, _hidden,
                                                            _onlyShownGroups, _emptied, _keepBest, _dontAskAgain})
        layout->addWidget(widget);
    layout->addWidget(buttons);
    // Must come before the focus is set: it settles which button is the default, and the focus
    // goes to that one.
    showPlan();
    (_cancel->isDefault() ? _cancel : _remove)->setFocus();
}

const RemovalPlan &RemovalConfirmation::currentPlan() const
{
    // When the search hides nothing, the box starts unticked and stays invisible, so the plan for
    // all groups is used.
    return _onlyShownGroups->isChecked() ? _shownOnly : _everywhere;
}

void RemovalConfirmation::showPlan()
{
    const RemovalPlan &plan = currentPlan();
    // The heading counts what goes: not the best pictures the guard keeps.
    const RemovalPlan going = _keepBest->isChecked() ? plan.keepingBestOfEmptied() : plan;
    const QString size = DupSimilarImagesListView::formatSize(going.size);
    const QString verb = _destination.toFolder() ? QStringLiteral("Move") : QStringLiteral("Remove");
    _heading->setText(going.count == 1
                          ? QStringLiteral("%1 1 checked picture (%2)?").arg(verb, size)
                          : QStringLiteral("%1 %2 checked pictures (%3)?").arg(verb, countText(going.count), size));
    // The hidden pictures are those of the whole removal: the choice is about them.
    const bool someHidden = _everywhere.hiddenCount != 0;
    _hidden->setVisible(someHidden);
    _onlyShownGroups->setVisible(someHidden);
    _hidden->setText(tr("%Ln of them (is|are) in groups the search hides.", nullptr, int(_everywhere.hiddenCount)));
    // Counted from the plan before the guard is applied. The box then stays visible whether it is
    // ticked or not, and the user can change it back.
    const bool someEmptied = plan.emptiedGroups != 0;
    _emptied->setVisible(someEmptied);
    _keepBest->setVisible(someEmptied);
    _emptied->setText(QStringLiteral("%1 would lose every picture.").arg(groupsText(plan.emptiedGroups)));
    // Judged on what would go, not on all that is checked: ticking a box can lower the count,
    // clear the warning and make Remove the default again where the files are kept.
    showSweep(going);
    // Lines come and go with the boxes, so the height is fitted again each time.
    adjustSize();
}

// Enter must not take a sweep, nor anything for good: it goes to the default
// button only, whichever button has the focus.
void RemovalConfirmation::showSweep(const RemovalPlan &plan)
{
    // Both warnings can apply at once; they are joined into one text, and an empty list hides the
    // label.
    QStringList lines;
    if (plan.takesMostOf(_scanned))
        lines.append(QStringLiteral("This %1 %2 of the %3 pictures scanned.")
                         .arg(_destination.toFolder() ? QStringLiteral("moves") : QStringLiteral("removes"))
                         .arg(countText(plan.count), countText(_scanned)));
    if (plan.largeGroups != 0)
        lines.append(largeGroupsText(plan));
    _sweeping->setText(lines.join(QLatin1Char(' ')));
    _sweeping->setVisible(!lines.isEmpty());
    // Remove is the default only when there is no warning and the destination keeps the files. A
    // plain move to the Trash gives Remove; the same move with one warning, or a deletion for
    // good, gives Cancel.
    QPushButton *byDefault = !lines.isEmpty() || !_destination.keepsFiles() ? _cancel : _remove;
    for (QPushButton *button : {_cancel, _remove}) {
        // Push buttons in a dialog are auto-default, and such a button takes Enter while it has
        // the focus. Both are switched off so that setDefault() alone decides, and both are set
        // each time because the default can change with the boxes.
        button->setAutoDefault(false);
        button->setDefault(button == byDefault);
    }
}

RemovalChoice RemovalConfirmation::choice() const
{
    // Read from the boxes even when they are hidden: with nothing hidden by the search the first
    // value is false, and with no emptied group the second is true unless it was unticked before.
    return RemovalChoice{_onlyShownGroups->isChecked(), _keepBest->isChecked()};
}

bool RemovalConfirmation::dontAskAgain() const
{
    // The destination is tested as well, so the answer is false for a folder or a deletion for
    // good, whatever the hidden box holds.
    return _destination.toTrash() && _dontAskAgain->isChecked();
}
