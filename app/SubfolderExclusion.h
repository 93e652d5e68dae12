#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AlertPresenter;
class QAction;
class QWidget;

// "Exclude a Sub-folder…" of a folder tile's menu: a folder chooser opened
// at the tile's folder (Qt's own, named "excludeSubfolderDialog", so that it
// can be answered without a desktop), and the chosen sub-folder joins the
// excluded patterns as a pattern of its path alone. A folder outside the
// tile's folder, or that folder itself, is refused in an alert that says why.
class SubfolderExclusion : public QObject {
public:
    // `window` is where the chooser and the alert go; `folder` the folder of
    // the last tile menu. Neither the alerts nor the window are owned.
    SubfolderExclusion(AlertPresenter &alerts, std::function<QWidget *()> window, std::function<QString()> folder,
                       QObject *parent = nullptr);

    // The menu command, opening the chooser.
    QAction *action() const { return _action; }

    // Adds the pattern of `chosen`, a sub-folder at any depth of `folder`;
    // why it was not added, none when it was.
    static std::optional<QString> exclude(const QString &folder, const QString &chosen);

private:
    void chooseSubfolder();
    void excludeChosen(const QString &folder, const QString &chosen);

    AlertPresenter &_alerts;
    std::function<QWidget *()> _window;
    std::function<QString()> _folder;
    QAction *_action;
};
