#include "DupSimilarImagesBrowserWndCtrl.h"

#include "AppDelegate.h"
#include "CheckedPicturesRemoval.h"
#include "CheckedSummary.h"
#include "DupComfirmWndCtrl.h"
#include "DupProgressWndCtrl.h"

#include "platform/Dispatch.h"

#include "ui_DupSimilarImagesBrowserWndCtrl.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>

namespace {

const QString kNoItemChecked = QStringLiteral("No item checked.");

// The group list starts this wide; the pictures take the rest.
constexpr int kGroupListWidth = 400;
// The detail list and the compare area share the height in this proportion.
constexpr int kDetailListShare = 2;
constexpr int kCompareShare = 3;

QIcon sortDirectionIcon(bool ascend)
{
    return QIcon(ascend ? QStringLiteral(":/images/sortup.svg") : QStringLiteral(":/images/sortdown.svg"));
}

} // namespace

DupSimilarImagesBrowserWndCtrl &DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl()
{
    // Never released: it keeps the groups between results.
    static auto *shared = new DupSimilarImagesBrowserWndCtrl;
    return *shared;
}

DupSimilarImagesBrowserWndCtrl::DupSimilarImagesBrowserWndCtrl() = default;
DupSimilarImagesBrowserWndCtrl::~DupSimilarImagesBrowserWndCtrl() = default;

void DupSimilarImagesBrowserWndCtrl::setAppDelegate(AppDelegate *appDelegate)
{
    _appDelegate = appDelegate;
}

// ---------------------------------------------------------------- window

QWidget *DupSimilarImagesBrowserWndCtrl::window()
{
    if (!_window)
        loadWindow();
    return _window;
}

void DupSimilarImagesBrowserWndCtrl::loadWindow()
{
    auto *window = new QWidget;
    // Closing it brings the main window back; it never ends the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    _ui = std::make_unique<Ui::DupSimilarImagesBrowserWndCtrl>();
    _ui->setupUi(window);
    _ui->groupListViewport->setDocumentView(_ui->similarImagesListView);
    _ui->detailListViewport->setDocumentView(_ui->detailImageListView);
    _ui->groupListViewport->setMinimumWidth(kSplitViewEdgeGap);
    _ui->detailSplit->setMinimumWidth(kSplitViewEdgeGap);
    _ui->splitView->setSizes({kGroupListWidth, window->width() - kGroupListWidth});
    _ui->splitView->setStretchFactor(1, 1);
    _ui->detailSplit->setSizes({kDetailListShare * window->height(), kCompareShare * window->height()});
    window->installEventFilter(this);
    _window = window;
    makeSortMenu();
    connectControls();
    awakeFromNib();
}

void DupSimilarImagesBrowserWndCtrl::makeSortMenu()
{
    // An item's position in the menu is its sort type.
    _sortMenu = new QMenu(_window);
    _sortMenu->addActions({_ui->sortByDescription, _ui->sortByNumberOfImages, _ui->sortByTotalSize, _ui->sortNone});
    connect(_sortMenu, &QMenu::triggered, this, &DupSimilarImagesBrowserWndCtrl::sortMenuAction);
}

void DupSimilarImagesBrowserWndCtrl::connectControls()
{
    connectSearchField();

    QToolButton *sort = _ui->sortButton;
    connect(sort, &QToolButton::clicked, this, [this, sort] { startSortMenu(sort); });

    QCheckBox *toTrash = _ui->removeToTrashSwitch;
    toTrash->setChecked(_removeToTrash);
    connect(toTrash, &QCheckBox::toggled, this, &DupSimilarImagesBrowserWndCtrl::setRemoveToTrash);
    connect(this, &DupSimilarImagesBrowserWndCtrl::removeToTrashChanged, toTrash, &QCheckBox::setChecked);
    // Only a change by the user: the switch has stored its value by then.
    connect(toTrash, &QCheckBox::clicked, this, [this, toTrash] { udcheckedRemoveToTrash(toTrash); });

    connect(this, &DupSimilarImagesBrowserWndCtrl::tipsForCheckedItemsChanged, _ui->tipsForCheckedItems,
            &QLabel::setText);

    QPushButton *remove = _ui->btnRemove;
    connect(remove, &QPushButton::clicked, this, [this, remove] { removeSimilarImages(remove); });
    connect(_ui->actionRemove, &QAction::triggered, this, [this, remove] { removeSimilarImages(remove); });
    connect(_ui->actionClose, &QAction::triggered, _window, &QWidget::close);
}

void DupSimilarImagesBrowserWndCtrl::connectSearchField()
{
    QLineEdit *search = _ui->searchField;
    search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, this, [this, search] { searchAction(search); });
    connect(_ui->actionFind, &QAction::triggered, search, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    // Escape in the field shows every group again.
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), search, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, search, &QLineEdit::clear);
}

void DupSimilarImagesBrowserWndCtrl::awakeFromNib()
{
    _currectSelection.clear();
    setGroupPictureViews({_ui->detailImageListView, _ui->bookmarkView, _ui->compareView});
    _ui->similarImagesListView->setDelegate(this);
    setSortType(SimilarGroupsDisplayList::SortNone);
    setSortAscend(true);
    setTipsForCheckedItems(kNoItemChecked);
    setRemoveToTrash(true);
    setRemoveEnabled(false);
}

void DupSimilarImagesBrowserWndCtrl::showWindow(QObject *)
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

bool DupSimilarImagesBrowserWndCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // Before the window goes, so the program never finds itself without one.
    if (watched == _window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void DupSimilarImagesBrowserWndCtrl::windowWillClose()
{
    if (_appDelegate)
        _appDelegate->showFolderBrowser();
}

// ---------------------------------------------------------------- groups

void DupSimilarImagesBrowserWndCtrl::browserSimilarImages(const EngSimilarResult::Groups &groups)
{
    // A new result opens with every group shown: a search typed for the
    // previous one would hide groups the user has not yet seen.
    if (_ui) {
        const QSignalBlocker quiet(_ui->searchField);
        _ui->searchField->clear();
    }
    _displayList.setSearchText(QString());
    _displayList.setGroups(groups);
    for (const auto &group : _displayList.filterImages())
        group->cleanCache();
    showWindow();
    reloadData();
    updateTipsInfo();
}

void DupSimilarImagesBrowserWndCtrl::reloadData()
{
    _currectSelection.clear();
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    if (groups.empty()) {
        setSelectedSimilarImages(nullptr);
    } else {
        _currectSelection.add(0);
        setSelectedSimilarImages(groups.front());
    }
    _ui->similarImagesListView->reloadData();
    scrollGroupListToTop();
}

// The first group is current after a reload: it must be in sight.
void DupSimilarImagesBrowserWndCtrl::scrollGroupListToTop()
{
    DupSimilarImagesListView *list = _ui->similarImagesListView;
    const platform::Rect visible = list->visibleRect();
    list->scrollPoint({visible.minX(), list->bounds().maxY() - visible.height()});
}

void DupSimilarImagesBrowserWndCtrl::setSelectedSimilarImages(const std::shared_ptr<EngSimilarImages> &group)
{
    showPicturesOfGroup(group);
}

std::shared_ptr<EngSimilarImages> DupSimilarImagesBrowserWndCtrl::currentSimilarImage()
{
    const std::optional<std::size_t> first = _currectSelection.first();
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    return first && *first < groups.size() ? groups[*first] : nullptr;
}

// --------------------------------------------------------------- summary

void DupSimilarImagesBrowserWndCtrl::setTipsForCheckedItems(const QString &tips)
{
    _tipsForCheckedItems = tips;
    emit tipsForCheckedItemsChanged(tips);
}

void DupSimilarImagesBrowserWndCtrl::updateTipsInfo()
{
    const CheckedSummary summary = CheckedSummary::ofGroups(similarImagesItems());
    setTipsForCheckedItems(summary.text());
    setRemoveEnabled(summary.count != 0);
}

void DupSimilarImagesBrowserWndCtrl::setRemoveEnabled(bool enabled)
{
    _ui->btnRemove->setEnabled(enabled);
    _ui->actionRemove->setEnabled(enabled);
}

// ---------------------------------------------------------- search, sort

void DupSimilarImagesBrowserWndCtrl::searchAction(QObject *)
{
    _displayList.setSearchText(_ui->searchField->text());
    reloadData();
}

void DupSimilarImagesBrowserWndCtrl::startSortMenu(QWidget *sender)
{
    const QList<QAction *> items = _sortMenu->actions();
    for (qsizetype position = 0; position < items.size(); ++position)
        items[position]->setIcon(position == sortType() ? sortDirectionIcon(sortAscend()) : QIcon());
    // Under the button, as a drop-down menu opens on this desktop.
    _sortMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void DupSimilarImagesBrowserWndCtrl::sortMenuAction(QAction *item)
{
    const qsizetype position = _sortMenu->actions().indexOf(item);
    if (position < 0)
        return;
    _displayList.chooseSortType(std::int32_t(position));
    reloadData();
}

// --------------------------------------------------------------- removal

void DupSimilarImagesBrowserWndCtrl::setRemoveToTrash(bool toTrash)
{
    if (toTrash == _removeToTrash)
        return;
    _removeToTrash = toTrash;
    emit removeToTrashChanged(toTrash);
}

void DupSimilarImagesBrowserWndCtrl::udcheckedRemoveToTrash(QObject *)
{
    if (!_removeToTrash && DupComfirmWndCtrl::showMeAgainSetting())
        DupComfirmWndCtrl::shareComfirmWndCtrl().showWindow();
}

void DupSimilarImagesBrowserWndCtrl::removeSimilarImages(QObject *)
{
    // The sheet that blocks the window comes from the worker: until it does,
    // a second press must not start a second walk.
    if (_removing || !_ui->btnRemove->isEnabled())
        return;
    _removing = true;
    // Hidden groups are removed too: the search only narrows what is shown.
    const EngSimilarResult::Groups groups = similarImagesItems();
    const bool toTrash = _removeToTrash;
    QWidget *host = _window;
    platform::globalAsync(platform::QueuePriority::Background, [this, groups, toTrash, host] {
        DupProgressWndCtrl &progress = DupProgressWndCtrl::shareProgressWndCtrl();
        platform::MainQueue::sync([&progress, host] {
            progress.setPercent(0);
            progress.setCancelled(false);
            progress.beginSheetForWindow(host);
        });
        const CheckedPicturesRemoval removal([&progress] { return progress.cancelled(); },
                                             [&progress](float percent) {
                                                 platform::MainQueue::sync([&] { progress.setPercent(percent); });
                                             });
        removal.removeFlagSelected(groups, toTrash);
        platform::MainQueue::async([this] { removalDidEnd(); });
    });
}

void DupSimilarImagesBrowserWndCtrl::removalDidEnd()
{
    _displayList.groupsDidChange();
    DupProgressWndCtrl::shareProgressWndCtrl().endSheet();
    // The keyboard comes back from the sheet, for the shortcuts among others.
    _window->activateWindow();
    reloadData();
    updateTipsInfo();
    _removing = false;
    emit removalFinished();
}

// ------------------------------------------------------------ group list

std::uint64_t DupSimilarImagesBrowserWndCtrl::numberOfSimilarImages(const DupSimilarImagesListView *)
{
    return displaySimilarImages().size();
}

std::shared_ptr<EngSimilarImages>
DupSimilarImagesBrowserWndCtrl::similarImagesListView_atIndex(const DupSimilarImagesListView *, std::uint64_t index)
{
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    return index < groups.size() ? groups[index] : nullptr;
}

platform::IndexSet DupSimilarImagesBrowserWndCtrl::similarImagesListViewSelection(const DupSimilarImagesListView *)
{
    return _currectSelection;
}

void DupSimilarImagesBrowserWndCtrl::similarImagesListView_setSelection(DupSimilarImagesListView *,
                                                                        const platform::IndexSet &selection)
{
    _currectSelection = selection;
    setSelectedSimilarImages(currentSimilarImage());
}

QList<QAction *> DupSimilarImagesBrowserWndCtrl::similarImagesListView_actionsForItemAtIndex(
    DupSimilarImagesListView *, std::uint64_t)
{
    QList<QAction *> actions;
    for (QAction *action : _groupRowActions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

QString DupSimilarImagesBrowserWndCtrl::similarImagesListViewEmptyText(const DupSimilarImagesListView *view)
{
    if (_displayList.searchText().isEmpty() || similarImagesItems().empty())
        return DupSimilarImagesListViewDelegate::similarImagesListViewEmptyText(view);
    return QStringLiteral("No Group Matches “%1”").arg(_displayList.searchText());
}

// ----------------------------------------------------------- detail list

void DupSimilarImagesBrowserWndCtrl::imageListViewCheckedStateChanged(DupImageListView *)
{
    updateTipsInfo();
    _ui->similarImagesListView->reloadData();
}
