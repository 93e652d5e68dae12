// The folder list as the user fills and empties it, and the controls bound
// to the controller's properties.
#include "AppFixture.h"

#include "app/FolderArrayController.h"
#include "app/KeepChoices.h"
#include "engine/EngSimilarContext.h"
#include "views/DupFolderBrowserView.h"

#include "tests/support/RecordingDesktop.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <cmath>
#include <map>

namespace apptest {
namespace {

// Gives the tests three empty folders, a, b and c, beside each other. Nothing is added to the
// folder list here; each test drops the ones it needs.
class FolderList : public AppFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, so that the application is set up before the folders are
        // made.
        AppFixture::SetUp();
        for (const char *name : {"a", "b", "c"}) {
            std::filesystem::create_directories(std::filesystem::path(dir.path()) / name);
            folder[name] = QString::fromStdString(dir.file(name));
        }
    }

    // Clicks the middle of the tile, using the rectangle the strip itself reports. The index must
    // be that of a tile that exists.
    void clickTile(int index)
    {
        DupFolderBrowserView &strip = *ui().folderBrowserView;
        const platform::Rect tile = strip.rectForFolderAtIndex(index);
        ts::click(strip, {tile.minX() + tile.width() / 2, tile.minY() + tile.height() / 2});
    }

    // Full paths by short name. Looking up a name that is not there adds an empty path instead of
    // failing, so keep to a, b and c.
    std::map<std::string, QString> folder;
};

// The tile's menu marks a folder preferred, by its path in the settings, and
// unmarks it; the best-copy rule ranks its pictures first.
TEST_F(FolderList, PreferPicturesHereIsKeptByPath)
{
    // The preference is kept in the settings, so it is cleared before the first look at the menu.
    KeepChoices::setPreferredFolder(folder["b"], false);
    ASSERT_TRUE(dropFolders({folder["a"], folder["b"]}).dropAccepted);
    DupFolderBrowserView &strip = *ui().folderBrowserView;
    // The tile's menu item, made for the folder at the index.
    const auto preferItem = [&](int index) -> QAction * {
        for (QAction *action : app().folderBrowserView_actionsForItemAtIndex(&strip, index))
            if (action->objectName() == QStringLiteral("actionPreferPicturesHere"))
                return action;
        return nullptr;
    };
    // Whether the tile's menu item shows the folder preferred.
    const auto shownPreferred = [&](int index) { return preferItem(index)->isChecked(); };

    QAction *prefer = preferItem(1);
    ASSERT_NE(prefer, nullptr);
    EXPECT_FALSE(prefer->isChecked());
    prefer->trigger();
    EXPECT_TRUE(KeepChoices::isPreferredFolder(folder["b"]));
    EXPECT_FALSE(KeepChoices::isPreferredFolder(folder["a"]));
    EXPECT_TRUE(app().folderBrowserView_isPreferredAtIndex(&strip, 1));
    // The picture does not exist: the rule goes by the path alone.
    EXPECT_TRUE(KeepChoices::bestCopy().isInPreferredFolder(folder["b"] + QStringLiteral("/x.jpg")));
    EXPECT_TRUE(shownPreferred(1));
    EXPECT_FALSE(shownPreferred(0));
    // Two folders were dropped, so index 2 is one past the last tile.
    EXPECT_EQ(preferItem(2), nullptr);

    prefer = preferItem(1);
    prefer->trigger();
    EXPECT_FALSE(KeepChoices::isPreferredFolder(folder["b"]));
    EXPECT_FALSE(shownPreferred(1));
}

// File › Preferred Folders… lists every folder the settings remember,
// preferred and protected, a tile or not, and forgets the ones selected in
// either list, then all; the tiles' marks follow.
TEST_F(FolderList, PreferredFoldersListsAndForgetsThemTileOrNot)
{
    // Both remembered lists are emptied first, because the counts below are exact.
    for (const QString &preferred : KeepChoices::preferredFolders())
        KeepChoices::setPreferredFolder(preferred, false);
    for (const QString &isProtected : KeepChoices::protectedFolders())
        KeepChoices::setProtectedFolder(isProtected, false);
    // Only a becomes a tile. The settings then hold a and c as preferred and a and b as protected,
    // so the dialog has to list folders that no tile shows.
    ASSERT_TRUE(dropFolders({folder["a"]}).dropAccepted);
    KeepChoices::setPreferredFolder(folder["a"], true);
    KeepChoices::setPreferredFolder(folder["c"], true);
    KeepChoices::setProtectedFolder(folder["a"], true);
    KeepChoices::setProtectedFolder(folder["b"], true);
    ui().actionPreferredFolders->trigger();
    auto *list = window().findChild<QListWidget *>(QStringLiteral("preferredFolders"));
    auto *protectedList = window().findChild<QListWidget *>(QStringLiteral("protectedFolders"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(protectedList, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), folder["a"]);
    EXPECT_EQ(list->item(1)->text(), folder["c"]);
    ASSERT_EQ(protectedList->count(), 2);
    EXPECT_TRUE(app().folderBrowserView_isProtectedAtIndex(ui().folderBrowserView, 0));

    // Row 0 is folder a in both lists, and one press of the button handles both selections. That
    // leaves c preferred and b protected.
    list->item(0)->setSelected(true);
    protectedList->item(0)->setSelected(true);
    QTest::mouseClick(window().findChild<QPushButton *>(QStringLiteral("forgetButton")), Qt::LeftButton);
    EXPECT_EQ(KeepChoices::preferredFolders(), QStringList{folder["c"]});
    EXPECT_EQ(KeepChoices::protectedFolders(), QStringList{folder["b"]});
    EXPECT_FALSE(app().folderBrowserView_isPreferredAtIndex(ui().folderBrowserView, 0));
    EXPECT_FALSE(app().folderBrowserView_isProtectedAtIndex(ui().folderBrowserView, 0));
    // Nothing is selected for this button, which empties both lists.
    QTest::mouseClick(window().findChild<QPushButton *>(QStringLiteral("forgetAllButton")), Qt::LeftButton);
    EXPECT_TRUE(KeepChoices::preferredFolders().isEmpty());
    EXPECT_TRUE(KeepChoices::protectedFolders().isEmpty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(protectedList->count(), 0);
}

TEST_F(FolderList, TheChooserAddsSeveralFoldersInOneGo)
{
    app().importFoldersFromFinder(nullptr);
    auto *panel = window().findChild<QFileDialog *>();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(dir.path()));
    auto *list = panel->findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // The file dialog reads the folder in the background, so its rows are not there at once.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 3; }));
    for (int i = 0; i < 3; ++i) {
        const QModelIndex row = list->model()->index(i, 0, list->rootIndex());
        // The row to leave out is found by name, since the order of rows is the dialog's. The
        // Select flag adds to the selection, so a and c end up chosen together.
        if (row.data().toString() != QStringLiteral("b"))
            list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // accept() is protected in QFileDialog, but it is a slot and can be called by name.
    QMetaObject::invokeMethod(panel, "accept"); // as the Choose button does
    QStringList added = app().folders(); // in the dialog's order
    added.sort();
    EXPECT_EQ(added, (QStringList{folder["a"], folder["c"]}));
}

TEST_F(FolderList, AFolderTilesMenuShowsTheFolderAndRemovesIt)
{
    ts::RecordingDesktop desktop;
    dropFolders({folder["a"], folder["b"]});
    DupFolderBrowserView &strip = *ui().folderBrowserView;
    const platform::Rect tile = strip.rectForFolderAtIndex(1);
    // An expectation and not an assert, because the lambda returns a value. Without a menu it
    // gives an empty list, which the comparison of titles catches before an index is used. The
    // menu is closed before its actions are triggered.
    const auto menuOnTile = [&] {
        ts::rightClick(strip, {tile.minX() + tile.width() / 2, tile.minY() + tile.height() / 2});
        QMenu *menu = ts::popUpMenu();
        EXPECT_NE(menu, nullptr);
        const QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
        ts::closePopUp();
        return actions;
    };
    QList<QAction *> actions = menuOnTile();
    QStringList titles;
    for (const QAction *action : actions)
        titles.append(action->text());
    // The order matters below, where the actions are picked by index: 0 removes and 1 shows the
    // folder.
    ASSERT_EQ(titles, (QStringList{"Remove", "Show in File Manager", "Prefer Pictures Here", "Protect Pictures Here",
                                   "Exclude a Sub-folder…"}));
    // The right click has also selected the tile under it.
    EXPECT_EQ(layout.foldersControllers().selectionIndexes(), platform::IndexSet{1});

    actions[1]->trigger();
    EXPECT_EQ(desktop.revealed, QStringList{folder["b"]});
    actions = menuOnTile();
    actions[0]->trigger();
    EXPECT_EQ(app().folders(), QStringList{folder["a"]});
}

TEST_F(FolderList, StartsEmptyWithTheLaunchSettings)
{
    EXPECT_TRUE(app().folders().isEmpty());
    EXPECT_FALSE(app().recursive());
    EXPECT_FALSE(ui().recursiveSwitch->isChecked());
    EXPECT_FALSE(ui().recursiveSwitch->isEnabled());
    // Exactly the widened single-precision value, not the two decimals shown.
    EXPECT_EQ(app().similarLevel(), EngSimilarContext::kDefaultSimilarLevel);
    // The field rounds and the slider counts hundredths: 0.7 in single precision is about
    // 0.69999999, shown as 0.70 and 70.
    EXPECT_EQ(ui().levelField->text(), QStringLiteral("0.70"));
    EXPECT_EQ(ui().levelSlider->value(), 70);
}

TEST_F(FolderList, DropsAppendInDragOrderAndKeepRepeats)
{
    // The signal comes once for a drop, not once for a folder: two drops bring three folders and
    // two signals.
    QSignalSpy reread(&app(), &AppDelegate::showRecursiveChanged);
    EXPECT_TRUE(dropFolders({folder["a"], folder["b"]}).dropAccepted);
    ts::dragAndDrop(*ui().folderBrowserView, *ts::uriList({QUrl::fromLocalFile(folder["a"]).toEncoded()}));

    EXPECT_EQ(app().folders(), (QStringList{folder["a"], folder["b"], folder["a"]}));
    EXPECT_EQ(ui().folderBrowserView->numberOfFloders(), 3u);
    EXPECT_EQ(reread.count(), 2);
    EXPECT_TRUE(app().showRecursive());
    EXPECT_TRUE(ui().recursiveSwitch->isEnabled());
}

TEST_F(FolderList, DropsWhileScanningAreIgnored)
{
    // The flag is set by hand, so no scan runs, and it is put back before the fixture is taken
    // down.
    app().setIsScaning(true);
    QSignalSpy reread(&app(), &AppDelegate::showRecursiveChanged);
    dropFolders({folder["a"]});
    EXPECT_TRUE(app().folders().isEmpty());
    EXPECT_EQ(reread.count(), 0);
    app().setIsScaning(false);
}

TEST_F(FolderList, DeleteRemovesTheSelectedTilesOnly)
{
    dropFolders({folder["a"], folder["b"], folder["c"]});
    clickTile(1);
    ASSERT_EQ(layout.foldersControllers().selectionIndexes(), (platform::IndexSet{1}));

    QTest::keyClick(&window(), Qt::Key_Delete);
    EXPECT_EQ(app().folders(), (QStringList{folder["a"], folder["c"]}));
    // The selection does not move on to a neighbouring tile, so a second Delete would have nothing
    // to remove.
    EXPECT_TRUE(layout.foldersControllers().selectionIndexes().empty());
    EXPECT_EQ(ui().folderBrowserView->numberOfFloders(), 2u);
}

TEST_F(FolderList, SelectionFollowsTheFoldersThatRemain)
{
    dropFolders({folder["a"], folder["b"], folder["c"]});
    // With a and c selected, a and b are removed. The selection of a goes with it, while c moves
    // from index 2 to 0 and stays selected.
    layout.foldersControllers().setSelectionIndexes({0, 2});
    layout.foldersControllers().removeObjectsAtArrangedObjectIndexes({0, 1});
    EXPECT_EQ(app().folders(), (QStringList{folder["c"]}));
    EXPECT_EQ(layout.foldersControllers().selectionIndexes(), (platform::IndexSet{0}));
}

TEST_F(FolderList, RemovingTheLastFolderDisablesTheSubfolderSwitch)
{
    dropFolders({folder["a"]});
    clickTile(0);
    QSignalSpy reread(&app(), &AppDelegate::showRecursiveChanged);
    QTest::keyClick(&window(), Qt::Key_Delete);

    EXPECT_TRUE(app().folders().isEmpty());
    EXPECT_EQ(reread.count(), 1);
    EXPECT_FALSE(app().showRecursive());
    EXPECT_FALSE(ui().recursiveSwitch->isEnabled());
}

TEST_F(FolderList, ClearEmptiesTheList)
{
    dropFolders({folder["a"], folder["b"]});
    // This key needs no selection, unlike Delete alone.
    QTest::keyClick(&window(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(app().folders().isEmpty());
    EXPECT_FALSE(ui().recursiveSwitch->isEnabled());
}

TEST_F(FolderList, SubfolderSwitchAndPropertyFollowEachOther)
{
    dropFolders({folder["a"]});
    QTest::mouseClick(ui().recursiveSwitch, Qt::LeftButton);
    EXPECT_TRUE(app().recursive());
    // The other direction: the property is changed in code and the switch follows.
    app().setRecursive(false);
    EXPECT_FALSE(ui().recursiveSwitch->isChecked());
}

TEST_F(FolderList, SliderSetsTheLevelInHundredths)
{
    ui().levelSlider->setFocus();
    // A page step is five hundredths, so 70 becomes 75 and the level 0.75.
    QTest::keyClick(ui().levelSlider, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(app().similarLevel(), 0.75);
    EXPECT_EQ(ui().levelField->text(), QStringLiteral("0.75"));
}

// `name` becomes part of the test's name, so it may hold letters and digits only. `level` and
// `shown` are what the controller and the field hold after Return.
struct LevelEdit {
    const char *name;
    const char *typed;
    double level;
    const char *shown;
};

// FolderList is already a test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second test base.
class LevelField : public FolderList, public ::testing::WithParamInterface<LevelEdit> {};

TEST_P(LevelField, ReturnCommitsTheTypedLevel)
{
    QLineEdit *field = ui().levelField;
    field->setFocus();
    field->selectAll();
    // The field is emptied first, so the typed text replaces the old level. For the empty case
    // nothing is typed, and Return meets an empty field.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromLatin1(GetParam().typed));
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_DOUBLE_EQ(app().similarLevel(), GetParam().level);
    EXPECT_EQ(field->text(), QString::fromLatin1(GetParam().shown));
    // Rounded, not cut off: the default level times 100 is about 69.999999, which a plain
    // conversion to int would turn into 69.
    EXPECT_EQ(ui().levelSlider->value(), int(std::lround(GetParam().level * 100)));
}

// An empty field is not taken as zero: it gets the level it had, and 0.70 is shown again. Too
// large a value is brought down to the limit, 1.5 to 1.
INSTANTIATE_TEST_SUITE_P(
    Edits, LevelField,
    ::testing::Values(LevelEdit{"InRange", "0.9", 0.9, "0.90"},
                      LevelEdit{"Zero", "0", 0, "0.00"},
                      LevelEdit{"EmptiedKeepsTheLevel", "", EngSimilarContext::kDefaultSimilarLevel, "0.70"},
                      LevelEdit{"AboveOneIsClamped", "1.5", 1, "1.00"}),
    [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
} // namespace apptest
