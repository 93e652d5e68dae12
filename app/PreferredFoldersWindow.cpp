/*
 * Shows two lists of remembered folders and forgets entries from them. addSection() builds a list
 * and records with it the pair of KeepChoices functions that read and change it, so the other
 * methods loop over the sections without knowing which is which. After forgetting, the lists are
 * filled again from those functions and preferredFoldersChanged() is emitted.
 */
#include "PreferredFoldersWindow.h"

#include "KeepChoices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 420;

} // namespace

PreferredFoldersWindow::PreferredFoldersWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("preferredFoldersWindow"));
    setWindowTitle(tr("Preferred Folders"));
    resize(kWidth, kHeight);
    // Installs itself as the dialog's layout; addSection() reaches it through layout(), so it must
    // be made first.
    new QVBoxLayout(this);
    addSection(tr("A picture in one of these folders is the copy kept, before any other reason."), "preferredFolders",
               &KeepChoices::preferredFolders, &KeepChoices::setPreferredFolder);
    addSection(tr("A picture in one of these folders is protected: it is never checked, nor removed."),
               "protectedFolders", &KeepChoices::protectedFolders, &KeepChoices::setProtectedFolder);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    _forget = buttons->addButton(tr("&Forget"), QDialogButtonBox::ActionRole);
    _forget->setObjectName(QStringLiteral("forgetButton"));
    _forgetAll = buttons->addButton(tr("Forget &All"), QDialogButtonBox::ActionRole);
    _forgetAll->setObjectName(QStringLiteral("forgetAllButton"));
    layout()->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_forget, &QPushButton::clicked, this, &PreferredFoldersWindow::forgetSelected);
    connect(_forgetAll, &QPushButton::clicked, this, &PreferredFoldersWindow::forgetAll);
    // Comes last because it ends in updateButtons(), which uses both buttons.
    reloadData();
}

// Adds the explanation and its list below what is already there, so the order of calls is the
// order on screen. Each list keeps its own selection, and Forget acts on both.
void PreferredFoldersWindow::addSection(const QString &about, const char *listName, QStringList (*folders)(),
                                        void (*setFolder)(const QString &, bool))
{
    auto *label = new QLabel(about, this);
    label->setWordWrap(true);
    auto *list = new QListWidget(this);
    list->setObjectName(QLatin1String(listName));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout()->addWidget(label);
    layout()->addWidget(list);
    connect(list, &QListWidget::itemSelectionChanged, this, &PreferredFoldersWindow::updateButtons);
    _sections.push_back({list, folders, setFolder});
}

void PreferredFoldersWindow::reloadData()
{
    for (const Section &section : _sections) {
        section.list->clear();
        section.list->addItems(section.folders());
    }
    // Filling a list is no selection change, yet it decides whether Forget All has something to
    // forget, so the buttons are set here too.
    updateButtons();
}

void PreferredFoldersWindow::forgetSelected()
{
    // The text of a row is the folder as the settings gave it, and is what they are asked to
    // forget. The lists are refilled only after the loop, since clearing them deletes the items
    // being read.
    for (const Section &section : _sections)
        for (const QListWidgetItem *item : section.list->selectedItems())
            section.setFolder(item->text(), false);
    reloadData();
    emit preferredFoldersChanged();
}

void PreferredFoldersWindow::forgetAll()
{
    // Goes by the settings, not by the rows, so a folder remembered since the lists were filled is
    // forgotten too. folders() returns a list of its own, which setFolder() does not change during
    // the loop.
    for (const Section &section : _sections)
        for (const QString &folder : section.folders())
            section.setFolder(folder, false);
    reloadData();
    emit preferredFoldersChanged();
}

void PreferredFoldersWindow::updateButtons()
{
    const auto anySelected = [](const Section &section) { return !section.list->selectedItems().isEmpty(); };
    const auto anyListed = [](const Section &section) { return section.list->count() != 0; };
    _forget->setEnabled(std::any_of(_sections.begin(), _sections.end(), anySelected));
    _forgetAll->setEnabled(std::any_of(_sections.begin(), _sections.end(), anyListed));
}
