#pragma once

#include "app/FolderArrayContent.h"
#include "app/ScanSummary.h"

#include "engine/EngSimilarContextDelegate.h"
#include "engine/EngSimilarResult.h"
#include "views/DupFolderBrowserViewDelegate.h"
#include "views/DupFolderListViewDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

class AlertPresenter;
class DupFolderBrowserView;
class DupFolderListView;
class EngSignatureStore;
class EngSimilarContext;
class FolderArrayController;
class FolderContextActions;
class QAction;
class QFileDialog;
class QWidget;
class SimilarImagesBrowsing;
class SubfolderExclusion;
class ViewFade;

// The application controller: keeps the folders chosen for scanning and the
// scan settings, runs scans on its one similarity engine with the progress
// overlay over the main window, and hands the groups found to the results
// browser, or tells the user that nothing was found. It answers the two
// folder views and validates the menu items it serves.
class AppDelegate : public QObject,
                    public FolderArrayContent,
                    public DupFolderListViewDelegate,
                    public DupFolderBrowserViewDelegate,
                    public EngSimilarContextDelegate {
    Q_OBJECT
    Q_PROPERTY(bool recursive READ recursive WRITE setRecursive NOTIFY recursiveChanged)
    Q_PROPERTY(bool isScaning READ isScaning WRITE setIsScaning NOTIFY isScaningChanged)
    Q_PROPERTY(double similarLevel READ similarLevel WRITE setSimilarLevel NOTIFY similarLevelChanged)
    Q_PROPERTY(bool showRecursive READ showRecursive WRITE setShowRecursive NOTIFY showRecursiveChanged)
    Q_PROPERTY(bool remembersSignatures READ remembersSignatures WRITE setRemembersSignatures NOTIFY
                   remembersSignaturesChanged)
public:
    // An action a menu item sends, with the item as its sender.
    using Action = void (AppDelegate::*)(QObject *sender);

    // Neither is owned; both outlive the controller.
    AppDelegate(SimilarImagesBrowsing &browser, AlertPresenter &alerts, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Outlets, not owned.
    void setWindow(QWidget *window) { _window = window; }
    void setFolderListView(DupFolderListView *view) { _folderListView = view; }
    void setFolderBrowserView(DupFolderBrowserView *view) { _folderBrowserView = view; }
    void setFoldersControllers(FolderArrayController *controller);

    bool recursive() const { return _recursive; }
    void setRecursive(bool recursive);
    // Where the one scan is. Only the moves the rules allow are made (see
    // moveScanState()).
    enum class ScanState : std::uint8_t {
        Idle,     // no scan
        Starting, // startScan() has run; the engine has not yet reported the start
        Scanning, // the engine reported the start; its completion report is to come
        Quitting, // the program ends under a scan and waits for its completion report
    };
    ScanState scanState() const { return _scanState; }
    // From the engine's start report to its completion report (until the
    // program has ended the scan, when it quits).
    bool isScaning() const { return _scanState == ScanState::Scanning || _scanState == ScanState::Quitting; }
    // The property's setter: true shows a scan as reported started, false as
    // ended; the menus and the folder views follow the scan's rules meanwhile.
    void setIsScaning(bool scanning);
    double similarLevel() const { return _similarLevel; }
    void setSimilarLevel(double level);
    // A bound control delivered an empty value for `key`: the similarity
    // level keeps its value.
    void setNilValueForKey(const QString &key);
    bool showRecursive() const { return countOfFolders() > 0; }
    // Stores nothing: tells observers to read showRecursive() again.
    void setShowRecursive(bool);
    // Whether scans keep signatures for the next scan (a user default, on
    // unless switched off); takes effect at the next scan.
    bool remembersSignatures() const;
    void setRemembersSignatures(bool remember);
    // The file of the signature store scans use; none while they keep nothing.
    std::optional<QString> signatureStoreLocation() const;

    // The folder list.
    QStringList folders() const override { return _importFolders; }
    void setFolders(const QStringList &folders) override { _importFolders = folders; }
    std::uint64_t countOfFolders() const override { return std::uint64_t(_importFolders.size()); }
    QString objectInFoldersAtIndex(std::uint64_t index) const { return _importFolders.at(qsizetype(index)); }
    void insertObject_inFoldersAtIndex(const QString &folder, std::uint64_t index) override;

    void addFoldersFromURLs(const QList<QUrl> &urls);
    // Ignored while a scan runs.
    void dragFolders(const QStringList &folders);
    void reloadData();

    // The engine, made on first use. Asking for it changes nothing: a scan's
    // workers may be reading its settings (see prepareScan()).
    const std::shared_ptr<EngSimilarContext> &similarContext();

    // Whether the Scan button and menu item are available: there are
    // folders to scan and no scan runs.
    bool canStartScan() const { return !isScaning() && countOfFolders() != 0; }

    // Brings the main window back when the results browser closes.
    void showFolderBrowser();

    // Makes `item` send `action` here when triggered, enabled as
    // validateMenuItem() says.
    void connectMenuItem(QAction *item, Action action);
    bool validateMenuItem(const QAction *item) const;
    bool validateAction(Action action) const;
    // Asks validateMenuItem() again for every connected item.
    void revalidateMenuItems();
    // The same, for a moment when `keyWindow` is known to be the key window
    // although the desktop has not said so yet: a menu of that window is
    // opening, or an alert over it has just closed.
    void revalidateMenuItemsForKeyWindow(const QWidget *keyWindow);

    // Closing the main window quits; hiding it does not.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    void applicationDidFinishLaunching();

    // Menu and button actions.
    void importFoldersFromFinder(QObject *sender);
    void removeSelected(QObject *sender);
    void cleanFolders(QObject *sender);
    void startScan(QObject *sender);
    void showHelp(QObject *sender);
    void contactUS(QObject *sender);
    void forgetStoredSignatures(QObject *sender);

    // Folder views.
    std::uint64_t numberOfFoldersListView(const DupFolderListView *) override { return countOfFolders(); }
    std::optional<QString> folderListView_atIndex(const DupFolderListView *, std::int64_t index) override;
    void folderListView_dropFolders(DupFolderListView *, const QStringList &folders) override;
    std::uint64_t numberOfFoldersForBrowser(const DupFolderBrowserView *) override { return countOfFolders(); }
    std::optional<QString> folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t index) override;
    void folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList &folders) override;
    platform::IndexSet folderBrowserViewSelection(const DupFolderBrowserView *) override;
    void folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const platform::IndexSet &) override;
    bool folderBrowserView_isPreferredAtIndex(const DupFolderBrowserView *, std::int64_t index) override;
    bool folderBrowserView_isProtectedAtIndex(const DupFolderBrowserView *, std::int64_t index) override;
    QList<QAction *> folderBrowserView_actionsForItemAtIndex(DupFolderBrowserView *, std::int64_t index) override;
    // The commands of a folder tile's menu; others may join them.
    FolderContextActions &folderContextActions() { return *_folderContextActions; }

    // Engine reports, on the GUI thread.
    void similarContextStartFindProcess(EngSimilarContext *) override;
    void similarContext_completeWithResult(EngSimilarContext *,
                                           const std::shared_ptr<EngSimilarResult> &result) override;

signals:
    void recursiveChanged(bool recursive);
    void isScaningChanged(bool scanning);
    void similarLevelChanged(double level);
    void showRecursiveChanged();
    void remembersSignaturesChanged(bool remember);

protected:
    // Keeps the progress overlay over the whole window content.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void completeInterruptedRemovals();
    // The alert's text when no two pictures are alike.
    QString nothingFoundText(const ScanSummary &scan) const;
    // The signature store's size on disk, in bytes.
    std::uint64_t storeFileSize();
    // What the scan that made the result was.
    ScanSummary scanSummary(const EngSimilarResult &result);
    std::optional<QString> folderAt(std::int64_t index) const;
    // For the folder of the last tile menu.
    void setMenuFolderPreferred(bool preferred);
    void setMenuFolderProtected(bool isProtected);
    static void allowSeveralFolders(QFileDialog &panel);
    void stopScanAndWait();
    // Hands the engine the settings of the scan about to start: the level,
    // the store, the grouping and the excluded folders. Only startScan()
    // calls it, while no scan runs.
    const std::shared_ptr<EngSimilarContext> &prepareScan();
    // Makes the move when the rules allow it, and tells the observers when
    // isScaning() changed by it. A move the rules do not allow is a logic
    // error: logged (and a debug build stops), the state left as it was.
    void changeScanState(ScanState to);
    // The same without telling anyone: for the end of a scan the program
    // quits under, when the observers may be gone.
    bool moveScanState(ScanState to);
    static bool scanStateMayMove(ScanState from, ScanState to);
    void scanProgress(const EngSimilarResult &result);
    bool validateActionForKeyWindow(Action action, const QWidget *keyWindow) const;
    QWidget *contentView() const;
    void showOverlay();
    void removeOverlay();
    const std::shared_ptr<EngSignatureStore> &signatureStore();

    SimilarImagesBrowsing &_browser;
    AlertPresenter &_alerts;

    QStringList _importFolders;
    std::shared_ptr<EngSimilarContext> _context;
    std::shared_ptr<EngSignatureStore> _signatureStore; // made on first use
    ScanState _scanState = ScanState::Idle;
    bool _recursive = false;
    double _similarLevel = 0;

    QWidget *_window = nullptr;
    DupFolderListView *_folderListView = nullptr;
    DupFolderBrowserView *_folderBrowserView = nullptr;
    FolderArrayController *_foldersControllers = nullptr;

    std::vector<std::pair<QPointer<QAction>, Action>> _menuItems;
    ViewFade *_overlayFade;
    FolderContextActions *_folderContextActions;
    QAction *_preferPicturesHere; // joins the folder tile's menu, checked when the folder is preferred
    QAction *_protectPicturesHere; // joins the folder tile's menu, checked when the folder is protected
    SubfolderExclusion *_subfolderExclusion; // joins the folder tile's menu
};
