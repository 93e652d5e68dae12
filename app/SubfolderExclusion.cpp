/*
 * Offers a menu action that opens a folder chooser and turns the chosen folder into an exclusion
 * pattern. Control runs from the action through chooseSubfolder() and the dialog's signal to
 * excludeChosen(), which shows an alert when exclude() returns a reason. An empty optional means
 * the pattern was added.
 */
#include "SubfolderExclusion.h"

#include "AlertPresenter.h"
#include "ExcludedFolders.h"

#include "engine/EngFolderExclusions.h"
#include "platform/FileSystem.h"

#include <QAction>
#include <QFileDialog>

namespace {

const QChar kSeparator = QLatin1Char('/');

} // namespace

SubfolderExclusion::SubfolderExclusion(AlertPresenter &alerts, std::function<QWidget *()> window,
                                       std::function<QString()> folder, QObject *parent)
    : QObject(parent), _alerts(alerts), _window(std::move(window)), _folder(std::move(folder)),
      _action(new QAction(tr("Exclude a Sub-folder…"), this))
{
    _action->setObjectName(QStringLiteral("actionExcludeSubfolder"));
    connect(_action, &QAction::triggered, this, &SubfolderExclusion::chooseSubfolder);
}

void SubfolderExclusion::chooseSubfolder()
{
    const QString folder = _folder();
    if (folder.isEmpty())
        return;
    // The dialog outlives this call, as open() returns at once; it deletes itself when closed.
    auto *dialog = new QFileDialog(_window(), tr("Exclude a Sub-folder of %1").arg(folder), folder);
    dialog->setObjectName(QStringLiteral("excludeSubfolderDialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, tr("Exclude"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The folder is captured by value, so the choice is checked against the one the dialog opened
    // at, even if _folder() answers differently by then.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, folder](const QString &chosen) { excludeChosen(folder, chosen); });
    dialog->open();
}

void SubfolderExclusion::excludeChosen(const QString &folder, const QString &chosen)
{
    if (const std::optional<QString> refused = exclude(folder, chosen))
        _alerts.runInformationalAlert(_window(), tr("The folder was not excluded."), *refused, QString());
}

// The pattern is made of the tile's folder as the scan walks it and the
// chosen folder's path below it, so that it matches the path the scan meets.
std::optional<QString> SubfolderExclusion::exclude(const QString &folder, const QString &chosen)
{
    using platform::FileSystem;
    const QString base = FileSystem::cleanAbsolutePath(folder);
    const QString picked = FileSystem::cleanAbsolutePath(chosen);
    if (picked == base)
        return tr("%1 is the folder itself: remove its tile to scan it no more.").arg(picked);
    // The closing separator keeps /photos2 from passing as inside /photos. A base of / already
    // ends in one, and a second would match nothing.
    const QString prefix = base.endsWith(kSeparator) ? base : base + kSeparator;
    if (!picked.startsWith(prefix))
        return tr("%1 is not inside %2.").arg(picked, base);
    // Cleaned paths serve the comparison, but the pattern starts from the folder as given: with
    // /photos and /photos/a/b, the prefix is 8 characters long and a/b is appended to the folder.
    const QString path = FileSystem::appendingPathComponent(folder, picked.mid(prefix.size()));
    return ExcludedFolders::addPattern(EngFolderExclusions::patternForPath(path));
}
