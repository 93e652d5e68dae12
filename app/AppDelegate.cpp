/*
 * Drives the application around one scan at a time, from a list of folders to either a results
 * browser or an alert. Edits to the folder list go through the array controller, after which
 * reloadData() refreshes the views and menu items. startScan() hands the settings to the engine,
 * whose reports come back through scanProgress(), similarContextStartFindProcess() and
 * similarContext_completeWithResult(). The scan state ties these together: it decides which edits
 * and menu items are allowed, and its moves are checked in one place. The window, the two views
 * and the controller must be set before applicationDidFinishLaunching() or a scan is called.
 */
#include "AppDelegate.h"

#include "AlertPresenter.h"
#include "FolderContextActions.h"
#include "DupScanProcessViewCtrl.h"
#include "FolderArrayController.h"
#include "ExcludedFolders.h"
#include "GroupingChoice.h"
#include "KeepChoices.h"
#include "RemovalHistory.h"
#include "SimilarImagesBrowsing.h"
#include "SubfolderExclusion.h"
#include "ViewFade.h"

#include "engine/EngSimilarContext.h"
#include "platform/DesktopServices.h"
#include "platform/FileUrl.h"
#include "platform/Log.h"
#include "views/DupFolderBrowserView.h"
#include "views/DupFolderListView.h"
#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QTreeView>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>

namespace {

const QString kContactPageKey = QStringLiteral("contactPage");
const QString kDefaultContactPage = QStringLiteral("https://github.com/dupfinder/dupfinder/issues");
const QString kHelpResource = QStringLiteral(":/help/help.pdf");
const QString kHelpFileName = QStringLiteral("help.pdf");
// A missing key counts as true in remembersSignatures(), so signatures are kept until the user
// switches that off.
const QString kRememberSignaturesKey = QStringLiteral("rememberSignatures");

} // namespace

// The window is set only after construction, so the lambdas read _window and the menu's folder
// when they are called instead of capturing their values here. The helpers and actions take this
// object as parent, which deletes them with it.
AppDelegate::AppDelegate(SimilarImagesBrowsing &browser, AlertPresenter &alerts, QObject *parent)
    : QObject(parent), _browser(browser), _alerts(alerts), _overlayFade(new ViewFade(this)),
      _folderContextActions(new FolderContextActions([this] { removeSelected(nullptr); }, this)),
      _preferPicturesHere(new QAction(QStringLiteral("Prefer Pictures Here"), this)),
      _protectPicturesHere(new QAction(QStringLiteral("Protect Pictures Here"), this)),
      _subfolderExclusion(new SubfolderExclusion(
          alerts, [this] { return _window; }, [this] { return _folderContextActions->folder(); }, this))
{
    _preferPicturesHere->setObjectName(QStringLiteral("actionPreferPicturesHere"));
    _preferPicturesHere->setCheckable(true);
    // Connected to triggered, not toggled: setChecked() emits toggled too, so preparing the check
    // mark for a menu would otherwise write the setting back.
    connect(_preferPicturesHere, &QAction::triggered, this, &AppDelegate::setMenuFolderPreferred);
    _folderContextActions->addAction(_preferPicturesHere);
    _protectPicturesHere->setObjectName(QStringLiteral("actionProtectPicturesHere"));
    _protectPicturesHere->setCheckable(true);
    connect(_protectPicturesHere, &QAction::triggered, this, &AppDelegate::setMenuFolderProtected);
    _folderContextActions->addAction(_protectPicturesHere);
    _folderContextActions->addAction(_subfolderExclusion->action());
}

AppDelegate::~AppDelegate()
{
    // Has to happen in the destructor's body, while the members still exist and the engine's
    // completion report can still reach this object's override.
    stopScanAndWait();
}

// The program is ending. A scan's workers wait on this thread for every
// progress report, so the scan must end while the event loop still runs.
// Only the engine's scan has a completion report to wait for: a scan shown
// through the property alone has none.
void AppDelegate::stopScanAndWait()
{
    // Idle has nothing to wait for. The tests run left to right, so the state moves to Quitting
    // only when there is an engine that will report the end; otherwise the loop below would have
    // nothing to end it.
    const bool running = _scanState == ScanState::Starting || _scanState == ScanState::Scanning;
    if (!running || !_context || !moveScanState(ScanState::Quitting))
        return;
    _context->setTerminalFind(true);
    // Handling events lets the workers' reports through. The loop ends when
    // similarContext_completeWithResult() moves Quitting to Idle; WaitForMoreEvents sleeps between
    // events instead of spinning.
    while (_scanState == ScanState::Quitting)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void AppDelegate::setFoldersControllers(FolderArrayController *controller)
{
    _foldersControllers = controller;
    // Whether Remove is available depends on the selection, so each change of it checks the menu
    // items again.
    connect(controller, &FolderArrayController::selectionIndexesChanged, this, &AppDelegate::revalidateMenuItems);
}

// ------------------------------------------------------------ properties

void AppDelegate::setRecursive(bool recursive)
{
    if (recursive == _recursive)
        return;
    _recursive = recursive;
    emit recursiveChanged(recursive);
}

void AppDelegate::setIsScaning(bool scanning)
{
    // Compared with isScaning(), not with the state itself: false during Starting changes nothing,
    // as no scan is shown yet, while true during Starting moves on to Scanning.
    if (scanning != isScaning())
        changeScanState(scanning ? ScanState::Scanning : ScanState::Idle);
}

// ------------------------------------------------------------ scan state

void AppDelegate::changeScanState(ScanState to)
{
    // Read before the move, since observers hear only of a change in isScaning(). Idle to Starting
    // is silent, Starting to Scanning emits true, and Starting straight to Idle is silent again.
    const bool wasScanning = isScaning();
    if (!moveScanState(to) || isScaning() == wasScanning)
        return;
    emit isScaningChanged(isScaning());
    revalidateMenuItems();
}

bool AppDelegate::moveScanState(ScanState to)
{
    // Every change of the state passes this check, so a refused move leaves _scanState untouched
    // and returns false to the caller.
    if (!scanStateMayMove(_scanState, to)) {
        const QString error = QStringLiteral("AppDelegate: the scan state cannot move from %1 to %2")
                                  .arg(int(_scanState))
                                  .arg(int(to));
        platform::log(error);
        // Compiled out of a release build, where the logged message and the false result are what
        // remains.
        Q_ASSERT_X(false, "AppDelegate::moveScanState", qPrintable(error));
        return false;
    }
    _scanState = to;
    return true;
}

// A scan starts, is reported started, then complete; the completion may come
// first, and the program may quit under it. The property may show a scan
// without the engine.
bool AppDelegate::scanStateMayMove(ScanState from, ScanState to)
{
    // Sorted by the target state. Starting can be entered only from Idle, which keeps a second
    // scan from beginning under the first, and a move to the state already held is refused in all
    // four cases.
    switch (to) {
    case ScanState::Idle: return from != ScanState::Idle;
    case ScanState::Starting: return from == ScanState::Idle;
    case ScanState::Scanning: return from == ScanState::Idle || from == ScanState::Starting;
    case ScanState::Quitting: return from == ScanState::Starting || from == ScanState::Scanning;
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new state is not handled above.
    return false;
}

void AppDelegate::setSimilarLevel(double level)
{
    // An exact comparison, so the smallest difference counts as a change. The new level reaches
    // the engine only through prepareScan(), not in the middle of a scan.
    if (level == _similarLevel)
        return;
    _similarLevel = level;
    emit similarLevelChanged(level);
}

void AppDelegate::setNilValueForKey(const QString &key)
{
    // Returning without a change is what keeps the old level. Other keys are only reported, and
    // nothing is set for them either.
    if (key == QLatin1String("similarLevel"))
        return;
    qWarning("AppDelegate: no empty value allowed for %s", qPrintable(key));
}

void AppDelegate::setShowRecursive(bool)
{
    // The argument is ignored because showRecursive() is worked out from the folder count. The
    // signal makes bound controls read it again.
    emit showRecursiveChanged();
}

// ----------------------------------------------------------- folder list

void AppDelegate::insertObject_inFoldersAtIndex(const QString &folder, std::uint64_t index)
{
    // Only a null string is turned away; an empty string that is not null passes this test.
    if (folder.isNull())
        return;
    // The index may run from 0 to the current count. With three folders, 3 appends and 1 puts the
    // new one before the second.
    _importFolders.insert(qsizetype(index), folder);
}

void AppDelegate::addFoldersFromURLs(const QList<QUrl> &urls)
{
    // URLs that yield no local path are skipped and the rest still added. The views are not
    // refreshed here, so the caller follows with reloadData().
    for (const QUrl &url : urls) {
        if (const std::optional<QString> path = platform::pathFromFileUrl(url.toEncoded()))
            _foldersControllers->addObject(*path);
    }
}

void AppDelegate::dragFolders(const QStringList &folders)
{
    if (isScaning())
        return;
    _foldersControllers->addObjects(folders);
    reloadData();
}

void AppDelegate::removeSelected(QObject *)
{
    // The sender is not used, which is why the folder tile's menu can call this with nullptr. The
    // selection belongs to the controller, so its indexes match the controller's own arrangement.
    _foldersControllers->removeObjectsAtArrangedObjectIndexes(_foldersControllers->selectionIndexes());
    reloadData();
}

void AppDelegate::cleanFolders(QObject *)
{
    // Emptied through the controller rather than by clearing _importFolders, so that the
    // controller takes part in the change. The range starts at 0 and has the folder count as its
    // size.
    _foldersControllers->removeObjectsAtArrangedObjectIndexes(platform::IndexSet::withRange(0, countOfFolders()));
    reloadData();
}

// A folder chooser picks one folder at a time; Qt's own dialog lists its
// folders in views that can select several, and accepts them all.
void AppDelegate::allowSeveralFolders(QFileDialog &panel)
{
    // Must come before the search below: the list and tree views are child widgets only in Qt's
    // own dialog, and a native one would offer none to change.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    for (auto *view : panel.findChildren<QAbstractItemView *>(QString(), Qt::FindChildrenRecursively)) {
        // Other item views, such as the header of the tree, keep their selection mode.
        if (qobject_cast<QListView *>(view) || qobject_cast<QTreeView *>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

void AppDelegate::importFoldersFromFinder(QObject *)
{
    // Made on the heap because open() returns while the dialog is still showing; WA_DeleteOnClose
    // frees it once it closes.
    auto *panel = new QFileDialog(_window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    allowSeveralFolders(*panel);
    panel->setWindowTitle(tr("Add Folders"));
    // Runs only when the user accepts, so cancelling leaves the list as it was. With this object
    // as context, the connection ends if the controller is destroyed first.
    connect(panel, &QFileDialog::accepted, this, [this, panel] {
        addFoldersFromURLs(panel->selectedUrls());
        reloadData();
    });
    panel->open(); // a sheet on the main window: returns at once
}

void AppDelegate::reloadData()
{
    // To be called after every change to the folder list: both views, the controls bound to
    // showRecursive and the menu items depend on it. Both views must be set by then.
    _folderListView->setNeedsDisplay();
    _folderBrowserView->reloadData();
    setShowRecursive(true);
    revalidateMenuItems();
}

std::optional<QString> AppDelegate::folderAt(std::int64_t index) const
{
    // The one range check for the views' signed indexes. With three folders, 0 to 2 give a path,
    // while -1 and 3 give nothing; the sign is tested before the cast to unsigned.
    if (index < 0 || std::uint64_t(index) >= countOfFolders())
        return std::nullopt;
    return objectInFoldersAtIndex(std::uint64_t(index));
}

// ---------------------------------------------------------- folder views

std::optional<QString> AppDelegate::folderListView_atIndex(const DupFolderListView *, std::int64_t index)
{
    return folderAt(index);
}

void AppDelegate::folderListView_dropFolders(DupFolderListView *, const QStringList &folders)
{
    dragFolders(folders);
}

std::optional<QString> AppDelegate::folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t index)
{
    return folderAt(index);
}

void AppDelegate::folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList &folders)
{
    dragFolders(folders);
}

platform::IndexSet AppDelegate::folderBrowserViewSelection(const DupFolderBrowserView *)
{
    return _foldersControllers->selectionIndexes();
}

void AppDelegate::folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const platform::IndexSet &selection)
{
    // The controller reports the new selection through selectionIndexesChanged, which in turn
    // updates the menu items.
    _foldersControllers->setSelectionIndexes(selection);
}

bool AppDelegate::folderBrowserView_isPreferredAtIndex(const DupFolderBrowserView *, std::int64_t index)
{
    const auto folder = folderAt(index);
    // An index out of range gives no folder and so counts as not preferred, without asking the
    // settings.
    return folder && KeepChoices::isPreferredFolder(*folder);
}

bool AppDelegate::folderBrowserView_isProtectedAtIndex(const DupFolderBrowserView *, std::int64_t index)
{
    const auto folder = folderAt(index);
    return folder && KeepChoices::isProtectedFolder(*folder);
}

// No menu while a scan runs: the folder list must not change under it.
QList<QAction *> AppDelegate::folderBrowserView_actionsForItemAtIndex(DupFolderBrowserView *, std::int64_t index)
{
    const std::optional<QString> folder = folderAt(index);
    if (isScaning() || !folder)
        return {};
    // One pair of actions serves every tile, so the check marks are set anew for the folder whose
    // menu is opening. The slots later ask _folderContextActions for that folder.
    _preferPicturesHere->setChecked(KeepChoices::isPreferredFolder(*folder));
    _protectPicturesHere->setChecked(KeepChoices::isProtectedFolder(*folder));
    return _folderContextActions->actionsForFolder(*folder);
}

// Kept in the user settings by path, across folder lists and launches.
void AppDelegate::setMenuFolderPreferred(bool preferred)
{
    KeepChoices::setPreferredFolder(_folderContextActions->folder(), preferred);
    // The repaint lets the view ask folderBrowserView_isPreferredAtIndex() again, since the change
    // is in the settings and not in the folder list.
    if (_folderBrowserView)
        _folderBrowserView->setNeedsDisplay();
}

// Kept as the preferred folders are; the pictures are marked at the next scan.
void AppDelegate::setMenuFolderProtected(bool isProtected)
{
    KeepChoices::setProtectedFolder(_folderContextActions->folder(), isProtected);
    if (_folderBrowserView)
        _folderBrowserView->setNeedsDisplay();
}

// ------------------------------------------------------------------ scan

const std::shared_ptr<EngSimilarContext> &AppDelegate::similarContext()
{
    // One engine serves all scans. This object becomes its delegate at once, so no report can be
    // missed by a scan started later.
    if (!_context) {
        _context = std::make_shared<EngSimilarContext>();
        _context->setDelegate(this);
    }
    return _context;
}

const std::shared_ptr<EngSimilarContext> &AppDelegate::prepareScan()
{
    const std::shared_ptr<EngSimilarContext> &context = similarContext();
    context->setSimilarLevel(_similarLevel);
    // Handing over nullptr makes the scan work without a store. signatureStore() is called only
    // when signatures are remembered, so no store object is made for a scan that would not use it.
    context->setSignatureStore(remembersSignatures() ? signatureStore() : nullptr);
    context->setGrouping(GroupingChoice::grouping());
    context->setFolderExclusions(ExcludedFolders::exclusions());
    return context;
}

const std::shared_ptr<EngSignatureStore> &AppDelegate::signatureStore()
{
    if (!_signatureStore)
        _signatureStore = std::make_shared<EngSignatureStore>(EngSignatureStore::defaultLocation());
    return _signatureStore;
}

bool AppDelegate::remembersSignatures() const
{
    return QSettings().value(kRememberSignaturesKey, true).toBool();
}

void AppDelegate::setRemembersSignatures(bool remember)
{
    if (remember == remembersSignatures())
        return;
    QSettings().setValue(kRememberSignaturesKey, remember);
    emit remembersSignaturesChanged(remember);
}

std::optional<QString> AppDelegate::signatureStoreLocation() const
{
    // Gives the location without making the store, so asking has no side effect.
    if (!remembersSignatures())
        return std::nullopt;
    return EngSignatureStore::defaultLocation();
}

void AppDelegate::forgetStoredSignatures(QObject *)
{
    // The freed space is the difference between two measurements around forgetAll(). The store
    // object is made if need be, even while remembering is switched off, so signatures kept
    // earlier can still be removed.
    const std::uint64_t before = storeFileSize();
    signatureStore()->forgetAll();
    const std::uint64_t after = storeFileSize();
    _alerts.runInformationalAlert(
        _window, tr("The stored signatures were forgotten."),
        tr("%1 of disk space freed; the next scan reads every picture again.")
            .arg(DupSimilarImagesListView::formatSize(before > after ? before - after : 0)),
        QString());
}

// The store's file with the files SQLite keeps beside it.
std::uint64_t AppDelegate::storeFileSize()
{
    const QString location = signatureStore()->location();
    std::uint64_t size = 0;
    // The first suffix is empty and stands for the main file. A file that does not exist counts as
    // 0: sizes of 40960, 8192 and 32768 bytes add up to 81920, and without the two side files the
    // result is 40960.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        size += std::uint64_t(std::max<qint64>(QFileInfo(location + suffix).size(), 0));
    return size;
}

void AppDelegate::startScan(QObject *)
{
    // Until the start report lays the overlay over the button, a second
    // press could start a second scan on the same engine.
    if (_scanState != ScanState::Idle)
        return;
    // Ends an edit in progress, so a level still being typed counts.
    if (QWidget *focus = _window->focusWidget())
        focus->clearFocus();
    DupScanProcessViewCtrl &overlay = DupScanProcessViewCtrl::shareProcessViewCtrl();
    // The overlay is shared by all scans. A cancel left over from the last one would make
    // scanProgress() stop this scan at its first report.
    overlay.setCancelProcess(false);
    overlay.setProcessTips(QStringLiteral("Waiting..."));
    overlay.setProcessCount(0, 0);
    // Moved before the engine is called, so that either report, start or completion, finds a state
    // it is allowed to move on from.
    changeScanState(ScanState::Starting);
    prepareScan()->findSimilarImagesAtFolders_withProcess_recursive(
        folders(), [this](const std::shared_ptr<EngSimilarResult> &result) { scanProgress(*result); }, _recursive);
}

void AppDelegate::scanProgress(const EngSimilarResult &result)
{
    DupScanProcessViewCtrl &overlay = DupScanProcessViewCtrl::shareProcessViewCtrl();
    // %Ln takes the number that also picks the plural form, which tr() wants as an int; the total
    // is filled in afterwards through %L1.
    overlay.setProcessTips(tr("%Ln similar picture(s) found among the %L1 scanned...", nullptr,
                              int(result.numberOfSimilarImages()))
                               .arg(result.numberOfTotalImages()));
    // Until the count beside the scan is over, the bar has no length.
    overlay.setProcessCount(result.numberOfExaminedFiles(), result.numberOfCandidateFiles().value_or(0));
    // The overlay only records the wish to cancel. It is passed to the engine here, so it takes
    // effect with the next progress report.
    if (overlay.cancelProcess())
        _context->setTerminalFind(true);
}

void AppDelegate::similarContextStartFindProcess(EngSimilarContext *)
{
    // A start report may still arrive while the program waits to quit. Quitting to Scanning is a
    // forbidden move, and the overlay has no use any more.
    if (_scanState == ScanState::Quitting)
        return;
    changeScanState(ScanState::Scanning);
    showOverlay();
}

void AppDelegate::similarContext_completeWithResult(EngSimilarContext *, const std::shared_ptr<EngSimilarResult> &result)
{
    // Ends the loop in stopScanAndWait(). moveScanState() is used because it emits nothing, and
    // the result is dropped without touching the browser or the window.
    if (_scanState == ScanState::Quitting) {
        moveScanState(ScanState::Idle);
        return;
    }
    removeOverlay();
    changeScanState(ScanState::Idle);
    const EngSimilarResult::Groups groups = result->arrayOfSimilarImages();
    // A group of one picture is no finding: groups of 1 and 1 lead to the alert, groups of 1 and 3
    // to the browser.
    const bool found = std::any_of(groups.begin(), groups.end(),
                                   [](const auto &group) { return group->numberOfImages() > 1; });
    const ScanProblems problems(result->scanReport().entries());
    if (found) {
        // The grouping rule checks every picture but the first found, which
        // would keep a small copy over its larger original, and a group of
        // whole photos may hold pictures linked only through others: the
        // marks are set again by the user's choice of the copy kept, and
        // check only the pictures alike with it. No scan runs now, and the
        // context still holds the level the groups were made with.
        KeepChoices::markGroupsAfterScan(groups, [this](const EngImageSignature &a, const EngImageSignature &b) {
            return _context->picturesAlike(a, b);
        });
        // The browser gets the problems, the count and the summary before the groups, so they are
        // in place when it is asked to show them.
        _browser.setScanProblems(problems);
        _browser.setNumberOfScannedImages(result->numberOfTotalImages());
        _browser.setScanSummary(scanSummary(*result));
        _browser.browserSimilarImages(groups);
        // Hidden, not closed, because closing the main window quits the program.
        // showFolderBrowser() brings it back.
        _window->hide();
        return;
    }
    _alerts.runInformationalAlert(_window, tr("No similar pictures were found."), nothingFoundText(scanSummary(*result)),
                                  problems.detailedText());
    // The desktop gives the main window its focus back later; its menus
    // follow its rules from now on.
    revalidateMenuItemsForKeyWindow(_window);
}

QString AppDelegate::nothingFoundText(const ScanSummary &scan) const
{
    // The order of the cases matters: a cancelled scan is named first, since its count covers only
    // part of the pictures, and the empty cases come last. For 120 scanned pictures of which 80
    // were remembered, the text gives both numbers; with none remembered it gives only the 120.
    const int scanned = int(scan.scanned);
    if (scan.cancelled && scanned == 0)
        return tr("The scan was cancelled before any picture was scanned.");
    if (scan.cancelled)
        return tr("The scan was cancelled after %Ln picture(s); no two of them are alike.", nullptr, scanned);
    if (scan.remembered != 0)
        return tr("%Ln picture(s) (was|were) scanned (%L1 remembered); no two are alike.", nullptr, scanned)
            .arg(scan.remembered);
    if (scanned != 0)
        return tr("%Ln picture(s) (was|were) scanned; no two are alike.", nullptr, scanned);
    // A folder of folders scanned without them holds no pictures of its own.
    const bool subfoldersLeftOut = !_recursive && std::any_of(_importFolders.begin(), _importFolders.end(), [](const QString &folder) {
        // Hidden sub-folders count too. One folder with a sub-folder is enough for the hint, and a
        // folder that no longer exists lists nothing.
        return !QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    });
    if (subfoldersLeftOut)
        return tr("No pictures were found in the folders, which hold sub-folders: turn on Include sub-folders to "
                  "scan those too.");
    return tr("No pictures were found in the folders.");
}

ScanSummary AppDelegate::scanSummary(const EngSimilarResult &result)
{
    // Tests the member rather than calling signatureStore(), which would make a store just to
    // report 0 reused records. The cancel flag read below still belongs to this scan, as only
    // startScan() clears it.
    const bool remembered = remembersSignatures() && _signatureStore;
    return ScanSummary{result.numberOfTotalImages(), remembered ? _signatureStore->reusedRecords() : 0,
                       DupScanProcessViewCtrl::shareProcessViewCtrl().cancelProcess()};
}

QWidget *AppDelegate::contentView() const
{
    // Null when no window is set or it is not a QMainWindow; callers must allow for that.
    auto *mainWindow = qobject_cast<QMainWindow *>(_window);
    return mainWindow ? mainWindow->centralWidget() : nullptr;
}

void AppDelegate::showOverlay()
{
    QWidget *overlay = DupScanProcessViewCtrl::shareProcessViewCtrl().view();
    QWidget *content = contentView();
    if (content) {
        // Changing a widget's parent hides it, so this comes before the fade-in. As a child of the
        // content, the overlay can take the content's rectangle as its own geometry.
        overlay->setParent(content);
        // Done at every scan without piling up: Qt keeps a filter installed twice on the same
        // object only once.
        content->installEventFilter(this);
    }
    overlay->setGeometry(content ? content->rect() : QRect());
    _overlayFade->fadeIn(overlay);
    // Keyboard input goes to the overlay, not to the controls it covers.
    overlay->setFocus();
}

void AppDelegate::removeOverlay()
{
    _overlayFade->fadeOut(DupScanProcessViewCtrl::shareProcessViewCtrl().view());
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The overlay is in no layout, so it has to follow the content's size by hand. The event is
    // passed on, and the content still handles its own resize.
    if (event->type() == QEvent::Resize && watched == contentView())
        DupScanProcessViewCtrl::shareProcessViewCtrl().view()->setGeometry(contentView()->rect());
    return QObject::eventFilter(watched, event);
}

void AppDelegate::showFolderBrowser()
{
    _window->show();
    _window->raise();
    _window->activateWindow();
}

// ------------------------------------------------------------ help, contact

void AppDelegate::showHelp(QObject *)
{
    // The help file is a resource inside the program, which an outside viewer cannot open, so a
    // copy in the cache folder is what gets opened.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString path = QDir(folder).filePath(kHelpFileName);
    // Copied once: an existing copy is left as it is.
    if (!QFile::exists(path) && QDir().mkpath(folder) && QFile::copy(kHelpResource, path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    platform::DesktopServices::instance().openFile(path);
}

void AppDelegate::contactUS(QObject *)
{
    // A page stored in the user settings replaces the built-in one.
    const QString page = QSettings().value(kContactPageKey, kDefaultContactPage).toString();
    platform::DesktopServices::instance().openWebPage(QUrl(page));
}

// ------------------------------------------------------- menu validation

void AppDelegate::connectMenuItem(QAction *item, Action action)
{
    // Held as a QPointer, so an item deleted elsewhere turns null here and
    // revalidateMenuItemsForKeyWindow() skips it. Its connection ends with it, so the captured
    // pointer is not used afterwards.
    _menuItems.emplace_back(item, action);
    connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
    item->setEnabled(validateAction(action));
}

bool AppDelegate::validateMenuItem(const QAction *item) const
{
    const auto entry = std::find_if(_menuItems.begin(), _menuItems.end(),
                                    [item](const auto &candidate) { return candidate.first == item; });
    // An item that was never connected is reported as not available.
    return entry != _menuItems.end() && validateAction(entry->second);
}

bool AppDelegate::validateAction(Action action) const
{
    // With no active window in the application the key window is null, which leaves only the
    // contact action available.
    return validateActionForKeyWindow(action, QApplication::activeWindow());
}

bool AppDelegate::validateActionForKeyWindow(Action action, const QWidget *keyWindow) const
{
    // Checked before the window test, so it stays available in front of any window. All other
    // actions need the main window to be the key window.
    if (action == &AppDelegate::contactUS)
        return true;
    // Also guards the tests below, which use the folder controller and so expect a set-up main
    // window.
    if (!_window || keyWindow != _window)
        return false;
    if (action == &AppDelegate::importFoldersFromFinder)
        return !isScaning();
    if (action == &AppDelegate::removeSelected)
        return !isScaning() && !_foldersControllers->selectionIndexes().empty();
    if (action == &AppDelegate::cleanFolders)
        return !isScaning() && countOfFolders() != 0;
    if (action == &AppDelegate::startScan)
        return canStartScan();
    // The store may not be emptied under a scan that reads it.
    if (action == &AppDelegate::forgetStoredSignatures)
        return _scanState == ScanState::Idle;
    // Actions without a rule of their own, such as showHelp, need nothing more than the main
    // window in front.
    return true;
}

void AppDelegate::revalidateMenuItems()
{
    revalidateMenuItemsForKeyWindow(QApplication::activeWindow());
}

void AppDelegate::revalidateMenuItemsForKeyWindow(const QWidget *keyWindow)
{
    for (const auto &[item, action] : _menuItems) {
        if (item)
            item->setEnabled(validateActionForKeyWindow(action, keyWindow));
    }
}

// ---------------------------------------------------------------- launch

// A removal the program did not live to complete is completed from the
// Trash's info files, so that it can be undone like any other.
void AppDelegate::completeInterruptedRemovals()
{
    QString error;
    const std::optional<int> completed = RemovalHistory::shared().completeInterrupted(&error);
    // No value means the attempt failed and the error text says why, while 0 means there was
    // nothing to complete and is not logged.
    if (!completed)
        platform::log(QStringLiteral("Removal history [%1] cannot be completed: %2")
                          .arg(RemovalJournal::defaultLocation(), error));
    else if (*completed != 0)
        platform::log(QStringLiteral("Removal history: completed %1 removal(s) cut short").arg(*completed));
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The delegates come first, as the views get their folders, selection and menus by asking
    // them.
    _folderListView->setDelegate(this);
    _folderBrowserView->setDelegate(this);
    setRecursive(false);
    // The level is 0 until here, so the setter's signal carries the engine's default to the bound
    // controls.
    setSimilarLevel(EngSimilarContext::kDefaultSimilarLevel);
    _folderListView->setAcceptDrops(true);
    _folderBrowserView->setAcceptDrops(true);
    // The key window decides which items are available.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::revalidateMenuItems);
    completeInterruptedRemovals();
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
