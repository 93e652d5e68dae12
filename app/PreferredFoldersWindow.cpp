#include "PreferredFoldersWindow.h"

#include "KeepChoices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 320;

} // namespace

PreferredFoldersWindow::PreferredFoldersWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("preferredFoldersWindow"));
    setWindowTitle(tr("Preferred Folders"));
    resize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(tr("A picture in one of these folders is the copy kept, before any other reason."), this);
    about->setWordWrap(true);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("preferredFolders"));
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    _forget = buttons->addButton(tr("&Forget"), QDialogButtonBox::ActionRole);
    _forget->setObjectName(QStringLiteral("forgetButton"));
    _forgetAll = buttons->addButton(tr("Forget &All"), QDialogButtonBox::ActionRole);
    _forgetAll->setObjectName(QStringLiteral("forgetAllButton"));
    layout->addWidget(about);
    layout->addWidget(_list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_forget, &QPushButton::clicked, this, &PreferredFoldersWindow::forgetSelected);
    connect(_forgetAll, &QPushButton::clicked, this, &PreferredFoldersWindow::forgetAll);
    connect(_list, &QListWidget::itemSelectionChanged, this, &PreferredFoldersWindow::updateButtons);
    reloadData();
}

void PreferredFoldersWindow::reloadData()
{
    _list->clear();
    _list->addItems(KeepChoices::preferredFolders());
    updateButtons();
}

void PreferredFoldersWindow::forgetSelected()
{
    for (const QListWidgetItem *item : _list->selectedItems())
        KeepChoices::setPreferredFolder(item->text(), false);
    reloadData();
    emit preferredFoldersChanged();
}

void PreferredFoldersWindow::forgetAll()
{
    for (const QString &folder : KeepChoices::preferredFolders())
        KeepChoices::setPreferredFolder(folder, false);
    reloadData();
    emit preferredFoldersChanged();
}

void PreferredFoldersWindow::updateButtons()
{
    _forget->setEnabled(!_list->selectedItems().isEmpty());
    _forgetAll->setEnabled(_list->count() != 0);
}
