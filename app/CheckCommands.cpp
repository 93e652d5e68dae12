/*
 * Creates the actions that set check marks and runs them on whatever the Target callbacks return
 * at that moment, so no group or picture is held between uses. A command first changes the marks
 * in the groups and then calls checksDidChange() once, however many groups it touched. The
 * window's actions ask for all groups or the current group and picture, while the context menu's
 * ask for menuGroup() and menuPicture(). Enabled states follow the selection only when validate()
 * is called, which the constructor does not do.
 */
#include "CheckCommands.h"

#include "app/KeepChoices.h"

#include "platform/FileSystem.h"

#include <QAction>
#include <QActionGroup>

// The parameter is moved into _target before the body runs, so the body and its lambdas must use
// the member.
CheckCommands::CheckCommands(Target target, QObject *parent) : QObject(parent), _target(std::move(target))
{
    _checkAllButTheBest = makeAction(QStringLiteral("Check All But The &Best"), QKeySequence(QStringLiteral("Ctrl+B")),
                                     "actionCheckAllButTheBest",
                                     [this] { checkAllButTheBest(_target.allGroups()); });
    _checkAllButTheFirstFound = makeAction(QStringLiteral("Check All But The &First Found"),
                                           QKeySequence(QStringLiteral("Ctrl+Shift+B")),
                                           "actionCheckAllButTheFirstFound", [this] {
                                               EngBestCopy::checkAllButTheFirstFound(_target.allGroups());
                                               _target.checksDidChange();
                                           });
    // std::function accepts the pointer to member and calls it on the group it is passed.
    _uncheckAll = makeAction(QStringLiteral("&Uncheck All"), QKeySequence(QStringLiteral("Ctrl+Shift+A")),
                             "actionUncheckAll", [this] { eachGroup(&EngSimilarImages::uncheckAll); });
    _keepOnlyThisOne = makeAction(QStringLiteral("&Keep Only This One"), QKeySequence(QStringLiteral("Ctrl+K")),
                                  "actionKeepOnlyThisOne", [this] { keepOnly(_target.currentPicture()); });
    _checkAllInThisFolder = makeAction(QStringLiteral("Check All in This &Folder"), {}, "actionCheckAllInThisFolder",
                                       [this] { checkAllInFolderOf(_target.currentPicture()); });
    // With no current group neither the marks nor the owner hear of it.
    _invert = makeAction(QStringLiteral("&Invert Checks"), QKeySequence(QStringLiteral("Ctrl+I")), "actionInvert",
                         [this] {
                             if (const auto group = _target.currentGroup()) {
                                 group->invertChecks();
                                 _target.checksDidChange();
                             }
                         });

    makeContextActions();

    // An action group is exclusive by default, so ticking one choice unticks the other.
    _keptAfterScan = new QActionGroup(this);
    _keepBestAfterScan = _keptAfterScan->addAction(QStringLiteral("The Best Copy"));
    _keepFirstAfterScan = _keptAfterScan->addAction(QStringLiteral("The First Found"));
    _keepBestAfterScan->setObjectName(QStringLiteral("actionKeepBestAfterScan"));
    _keepFirstAfterScan->setObjectName(QStringLiteral("actionKeepFirstAfterScan"));
    for (QAction *choice : keptAfterScanChoices())
        choice->setCheckable(true);
    // A setting other than FirstFound ticks The Best Copy, so one of the two is ticked from the
    // start.
    const bool keepsFirst = KeepChoices::keptAfterScan() == KeepChoices::KeptAfterScan::FirstFound;
    (keepsFirst ? _keepFirstAfterScan : _keepBestAfterScan)->setChecked(true);
    // triggered() comes from the user's choice and not from setChecked(), so ticking the stored
    // choice above does not write it back. The handler stores the setting and leaves present marks
    // alone.
    connect(_keptAfterScan, &QActionGroup::triggered, this, [this](QAction *choice) {
        KeepChoices::setKeptAfterScan(choice == _keepFirstAfterScan ? KeepChoices::KeptAfterScan::FirstFound
                                                                    : KeepChoices::KeptAfterScan::BestCopy);
    });
}

// The new action is owned by this object, which is also the connection's context, so both end with
// it. An empty key sequence leaves the action without a shortcut.
QAction *CheckCommands::makeAction(const QString &text, const QKeySequence &shortcut, const char *name,
                                   const std::function<void()> &command)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, command);
    return action;
}

// Without shortcuts: those belong to the window's commands.
void CheckCommands::makeContextActions()
{
    // Turns the menu's group into a list of one, or an empty list for none, so that the list
    // helpers never meet a null group. The actions copy this lambda because the local is gone when
    // they are triggered.
    const auto menuGroup = [this] {
        const auto group = _target.menuGroup();
        return group ? EngSimilarResult::Groups{group} : EngSimilarResult::Groups{};
    };
    _checkGroupAllButTheBest = makeAction(QStringLiteral("Check All But The Best"), {}, "actionCheckGroupAllButTheBest",
                                          [this, menuGroup] { checkAllButTheBest(menuGroup()); });
    _uncheckGroup = makeAction(QStringLiteral("Uncheck All"), {}, "actionUncheckGroup",
                               [this, menuGroup] { markGroups(menuGroup(), &EngSimilarImages::uncheckAll); });
    // keepOnly() pairs this picture with the current group, not with menuGroup(), because a
    // picture row's menu belongs to the current group's list.
    _keepOnlyMenuPicture = makeAction(QStringLiteral("Keep Only This One"), {}, "actionKeepOnlyMenuPicture",
                                      [this] { keepOnly(_target.menuPicture()); });
    _checkAllInMenuPictureFolder = makeAction(QStringLiteral("Check All in This Folder"), {},
                                              "actionCheckAllInMenuPictureFolder",
                                              [this] { checkAllInFolderOf(_target.menuPicture()); });
}

void CheckCommands::eachGroup(const std::function<void(EngSimilarImages &)> &mark)
{
    markGroups(_target.allGroups(), mark);
}

// Entries must not be null, as each is dereferenced unchecked. The owner is told after the loop,
// so it sees the finished marks, and it is told for an empty list too.
void CheckCommands::markGroups(const EngSimilarResult::Groups &groups,
                               const std::function<void(EngSimilarImages &)> &mark)
{
    for (const auto &group : groups)
        mark(*group);
    _target.checksDidChange();
}

// Shares its name with the getter that returns the action; the argument selects this one.
void CheckCommands::checkAllButTheBest(const EngSimilarResult::Groups &groups)
{
    KeepChoices::bestCopy().checkAllButTheBest(groups);
    _target.checksDidChange();
}

void CheckCommands::keepOnly(const std::shared_ptr<EngImageSignature> &picture)
{
    // Both are needed, and with either missing nothing changes and the owner is not told.
    const auto group = _target.currentGroup();
    if (!group || !picture)
        return;
    group->checkAllBut(picture);
    _target.checksDidChange();
}

// Every picture of every group whose file lies in the picture's folder
// itself, not in a sub-folder of it. As with every check command, a
// protected picture stays unchecked, and a group may end up wholly checked
// (as Invert may leave it): the removal's question keeps the best of such a
// group unless told otherwise.
void CheckCommands::checkAllInFolderOf(const std::shared_ptr<EngImageSignature> &picture)
{
    if (!picture)
        return;
    // For /a/b/x.jpg the folder is /a/b, so /a/b/y.jpg matches, while /a/b/c/z.jpg gives /a/b/c
    // and does not. The comparison is plain string equality.
    const auto folderOf = [](const EngImageSignature &image) {
        return platform::FileSystem::deletingLastPathComponent(image.pathfile());
    };
    const QString folder = folderOf(*picture);
    // Only adds checks: pictures in other folders keep the mark they had. Capturing by reference
    // is enough because markGroups() finishes with the lambda before it returns.
    markGroups(_target.allGroups(), [&](EngSimilarImages &group) {
        for (const auto &image : group.landedPictures())
            if (folderOf(*image) == folder)
                image->setFlagSelected(true);
    });
}

QList<QAction *> CheckCommands::actions() const
{
    return {_checkAllButTheBest, _checkAllButTheFirstFound, _uncheckAll, nullptr, _keepOnlyThisOne,
            _checkAllInThisFolder, _invert};
}

// The constructor loops over this list, so both actions must exist before its first call.
QList<QAction *> CheckCommands::keptAfterScanChoices() const
{
    return {_keepBestAfterScan, _keepFirstAfterScan};
}

void CheckCommands::validate()
{
    const bool hasGroup = _target.currentGroup() != nullptr;
    _invert->setEnabled(hasGroup);
    // The picture is asked for only when there is a group. With a group but no selected picture,
    // Invert is enabled and the other two are disabled.
    const bool hasPicture = hasGroup && _target.currentPicture() != nullptr;
    _keepOnlyThisOne->setEnabled(hasPicture);
    _checkAllInThisFolder->setEnabled(hasPicture);
}
