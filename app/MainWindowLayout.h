#pragma once

#include "app/AppDelegate.h"
#include "app/FolderArrayController.h"

#include <QPointer>

#include <memory>

namespace Ui {
class MainWindow;
}
class QMainWindow;
class ExcludedFoldersWindow;
class PreferredFoldersWindow;
class RecentlyRemovedWindow;

// The main window as its layout describes it, with what the layout makes
// besides: the application controller and the folder list's array
// controller. Connects the outlets, the menu items and the bindings, then
// tells the controller that the application has finished launching.
class MainWindowLayout {
public:
    // Neither is owned; both outlive the layout.
    MainWindowLayout(SimilarImagesBrowsing &browser, AlertPresenter &alerts);
    // With the results browser and the desktop's alerts.
    MainWindowLayout();
    ~MainWindowLayout();
    MainWindowLayout(const MainWindowLayout &) = delete;
    MainWindowLayout &operator=(const MainWindowLayout &) = delete;

    QMainWindow &window() { return *_window; }
    const Ui::MainWindow &ui() const { return *_ui; }
    AppDelegate &appDelegate() { return _appDelegate; }
    FolderArrayController &foldersControllers() { return _foldersControllers; }
    // File › Recently Removed…, over the main window.
    void showRecentlyRemoved();
    // File › Preferred Folders…, over the main window.
    void showPreferredFolders();
    // File › Excluded Folders…, over the main window.
    void showExcludedFolders();

private:
    void connectOutlets();
    void connectMenuItems();
    void addForgetNotDuplicates();
    void bindControls();

    std::unique_ptr<QMainWindow> _window;
    std::unique_ptr<Ui::MainWindow> _ui;
    FolderArrayController _foldersControllers;
    AppDelegate _appDelegate;
    QPointer<RecentlyRemovedWindow> _recentlyRemoved;   // a child of the window
    QPointer<PreferredFoldersWindow> _preferredFolders; // a child of the window
    QPointer<ExcludedFoldersWindow> _excludedFolders;   // a child of the window
};
