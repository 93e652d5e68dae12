#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class EngImageSignature;

// The commands of a picture row's context menu: check or uncheck the
// picture, open it, show it in the file manager, copy its path. Commands
// made elsewhere (keeping only this picture, for one) join the menu after
// the check command through addAction() and read the picture from picture().
class PictureContextActions : public QObject {
public:
    explicit PictureContextActions(QObject *parent = nullptr);

    // Told after the check command has changed the picture's mark.
    void setCheckedStateChanged(std::function<void()> changed) { _checkedStateChanged = std::move(changed); }
    // Not owned; shown after the check command, in the order added.
    void addAction(QAction *action) { _added.append(action); }
    // Told before a menu takes the commands, so that added ones can say
    // whether they have something to act on.
    void setWillShow(std::function<void()> willShow) { _willShow = std::move(willShow); }

    // The commands, in menu order, made to act on `picture`.
    QList<QAction *> actionsForPicture(const std::shared_ptr<EngImageSignature> &picture);
    // The picture of the last menu.
    std::shared_ptr<EngImageSignature> picture() const { return _picture; }

    QAction *checkAction() const { return _check; }

private:
    void toggleCheck();

    QAction *_check;
    QAction *_open;
    QAction *_reveal;
    QAction *_copyPath;
    QList<QPointer<QAction>> _added;
    std::shared_ptr<EngImageSignature> _picture;
    std::function<void()> _checkedStateChanged;
    std::function<void()> _willShow;
};
