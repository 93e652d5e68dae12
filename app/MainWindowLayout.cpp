/*
 * Builds the main window and joins its widgets to the application controller. The constructor sets
 * up the widgets, hands them to the controller, connects menus and bindings, and only then reports
 * that launching has finished. From there, state travels both ways by signals: widgets call the
 * controller's setters, and its change signals update the widgets. The secondary windows are made
 * when first asked for and reused afterwards.
 */
#include "MainWindowLayout.h"

#include "AlertPresenter.h"
#include "DupSimilarImagesBrowserWndCtrl.h"
#include "ExcludedFoldersWindow.h"
#include "NotDuplicatesCommands.h"
#include "PreferredFoldersWindow.h"
#include "RecentlyRemovedWindow.h"
#include "RemovalHistory.h"
#include "SimilarityLevelBinding.h"

#include "platform/DesktopServices.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Made at the first call and kept until the program ends, since the layout passes on a reference
// to it and does not own it.
MessageBoxAlertPresenter &desktopAlerts()
{
    static MessageBoxAlertPresenter alerts;
    return alerts;
}

// Said over whichever window the user is in, without waiting: a refusal
// can come back from the desktop after the request has returned.
void showDesktopFailure(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok,
                                QApplication::activeWindow());
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

MainWindowLayout::MainWindowLayout()
    : MainWindowLayout(DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl(), desktopAlerts())
{
}

MainWindowLayout::MainWindowLayout(SimilarImagesBrowsing &browser, AlertPresenter &alerts)
    : _window(std::make_unique<QMainWindow>()), _ui(std::make_unique<Ui::MainWindow>()),
      _appDelegate(browser, alerts)
{
    // Comes before the connecting steps, which reach the widgets and actions through _ui; until
    // setupUi() has run, those pointers lead nowhere.
    _ui->setupUi(_window.get());
    _ui->folderStrip->setDocumentView(_ui->folderBrowserView);
    connectOutlets();
    connectMenuItems();
    bindControls();
    // Launching follows the connections, so that a change signal sent during it already finds its
    // receivers.
    _appDelegate.applicationDidFinishLaunching();
    platform::DesktopServices::setFailureReporter(showDesktopFailure);
    browser.setAppDelegate(&_appDelegate);
}

// Defined here because the unique_ptr to Ui::MainWindow needs the complete type to delete it.
// Members go in reverse order of declaration, so the controller is destroyed before the window and
// its widgets.
MainWindowLayout::~MainWindowLayout() = default;

void MainWindowLayout::connectOutlets()
{
    // The array controller edits the folder list held by the application controller, which in turn
    // gets the array controller below: each knows the other, and neither owns it.
    _foldersControllers.setContent(&_appDelegate);
    _appDelegate.setWindow(_window.get());
    _appDelegate.setFolderListView(_ui->folderListView);
    _appDelegate.setFolderBrowserView(_ui->folderBrowserView);
    _appDelegate.setFoldersControllers(&_foldersControllers);
}

void MainWindowLayout::connectMenuItems()
{
    _appDelegate.connectMenuItem(_ui->actionImportFolders, &AppDelegate::importFoldersFromFinder);
    _appDelegate.connectMenuItem(_ui->actionRemoveSelected, &AppDelegate::removeSelected);
    _appDelegate.connectMenuItem(_ui->actionCleanFolders, &AppDelegate::cleanFolders);
    _appDelegate.connectMenuItem(_ui->actionStartScan, &AppDelegate::startScan);
    _appDelegate.connectMenuItem(_ui->actionShowHelp, &AppDelegate::showHelp);
    _appDelegate.connectMenuItem(_ui->actionContactUs, &AppDelegate::contactUS);
    _appDelegate.connectMenuItem(_ui->actionForgetStoredSignatures, &AppDelegate::forgetStoredSignatures);
    QAction *remember = _ui->actionRememberSignatures;
    // Set before toggled is connected, so that the starting state is not sent back to the
    // controller as if the user had changed it.
    remember->setChecked(_appDelegate.remembersSignatures());
    QObject::connect(remember, &QAction::toggled, &_appDelegate, &AppDelegate::setRemembersSignatures);
    // Together with the connection above this makes a circle, but it comes to rest: setChecked()
    // emits toggled only when the state really changes.
    QObject::connect(&_appDelegate, &AppDelegate::remembersSignaturesChanged, remember, &QAction::setChecked);
    addForgetNotDuplicates();
    // Quit takes the same way as closing the window, through its close event, rather than ending
    // the application directly.
    QObject::connect(_ui->actionQuit, &QAction::triggered, _window.get(), &QWidget::close);
    QObject::connect(_ui->actionRecentlyRemoved, &QAction::triggered, _window.get(), [this] { showRecentlyRemoved(); });
    QObject::connect(_ui->actionPreferredFolders, &QAction::triggered, _window.get(), [this] { showPreferredFolders(); });
    QObject::connect(_ui->actionExcludedFolders, &QAction::triggered, _window.get(), [this] { showExcludedFolders(); });
    // A menu of the main window opens only while it is the key window, even
    // when the desktop has not yet told so after an alert.
    for (QMenu *menu : {_ui->fileMenu, _ui->helpMenu})
        QObject::connect(menu, &QMenu::aboutToShow, &_appDelegate,
                         [this] { _appDelegate.revalidateMenuItemsForKeyWindow(_window.get()); });
    QPushButton *start = _ui->startButton;
    QObject::connect(start, &QPushButton::clicked, &_appDelegate, [this, start] { _appDelegate.startScan(start); });
}

// Beside Forget Stored Signatures: once every group was told apart, no
// results window is left to offer it.
void MainWindowLayout::addForgetNotDuplicates()
{
    // Only the forget command is taken from this object. It needs the store's location and a
    // window for its questions; the group functions return null because the main window has no
    // results to act on, and a changed memory has nothing to redraw here.
    const auto noGroup = [] { return std::shared_ptr<EngSimilarImages>(); };
    auto *commands = new NotDuplicatesCommands(
        {noGroup, noGroup, [this] { return _appDelegate.signatureStoreLocation(); },
         [this] { return _window.get(); }, [] {}},
        _window.get());
    QAction *forget = commands->forget();
    const QList<QAction *> items = _ui->fileMenu->actions();
    // Inserts before the item that follows Forget Stored Signatures. If that one is last, value()
    // is out of range and returns null, and insertAction() then appends: with five items and the
    // command at index 4, value(5) is null.
    _ui->fileMenu->insertAction(items.value(items.indexOf(_ui->actionForgetStoredSignatures) + 1), forget);
    QObject::connect(&_appDelegate, &AppDelegate::isScaningChanged, forget,
                     [forget](bool scanning) { forget->setEnabled(!scanning); });
}

void MainWindowLayout::showRecentlyRemoved()
{
    // The QPointer becomes null if the window is deleted, so a new one is made then; otherwise the
    // existing one is shown again.
    if (!_recentlyRemoved)
        _recentlyRemoved = new RecentlyRemovedWindow(RemovalHistory::shared(), _window.get());
    // The window may have been made long before, so its contents are read again on each showing.
    // Raising and activating bring it forward when it is already open.
    _recentlyRemoved->reloadData();
    _recentlyRemoved->show();
    _recentlyRemoved->raise();
    _recentlyRemoved->activateWindow();
}

void MainWindowLayout::showPreferredFolders()
{
    if (!_preferredFolders) {
        // Connected only when the window is made; connecting at each showing would reload the
        // tiles several times for one change.
        _preferredFolders = new PreferredFoldersWindow(_window.get());
        // The tiles' marks follow.
        QObject::connect(_preferredFolders, &PreferredFoldersWindow::preferredFoldersChanged, &_appDelegate,
                         &AppDelegate::reloadData);
    }
    _preferredFolders->reloadData();
    _preferredFolders->show();
    _preferredFolders->raise();
    _preferredFolders->activateWindow();
}

void MainWindowLayout::showExcludedFolders()
{
    if (!_excludedFolders)
        _excludedFolders = new ExcludedFoldersWindow(_window.get());
    _excludedFolders->reloadData();
    _excludedFolders->show();
    _excludedFolders->raise();
    _excludedFolders->activateWindow();
}

void MainWindowLayout::bindControls()
{
    QCheckBox *recursive = _ui->recursiveSwitch;
    QObject::connect(recursive, &QCheckBox::toggled, &_appDelegate, &AppDelegate::setRecursive);
    QObject::connect(&_appDelegate, &AppDelegate::recursiveChanged, recursive, &QCheckBox::setChecked);
    // The strip takes the place of the drop hint once there are folders.
    const auto followFolders = [this, recursive] {
        recursive->setEnabled(_appDelegate.showRecursive());
        _ui->folderStrip->setVisible(_appDelegate.showRecursive());
    };
    QObject::connect(&_appDelegate, &AppDelegate::showRecursiveChanged, recursive, followFolders);
    // The signal tells only of later changes, so the rule is applied once by hand for the starting
    // state.
    followFolders();

    // As the menu item: nothing to scan without folders, and the overlay
    // covers the button during a scan, but its mnemonic still reaches it.
    QPushButton *start = _ui->startButton;
    const auto followScanRule = [this, start] { start->setEnabled(_appDelegate.canStartScan()); };
    QObject::connect(&_appDelegate, &AppDelegate::isScaningChanged, start, followScanRule);
    QObject::connect(&_appDelegate, &AppDelegate::showRecursiveChanged, start, followScanRule);
    // Called once here for the same reason: neither signal need come before the user first sees
    // the button.
    followScanRule();

    new SimilarityLevelBinding(_appDelegate, _ui->levelSlider, _ui->levelField);
}
