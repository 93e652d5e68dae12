/*
 * Runs the window that shows the groups of similar pictures a scan found and removes, moves or
 * exports them. The controller builds the window on first use and is the delegate of its group
 * list, which reads rows and selection back from it. A scan hands over its groups, and search and
 * sort then decide which are shown. A removal is planned and confirmed, recorded in the history,
 * walked on a background queue and finished on the GUI thread. One flag, set from the start of
 * that walk to its end, keeps a second removal, an undo or a rescan from running meanwhile.
 */
#include "DupSimilarImagesBrowserWndCtrl.h"

#include "AppDelegate.h"
#include "CheckCommands.h"
#include "CheckedSummary.h"
#include "DupComfirmWndCtrl.h"
#include "DupProgressWndCtrl.h"
#include "GroupingChoice.h"
#include "KeepChoices.h"
#include "NotDuplicatesCommands.h"
#include "PathListBox.h"
#include "PictureViewerWindow.h"
#include "PreferredFoldersWindow.h"
#include "RecentlyRemovedWindow.h"
#include "RemovalConfirmation.h"
#include "RemovalHistory.h"

#include "platform/Dispatch.h"

#include "ui_DupSimilarImagesBrowserWndCtrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Stands in the summary label from the loading of the window until updateTipsInfo first counts the
// checks.
const QString kNoItemChecked = QStringLiteral("No item checked.");

// The group list starts this wide; the pictures take the rest.
constexpr int kGroupListWidth = 400;
// The detail list and the compare area share the height in this proportion.
constexpr int kDetailListShare = 2;
constexpr int kCompareShare = 3;

// The arrow for the sort in force: up for ascending, down for descending.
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

// Both are defaulted here rather than in the class, because the unique_ptr that holds the layout
// needs the complete Ui type to destroy it, and the ui header is included in this file.
DupSimilarImagesBrowserWndCtrl::DupSimilarImagesBrowserWndCtrl() = default;
DupSimilarImagesBrowserWndCtrl::~DupSimilarImagesBrowserWndCtrl() = default;

void DupSimilarImagesBrowserWndCtrl::setAppDelegate(AppDelegate *appDelegate)
{
    // The pointer may be null, so its uses here test it first and fall back: no rescan, no help,
    // no scanned folders to check a move against.
    _appDelegate = appDelegate;
}

// ---------------------------------------------------------------- window

QWidget *DupSimilarImagesBrowserWndCtrl::window()
{
    // Anything reached through _ui is there only after the window has loaded, so code that can run
    // earlier tests _ui, _window or _reportLine first.
    if (!_window)
        loadWindow();
    return _window;
}

// Builds the window in a fixed order. The menus and lines are children of _window and go into the
// layout, so both must exist first. awakeFromNib comes last because it sets values through
// controls and connections made by the steps before it, the Move action among them.
void DupSimilarImagesBrowserWndCtrl::loadWindow()
{
    auto *window = new QWidget;
    // Closing it brings the main window back; it never ends the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // The layout object is kept, not dropped after setup, because the methods here go on reaching
    // the controls through it.
    _ui = std::make_unique<Ui::DupSimilarImagesBrowserWndCtrl>();
    _ui->setupUi(window);
    _ui->groupListViewport->setDocumentView(_ui->similarImagesListView);
    _ui->detailListViewport->setDocumentView(_ui->detailImageListView);
    // A minimum width on both sides of the splitter keeps either pane from being dragged narrower
    // than the gap.
    _ui->groupListViewport->setMinimumWidth(kSplitViewEdgeGap);
    _ui->detailSplit->setMinimumWidth(kSplitViewEdgeGap);
    // In a window 1000 wide the list gets 400 and the pictures 600. The stretch factor then gives
    // the width gained by enlarging the window to the pictures, the pane at index 1.
    _ui->splitView->setSizes({kGroupListWidth, window->width() - kGroupListWidth});
    _ui->splitView->setStretchFactor(1, 1);
    // The splitter scales these to the height it has, so only their proportion counts: for a
    // height of 500 it is given 1000 and 1500, and the panes get about 200 and 300.
    _ui->detailSplit->setSizes({kDetailListShare * window->height(), kCompareShare * window->height()});
    // The filter sees the window's Close event, which is how windowWillClose gets called.
    window->installEventFilter(this);
    _window = window;
    makeSortMenu();
    makeMenus();
    makeScanProblemsLine();
    makeReportLine();
    connectControls();
    awakeFromNib();
}

// Makes the check commands on first use, with this controller as their parent. They hold no groups
// of their own: they ask through these callbacks for all groups, the current group and picture,
// and the group or picture a context menu was opened on, and report a change of checks through
// checksDidChange.
CheckCommands &DupSimilarImagesBrowserWndCtrl::checkCommands()
{
    if (!_checkCommands) {
        _checkCommands = new CheckCommands({[this] { return similarImagesItems(); },
                                            [this] { return currentSimilarImage(); },
                                            [this] { return currentPicture(); }, [this] { checksDidChange(); },
                                            [this] { return _menuGroup.lock(); },
                                            [this] { return pictureContextActions().picture(); }},
                                           this);
        // The same object also supplies entries for the context menus, added once here when it is
        // made. makeEditMenu asks for it before the not-duplicates commands, so its entries are
        // added ahead of theirs.
        for (QAction *action : _checkCommands->groupRowActions())
            addGroupRowAction(action);
        pictureContextActions().addAction(_checkCommands->keepOnlyMenuPicture());
        pictureContextActions().addAction(_checkCommands->checkAllInMenuPictureFolder());
    }
    return *_checkCommands;
}

void DupSimilarImagesBrowserWndCtrl::makeMenus()
{
    // Needs _ui and _window, so it runs after the layout is set up. The View menu is nothing but
    // the grouping choices, which start a rescan when one is chosen.
    _menuBar = new QMenuBar(_window);
    _menuBar->setObjectName(QStringLiteral("menuBar"));
    _ui->windowLayout->setMenuBar(_menuBar);
    makeFileMenu(_menuBar->addMenu(QStringLiteral("&File")));
    makeEditMenu(_menuBar->addMenu(QStringLiteral("&Edit")));
    _menuBar->addMenu(QStringLiteral("&View"))->addActions(groupingChoice().actions());
    makeHelpMenu(_menuBar->addMenu(QStringLiteral("&Help")));
}

void DupSimilarImagesBrowserWndCtrl::makeFileMenu(QMenu *file)
{
    file->addAction(_ui->actionRemove);
    // Kept in a member because setRemoveEnabled switches it together with the Remove button and
    // action.
    _moveAction = file->addAction(QStringLiteral("&Move Checked To…"), this,
                                  &DupSimilarImagesBrowserWndCtrl::moveCheckedTo);
    _moveAction->setObjectName(QStringLiteral("actionMoveChecked"));
    QAction *recentlyRemoved = file->addAction(QStringLiteral("Recently Remo&ved…"), this,
                                               &DupSimilarImagesBrowserWndCtrl::showRecentlyRemoved);
    recentlyRemoved->setObjectName(QStringLiteral("actionRecentlyRemoved"));
    QAction *exportResults = file->addAction(QStringLiteral("&Export Results…"), this,
                                             &DupSimilarImagesBrowserWndCtrl::exportResults);
    exportResults->setObjectName(QStringLiteral("actionExportResults"));
    // Ctrl+R as Scan in the main window: the same folders, with the store.
    QAction *rescan = file->addAction(QStringLiteral("Re&scan"), QKeySequence(Qt::CTRL | Qt::Key_R), this,
                                      &DupSimilarImagesBrowserWndCtrl::scanAgain);
    rescan->setObjectName(QStringLiteral("actionRescan"));
    // The state is worked out as the menu opens. The shortcut needs no open menu, so scanAgain
    // tests the same conditions again for itself.
    connect(file, &QMenu::aboutToShow, rescan, [this, rescan] {
        rescan->setEnabled(!_removing && _appDelegate && _appDelegate->canStartScan());
    });
    file->addSeparator();
    file->addAction(_ui->actionClose);
    QAction *quit = file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("actionQuit"));
}

void DupSimilarImagesBrowserWndCtrl::makeEditMenu(QMenu *edit)
{
    // The action must exist before updateUndoAction, which sets its state and tool tip, and before
    // the history's changed signal is connected to that method.
    _undoAction = edit->addAction(QStringLiteral("&Undo Remove"), QKeySequence::Undo, this,
                                  &DupSimilarImagesBrowserWndCtrl::undoLastRemoval);
    _undoAction->setObjectName(QStringLiteral("actionUndo"));
    // Undo's tool tip tells why it is not available.
    edit->setToolTipsVisible(true);
    updateUndoAction();
    connect(&RemovalHistory::shared(), &RemovalHistory::changed, this,
            &DupSimilarImagesBrowserWndCtrl::updateUndoAction);
    // When the history puts pictures back into the groups shown, the lists and the summary have to
    // be read again.
    connect(&RemovalHistory::shared(), &RemovalHistory::picturesReturnedToGroups, this,
            &DupSimilarImagesBrowserWndCtrl::picturesDidReturn);
    edit->addSeparator();
    edit->addAction(_ui->actionFind);
    edit->addSeparator();
    // A null entry in the list of commands stands for a separator.
    for (QAction *command : checkCommands().actions()) {
        if (command)
            edit->addAction(command);
        else
            edit->addSeparator();
    }
    edit->addSeparator();
    edit->addAction(notDuplicatesCommands().notDuplicates());
    edit->addAction(notDuplicatesCommands().forget());
    // Whether these commands apply depends on the group and pictures selected, so they are
    // validated each time the menu is about to open.
    connect(edit, &QMenu::aboutToShow, &notDuplicatesCommands(), &NotDuplicatesCommands::validate);
    edit->addSeparator();
    edit->addMenu(QStringLiteral("After a Scan, Leave &Unchecked"))->addActions(checkCommands().keptAfterScanChoices());
    edit->addAction(QStringLiteral("&Preferred Folders…"), this, &DupSimilarImagesBrowserWndCtrl::showPreferredFolders)
        ->setObjectName(QStringLiteral("actionPreferredFolders"));
    QAction *ask = edit->addAction(QStringLiteral("&Ask Before Moving to the Trash"));
    ask->setObjectName(QStringLiteral("actionAskBeforeTrash"));
    ask->setCheckable(true);
    ask->setChecked(KeepChoices::confirmsTrashRemoval());
    connect(ask, &QAction::toggled, this, [](bool asks) { KeepChoices::setConfirmsTrashRemoval(asks); });
    connect(edit, &QMenu::aboutToShow, &checkCommands(), &CheckCommands::validate);
    // "Don't ask again" in the confirmation changes the setting too.
    connect(edit, &QMenu::aboutToShow, ask, [ask] {
        // Without the blocker, setChecked would emit toggled and write the value just read back to
        // the settings.
        const QSignalBlocker quiet(ask);
        ask->setChecked(KeepChoices::confirmsTrashRemoval());
    });
}

void DupSimilarImagesBrowserWndCtrl::makeHelpMenu(QMenu *help)
{
    QAction *showHelp = help->addAction(QStringLiteral("DupFinder &Help"), QKeySequence::HelpContents, this,
                                        [this](bool) {
                                            // The delegate is looked up when the item is chosen,
                                            // not when the menu is made, so it may be set after
                                            // the window has loaded.
                                            if (_appDelegate)
                                                _appDelegate->showHelp(this);
                                        });
    showHelp->setObjectName(QStringLiteral("actionShowHelp"));
    QAction *contact = help->addAction(QStringLiteral("&Contact Us"), this, [this] {
        if (_appDelegate)
            _appDelegate->contactUS(this);
    });
    contact->setObjectName(QStringLiteral("actionContactUs"));
    help->addAction(QStringLiteral("&About DupFinder"), this, [this] {
        QMessageBox::about(_window, QStringLiteral("About DupFinder"),
                           QStringLiteral("DupFinder %1\nFinds similar and duplicate pictures.")
                               .arg(QCoreApplication::applicationVersion()));
    })->setObjectName(QStringLiteral("actionAbout"));
}

GroupingChoice &DupSimilarImagesBrowserWndCtrl::groupingChoice()
{
    if (!_groupingChoice) {
        _groupingChoice = new GroupingChoice(this);
        // Groups made one way cannot be shown the other way without scanning again, so a new
        // choice goes straight to scanAgain, which does nothing while a removal runs or the window
        // is not visible.
        connect(_groupingChoice, &GroupingChoice::groupingChosen, this, &DupSimilarImagesBrowserWndCtrl::scanAgain);
    }
    return *_groupingChoice;
}

NotDuplicatesCommands &DupSimilarImagesBrowserWndCtrl::notDuplicatesCommands()
{
    if (!_notDuplicatesCommands) {
        // The memory lives in the store scans use; a rescan shows the groups without the pairs remembered.
        _notDuplicatesCommands = new NotDuplicatesCommands(
            {[this] { return currentSimilarImage(); }, [this] { return _menuGroup.lock(); },
             [this] { return _appDelegate ? _appDelegate->signatureStoreLocation() : std::nullopt; },
             [this] { return _window.data(); }, [this] { scanAgain(); }},
            this);
        addGroupRowAction(_notDuplicatesCommands->notDuplicatesMenuGroup());
        pictureContextActions().addAction(_notDuplicatesCommands->notDuplicatesSelected());
        // The picture menu gets its commands' states just before it shows, as the Edit menu does
        // through aboutToShow.
        pictureContextActions().setWillShow([this] { _notDuplicatesCommands->validate(); });
    }
    return *_notDuplicatesCommands;
}

// File › Rescan, or the groups shown were made the other way: closing the
// window brings the main window back with its folders, where the scan runs under its overlay
// and hands its groups back here. The signature store makes it quick.
void DupSimilarImagesBrowserWndCtrl::scanAgain()
{
    // Also reached by the shortcut and by a change of grouping, so nothing about the state can be
    // taken for granted. During a removal the walk is still working on the groups a new scan would
    // replace.
    if (_removing || !_appDelegate || !_appDelegate->canStartScan() || !_window || !_window->isVisible())
        return;
    // The order matters: closing runs windowWillClose through the event filter, which brings up
    // the main window, and only then is there a window for the scan to report in.
    _window->close();
    _appDelegate->startScan(this);
}

void DupSimilarImagesBrowserWndCtrl::makeReportLine()
{
    _reportLine = new QLabel(_window);
    _reportLine->setObjectName(QStringLiteral("removalReport"));
    // Rich text, because the line can hold a link that runs Undo. Text from outside, such as a
    // folder's name, must therefore be escaped before it is put in.
    _reportLine->setTextFormat(Qt::RichText);
    _reportLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // One line under the panes, which keep all the height.
    _reportLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden while empty, so it takes no height until setReportLine gives it something to say.
    _reportLine->hide();
    connect(_reportLine, &QLabel::linkActivated, this, [this] { undoLastRemoval(); });
    _ui->windowLayout->addWidget(_reportLine);
}

void DupSimilarImagesBrowserWndCtrl::makeScanProblemsLine()
{
    // One row holding the summary, the problems text and the Details button, which
    // showScanProblemsLine shows or hides separately. loadWindow makes it before the report line,
    // so it sits above that line in the layout.
    _scanProblemsLine = new QWidget(_window);
    _scanProblemsLine->setObjectName(QStringLiteral("scanProblems"));
    _scanProblemsLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(_scanProblemsLine);
    layout->setContentsMargins(0, 0, 0, 0);
    _scanSummaryText = new QLabel(_scanProblemsLine);
    _scanSummaryText->setObjectName(QStringLiteral("scanSummary"));
    // Plain text, so that nothing in the summary is read as markup.
    _scanSummaryText->setTextFormat(Qt::PlainText);
    layout->addWidget(_scanSummaryText);
    _scanProblemsText = new QLabel(_scanProblemsLine);
    _scanProblemsText->setObjectName(QStringLiteral("scanProblemsText"));
    _scanProblemsText->setTextFormat(Qt::PlainText);
    auto *details = new QPushButton(QStringLiteral("Details…"), _scanProblemsLine);
    details->setObjectName(QStringLiteral("scanProblemsDetails"));
    connect(details, &QPushButton::clicked, this, &DupSimilarImagesBrowserWndCtrl::showScanProblems);
    _scanProblemsDetails = details;
    layout->addWidget(_scanProblemsText);
    layout->addWidget(details);
    layout->addStretch();
    _scanProblemsLine->hide();
    _ui->windowLayout->addWidget(_scanProblemsLine);
}

void DupSimilarImagesBrowserWndCtrl::makeSortMenu()
{
    // An item's position in the menu is its sort type.
    _sortMenu = new QMenu(_window);
    // sortMenuAction passes the position straight on as the sort type and startSortMenu compares
    // it with the current one, so moving an item here without changing the types would make it
    // sort by something else.
    _sortMenu->addActions({_ui->sortByDescription, _ui->sortByNumberOfImages, _ui->sortByTotalSize, _ui->sortNone});
    connect(_sortMenu, &QMenu::triggered, this, &DupSimilarImagesBrowserWndCtrl::sortMenuAction);
}

void DupSimilarImagesBrowserWndCtrl::connectControls()
{
    connectSearchField();

    QToolButton *sort = _ui->sortButton;
    connect(sort, &QToolButton::clicked, this, [this, sort] { startSortMenu(sort); });

    QCheckBox *toTrash = _ui->removeToTrashSwitch;
    // The switch takes the stored value before the connections are made, so this first setting is
    // not treated as a change.
    toTrash->setChecked(_removeToTrash);
    connect(toTrash, &QCheckBox::toggled, this, &DupSimilarImagesBrowserWndCtrl::setRemoveToTrash);
    // The two connections keep the switch and the property equal in both directions. They do not
    // chase each other, because setRemoveToTrash returns early when the value is already the
    // stored one.
    connect(this, &DupSimilarImagesBrowserWndCtrl::removeToTrashChanged, toTrash, &QCheckBox::setChecked);
    // Only a change by the user: the switch has stored its value by then.
    connect(toTrash, &QCheckBox::clicked, this, [this, toTrash] { udcheckedRemoveToTrash(toTrash); });

    connect(this, &DupSimilarImagesBrowserWndCtrl::tipsForCheckedItemsChanged, _ui->tipsForCheckedItems,
            &QLabel::setText);

    QPushButton *remove = _ui->btnRemove;
    connect(remove, &QPushButton::clicked, this, [this, remove] { removeSimilarImages(remove); });
    // The menu item takes the same path as the button, and setRemoveEnabled keeps the two enabled
    // or disabled together.
    connect(_ui->actionRemove, &QAction::triggered, this, [this, remove] { removeSimilarImages(remove); });
    connect(_ui->actionClose, &QAction::triggered, _window, &QWidget::close);
}

void DupSimilarImagesBrowserWndCtrl::connectSearchField()
{
    QLineEdit *search = _ui->searchField;
    search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    // The search runs on every change of the text, by typing or by clear(), so code that must
    // empty the field without searching has to block its signals.
    connect(search, &QLineEdit::textChanged, this, [this, search] { searchAction(search); });
    connect(_ui->actionFind, &QAction::triggered, search, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    // Escape in the field shows every group again.
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), search, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, search, &QLineEdit::clear);
    // This second use of the filter is for Ctrl+Z, which the field would otherwise keep to itself.
    search->installEventFilter(this);
}

void DupSimilarImagesBrowserWndCtrl::awakeFromNib()
{
    // Sets the state of a window that has no groups yet: no selection, no sort, ascending, removal
    // to the Trash. Removal stays disabled until updateTipsInfo finds something checked.
    _currectSelection.clear();
    setGroupPictureViews({_ui->detailImageListView, _ui->bookmarkView, _ui->compareView});
    // From here on the list asks this controller for its rows, selection, menu actions and empty
    // text.
    _ui->similarImagesListView->setDelegate(this);
    setSortType(SimilarGroupsDisplayList::SortNone);
    setSortAscend(true);
    setTipsForCheckedItems(kNoItemChecked);
    setRemoveToTrash(true);
    setRemoveEnabled(false);
}

void DupSimilarImagesBrowserWndCtrl::showWindow(QObject *)
{
    // window() loads the window if need be, so this is also the step that makes _ui usable for
    // callers such as browserSimilarImages.
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

// Watches two objects: the window, for its closing, and the search field, for the undo key. The
// Close event is only noted and passed on, so the window still closes.
bool DupSimilarImagesBrowserWndCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // Before the window goes, so the program never finds itself without one.
    if (watched == _window && event->type() == QEvent::Close)
        windowWillClose();
    // The search field claims Ctrl+Z even with no typing to undo, and the
    // window opens with the keyboard in it: then the key is Undo Remove's.
    if (_ui && watched == _ui->searchField && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo) && !_ui->searchField->isUndoAvailable()) {
        // Returning true keeps the event from the field, and leaving it ignored tells Qt that no
        // widget claims the key, so it goes on to the shortcut of Undo Remove. With typing to
        // undo, the field gets the event as usual.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DupSimilarImagesBrowserWndCtrl::windowWillClose()
{
    // Viewer windows are closed first, so none is left showing pictures of a results window that
    // has gone.
    PictureViewerWindow::closeAll();
    if (_appDelegate)
        _appDelegate->showFolderBrowser();
}

// ---------------------------------------------------------------- groups

void DupSimilarImagesBrowserWndCtrl::browserSimilarImages(const EngSimilarResult::Groups &groups)
{
    // A new result opens with every group shown: a search typed for the
    // previous one would hide groups the user has not yet seen.
    if (_ui) {
        // The blocker stops searchAction from running on the old groups, so the search text of the
        // display list is emptied separately below. On the first result there is no field yet, and
        // that is the only step needed.
        const QSignalBlocker quiet(_ui->searchField);
        _ui->searchField->clear();
    }
    _displayList.setSearchText(QString());
    // Comes before the new groups are set: the last removal belongs to the old ones, and undoing
    // it must not put pictures into those.
    forgetLastRemoval();
    _displayList.setGroups(groups);
    for (const auto &group : _displayList.filterImages())
        group->cleanCache();
    // The first call loads the window, and the three calls after it use its controls, so they
    // cannot come earlier.
    showWindow();
    showScanProblemsLine();
    reloadData();
    updateTipsInfo();
}

// Starts again from the first group, or from no group when none is shown. The selection is set
// before the list reloads because the list reads it back through the delegate. Callers that want
// to keep the current group, such as a cleared search, do not use this.
void DupSimilarImagesBrowserWndCtrl::reloadData()
{
    _currectSelection.clear();
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    if (groups.empty()) {
        // A null group empties the picture views, which would otherwise go on showing the last
        // group.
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
    // The list's y axis runs upward, so its top is at maxY. With bounds from 0 to 2000 and 500 in
    // sight, the scroll goes to 1500, which shows 1500 to 2000. The horizontal position is kept.
    list->scrollPoint({visible.minX(), list->bounds().maxY() - visible.height()});
}

void DupSimilarImagesBrowserWndCtrl::setSelectedSimilarImages(const std::shared_ptr<EngSimilarImages> &group)
{
    showPicturesOfGroup(group);
}

std::shared_ptr<EngSimilarImages> DupSimilarImagesBrowserWndCtrl::currentSimilarImage()
{
    // The selection holds row numbers of the groups shown, not groups, so it may point past the
    // end once fewer are shown. That case and an empty selection both give null. Of several
    // selected rows the first counts.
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
    // Counts the checks in all groups, also those the search hides, because a removal takes those
    // too unless the user limits it.
    const CheckedSummary summary = CheckedSummary::ofGroups(similarImagesItems());
    setTipsForCheckedItems(summary.text());
    setRemoveEnabled(summary.count != 0);
}

void DupSimilarImagesBrowserWndCtrl::setRemoveEnabled(bool enabled)
{
    // The state of this button is more than looks: moveCheckedTo and removeChecked read it as the
    // test that something is checked. The three controls must change together.
    _ui->btnRemove->setEnabled(enabled);
    _ui->actionRemove->setEnabled(enabled);
    _moveAction->setEnabled(enabled);
}

// ---------------------------------------------------------- search, sort

// A narrower search shows its first group; a cleared one goes back to every
// group with the one the user was on still selected, and in sight.
void DupSimilarImagesBrowserWndCtrl::searchAction(QObject *)
{
    // The current group is fetched before the search text changes, since the selected row number
    // would mean another group in the new list.
    const std::shared_ptr<EngSimilarImages> current = currentSimilarImage();
    _displayList.setSearchText(_ui->searchField->text());
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    const auto kept = std::find(groups.begin(), groups.end(), current);
    // Keeping the group makes sense only when the search was cleared, there was a current group
    // and it is in the list now. In the other cases the first group shown is selected.
    if (!_displayList.searchText().isEmpty() || !current || kept == groups.end()) {
        reloadData();
        return;
    }
    const auto row = std::uint64_t(kept - groups.begin());
    // The same group now has another row: one that was row 1 among the matches may be row 40 among
    // all groups, and the selection becomes the single row 40.
    _currectSelection = platform::IndexSet::withRange(row, 1);
    setSelectedSimilarImages(current);
    DupSimilarImagesListView *list = _ui->similarImagesListView;
    list->reloadData();
    list->scrollItemToVisible(row);
}

void DupSimilarImagesBrowserWndCtrl::startSortMenu(QWidget *sender)
{
    const QList<QAction *> items = _sortMenu->actions();
    // The icons are set at each opening, since sort and direction may have changed. Only the item
    // in force has an arrow, and the others get an empty icon to clear an old one.
    for (qsizetype position = 0; position < items.size(); ++position)
        items[position]->setIcon(position == sortType() ? sortDirectionIcon(sortAscend()) : QIcon());
    // Under the button, as a drop-down menu opens on this desktop.
    _sortMenu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void DupSimilarImagesBrowserWndCtrl::sortMenuAction(QAction *item)
{
    // indexOf gives -1 for an action that is not in the menu, and that must not be passed on as a
    // sort type.
    const qsizetype position = _sortMenu->actions().indexOf(item);
    if (position < 0)
        return;
    _displayList.chooseSortType(std::int32_t(position));
    // Sorting moves groups to other rows, so the old row numbers are worthless and the selection
    // starts again at the first group.
    reloadData();
}

// --------------------------------------------------------------- removal

void DupSimilarImagesBrowserWndCtrl::setRemoveToTrash(bool toTrash)
{
    // Returning on an equal value ends the exchange of signals between this property and the
    // switch.
    if (toTrash == _removeToTrash)
        return;
    _removeToTrash = toTrash;
    emit removeToTrashChanged(toTrash);
}

void DupSimilarImagesBrowserWndCtrl::udcheckedRemoveToTrash(QObject *)
{
    // Asked only when the user has just turned the Trash off, so that removal would be for good,
    // and only as long as the window's own setting says to show it.
    if (!_removeToTrash && DupComfirmWndCtrl::showMeAgainSetting())
        DupComfirmWndCtrl::shareComfirmWndCtrl().showWindow();
}

void DupSimilarImagesBrowserWndCtrl::removeSimilarImages(QObject *)
{
    // Reads the switch at the moment of the press. The destination is then passed along by value,
    // so changing the switch during the confirmation does not alter this removal.
    removeChecked(EngRemovalDestination::trashOrDeletion(_removeToTrash));
}

void DupSimilarImagesBrowserWndCtrl::moveCheckedTo()
{
    // Checked before the dialog opens, and again in removeChecked, because the state can change
    // while the user is choosing a folder.
    if (_removing || !_ui->btnRemove->isEnabled())
        return;
    auto *dialog = new QFileDialog(_window, QStringLiteral("Move Checked To"));
    dialog->setObjectName(QStringLiteral("moveCheckedDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Move Here"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &DupSimilarImagesBrowserWndCtrl::moveCheckedToFolder);
    // open() returns at once. The choice arrives later through fileSelected, which a cancelled
    // dialog does not emit.
    dialog->open();
}

// Returns false when the folder is refused. True means that the removal was passed on to
// removeChecked, which may still ask the user or find nothing to do.
bool DupSimilarImagesBrowserWndCtrl::moveCheckedToFolder(const QString &folder)
{
    // The move is told the scanned folders, so that it can find the one that holds the target.
    // With /pictures scanned, /pictures/sorted is refused and the warning names /pictures.
    platform::FolderMove move(folder, _appDelegate ? _appDelegate->folders() : QStringList());
    if (const std::optional<QString> scanned = move.sourceHoldingTarget()) {
        showWarning(QStringLiteral("moveRefused"), QStringLiteral("Nothing Was Moved"),
                    QStringLiteral("The pictures cannot be moved to [%1].").arg(folder),
                    QStringLiteral("It is inside the scanned folder [%1]: the next scan would find them there again.")
                        .arg(*scanned));
        return false;
    }
    removeChecked(EngRemovalDestination::folder(std::move(move)));
    return true;
}

void DupSimilarImagesBrowserWndCtrl::removeChecked(const EngRemovalDestination &destination)
{
    // The sheet that blocks the window comes from the worker: until it does,
    // a second press must not start a second walk.
    if (_removing || !_ui->btnRemove->isEnabled())
        return;
    // A folder protected since the scan (from a tile's menu) is protected
    // now: the plan is made from the folders as they are.
    KeepChoices::markProtectedPictures(_displayList.filterImages());
    const EngSimilarResult::Groups everywhere = similarImagesItems();
    const EngSimilarResult::Groups shown = displaySimilarImages();
    const EngBestCopy bestCopy = KeepChoices::bestCopy();
    // The plan compares all groups with those shown, which is how it knows how many checked
    // pictures the search is hiding.
    const RemovalPlan plan = RemovalPlan::of(everywhere, shown, bestCopy);
    const std::uint64_t scanned = numberOfScannedImages();
    // Not asking is for everyday removals: a sweep, or a removal that
    // reaches into groups the search hides, is asked about whatever the
    // user said before (and a removal for good, or a move, always is).
    if (destination.toTrash() && !KeepChoices::confirmsTrashRemoval() && !plan.keepingBestOfEmptied().sweeps(scanned)
        && plan.hiddenCount == 0) {
        startRemoval(groupsToRemove(RemovalChoice{}), destination);
        return;
    }
    // The dialog gets two plans, one for all groups and one for the shown groups alone, since the
    // user can limit the removal to the latter.
    auto *confirmation =
        new RemovalConfirmation(_window, plan, RemovalPlan::of(shown, shown, bestCopy), scanned, destination);
    confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // The destination is captured by value because this method has returned by the time the dialog
    // is accepted. "Don't ask again" is stored only on acceptance, so a cancelled dialog changes
    // no setting.
    connect(confirmation, &QDialog::accepted, this, [this, confirmation, destination] {
        if (confirmation->dontAskAgain())
            KeepChoices::setConfirmsTrashRemoval(false);
        startRemoval(groupsToRemove(confirmation->choice()), destination);
    });
    confirmation->open();
}

std::uint64_t DupSimilarImagesBrowserWndCtrl::numberOfScannedImages() const
{
    // The scan's own number can be smaller than what the groups hold, for instance 0 when none was
    // given. With 0 scanned and 12 pictures in groups the answer is 12, with 500 scanned and 12 in
    // groups it is 500.
    std::uint64_t grouped = 0;
    for (const auto &group : similarImagesItems())
        grouped += group->numberOfImages();
    return std::max(_numberOfScannedImages, grouped);
}

EngSimilarResult::Groups DupSimilarImagesBrowserWndCtrl::groupsToRemove(const RemovalChoice &choice)
{
    // Unless asked otherwise, hidden groups are removed too: the search only
    // narrows what is shown.
    const EngSimilarResult::Groups groups = choice.onlyShownGroups ? displaySimilarImages() : similarImagesItems();
    // A group with every picture checked would vanish whole, so its best copy is unchecked: of
    // three checked pictures two are removed. The flag changes in the group itself, which is what
    // the removal walk reads, so this must come before startRemoval.
    if (choice.keepBestOfEmptiedGroups) {
        const EngBestCopy bestCopy = KeepChoices::bestCopy();
        for (const auto &group : groups)
            if (RemovalPlan::losesEveryPicture(*group))
                bestCopy.bestOf(*group)->setFlagSelected(false);
    }
    return groups;
}

void DupSimilarImagesBrowserWndCtrl::startRemoval(const EngSimilarResult::Groups &groups,
                                                  const EngRemovalDestination &destination)
{
    // Repeated here because a confirmation dialog can be accepted long after removeChecked made
    // its own test.
    if (_removing)
        return;
    // Written before anything moves: a removal that cannot be recorded
    // could not be undone, so it does not start.
    QString error;
    // The value returned identifies this removal in the history, and removalDidEnd hands it back
    // to complete the record.
    const std::optional<std::int64_t> journal = RemovalHistory::shared().begin(destination, groups, &error);
    if (!journal) {
        showRemovalRefused(error);
        return;
    }
    // Set on the GUI thread before the work is queued, so there is no moment at which a second
    // press could get through. removalDidEnd clears it.
    _removing = true;
    QWidget *host = _window;
    // The groups are captured by value, and their shared pointers keep them alive for the whole
    // walk, whatever the display list does meanwhile.
    platform::globalAsync(platform::QueuePriority::Background, [this, groups, destination, host, journal = *journal] {
        DupProgressWndCtrl &progress = DupProgressWndCtrl::shareProgressWndCtrl();
        // The worker waits until the sheet is up and reset. Otherwise a Cancel left from an
        // earlier removal could stop this one at its first poll.
        platform::MainQueue::sync([&progress, host] {
            progress.setPercent(0);
            progress.setCancelled(false);
            progress.beginSheetForWindow(host);
        });
        const CheckedPicturesRemoval removal([&progress] { return progress.cancelled(); },
                                             [&progress](float percent) {
                                                 // The worker waits for the GUI thread at each
                                                 // report, so the GUI thread must never wait for this
                                                 // worker, or the two would block each other.
                                                 platform::MainQueue::sync([&] { progress.setPercent(percent); });
                                             });
        CheckedPicturesRemoval::Walked walked = removal.removeFlagSelected(groups, destination);
        // The end is posted without waiting, as the worker has nothing left to do. The lambda is
        // mutable so that the result can be moved out of it instead of copied.
        platform::MainQueue::async([this, destination, journal, walked = std::move(walked)]() mutable {
            removalDidEnd(destination, journal, std::move(walked));
        });
    });
}

void DupSimilarImagesBrowserWndCtrl::exportResults()
{
    auto *dialog = new QFileDialog(_window, QStringLiteral("Export Results"), QString(),
                                   QString::fromLatin1(ResultsExport::kNameFilters));
    dialog->setObjectName(QStringLiteral("exportResultsDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(QStringLiteral("DupFinder results.json"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The suffix follows the format chosen in the dialog.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        // A filter whose text starts with "CSV" gives csv, and any other gives json, the suffix
        // the dialog also starts with. The test relies on the wording of the name filters.
        dialog->setDefaultSuffix(filter.startsWith(QStringLiteral("CSV")) ? QStringLiteral("csv")
                                                                          : QStringLiteral("json"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, &DupSimilarImagesBrowserWndCtrl::exportResultsTo);
    dialog->open();
}

// Gives the export a way to measure how far a picture is from the one kept. Without a delegate
// there is no scan context to measure with, and an empty Distance is returned.
EngResultsDocument::Distance DupSimilarImagesBrowserWndCtrl::signatureDistance() const
{
    if (!_appDelegate)
        return {};
    // Only the signature distance is asked: the level, which a scan may be
    // changing meanwhile, is not read.
    return [context = _appDelegate->similarContext()](const EngImageSignature &image, const EngImageSignature &kept) {
        return EngPairDecision{context->context(), 0, 0, context->fixForTexts()}.distance(image, kept);
    };
}

bool DupSimilarImagesBrowserWndCtrl::exportResultsTo(const QString &path)
{
    // Exports all groups, also those hidden by the search. An empty string from write means
    // success, and anything else is the reason shown to the user.
    const QString failure = ResultsExport::write(EngResultsDocument(similarImagesItems(), signatureDistance()), path);
    if (failure.isEmpty())
        return true;
    showWarning(QStringLiteral("exportRefused"), QStringLiteral("The Results Were Not Exported"),
                QStringLiteral("The results could not be written to [%1].").arg(path), failure);
    return false;
}

void DupSimilarImagesBrowserWndCtrl::showWarning(const QString &name, const QString &title, const QString &text,
                                                 const QString &reason)
{
    // The box is opened without waiting for an answer and deletes itself on closing, so callers go
    // on at once and must not expect the user to have read it.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, _window);
    box->setObjectName(name);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(reason);
    box->open();
}

void DupSimilarImagesBrowserWndCtrl::showRemovalRefused(const QString &reason)
{
    // Both values go into one arg call, which replaces them in a single pass, so a percent sign in
    // the path is not taken for a place marker.
    showWarning(QStringLiteral("removalRefused"), QStringLiteral("Nothing Was Removed"),
                QStringLiteral("Nothing was removed: the removal could not be recorded, so it could not be undone."),
                QStringLiteral("The removal history [%1] cannot be written: %2")
                    .arg(RemovalJournal::defaultLocation(), reason));
}

void DupSimilarImagesBrowserWndCtrl::removalDidEnd(const EngRemovalDestination &destination, std::int64_t journal,
                                                   CheckedPicturesRemoval::Walked walked)
{
    // The walk has changed the groups, so the display list must take note before reloadData and
    // updateTipsInfo read from it.
    _displayList.groupsDidChange();
    DupProgressWndCtrl::shareProgressWndCtrl().endSheet();
    // The keyboard comes back from the sheet, for the shortcuts among others.
    _window->activateWindow();
    reloadData();
    updateTipsInfo();
    QString journalError;
    // Must come before the next statement, which moves the removals out of the walked result and
    // leaves nothing to record.
    const bool recorded = RemovalHistory::shared().complete(journal, walked.removals, &journalError);
    _lastRemoval = RemovalReport(destination, std::move(walked.removals));
    setReportLine(_lastRemoval.summaryLine());
    QStringList failures = _lastRemoval.failures();
    if (!recorded)
        failures.append(QStringLiteral("The removal history could not be completed (%1); the next start completes "
                                       "it from %2.")
                            .arg(journalError, destination.toFolder() ? QStringLiteral("the folder")
                                                                      : QStringLiteral("the Trash")));
    if (!failures.isEmpty())
        showFailures(destination.toFolder()
                         ? tr("%Ln picture(s) could not be moved. (It stays in its group|They stay in their groups), "
                              "checked.",
                              nullptr, int(failures.size()))
                         : tr("%Ln picture(s) could not be removed. (It stays in its group|They stay in their groups), "
                              "checked.",
                              nullptr, int(failures.size())),
                     failures);
    // Cleared only after the history, the lists and the report are up to date, and before the
    // signal, so whoever receives it may start the next removal or an undo.
    _removing = false;
    emit removalFinished();
}

// The removals of an earlier result stay in the history, and Undo still
// puts their files back, but no longer into groups: those are gone.
void DupSimilarImagesBrowserWndCtrl::forgetLastRemoval()
{
    _lastRemoval = RemovalReport();
    RemovalHistory::shared().forgetShownGroups();
    // The first result arrives before the window is loaded, when there is no report line to empty.
    if (_reportLine)
        setReportLine(QString());
}

// A history that cannot be read says why, where the disabled item is.
void DupSimilarImagesBrowserWndCtrl::updateUndoAction()
{
    // Three outcomes: something to undo enables the item, nothing to undo disables it without a
    // tool tip, and a history that cannot be read puts its error in the tool tip.
    QString error;
    _undoAction->setEnabled(RemovalHistory::shared().latestUndoable(&error).has_value());
    _undoAction->setToolTip(error.isEmpty() ? QString()
                                            : QStringLiteral("The removal history cannot be read: %1").arg(error));
}

void DupSimilarImagesBrowserWndCtrl::picturesDidReturn()
{
    if (!_ui)
        return;
    // The pictures are back in their groups, but the display list has to look at them again before
    // rows, selection and summary are rebuilt.
    _displayList.groupsDidChange();
    reloadData();
    updateTipsInfo();
}

void DupSimilarImagesBrowserWndCtrl::showPreferredFolders()
{
    // The window is made once, as a child of this one, and used again. Its rows are reloaded at
    // each opening, since they may have changed while it was hidden.
    if (!_preferredFolders) {
        _preferredFolders = new PreferredFoldersWindow(_window);
        // The reasons in the rows follow, and the groups of pictures no
        // longer protected come back.
        connect(_preferredFolders, &PreferredFoldersWindow::preferredFoldersChanged, _ui->detailImageListView, [this] {
            // The marks are renewed first, because the reload that follows shows the groups
            // according to them.
            KeepChoices::markProtectedPictures(_displayList.filterImages());
            picturesDidReturn();
        });
    }
    _preferredFolders->reloadData();
    _preferredFolders->show();
    _preferredFolders->raise();
    _preferredFolders->activateWindow();
}

void DupSimilarImagesBrowserWndCtrl::showRecentlyRemoved()
{
    // Made on first use and kept, then reloaded at each opening so that it shows removals made
    // since the last one.
    if (!_recentlyRemoved)
        _recentlyRemoved = new RecentlyRemovedWindow(RemovalHistory::shared(), _window);
    _recentlyRemoved->reloadData();
    _recentlyRemoved->show();
    _recentlyRemoved->raise();
    _recentlyRemoved->activateWindow();
}

void DupSimilarImagesBrowserWndCtrl::undoLastRemoval()
{
    // The latest entry could be the removal still running, whose record is completed only in
    // removalDidEnd.
    if (_removing)
        return;
    const std::optional<RemovalJournal::Removal> latest = RemovalHistory::shared().latestUndoable();
    if (!latest)
        return;
    // Restoring may succeed for some pictures and fail for others, so the result carries both a
    // number and a list of failures. The report line tells the first and the list box the second.
    const RemovalHistory::Restored undone = RemovalHistory::shared().restore(*latest);
    // An empty movedTo means the pictures went to the Trash. A folder's name is escaped because
    // the report line shows rich text: a folder called a<b>c would otherwise lose part of its
    // name.
    const QString from = latest->movedTo.isEmpty() ? QStringLiteral("the Trash")
                                                   : QStringLiteral("[%1]").arg(latest->movedTo.toHtmlEscaped());
    setReportLine(QStringLiteral("%1 put back from %2").arg(RemovalReport::picturesText(undone.restored), from));
    if (!undone.failures.isEmpty())
        showFailures(QStringLiteral("%1 could not be put back.")
                         .arg(RemovalReport::picturesText(std::size_t(undone.failures.size()))),
                     undone.failures);
    // Emitted even if some pictures could not be put back, but not when there was nothing to undo.
    emit undoFinished();
}

void DupSimilarImagesBrowserWndCtrl::setScanProblems(const ScanProblems &problems)
{
    _scanProblems = problems;
    // The scan may report before the window was ever loaded. The value is stored either way, and
    // browserSimilarImages shows it once the window is there.
    if (_window)
        showScanProblemsLine();
}

void DupSimilarImagesBrowserWndCtrl::setScanSummary(const ScanSummary &summary)
{
    _scanSummary = summary;
    if (_window)
        showScanProblemsLine();
}

// What the scan was, then what it passed over, with the list on request.
void DupSimilarImagesBrowserWndCtrl::showScanProblemsLine()
{
    // A summary is given if pictures were scanned or the scan was cancelled. A cancelled scan that
    // reached no picture still gets its text, while the state before the first scan gets none.
    const QString summary = _scanSummary.scanned != 0 || _scanSummary.cancelled ? _scanSummary.text() : QString();
    // The semicolon joins the two texts in one row, so it is added only when both the summary and
    // the problems are there.
    _scanSummaryText->setText(_scanProblems.isEmpty() || summary.isEmpty() ? summary : summary + QStringLiteral(";"));
    _scanSummaryText->setVisible(!summary.isEmpty());
    _scanProblemsText->setText(_scanProblems.summaryLine());
    _scanProblemsText->setVisible(!_scanProblems.isEmpty());
    _scanProblemsDetails->setVisible(!_scanProblems.isEmpty());
    // The row goes away only when it would be empty. A scan without problems still shows its
    // summary, without the Details button.
    _scanProblemsLine->setVisible(!_scanProblems.isEmpty() || !summary.isEmpty());
}

void DupSimilarImagesBrowserWndCtrl::showScanProblems()
{
    if (_scanProblems.isEmpty())
        return;
    showPathList(_window, QStringLiteral("scanProblemsList"), QStringLiteral("Not Everything Was Scanned"),
                 _scanProblems.summaryLine() + QLatin1Char('.'), _scanProblems.details());
}

QString DupSimilarImagesBrowserWndCtrl::reportLine() const
{
    // Before the window has loaded there is no label, and the answer is an empty string.
    return _reportLine ? _reportLine->text() : QString();
}

void DupSimilarImagesBrowserWndCtrl::setReportLine(const QString &line)
{
    _reportLine->setText(line);
    // An empty text also hides the line and gives its height back to the panes.
    _reportLine->setVisible(!line.isEmpty());
}

void DupSimilarImagesBrowserWndCtrl::showFailures(const QString &message, const QStringList &failures)
{
    showPathList(_window, QStringLiteral("removalFailures"), QStringLiteral("Some Pictures Stayed"), message, failures);
}

// ------------------------------------------------------------ group list

std::uint64_t DupSimilarImagesBrowserWndCtrl::numberOfSimilarImages(const DupSimilarImagesListView *)
{
    // Counts the groups shown, not all of them. The row numbers in the selection and in the other
    // delegate methods refer to this same list.
    return displaySimilarImages().size();
}

std::shared_ptr<EngSimilarImages>
DupSimilarImagesBrowserWndCtrl::similarImagesListView_atIndex(const DupSimilarImagesListView *, std::uint64_t index)
{
    const EngSimilarResult::Groups &groups = displaySimilarImages();
    // An index past the end gives null, as can happen when the list asks for a row just after a
    // search has shortened it.
    return index < groups.size() ? groups[index] : nullptr;
}

platform::IndexSet DupSimilarImagesBrowserWndCtrl::similarImagesListViewSelection(const DupSimilarImagesListView *)
{
    return _currectSelection;
}

void DupSimilarImagesBrowserWndCtrl::similarImagesListView_setSelection(DupSimilarImagesListView *,
                                                                        const platform::IndexSet &selection)
{
    // Stored before currentSimilarImage is called, which reads it. With rows 3 and 5 selected, the
    // pictures of row 3 are shown.
    _currectSelection = selection;
    setSelectedSimilarImages(currentSimilarImage());
}

QList<QAction *> DupSimilarImagesBrowserWndCtrl::similarImagesListView_actionsForItemAtIndex(
    DupSimilarImagesListView *view, std::uint64_t index)
{
    // Remembers the group the menu was opened on, which need not be the selected one, for the
    // commands that act on it. The reference is weak, so an old menu does not keep a group of an
    // earlier result alive.
    _menuGroup = similarImagesListView_atIndex(view, index);
    QList<QAction *> actions;
    for (QAction *action : _groupRowActions) {
        if (action)
            actions.append(action);
    }
    return actions;
}

QString DupSimilarImagesBrowserWndCtrl::similarImagesListViewEmptyText(const DupSimilarImagesListView *view)
{
    // The message about no match is right only if there are groups and a search hides them all.
    // With no groups at all the delegate's default text is used, even if something is typed.
    if (_displayList.searchText().isEmpty() || similarImagesItems().empty())
        return DupSimilarImagesListViewDelegate::similarImagesListViewEmptyText(view);
    return QStringLiteral("No Group Matches “%1”").arg(_displayList.searchText());
}

// ----------------------------------------------------------- detail list

void DupSimilarImagesBrowserWndCtrl::imageListViewCheckedStateChanged(DupImageListView *)
{
    updateTipsInfo();
    // Calls the list's own reloadData, not the one of this class, which would jump back to the
    // first group each time a picture is checked.
    _ui->similarImagesListView->reloadData();
}

void DupSimilarImagesBrowserWndCtrl::checksDidChange()
{
    imageListViewCheckedStateChanged(_ui->detailImageListView);
    // The checks were changed by a command and not in the detail list itself, so that view has to
    // be told to redraw its boxes.
    _ui->detailImageListView->setNeedsDisplay();
}

std::shared_ptr<EngImageSignature> DupSimilarImagesBrowserWndCtrl::currentPicture()
{
    const auto group = currentSimilarImage();
    // The selection inside a group counts in the sorted order of its pictures, so it must be
    // looked up with sortedImageAtIndex. With no group or no selected picture the result is null.
    const std::optional<std::size_t> first = group ? group->selection().first() : std::nullopt;
    return first ? group->sortedImageAtIndex(*first) : nullptr;
}
