#include "CheckCommands.h"

#include "app/KeepChoices.h"

#include <QAction>
#include <QActionGroup>

CheckCommands::CheckCommands(Target target, QObject *parent) : QObject(parent), _target(std::move(target))
{
    _checkAllButTheBest = makeAction(QStringLiteral("Check All But The &Best"), QKeySequence(QStringLiteral("Ctrl+B")),
                                     "actionCheckAllButTheBest", [this] {
                                         KeepChoices::bestCopy().checkAllButTheBest(_target.allGroups());
                                         _target.checksDidChange();
                                     });
    _checkAllButTheFirstFound = makeAction(QStringLiteral("Check All But The &First Found"),
                                           QKeySequence(QStringLiteral("Ctrl+Shift+B")),
                                           "actionCheckAllButTheFirstFound", [this] {
                                               EngBestCopy::checkAllButTheFirstFound(_target.allGroups());
                                               _target.checksDidChange();
                                           });
    _uncheckAll = makeAction(QStringLiteral("&Uncheck All"), QKeySequence(QStringLiteral("Ctrl+Shift+A")),
                             "actionUncheckAll", [this] { eachGroup(&EngSimilarImages::uncheckAll); });
    _keepOnlyThisOne = makeAction(QStringLiteral("&Keep Only This One"), QKeySequence(QStringLiteral("Ctrl+K")),
                                  "actionKeepOnlyThisOne", [this] {
                                      const auto group = _target.currentGroup();
                                      const auto picture = _target.currentPicture();
                                      if (!group || !picture)
                                          return;
                                      group->checkAllBut(picture);
                                      _target.checksDidChange();
                                  });
    _invert = makeAction(QStringLiteral("&Invert Checks"), QKeySequence(QStringLiteral("Ctrl+I")), "actionInvert",
                         [this] {
                             if (const auto group = _target.currentGroup()) {
                                 group->invertChecks();
                                 _target.checksDidChange();
                             }
                         });

    _keptAfterScan = new QActionGroup(this);
    _keepBestAfterScan = _keptAfterScan->addAction(QStringLiteral("The Best Copy"));
    _keepFirstAfterScan = _keptAfterScan->addAction(QStringLiteral("The First Found"));
    _keepBestAfterScan->setObjectName(QStringLiteral("actionKeepBestAfterScan"));
    _keepFirstAfterScan->setObjectName(QStringLiteral("actionKeepFirstAfterScan"));
    for (QAction *choice : keptAfterScanChoices())
        choice->setCheckable(true);
    const bool keepsFirst = KeepChoices::keptAfterScan() == KeepChoices::KeptAfterScan::FirstFound;
    (keepsFirst ? _keepFirstAfterScan : _keepBestAfterScan)->setChecked(true);
    connect(_keptAfterScan, &QActionGroup::triggered, this, [this](QAction *choice) {
        KeepChoices::setKeptAfterScan(choice == _keepFirstAfterScan ? KeepChoices::KeptAfterScan::FirstFound
                                                                    : KeepChoices::KeptAfterScan::BestCopy);
    });
}

QAction *CheckCommands::makeAction(const QString &text, const QKeySequence &shortcut, const char *name,
                                   const std::function<void()> &command)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, command);
    return action;
}

void CheckCommands::eachGroup(const std::function<void(EngSimilarImages &)> &mark)
{
    for (const auto &group : _target.allGroups())
        mark(*group);
    _target.checksDidChange();
}

QList<QAction *> CheckCommands::actions() const
{
    return {_checkAllButTheBest, _checkAllButTheFirstFound, _uncheckAll, nullptr, _keepOnlyThisOne, _invert};
}

QList<QAction *> CheckCommands::keptAfterScanChoices() const
{
    return {_keepBestAfterScan, _keepFirstAfterScan};
}

void CheckCommands::validate()
{
    const bool hasGroup = _target.currentGroup() != nullptr;
    _invert->setEnabled(hasGroup);
    _keepOnlyThisOne->setEnabled(hasGroup && _target.currentPicture() != nullptr);
}
