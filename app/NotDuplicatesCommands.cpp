/*
 * Remembers sets of pictures as not duplicates, and forgets them all, through EngNotDuplicates.
 * Each command asks the Target's functions for its group and store file at the moment it runs, so
 * it follows the current state without being told of changes. Remembering passes through
 * rememberApart(), forgetting through askToForget() and then forgetAll(). Failures end in
 * refuse(), while a successful write ends in memoryChanged(). The boxes open without blocking, so
 * the code after them does not wait for an answer.
 */
#include "NotDuplicatesCommands.h"

#include "engine/EngNotDuplicates.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

// What the commands say on their menus' tool tips: what they do, and what
// they leave to a third picture.
const QString kNotDuplicatesTip =
    QStringLiteral("Remember that these pictures are not copies of one another: later scans never count two of them "
                   "alike. A picture alike with two of them can still bring them into one whole-photo group.");

const QString kCannotRemember = QStringLiteral("The pictures cannot be remembered as not duplicates.");
const QString kCannotForget = QStringLiteral("The pictures remembered as not duplicates cannot be forgotten.");
const QString kStoreOff =
    QStringLiteral("File › Remember Signatures is off: the memory is kept in the signature store.");

// Not being duplicates is a relation between two pictures, so a smaller set holds nothing to
// remember.
constexpr std::size_t kFewestPictures = 2;

} // namespace

NotDuplicatesCommands::NotDuplicatesCommands(Target target, QObject *parent)
    : QObject(parent), _target(std::move(target))
{
    _notDuplicates = makeAction(QStringLiteral("&Not Duplicates"), "actionNotDuplicates",
                                [this] { rememberApart(editMenuPictures()); });
    // The group is looked up when the command is triggered, and without one nothing happens.
    _notDuplicatesMenuGroup = makeAction(QStringLiteral("Not Duplicates"), "actionNotDuplicatesMenuGroup", [this] {
        if (const auto group = _target.menuGroup())
            rememberApart(group->imageSignatures());
    });
    _notDuplicatesSelected = makeAction(QStringLiteral("Not Duplicates"), "actionNotDuplicatesSelected", [this] {
        if (const auto group = _target.currentGroup())
            rememberApart(selectedPictures(*group));
    });
    for (QAction *action : {_notDuplicates, _notDuplicatesMenuGroup, _notDuplicatesSelected})
        action->setToolTip(kNotDuplicatesTip);
    _forget = makeAction(QStringLiteral("Forget “Not &Duplicates”…"), "actionForgetNotDuplicates",
                         [this] { askToForget(); });
}

QAction *NotDuplicatesCommands::makeAction(const QString &text, const char *name, const std::function<void()> &command)
{
    // The action is a child of this object and goes with it, so the pointers kept in the members
    // need no deleting.
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, command);
    return action;
}

void NotDuplicatesCommands::validate()
{
    // The group row's command and Forget keep their state here. The first is covered by the size
    // check in rememberApart(), the second by the answer it gets from the store.
    const auto group = _target.currentGroup();
    _notDuplicates->setEnabled(editMenuPictures().size() >= kFewestPictures);
    _notDuplicatesSelected->setEnabled(group && selectedPictures(*group).size() >= kFewestPictures);
}

EngSimilarImages::Pictures NotDuplicatesCommands::selectedPictures(EngSimilarImages &group)
{
    EngSimilarImages::Pictures pictures;
    // The selection holds positions in the sorted order, not in imageSignatures(). A position that
    // yields no picture is skipped, so the result can be shorter than the selection.
    for (const std::size_t index : group.selection())
        if (auto picture = group.sortedImageAtIndex(index))
            pictures.push_back(std::move(picture));
    return pictures;
}

EngSimilarImages::Pictures NotDuplicatesCommands::editMenuPictures()
{
    const auto group = _target.currentGroup();
    if (!group)
        return {};
    EngSimilarImages::Pictures selected = selectedPictures(*group);
    // In a group of five, three selected pictures give those three, but a single selected one
    // gives all five.
    return selected.size() >= kFewestPictures ? selected : group->imageSignatures();
}

void NotDuplicatesCommands::rememberApart(const EngSimilarImages::Pictures &pictures)
{
    // Also guards the paths validate() does not cover, such as a group row with a single picture.
    if (pictures.size() < kFewestPictures)
        return;
    const std::optional<QString> location = _target.storeLocation();
    if (!location) {
        refuse(kCannotRemember, kStoreOff);
        return;
    }
    QStringList paths;
    for (const auto &picture : pictures)
        paths.append(picture->pathfile());
    QString error;
    if (!EngNotDuplicates::rememberPaths(*location, paths, &error)) {
        refuse(kCannotRemember, QStringLiteral("The signature store [%1] cannot be written: %2").arg(*location, error));
        return;
    }
    // Reached only after a successful write, so a refusal leaves the groups shown as they are.
    _target.memoryChanged();
}

void NotDuplicatesCommands::askToForget()
{
    const std::optional<QString> location = _target.storeLocation();
    if (!location) {
        refuse(kCannotForget, kStoreOff);
        return;
    }
    QString error;
    // No value means the store could not be read, which differs from a count of zero: the first is
    // refused with the error, the second gets a plain notice below.
    const std::optional<std::uint64_t> pairs = EngNotDuplicates::countPairsAt(*location, &error);
    if (!pairs) {
        refuse(kCannotForget, QStringLiteral("The signature store [%1] cannot be read: %2").arg(*location, error));
        return;
    }
    auto *box = new QMessageBox(_target.window());
    box->setObjectName(QStringLiteral("forgetNotDuplicates"));
    box->setWindowTitle(QStringLiteral("Forget “Not Duplicates”"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (*pairs == 0) {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("No pictures are remembered as not duplicates."));
        box->setStandardButtons(QMessageBox::Ok);
        box->open();
        return;
    }
    box->setIcon(QMessageBox::Question);
    // The count goes in as the number for %Ln, which lets a translation choose the plural form.
    box->setText(tr("Forget the %Ln pair(s) of pictures remembered as not duplicates?", nullptr, int(*pairs)));
    box->setInformativeText(QStringLiteral("Later scans group them again wherever they are alike."));
    QPushButton *forget = box->addButton(QStringLiteral("Forget"), QMessageBox::DestructiveRole);
    forget->setObjectName(QStringLiteral("forgetButton"));
    // Cancel is the default, so pressing Enter does not forget anything.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // The location is captured by value because the local one is gone when the box finishes, and
    // so the file cleared is the one whose pairs were counted. Closing the box any other way
    // leaves the memory alone.
    connect(box, &QMessageBox::finished, this, [this, box, forget, location = *location] {
        if (box->clickedButton() == forget)
            forgetAll(location);
    });
    box->open();
}

void NotDuplicatesCommands::forgetAll(const QString &location)
{
    QString error;
    if (!EngNotDuplicates::forgetAllAt(location, &error)) {
        refuse(kCannotForget, QStringLiteral("The signature store [%1] cannot be written: %2").arg(location, error));
        return;
    }
    _target.memoryChanged();
}

void NotDuplicatesCommands::refuse(const QString &message, const QString &reason)
{
    // The message says what could not be done and the reason follows as informative text. Like the
    // question, the box deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Not Duplicates"), message, QMessageBox::Ok,
                                _target.window());
    box->setObjectName(QStringLiteral("notDuplicatesRefused"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(reason);
    box->open();
}
