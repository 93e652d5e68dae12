/*
 * A dialog that edits the stored exclusion patterns and the hidden-folder switch. It keeps no copy
 * of its own: adding and removing go straight to ExcludedFolders, after which reloadData fills the
 * widgets again from the settings. Changes therefore take effect at once, and closing the dialog
 * has nothing to save or discard.
 */
#include "ExcludedFoldersWindow.h"

#include "ExcludedFolders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 360;

} // namespace

ExcludedFoldersWindow::ExcludedFoldersWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("excludedFoldersWindow"));
    setWindowTitle(tr("Excluded Folders"));
    resize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(tr("Scans pass over the sub-folders whose full path matches one of these patterns. "
                                "* stands for any characters, / included; ? for one; [abc] for one of a set. "
                                "Upper and lower case differ."),
                             this);
    about->setWordWrap(true);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("excludedPatterns"));
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _pattern = new QLineEdit(this);
    _pattern->setObjectName(QStringLiteral("patternEdit"));
    _pattern->setPlaceholderText(QStringLiteral("*/.thumbnails/*"));
    _add = new QPushButton(tr("&Add"), this);
    _add->setObjectName(QStringLiteral("addButton"));
    _remove = new QPushButton(tr("&Remove"), this);
    _remove->setObjectName(QStringLiteral("removeButton"));
    auto *entry = new QHBoxLayout;
    entry->addWidget(_pattern);
    entry->addWidget(_add);
    entry->addWidget(_remove);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("patternError"));
    _error->setWordWrap(true);
    _includeHidden = new QCheckBox(tr("Scan &hidden folders (names that begin with a dot)"), this);
    _includeHidden->setObjectName(QStringLiteral("includeHiddenSwitch"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(about);
    layout->addWidget(_list);
    layout->addLayout(entry);
    layout->addWidget(_error);
    layout->addWidget(_includeHidden);
    layout->addWidget(buttons);
    // The Close button has the reject role, so a click on it arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_add, &QPushButton::clicked, this, &ExcludedFoldersWindow::addPattern);
    connect(_pattern, &QLineEdit::returnPressed, this, &ExcludedFoldersWindow::addPattern);
    // Any edit makes the last error outdated. This also runs when addPattern clears the field
    // after a success, which is why that path doesn't clear the error itself.
    connect(_pattern, &QLineEdit::textChanged, this, [this] {
        _error->clear();
        updateButtons();
    });
    connect(_remove, &QPushButton::clicked, this, &ExcludedFoldersWindow::removeSelected);
    connect(_list, &QListWidget::itemSelectionChanged, this, &ExcludedFoldersWindow::updateButtons);
    // Connected before the first reloadData, so setChecked there may fire this and write back the
    // value just read, which changes nothing.
    connect(_includeHidden, &QCheckBox::toggled, this, &ExcludedFolders::setIncludesHidden);
    reloadData();
}

void ExcludedFoldersWindow::reloadData()
{
    _list->clear();
    _list->addItems(ExcludedFolders::patterns());
    _includeHidden->setChecked(ExcludedFolders::includesHidden());
    // Refilling the list drops its selection, so Remove ends up disabled until a row is selected
    // again.
    updateButtons();
}

void ExcludedFoldersWindow::addPattern()
{
    // The pattern stays in the field to be corrected.
    if (const std::optional<QString> error = ExcludedFolders::addPattern(_pattern->text())) {
        _error->setText(tr("Not added: %1.").arg(*error));
        return;
    }
    _pattern->clear();
    reloadData();
}

void ExcludedFoldersWindow::removeSelected()
{
    // The loop changes only the settings. The list is rebuilt after it, because clearing the list
    // deletes the items these pointers refer to.
    for (const QListWidgetItem *item : _list->selectedItems())
        ExcludedFolders::removePattern(item->text());
    reloadData();
}

void ExcludedFoldersWindow::updateButtons()
{
    // Only an empty field disables Add; whether the pattern parses is found out when it is added.
    _add->setEnabled(!_pattern->text().isEmpty());
    _remove->setEnabled(!_list->selectedItems().isEmpty());
}
