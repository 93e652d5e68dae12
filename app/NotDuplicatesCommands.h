#pragma once

#include "engine/EngSimilarImages.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;

// The commands that remember pictures as not duplicates of one another, in
// the signature store's file (see EngNotDuplicates), and forget them: "Not
// Duplicates" on a group row's menu (that group), on a picture row's menu
// (the pictures selected in the current group) and in the Edit menu (those,
// or the whole current group when fewer than two are selected); Forget "Not
// Duplicates", after a question naming how many pairs go. A memory that
// cannot be written (the store switched off, a read-only file) is refused
// with the reason, and nothing changes.
class NotDuplicatesCommands : public QObject {
    Q_OBJECT
public:
    struct Target {
        std::function<std::shared_ptr<EngSimilarImages>()> currentGroup;
        // The group row of the last context menu.
        std::function<std::shared_ptr<EngSimilarImages>()> menuGroup;
        // The signature store's file; none while scans keep no signatures.
        std::function<std::optional<QString>()> storeLocation;
        // Where the questions and refusals show, window-modal.
        std::function<QWidget *()> window;
        // The memory changed: the groups shown are to be made again.
        std::function<void()> memoryChanged;
    };

    NotDuplicatesCommands(Target target, QObject *parent);

    QAction *notDuplicates() const { return _notDuplicates; }
    QAction *notDuplicatesMenuGroup() const { return _notDuplicatesMenuGroup; }
    QAction *notDuplicatesSelected() const { return _notDuplicatesSelected; }
    QAction *forget() const { return _forget; }

    // Enables the commands that have two pictures or more to act on.
    void validate();

    // The pictures selected in the group, in its sort order.
    static EngSimilarImages::Pictures selectedPictures(EngSimilarImages &group);

private:
    QAction *makeAction(const QString &text, const char *name, const std::function<void()> &command);
    // The Edit menu's pictures: the selection when it holds two or more, else the whole group.
    EngSimilarImages::Pictures editMenuPictures();
    void rememberApart(const EngSimilarImages::Pictures &pictures);
    void askToForget();
    void forgetAll(const QString &location);
    void refuse(const QString &message, const QString &reason);

    Target _target;
    QAction *_notDuplicates;
    QAction *_notDuplicatesMenuGroup;
    QAction *_notDuplicatesSelected;
    QAction *_forget;
};
