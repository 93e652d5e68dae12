#pragma once

#include "engine/EngSimilarResult.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;

// The commands that set check marks in the results window, as actions with
// their shortcuts, so that the window's menu and any context menu share them:
// on every group, Check All But The Best, Check All But The First Found and
// Uncheck All; on the current group, Keep Only This One and Invert; on the
// selected picture's folder, Check All in This Folder. Also the
// setting of what a scan leaves unchecked, and the same commands for context
// menus, acting on the group or the picture the menu was opened on.
class CheckCommands : public QObject {
    Q_OBJECT
public:
    // Where the commands act, asked at each use.
    struct Target {
        std::function<EngSimilarResult::Groups()> allGroups;
        std::function<std::shared_ptr<EngSimilarImages>()> currentGroup;
        // The picture selected in the current group's list; none without.
        std::function<std::shared_ptr<EngImageSignature>()> currentPicture;
        // After the marks changed.
        std::function<void()> checksDidChange;
        // The group row and the picture (of the current group) of the last context menu.
        std::function<std::shared_ptr<EngSimilarImages>()> menuGroup;
        std::function<std::shared_ptr<EngImageSignature>()> menuPicture;
    };

    CheckCommands(Target target, QObject *parent);

    QAction *checkAllButTheBest() const { return _checkAllButTheBest; }
    QAction *checkAllButTheFirstFound() const { return _checkAllButTheFirstFound; }
    QAction *uncheckAll() const { return _uncheckAll; }
    QAction *keepOnlyThisOne() const { return _keepOnlyThisOne; }
    QAction *checkAllInThisFolder() const { return _checkAllInThisFolder; }
    QAction *invert() const { return _invert; }
    // The commands in menu order, a null entry where a separator goes.
    QList<QAction *> actions() const;
    // For a group row's menu: Check All But The Best and Uncheck All, on that group.
    QList<QAction *> groupRowActions() const { return {_checkGroupAllButTheBest, _uncheckGroup}; }
    // For a picture row's menu: Keep Only This One, that picture.
    QAction *keepOnlyMenuPicture() const { return _keepOnlyMenuPicture; }
    // For a picture row's menu: Check All in This Folder, that picture's folder.
    QAction *checkAllInMenuPictureFolder() const { return _checkAllInMenuPictureFolder; }
    // The two exclusive choices of what a scan leaves unchecked.
    QList<QAction *> keptAfterScanChoices() const;

    // Enables the current-group commands when they have something to act on.
    void validate();

private:
    QAction *makeAction(const QString &text, const QKeySequence &shortcut, const char *name,
                        const std::function<void()> &command);
    void eachGroup(const std::function<void(EngSimilarImages &)> &mark);
    void markGroups(const EngSimilarResult::Groups &groups, const std::function<void(EngSimilarImages &)> &mark);
    void checkAllButTheBest(const EngSimilarResult::Groups &groups);
    void keepOnly(const std::shared_ptr<EngImageSignature> &picture);
    void checkAllInFolderOf(const std::shared_ptr<EngImageSignature> &picture);
    void makeContextActions();

    Target _target;
    QAction *_checkAllButTheBest;
    QAction *_checkAllButTheFirstFound;
    QAction *_uncheckAll;
    QAction *_keepOnlyThisOne;
    QAction *_checkAllInThisFolder;
    QAction *_invert;
    QAction *_checkGroupAllButTheBest;
    QAction *_uncheckGroup;
    QAction *_keepOnlyMenuPicture;
    QAction *_checkAllInMenuPictureFolder;
    QActionGroup *_keptAfterScan;
    QAction *_keepBestAfterScan;
    QAction *_keepFirstAfterScan;
};
