/*
 * Supplies the menu of a folder tile from one shared set of actions: actionsForFolder() stores the
 * folder, and the reveal action reads it only when triggered, so it acts on the folder of the
 * latest menu.
 */
#include "FolderContextActions.h"

#include "platform/DesktopServices.h"

#include <QAction>

FolderContextActions::FolderContextActions(std::function<void()> removeSelected, QObject *parent)
    : QObject(parent), _remove(new QAction(QStringLiteral("Remove"), this)),
      _reveal(new QAction(platform::DesktopServices::kRevealTitle, this))
{
    connect(_remove, &QAction::triggered, this, std::move(removeSelected));
    connect(_reveal, &QAction::triggered, this, [this] {
        if (!_folder.isEmpty())
            platform::DesktopServices::instance().revealFile(_folder);
    });
}

QList<QAction *> FolderContextActions::actionsForFolder(const QString &folder)
{
    _folder = folder;
    QList<QAction *> actions{_remove, _reveal};
    for (QAction *added : _added) {
        // The guarded pointer turns null when its action is deleted elsewhere.
        if (added)
            actions.append(added);
    }
    return actions;
}
