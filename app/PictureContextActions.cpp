/*
 * Makes the commands of a picture's menu once and points them at whichever picture the menu is
 * opened for. actionsForPicture() stores the picture, refreshes the check command and returns the
 * list; the commands read the stored picture when they are triggered, so that call must come
 * before the menu runs.
 */
#include "PictureContextActions.h"

#include "engine/EngImageSignature.h"

#include "platform/DesktopServices.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

PictureContextActions::PictureContextActions(QObject *parent)
    : QObject(parent), _check(new QAction(this)), _open(new QAction(QStringLiteral("Open"), this)),
      _reveal(new QAction(platform::DesktopServices::kRevealTitle, this)),
      _copyPath(new QAction(QStringLiteral("Copy Path"), this))
{
    connect(_check, &QAction::triggered, this, &PictureContextActions::toggleCheck);
    connect(_open, &QAction::triggered, this, [this] {
        if (_picture)
            platform::DesktopServices::instance().openFile(_picture->pathfile());
    });
    connect(_reveal, &QAction::triggered, this, [this] {
        if (_picture)
            platform::DesktopServices::instance().revealFile(_picture->pathfile());
    });
    connect(_copyPath, &QAction::triggered, this, [this] {
        if (_picture)
            QGuiApplication::clipboard()->setText(_picture->pathfile());
    });
}

QList<QAction *> PictureContextActions::actionsForPicture(const std::shared_ptr<EngImageSignature> &picture)
{
    // Stored even when null, which leaves the commands nothing to act on, and before _willShow(),
    // so that added commands can already read picture().
    _picture = picture;
    if (!picture)
        return {};
    _check->setText(picture->flagSelected() ? QStringLiteral("Uncheck") : QStringLiteral("Check"));
    _check->setEnabled(!picture->flagProtected()); // never checked, as its box shows
    if (_willShow)
        _willShow();
    QList<QAction *> actions{_check};
    // An added action that its owner has deleted is a null QPointer by now and is passed over.
    for (QAction *added : _added) {
        if (added)
            actions.append(added);
    }
    actions.append({_open, _reveal, _copyPath});
    return actions;
}

void PictureContextActions::toggleCheck()
{
    if (!_picture)
        return;
    _picture->setFlagSelected(!_picture->flagSelected());
    if (_checkedStateChanged)
        _checkedStateChanged();
}
