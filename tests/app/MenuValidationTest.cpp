// Which menu items are available, by key window and by the controller's state.
#include "AppFixture.h"

#include "app/FolderArrayController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace apptest {
namespace {

// Puts the main window into a given state and checks which menu actions are then enabled. A table
// of cases feeds one parameterized test, which adds the folders, then sets the selection, the
// scanning flag and the focus, and finally compares the expected answer with both the action and
// the app's own validation. A separate test covers the moment after an alert, when a foreign
// window still has the focus but the main window's rules must already apply.
enum class Key { MainWindow, OtherWindow };

struct MenuCase {
    const char *name;
    const char *item; // object name in the main window layout
    Key key;
    bool scanning;
    int folders;
    // Selects row 0, so a case that sets this needs at least one folder.
    bool selected;
    bool enabled;
};

class MenuValidation : public AppFixture, public ::testing::WithParamInterface<MenuCase> {
protected:
    QWidget otherWindow;
};

TEST_P(MenuValidation, ItemEnabledAsTheKeyWindowAndStateSay)
{
    const MenuCase &c = GetParam();
    for (int i = 0; i < c.folders; ++i) {
        const std::string name = "f" + std::to_string(i);
        std::filesystem::create_directories(dir.file(name));
        dropFolders({QString::fromStdString(dir.file(name))});
    }
    if (c.selected)
        layout.foldersControllers().setSelectionIndexes({0});
    // Sets the flag without starting a scan, so the state cannot change while the item is being
    // checked.
    app().setIsScaning(c.scanning);
    if (c.key == Key::OtherWindow) {
        ts::showAndWait(otherWindow);
        otherWindow.activateWindow();
        // The window system grants activation some time after the request; without the wait the
        // main window could still be the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
    }

    const auto *item = window().findChild<QAction *>(QString::fromLatin1(c.item));
    ASSERT_NE(item, nullptr);
    // The action's present state and the rule asked directly must agree, so a correct rule that
    // never reached the action still fails.
    EXPECT_EQ(item->isEnabled(), c.enabled);
    EXPECT_EQ(app().validateMenuItem(item), c.enabled);
    app().setIsScaning(false);
}

constexpr auto Main = Key::MainWindow;
constexpr auto Other = Key::OtherWindow;

// Neighbouring rows differ in one condition where possible: removal is tried with a selection,
// without one and during a scan. The name becomes part of the test's name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuValidation,
    ::testing::Values(
        MenuCase{"ImportWhenIdle", "actionImportFolders", Main, false, 0, false, true},
        MenuCase{"ImportWhileScanning", "actionImportFolders", Main, true, 0, false, false},
        MenuCase{"RemoveWithASelection", "actionRemoveSelected", Main, false, 2, true, true},
        MenuCase{"RemoveWithoutSelection", "actionRemoveSelected", Main, false, 2, false, false},
        MenuCase{"RemoveWhileScanning", "actionRemoveSelected", Main, true, 2, true, false},
        MenuCase{"ClearWithFolders", "actionCleanFolders", Main, false, 1, false, true},
        MenuCase{"ClearWithoutFolders", "actionCleanFolders", Main, false, 0, false, false},
        MenuCase{"ClearWhileScanning", "actionCleanFolders", Main, true, 1, false, false},
        MenuCase{"ForgetSignaturesWhenIdle", "actionForgetStoredSignatures", Main, false, 0, false, true},
        MenuCase{"NoForgetSignaturesWhileScanning", "actionForgetStoredSignatures", Main, true, 0, false, false},
        MenuCase{"NoForgetSignaturesFromAnotherWindow", "actionForgetStoredSignatures", Other, false, 0, false, false},
        MenuCase{"HelpEvenWhileScanning", "actionShowHelp", Main, true, 0, false, true},
        MenuCase{"ContactEvenWhileScanning", "actionContactUs", Main, true, 0, false, true},
        MenuCase{"ContactFromAnotherWindow", "actionContactUs", Other, false, 0, false, true},
        MenuCase{"NoHelpFromAnotherWindow", "actionShowHelp", Other, false, 0, false, false},
        MenuCase{"NoImportFromAnotherWindow", "actionImportFolders", Other, false, 0, false, false},
        MenuCase{"NoRemoveFromAnotherWindow", "actionRemoveSelected", Other, false, 2, true, false},
        MenuCase{"NoClearFromAnotherWindow", "actionCleanFolders", Other, false, 1, false, false},
        MenuCase{"ScanWithFolders", "actionStartScan", Main, false, 1, false, true},
        MenuCase{"NoScanWithoutFolders", "actionStartScan", Main, false, 0, false, false},
        MenuCase{"NoScanWhileScanning", "actionStartScan", Main, true, 1, false, false},
        MenuCase{"NoScanFromAnotherWindow", "actionStartScan", Other, false, 1, false, false}),
    [](const auto &instance) { return std::string(instance.param.name); });

// The desktop hands the focus back to the main window some time after an
// alert over it closes; here another window keeps it, as the alert would.
class MenuAfterAlert : public AppFixture {
protected:
    QWidget stillActive;
};

TEST_F(MenuAfterAlert, FileMenuFollowsTheMainWindowsRulesAsSoonAsTheAlertCloses)
{
    // An ASSERT inside the lambda leaves only the lambda, which is why the active window is
    // compared again in the test body.
    alerts.whileShown = [this] {
        ts::showAndWait(stillActive);
        stillActive.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stillActive));
    };
    app().startScan(nullptr); // no folders: nothing found
    // Both conditions matter: the alert must have been shown, and the scan must be over, since
    // importing is disabled while one runs.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts.shown.empty() && !app().isScaning(); }));
    ASSERT_EQ(QApplication::activeWindow(), &stillActive);

    auto *addFolders = window().findChild<QAction *>(QStringLiteral("actionImportFolders"));
    auto *clear = window().findChild<QAction *>(QStringLiteral("actionCleanFolders"));
    EXPECT_TRUE(addFolders->isEnabled());
    EXPECT_FALSE(clear->isEnabled()) << "no folders to clear";
    // Emitted by hand, as an opening menu would do, so whatever is connected to it must also leave
    // the item enabled.
    emit ui().fileMenu->aboutToShow();
    EXPECT_TRUE(addFolders->isEnabled());
}

} // namespace
} // namespace apptest
