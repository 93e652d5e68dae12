#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The commands of a folder tile's context menu: remove the selected folders
// from the list (the tile is selected by then) and show the folder in the
// file manager. Commands made elsewhere (preferring the pictures of a folder, for
// one) join the menu through addAction() and read the folder from folder().
class FolderContextActions : public QObject {
public:
    // `removeSelected` removes the selected folders.
    explicit FolderContextActions(std::function<void()> removeSelected, QObject *parent = nullptr);

    // Not owned; shown after the built-in commands, in the order added.
    void addAction(QAction *action) { _added.append(action); }

    // The commands, in menu order, made to act on `folder`.
    QList<QAction *> actionsForFolder(const QString &folder);
    // The folder of the last menu.
    QString folder() const { return _folder; }

private:
    QAction *_remove;
    QAction *_reveal;
    QList<QPointer<QAction>> _added;
    QString _folder;
};
