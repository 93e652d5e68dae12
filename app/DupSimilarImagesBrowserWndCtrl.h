#pragma once

#include "app/CheckedPicturesRemoval.h"
#include "app/CurrentGroupPictures.h"
#include "app/RemovalPlan.h"
#include "app/RemovalReport.h"
#include "app/ResultsExport.h"
#include "app/SimilarGroupsDisplayList.h"
#include "app/SimilarImagesBrowsing.h"

#include "views/DupSimilarImagesListViewDelegate.h"

#include "platform/IndexSet.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class DupSimilarImagesBrowserWndCtrl;
}
class AppDelegate;
class CheckCommands;
class GroupingChoice;
class NotDuplicatesCommands;
class PreferredFoldersWindow;
class RecentlyRemovedWindow;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QWidget;

// The results browser: the groups of a scan in a searchable, sortable list,
// the pictures of the selected group with their check marks, two of them
// side by side, a summary of what is checked, the check commands, and the
// removal of the checked pictures (to the Trash, for good, or into a folder):
// recorded in the removal history first, confirmed, under a progress sheet,
// reported after, and undone on request when they went to the Trash or a
// folder, later too; and a line of what the scan was and passed over. It answers the group list, the picture
// list and the bookmark strip through their delegate interfaces and keeps the
// groups until the next result; what it shows of them comes from the display
// list.
class DupSimilarImagesBrowserWndCtrl : public QObject,
                                       public SimilarImagesBrowsing,
                                       public DupSimilarImagesListViewDelegate,
                                       public CurrentGroupPictures {
    Q_OBJECT
    Q_PROPERTY(QString tipsForCheckedItems READ tipsForCheckedItems WRITE setTipsForCheckedItems NOTIFY
                   tipsForCheckedItemsChanged)
    Q_PROPERTY(bool removeToTrash READ removeToTrash WRITE setRemoveToTrash NOTIFY removeToTrashChanged)
    Q_PROPERTY(int sortType READ sortType WRITE setSortType)
    Q_PROPERTY(bool sortAscend READ sortAscend WRITE setSortAscend)
public:
    // No divider of the split view comes nearer than this to either side.
    static constexpr int kSplitViewEdgeGap = 249;

    // Made on first request and kept for the life of the process. Its window
    // is loaded on first show.
    static DupSimilarImagesBrowserWndCtrl &shareSimilarImagesBrowserWndCtrl();

    // Told when the window closes. Not owned; may go away first.
    void setAppDelegate(AppDelegate *appDelegate) override;

    // Takes over the groups of two pictures or more and shows them.
    void browserSimilarImages(const EngSimilarResult::Groups &groups) override;
    // Shown in a line of the window, with the list on request, until the
    // next result.
    void setScanProblems(const ScanProblems &problems) override;
    // What a removal is weighed against: more than half of it sweeps.
    void setNumberOfScannedImages(std::uint64_t count) override { _numberOfScannedImages = count; }
    // Said in the line under the panes until the next result.
    void setScanSummary(const ScanSummary &summary) override;
    // The list of what the last scan passed over, window-modal.
    void showScanProblems();
    // The first group of the display list becomes current.
    void reloadData();
    // Shows the group's pictures in the detail list, the bookmark strip and
    // the compare view; none empties them.
    void setSelectedSimilarImages(const std::shared_ptr<EngSimilarImages> &group);
    const EngSimilarResult::Groups &displaySimilarImages() { return _displayList.displaySimilarImages(); }
    EngSimilarResult::Groups similarImagesItems() const { return _displayList.similarImagesItems(); }
    std::shared_ptr<EngSimilarImages> currentSimilarImage() override;
    // The summary and whether Remove is available.
    void updateTipsInfo();

    QString tipsForCheckedItems() const { return _tipsForCheckedItems; }
    void setTipsForCheckedItems(const QString &tips);
    bool removeToTrash() const { return _removeToTrash; }
    void setRemoveToTrash(bool toTrash);
    int sortType() const { return _displayList.sortType(); }
    void setSortType(int type) { _displayList.setSortType(type); }
    bool sortAscend() const { return _displayList.sortAscend(); }
    void setSortAscend(bool ascend) { _displayList.setSortAscend(ascend); }

    // The window, loaded from its layout on first access.
    QWidget *window();
    void showWindow(QObject *sender = nullptr);
    QMenu *sortMenu() const { return _sortMenu; }

    // Actions of the window's controls.
    void searchAction(QObject *sender);
    void startSortMenu(QWidget *sender);
    void sortMenuAction(QAction *item);
    // Sent once the switch has stored its new value.
    void udcheckedRemoveToTrash(QObject *sender);
    // Asks first (window-modal, see RemovalConfirmation), then returns at
    // once: a background worker removes the checked pictures under the
    // progress sheet, and the report line tells what happened.
    void removeSimilarImages(QObject *sender);
    // File › Move Checked To…: asks for a folder (window-modal), then moves
    // there as moveCheckedToFolder does.
    void moveCheckedTo();
    // Moves the checked pictures into the folder, each in the folders it was
    // in below its scanned folder, asked and reported as Remove Checked is;
    // a folder inside a scanned folder is refused, with the reason, and
    // nothing moves. False when refused.
    bool moveCheckedToFolder(const QString &folder);
    // Puts back the latest removal that has pictures in the Trash, into
    // their groups when they are those shown, after a restart too.
    void undoLastRemoval();
    // File › Export Results…: asks for a file (window-modal), then writes
    // every group to it as JSON or CSV (see ResultsExport).
    void exportResults();
    // Writes every group the window holds, searched for or not, to the file;
    // a failure is shown with its reason. True once written.
    bool exportResultsTo(const QString &path);
    // File › Recently Removed…: every past removal, to restore.
    void showRecentlyRemoved();
    // Edit › Preferred Folders…: the folders kept first, to forget.
    void showPreferredFolders();
    void windowWillClose();

    // The check commands, for the window's menu and any context menu.
    CheckCommands &checkCommands();
    // The grouping items of the View menu.
    GroupingChoice &groupingChoice();
    // Not Duplicates and Forget "Not Duplicates", for the window's menu and the context menus.
    NotDuplicatesCommands &notDuplicatesCommands();
    // The window's menu bar: File, Edit, View and Help.
    QMenuBar *menuBar() const { return _menuBar; }
    // What the last removal or Undo did; empty before.
    QString reportLine() const;

    // Group list.
    std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) override;
    std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                  std::uint64_t index) override;
    platform::IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) override;
    void similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &selection) override;
    QList<QAction *> similarImagesListView_actionsForItemAtIndex(DupSimilarImagesListView *,
                                                                 std::uint64_t index) override;
    // Says that the search hides every group, when it does.
    QString similarImagesListViewEmptyText(const DupSimilarImagesListView *view) override;
    // Not owned; a group row's menu offers it, acting on the current group.
    void addGroupRowAction(QAction *action) { _groupRowActions.append(action); }

    // Detail list: a change of check marks changes the summary and the
    // group list's counts.
    void imageListViewCheckedStateChanged(DupImageListView *) override;

signals:
    void tipsForCheckedItemsChanged(const QString &tips);
    void removeToTrashChanged(bool toTrash);
    // The removal has ended and the lists show what is left.
    void removalFinished();
    // An Undo has ended and the lists show the pictures put back.
    void undoFinished();

protected:
    // Tells the application controller when the window is about to close.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DupSimilarImagesBrowserWndCtrl();
    ~DupSimilarImagesBrowserWndCtrl() override;
    void loadWindow();
    void connectControls();
    void connectSearchField();
    void makeSortMenu();
    void makeMenus();
    void makeFileMenu(QMenu *file);
    void makeEditMenu(QMenu *edit);
    void makeHelpMenu(QMenu *help);
    void makeReportLine();
    void makeScanProblemsLine();
    void showScanProblemsLine();
    // After a check command: the summary, the lists and the commands follow.
    void checksDidChange();
    std::shared_ptr<EngImageSignature> currentPicture();
    // The groups the choice covers, with the best picture of each group that
    // would lose every picture unchecked when the choice asks for it.
    EngSimilarResult::Groups groupsToRemove(const RemovalChoice &choice);
    // Asks first, unless told not to, then removes the checked pictures to
    // the destination.
    void removeChecked(const EngRemovalDestination &destination);
    void startRemoval(const EngSimilarResult::Groups &groups, const EngRemovalDestination &destination);
    // The told count, or the pictures of the groups when none was told or
    // the groups hold more.
    std::uint64_t numberOfScannedImages() const;
    // The folders scanned again (with the grouping just chosen), as Scan in
    // the main window does, unless a removal runs.
    void scanAgain();
    void awakeFromNib();
    void setRemoveEnabled(bool enabled);
    void scrollGroupListToTop();
    // On the GUI thread, once the removal worker is done.
    void removalDidEnd(const EngRemovalDestination &destination, std::int64_t journal,
                       CheckedPicturesRemoval::Walked walked);
    // A window-modal warning named `name`, with the reason below its text.
    void showWarning(const QString &name, const QString &title, const QString &text, const QString &reason);
    // Told when the journal cannot record the removal: nothing moved.
    void showRemovalRefused(const QString &reason);
    void updateUndoAction();
    // Pictures came back into the groups shown: the lists show them.
    void picturesDidReturn();
    void setReportLine(const QString &line);
    void forgetLastRemoval();
    // A window-modal list of the pictures that did not go (or come back).
    void showFailures(const QString &message, const QStringList &failures);
    // The pair decision of the scan's context, when the application
    // controller is there to say.
    EngResultsDocument::Distance signatureDistance() const;

    std::unique_ptr<Ui::DupSimilarImagesBrowserWndCtrl> _ui;
    QPointer<QWidget> _window;
    QMenu *_sortMenu = nullptr; // a child of the window
    QMenuBar *_menuBar = nullptr; // a child of the window
    QLabel *_reportLine = nullptr; // a child of the window
    QWidget *_scanProblemsLine = nullptr; // a child of the window
    QLabel *_scanSummaryText = nullptr;   // in the line
    QLabel *_scanProblemsText = nullptr;  // in the line
    QWidget *_scanProblemsDetails = nullptr; // in the line
    ScanProblems _scanProblems;
    ScanSummary _scanSummary;
    QAction *_undoAction = nullptr;
    QAction *_moveAction = nullptr;
    QPointer<RecentlyRemovedWindow> _recentlyRemoved;
    QPointer<PreferredFoldersWindow> _preferredFolders; // a child of the window // a child of the window
    CheckCommands *_checkCommands = nullptr;
    GroupingChoice *_groupingChoice = nullptr;
    NotDuplicatesCommands *_notDuplicatesCommands = nullptr;
    std::uint64_t _numberOfScannedImages = 0;
    RemovalReport _lastRemoval;

    SimilarGroupsDisplayList _displayList;
    platform::IndexSet _currectSelection;
    bool _removeToTrash = true;
    // From the Remove action until the lists show the outcome.
    bool _removing = false;
    QString _tipsForCheckedItems;
    QPointer<AppDelegate> _appDelegate;
    QList<QPointer<QAction>> _groupRowActions;
    // The group of the last row menu; the list may drop it meanwhile.
    std::weak_ptr<EngSimilarImages> _menuGroup;
};
