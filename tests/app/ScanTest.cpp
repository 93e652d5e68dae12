// A scan from the start button to the browser or the alert, watched through
// the overlay's text, and cancelled from the overlay.
#include "AppFixture.h"

#include "app/DupScanProcessViewCtrl.h"
#include "app/GroupingChoice.h"
#include "app/ExcludedFolders.h"
#include "app/SubfolderExclusion.h"
#include "engine/EngFolderExclusions.h"
#include "engine/EngSimilarContext.h"
#include "views/DupFolderBrowserView.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>

#include <set>

#include <functional>
#include <numeric>

namespace apptest {
namespace {

// The upper bound for one wait, not a fixed delay: the QTRY macros return as soon as their
// condition holds, so only a scan that never ends costs the whole minute.
constexpr int kScanTimeoutMs = 60000;

// The one overlay controller that every test here watches. ScanAtQuit goes on listening to it
// after its window is destroyed, so a connection made here has to be bounded by a context object
// or be disconnected by hand.
DupScanProcessViewCtrl &overlay()
{
    return DupScanProcessViewCtrl::shareProcessViewCtrl();
}

// Looked up by object name on each call, so it yields null when the overlay's view has no such
// child.
QPushButton *cancelButton()
{
    return overlay().view()->findChild<QPushButton *>(QStringLiteral("cancelButton"));
}

// The 64-bit zero handed in as the start value sets the type of the whole sum; a plain 0 would
// make the accumulation run in int.
std::uint64_t picturesIn(const EngSimilarResult::Groups &groups)
{
    return std::accumulate(groups.begin(), groups.end(), std::uint64_t(0),
                           [](std::uint64_t sum, const auto &group) { return sum + group->numberOfImages(); });
}

// Runs a scan through the real window and keeps the overlay's texts in the order they came. Tests
// drop folders first, since the start button is disabled without any, then call startAndWait and
// read the recorded alerts, browser calls and texts.
class Scan : public AppFixture {
protected:
    // Every text the overlay showed, repeats left out.
    QStringList tipsShown;

    // The base fixture is set up first, then the recorder is connected. The connection has no
    // context object and the lambda holds this fixture, so TearDown must cut it; otherwise the
    // next test's scan would append to a list that is gone.
    void SetUp() override
    {
        AppFixture::SetUp();
        tipsConnection = QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged,
                                          [this](const QString &tips) {
                                              // Only a text equal to the one just before it is
                                              // dropped. One that comes back after a different
                                              // text is recorded again, so the list still shows
                                              // the order of changes.
                                              if (tipsShown.isEmpty() || tipsShown.last() != tips)
                                                  tipsShown.append(tips);
                                          });
    }
    void TearDown() override { QObject::disconnect(tipsConnection); }

    // A scan signals isScaningChanged twice, true at its start and false at its end, so two
    // signals mean it is over. The spy is made before the click so that the first is not missed,
    // and anew on each call so that an earlier scan's signals do not count. On a timeout the macro
    // leaves this helper only; the test itself carries on.
    void startAndWait()
    {
        QSignalSpy done(&app(), &AppDelegate::isScaningChanged);
        QTest::mouseClick(ui().startButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 2, kScanTimeoutMs);
    }

    QMetaObject::Connection tipsConnection;
};

TEST_F(Scan, FindingAGroupHandsEveryGroupToTheBrowserAndHidesTheWindow)
{
    // Three copies of one picture and one unlike them, four files in all.
    dropFolders({pictureFolder(dir, "pictures", 3, 1)});
    bool overlayCovered = false;
    // Checked from within a progress report because the overlay is hidden again once the scan is
    // over. Its geometry is compared with the content view's own rectangle, so it must start at
    // the origin and fill the whole view.
    QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged, &app(), [&] {
        if (app().isScaning() && overlay().processTips().endsWith(QLatin1String("scanned...")))
            overlayCovered = overlay().view()->isVisible() && overlay().view()->geometry() == ui().contentView->rect();
    });
    QSignalSpy scanning(&app(), &AppDelegate::isScaningChanged);
    startAndWait();

    EXPECT_EQ(scanning.at(0).at(0).toBool(), true);
    EXPECT_EQ(scanning.at(1).at(0).toBool(), false);
    EXPECT_TRUE(overlayCovered);
    // The waiting text and then one text for each of the four pictures.
    ASSERT_EQ(tipsShown.size(), 5);
    EXPECT_EQ(tipsShown[0], QStringLiteral("Waiting..."));
    // How many were similar by then depends on the order the folder lists its files.
    for (int examined = 1; examined <= 4; ++examined)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2] similar pictures? found among the %1 scanned\\.\\.\\.$")
                                           .arg(examined))
                        .match(tipsShown[examined])
                        .hasMatch())
            << tipsShown[examined].toStdString();
    // Copies beyond the first are what counts as similar: three copies give 3 - 1 = 2, which is
    // also the upper end of the range allowed above. By the last picture the listing order no
    // longer matters, so this text can be exact.
    EXPECT_EQ(tipsShown[4], QStringLiteral("2 similar pictures found among the 4 scanned..."));
    ASSERT_EQ(browser.calls.size(), 1u);
    ASSERT_EQ(browser.problems.size(), 1u);
    EXPECT_TRUE(browser.problems[0].isEmpty()) << "nothing passed over";
    EXPECT_EQ(browser.scanned, std::vector<std::uint64_t>{4});
    EXPECT_EQ(browser.summaries, (std::vector<ScanSummary>{{4, 0, false}}));
    const EngSimilarResult::Groups &groups = browser.calls[0];
    EXPECT_EQ(groups.size(), 2u); // the three copies, and the picture alone
    EXPECT_EQ(picturesIn(groups), 4u);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_FALSE(window().isVisible());
    // Polled rather than checked once, as the overlay may still be on screen when the end of the
    // scan is signalled.
    QTRY_VERIFY(!overlay().view()->isVisible());
}

TEST_F(Scan, RememberedSignaturesServeTheNextScanUntilForgottenOrSwitchedOff)
{
    auto *remember = window().findChild<QAction *>(QStringLiteral("actionRememberSignatures"));
    auto *forget = window().findChild<QAction *>(QStringLiteral("actionForgetStoredSignatures"));
    ASSERT_TRUE(remember && forget);
    EXPECT_TRUE(remember->isChecked());
    // Three pictures with no copies, so each scan ends in an alert and the window stays usable for
    // the next one.
    dropFolders({pictureFolder(dir, "distinct", 0, 3)});
    startAndWait();
    // Held across the scans so that the later checks can tell whether the context still uses this
    // same store, and can read its counter after each scan.
    const std::shared_ptr<EngSignatureStore> store = app().similarContext()->signatureStore();
    ASSERT_NE(store, nullptr);
    startAndWait();
    EXPECT_EQ(store->reusedRecords(), 3u);

    forget->trigger();
    startAndWait();
    // The counter speaks of the latest scan: it was 3 after the second, and with the store emptied
    // the third finds nothing to reuse.
    EXPECT_EQ(store->reusedRecords(), 0u);

    // Switching off writes the setting at once, but the context drops its store only when the next
    // scan starts.
    remember->trigger();
    EXPECT_FALSE(QSettings().value(QStringLiteral("rememberSignatures")).toBool());
    EXPECT_EQ(app().similarContext()->signatureStore(), store) << "until the next scan starts";
    startAndWait();
    EXPECT_EQ(app().similarContext()->signatureStore(), nullptr);
    // Switched on again because settings outlive the test, and later ones would otherwise scan
    // without a store.
    remember->trigger();
    EXPECT_TRUE(app().remembersSignatures());
    // Every scan found the same; the one served from the store says so, and
    // forgetting says what it freed.
    ASSERT_EQ(alerts.shown.size(), 5u);
    // The five alerts in order are the first scan, the second served from the store, the
    // forgetting, the scan after it, and the scan without a store. The last two must read like the
    // first, with no remembered pictures mentioned.
    EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("3 pictures were scanned; no two are alike."));
    EXPECT_EQ(alerts.shown[1].informativeText,
              QStringLiteral("3 pictures were scanned (3 remembered); no two are alike."));
    EXPECT_EQ(alerts.shown[2].message, QStringLiteral("The stored signatures were forgotten."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)?[KMG]?i?B of disk space freed; the next scan reads "
                                                  "every picture again\\.$"))
                    .match(alerts.shown[2].informativeText)
                    .hasMatch())
        << alerts.shown[2].informativeText.toStdString();
    EXPECT_EQ(alerts.shown[3].informativeText, alerts.shown[0].informativeText);
    EXPECT_EQ(alerts.shown[4].informativeText, alerts.shown[0].informativeText);
}

// Pictures in a sub-folder only, scanned without sub-folders: the alert
// says where they are; a picture too large to sign says its size is why.
TEST_F(Scan, NothingFoundSaysWhyWhenTheReasonIsKnown)
{
    const QString outer = QString::fromStdString(dir.file("outer"));
    // Both pictures go one level down, so the dropped folder itself holds none and a scan without
    // sub-folders finds nothing.
    pictureFolder(dir, "outer/inner", 2, 0);
    dropFolders({outer});
    startAndWait();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].informativeText,
              QStringLiteral("No pictures were found in the folders, which hold sub-folders: turn on Include "
                             "sub-folders to scan those too."));

    const QString wide = QString::fromStdString(dir.file("wide/panorama.png"));
    std::filesystem::create_directories(dir.file("wide"));
    // Only the width is over the limit: 12000 is more than 10000, while the height of 100 is far
    // below it. One side too long is enough to be refused.
    ts::writePicture(wide.toStdString(), 12000, 100, ts::Format::Png, ts::blocks(3, 50));
    // Empties the list first, so the second scan covers the wide picture's folder alone and its
    // alert is not mixed with the first folder's.
    app().cleanFolders(nullptr);
    dropFolders({QString::fromStdString(dir.file("wide"))});
    startAndWait();
    ASSERT_EQ(alerts.shown.size(), 2u);
    const QString reason = QStringLiteral(" — picture too large (12000×100, at most 10000×10000)");
    // Only the end is compared, since the details open with other text before the line for this
    // file.
    EXPECT_TRUE(alerts.shown[1].details.endsWith(wide + reason)) << alerts.shown[1].details.toStdString();
}

// Read from the settings when a scan starts, and only then.
TEST_F(Scan, EveryScanGroupsAsTheSettingsSayWhenItStarts)
{
    dropFolders({pictureFolder(dir, "distinct", 0, 2)});
    for (const auto grouping : {GroupingChoice::Grouping::AsFound, GroupingChoice::Grouping::WholePhotos}) {
        GroupingChoice::setGrouping(grouping);
        startAndWait();
        EXPECT_EQ(app().similarContext()->grouping(), grouping);
    }
    // Changed after the last scan has ended: the context must keep WholePhotos, the value it read
    // when that scan started.
    GroupingChoice::setGrouping(GroupingChoice::Grouping::AsFound);
    EXPECT_EQ(app().similarContext()->grouping(), GroupingChoice::Grouping::WholePhotos);
    EXPECT_EQ(alerts.shown.size(), 2u);
    // Put back by hand, because the setting would otherwise stay at AsFound for the tests that
    // follow.
    GroupingChoice::setGrouping(GroupingChoice::Grouping::WholePhotos);
}

TEST_F(Scan, FindingNothingAlertsWithTheCountAndKeepsTheWindow)
{
    dropFolders({pictureFolder(dir, "distinct", 0, 3)});
    startAndWait();

    // A picture without a match reaches the browser only alongside a real group. Here all three
    // stand alone, so the browser is not called and the window is not hidden.
    EXPECT_TRUE(browser.calls.empty());
    EXPECT_EQ(alerts.shown, (std::vector<Alert>{{"No similar pictures were found.",
                                                 "3 pictures were scanned; no two are alike."}}));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(tipsShown.last(), QStringLiteral("0 similar pictures found among the 3 scanned..."));
}

TEST_F(Scan, TheBarCountsEveryPictureFileExaminedOutOfTheTotal)
{
    // Two copies, two distinct pictures and the broken file below make five files to examine, of
    // which four can be read.
    const QString folder = pictureFolder(dir, "pictures", 2, 2);
    ts::writeBytes((std::filesystem::path(folder.toStdString()) / "broken.png").string(), "not a picture");
    dropFolders({folder});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;
    // Stored so that it can be cut after the scan: the lambda writes to a local list, and without
    // a context object nothing else would end the connection.
    const QMetaObject::Connection counting = QObject::connect(
        &overlay(), &DupScanProcessViewCtrl::processCountChanged,
        [&](std::uint64_t done, std::uint64_t total) {
            // The overlay's first loading resets it once more.
            if (counts.empty() || counts.back() != std::pair(done, total))
                counts.emplace_back(done, total);
        });
    startAndWait();
    QObject::disconnect(counting);

    // From the reset at the start to one report per file, the broken one too.
    ASSERT_EQ(counts.size(), 6u);
    for (std::uint64_t report = 0; report < counts.size(); ++report) {
        // The position in the list equals the number of files done, 0 for the reset and then 1 to
        // 5, so a skipped or doubled step fails here.
        EXPECT_EQ(counts[report].first, report);
        // Whether the count beside the scan was over by then is the machine's
        // business; what it counted is not.
        if (report == 0)
            EXPECT_EQ(counts[report].second, 0u);
        else
            EXPECT_TRUE(counts[report].second == 0 || counts[report].second == 5) << counts[report].second;
    }
    // The broken file moves the bar to 5 but is left out of the text, which ends at 4. The two
    // copies count as one similar picture.
    EXPECT_EQ(tipsShown.last(), QStringLiteral("1 similar picture found among the 4 scanned..."));
}

// A picture that cannot be read and a folder gone since it was added.
class ScanProblemsTold : public Scan {
protected:
    QString gone, broken;

    // The second folder has to exist while it is dropped and is deleted only afterwards, so the
    // scan is what finds it missing. With 0 copies the two distinct pictures lead to the alert;
    // with 2 copies there is a group and the browser opens.
    void dropFoldersWithProblems(int copies)
    {
        const QString folder = pictureFolder(dir, "pictures", copies, 2);
        broken = folder + QStringLiteral("/broken.png");
        ts::writeBytes(broken.toStdString(), "not a picture");
        gone = QString::fromStdString(dir.file("gone"));
        std::filesystem::create_directories(gone.toStdString());
        dropFolders({folder, gone});
        std::filesystem::remove(gone.toStdString());
    }

    // Valid only after dropFoldersWithProblems has filled both paths. The heading names the
    // picture first, while the list below starts with the folder. Both paths go into a single arg
    // call, so a percent sign in the first is not taken for a place marker.
    QString expectedDetails() const
    {
        return QStringLiteral("1 picture could not be read, 1 folder could not be scanned:\n\n%1 — no such folder\n"
                              "%2 — not a picture")
            .arg(gone, broken);
    }
};

TEST_F(ScanProblemsTold, NothingFoundAlertsWithTheListInItsDetails)
{
    dropFoldersWithProblems(0);
    startAndWait();
    EXPECT_EQ(alerts.shown, (std::vector<Alert>{{"No similar pictures were found.",
                                                 "2 pictures were scanned; no two are alike.",
                                                 expectedDetails()}}));
}

TEST_F(ScanProblemsTold, TheBrowserIsToldWithTheGroups)
{
    dropFoldersWithProblems(2);
    startAndWait();
    ASSERT_EQ(browser.calls.size(), 1u);
    ASSERT_EQ(browser.problems.size(), 1u);
    // The same text as in the alert's details, so both ways of ending a scan report problems
    // alike.
    EXPECT_EQ(browser.problems[0].detailedText(), expectedDetails());

}

// A library whose NAS index and hidden cache hold copies of its picture:
// the patterns are set in File › Excluded Folders…, as the user would.
class ExcludedFoldersScan : public Scan {
protected:
    QString library, index, cache;

    void SetUp() override
    {
        Scan::SetUp();
        // The settings outlive each test: every one starts from the defaults.
        for (const QString &pattern : ExcludedFolders::patterns())
            ExcludedFolders::removePattern(pattern);
        ExcludedFolders::setIncludesHidden(false);
        // One copy0.png and one distinct picture. With the duplicates put into the two sub-folders
        // below, four pictures lie under the library, and what is excluded decides whether
        // copy0.png has a match.
        library = pictureFolder(dir, "library", 1, 1);
        index = library + QStringLiteral("/@eaDir");
        cache = library + QStringLiteral("/.cache");
        for (const QString &folder : {index, cache}) {
            std::filesystem::create_directories(folder.toStdString());
            std::filesystem::copy_file((library + QStringLiteral("/copy0.png")).toStdString(),
                                       (folder + QStringLiteral("/copy0.png")).toStdString());
        }
        dropFolders({library});
        // Both excluded folders lie below the library, so without sub-folders switched on they
        // would be passed over for that reason alone and the tests would prove nothing.
        ui().recursiveSwitch->setChecked(true);
        // Opens the dialog whose widgets dialogChild looks up under the main window, so this has
        // to come before any such lookup.
        ui().actionExcludedFolders->trigger();
    }
    template <typename Widget> Widget *dialogChild(const char *name)
    {
        auto *child = window().findChild<Widget *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void addPattern(const QString &pattern)
    {
        dialogChild<QLineEdit>("patternEdit")->setText(pattern);
        QTest::mouseClick(dialogChild<QPushButton>("addButton"), Qt::LeftButton);
    }
};

TEST_F(ExcludedFoldersScan, APatternThatDoesNotParseIsRefusedWithTheReason)
{
    addPattern(QStringLiteral("*/[eaDir"));
    EXPECT_EQ(dialogChild<QLabel>("patternError")->text(), QStringLiteral("Not added: a [ is never closed by a ]."));
    // A refused pattern must reach neither the visible list nor the stored settings, and the typed
    // text stays.
    EXPECT_EQ(dialogChild<QListWidget>("excludedPatterns")->count(), 0);
    EXPECT_EQ(dialogChild<QLineEdit>("patternEdit")->text(), QStringLiteral("*/[eaDir")) << "left to be corrected";
    EXPECT_TRUE(ExcludedFolders::patterns().isEmpty());
}

TEST_F(ExcludedFoldersScan, TheExcludedSubFoldersAreNotScannedAndTheReportSaysSo)
{
    // Two separate rules are at work: this pattern leaves out the index, and the default for
    // hidden folders leaves out the cache. Only the library's own two pictures remain, hence no
    // match.
    addPattern(QStringLiteral("*/@eaDir/*"));
    EXPECT_EQ(dialogChild<QListWidget>("excludedPatterns")->count(), 1);
    EXPECT_FALSE(dialogChild<QCheckBox>("includeHiddenSwitch")->isChecked()) << "hidden folders are left out by default";
    startAndWait();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("2 pictures were scanned; no two are alike."));
    const QString details = alerts.shown[0].details;
    EXPECT_TRUE(details.startsWith(QStringLiteral("2 folders excluded:\n\n"))) << details.toStdString();
    for (const QString &folder : {index, cache})
        EXPECT_TRUE(details.contains(folder + QStringLiteral(" — excluded from the scan"))) << details.toStdString();

    // With hidden folders scanned, the cache's copy is found and the index still passed over.
    dialogChild<QCheckBox>("includeHiddenSwitch")->setChecked(true);
    startAndWait();
    ASSERT_EQ(browser.calls.size(), 1u);
    ASSERT_EQ(browser.scanned.size(), 1u);
    // The library's two pictures and the cache's copy. That copy matches copy0.png, so this time
    // the browser is called instead of an alert shown.
    EXPECT_EQ(browser.scanned[0], 3u);
    EXPECT_EQ(browser.problems[0].summaryLine(), QStringLiteral("1 folder excluded"));
}

void forgetExcludedPatterns()
{
    for (const QString &pattern : ExcludedFolders::patterns())
        ExcludedFolders::removePattern(pattern);
}

// Chosen from a folder tile's menu, as the user would: the chooser opens at
// the tile's folder; a folder outside it is refused with the reason, and the
// chosen sub-folder's copy is not scanned, the report counting the folder
// passed over. Both names hold pattern characters, which match as themselves.
TEST_F(Scan, ASubFolderExcludedFromItsTilesMenuIsNotScannedAndTheReportCountsIt)
{
    // Cleared at the start and again at the end, since stored patterns would carry over from and
    // into other tests.
    forgetExcludedPatterns();
    ExcludedFolders::setIncludesHidden(false);
    // Read as a pattern, [2021] would stand for a single character and the folder's path would not
    // match itself, so the exclusion works only if the brackets are taken literally.
    const QString library = pictureFolder(dir, "library [2021]", 1, 1);
    const QString old = library + QStringLiteral("/old*");
    std::filesystem::create_directories(old.toStdString());
    std::filesystem::copy_file((library + QStringLiteral("/copy0.png")).toStdString(),
                               (old + QStringLiteral("/copy0.png")).toStdString());
    dropFolders({library});
    ui().recursiveSwitch->setChecked(true);
    // Goes the whole way from the tile to the closed dialog. The assertions inside leave only this
    // lambda, so the checks after each call still run.
    const auto chooseFromTheTilesMenu = [this, &library](const QString &chosen) {
        DupFolderBrowserView &strip = *ui().folderBrowserView;
        const platform::Rect tile = strip.rectForFolderAtIndex(0);
        ts::rightClick(strip, {tile.minX() + tile.width() / 2, tile.minY() + tile.height() / 2});
        QMenu *menu = ts::popUpMenu();
        ASSERT_NE(menu, nullptr);
        QAction *command = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Exclude a Sub-folder…"))
                command = action;
        ASSERT_NE(command, nullptr);
        // Clicks the middle of the entry's own rectangle, so the menu handles it as a real choice
        // instead of the action being triggered directly.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
        auto *chooser = window().findChild<QFileDialog *>(QStringLiteral("excludeSubfolderDialog"));
        ASSERT_NE(chooser, nullptr);
        QTRY_VERIFY(chooser->isVisible());
        EXPECT_EQ(chooser->directory().absolutePath(), library);
        chooser->selectFile(chosen);
        // Turns null once the dialog is deleted. Waiting for that keeps the next call's lookup by
        // name from finding this old chooser.
        const QPointer<QFileDialog> closing(chooser);
        // QFileDialog declares accept as protected while QDialog has it public, hence the cast.
        // The function is virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(chooser)->accept(); // as the Exclude button does
        QTRY_VERIFY(!closing);
    };

    // The test directory is the parent of the library, so it is a real folder but not one below
    // the tile's.
    const QString outside = QString::fromStdString(dir.path());
    chooseFromTheTilesMenu(outside);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], (Alert{"The folder was not excluded.", outside + " is not inside " + library + "."}));
    EXPECT_TRUE(ExcludedFolders::patterns().isEmpty());

    chooseFromTheTilesMenu(old);
    EXPECT_EQ(ExcludedFolders::patterns().size(), 1);
    startAndWait();
    ASSERT_EQ(alerts.shown.size(), 2u);
    // The copy in the excluded folder would have been a third picture and a match for copy0.png.
    EXPECT_EQ(alerts.shown[1].informativeText, QStringLiteral("2 pictures were scanned; no two are alike."));
    EXPECT_EQ(alerts.shown[1].details,
              QStringLiteral("1 folder excluded:\n\n") + old + QStringLiteral(" — excluded from the scan"));
    forgetExcludedPatterns();
}

// Only a folder below the tile's, however its path is written, and only once.
TEST(SubfolderExclusionRule, OnlyAFolderBelowTheTilesFolderJoinsThePatternsOnce)
{
    Identity identity;
    forgetExcludedPatterns();
    const QString folder = QStringLiteral("/p/lib");
    const struct {
        const char *chosen;
        const char *refusal; // none when excluded
    } cases[] = {
        {"/p/lib/", "/p/lib is the folder itself: remove its tile to scan it no more."},
        {"/p/library", "/p/library is not inside /p/lib."},
        {"/p/lib/a/../../other", "/p/other is not inside /p/lib."},
        {"/p/lib/raw//2020", nullptr},
        {"/p/lib/raw/2020", "the pattern is in the list already"},
    };
    // The order matters: the fourth case stores /p/lib/raw/2020 with its double slash reduced, and
    // the fifth is refused because of it. /p/library shares the leading letters of /p/lib without
    // being inside it, and the path with two steps up comes out as /p/other before it is judged.
    for (const auto &c : cases) {
        const std::optional<QString> refusal = SubfolderExclusion::exclude(folder, QString::fromUtf8(c.chosen));
        EXPECT_EQ(refusal.value_or(QString()), QString::fromUtf8(c.refusal ? c.refusal : "")) << c.chosen;
    }
    EXPECT_EQ(ExcludedFolders::patterns(), QStringList{QStringLiteral("/p/lib/raw/2020")});
    forgetExcludedPatterns();
}

TEST_F(Scan, TheScanButtonAndItsMenuItemWaitForAFolder)
{
    auto *scanItem = window().findChild<QAction *>(QStringLiteral("actionStartScan"));
    ASSERT_NE(scanItem, nullptr);
    QPushButton *button = ui().startButton;
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(scanItem->isEnabled());
    QSignalSpy scanning(&app(), &AppDelegate::isScaningChanged);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&window(), Qt::Key_R, Qt::ControlModifier);
    // Handles whatever the click or the shortcut may have queued, so that the count of zero below
    // is not merely taken too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(scanning.count(), 0);

    dropFolders({pictureFolder(dir, "distinct", 0, 2)});
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(scanItem->isEnabled());
    // The same shortcut that did nothing on the empty list now runs a full scan, seen as its start
    // and end signals.
    QTest::keyClick(&window(), Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(button->isEnabled());

    window().findChild<QAction *>(QStringLiteral("actionCleanFolders"))->trigger();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(scanItem->isEnabled());
}

// The controller itself still scans an empty list, as the button did before.
TEST_F(Scan, AnEmptyFolderListAlertsWithNoPictures)
{
    QSignalSpy done(&app(), &AppDelegate::isScaningChanged);
    // Calls the controller directly, because the button is disabled while there are no folders.
    app().startScan(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 2, kScanTimeoutMs);
    EXPECT_EQ(alerts.shown, (std::vector<Alert>{{"No similar pictures were found.",
                                                 "No pictures were found in the folders."}}));
}

TEST_F(Scan, ALevelStillBeingTypedCountsAndIsReadAgainForTheNextScan)
{
    dropFolders({pictureFolder(dir, "distinct", 0, 1)});
    startAndWait();
    // Kept to show below that the next scan runs on the same context, only with a new level.
    const std::shared_ptr<EngSimilarContext> engine = app().similarContext();
    EXPECT_EQ(engine->similarLevel(), EngSimilarContext::kDefaultSimilarLevel);

    QLineEdit *field = ui().levelField;
    field->setFocus();
    field->selectAll();
    // No Enter is sent and the focus does not leave the field, so the edit is still unfinished
    // when the scan starts.
    QTest::keyClicks(field, QStringLiteral("0.85"));
    ASSERT_TRUE(field->hasFocus());
    // As a keyboard shortcut would: the focus stays in the field.
    QSignalSpy done(&app(), &AppDelegate::isScaningChanged);
    app().startScan(nullptr);
    // Checked straight after the call, before waiting: the level is already set when startScan
    // returns.
    EXPECT_DOUBLE_EQ(engine->similarLevel(), 0.85);
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 2, kScanTimeoutMs);
    EXPECT_EQ(app().similarContext(), engine);
}

TEST_F(Scan, ASecondPressBeforeTheScanShowsStartsNothing)
{
    dropFolders({pictureFolder(dir, "distinct", 0, 20)});
    // Each scan reports its first picture once, so this counts the scans that really ran. Had the
    // second click started one, the total would be 3 instead of 2.
    int firstPictureReports = 0;
    QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged, &app(), [&](const QString &tips) {
        firstPictureReports += tips.endsWith(QLatin1String(" among the 1 scanned...")) ? 1 : 0;
    });
    // Two clicks handled in one go, before the engine's start report arrives.
    QSignalSpy done(&app(), &AppDelegate::isScaningChanged);
    // Both calls run back to back without returning to the event loop, so nothing queued by the
    // first is handled before the second.
    ui().startButton->click();
    ui().startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 2, kScanTimeoutMs);
    // A scan started afterwards is the second and last one to report.
    ui().startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 4, kScanTimeoutMs);
    EXPECT_EQ(firstPictureReports, 2);
    EXPECT_EQ(alerts.shown.size(), 2u);
}

// Builds the window by hand rather than through the fixture, because it has to be destroyed in the
// middle of the test. The browser and the alerts are declared before it, as it is constructed with
// them.
TEST(ScanAtQuit, QuittingDuringAScanEndsItBeforeTheWindowGoes)
{
    Identity identity;
    ts::TempDir dir;
    RecordingBrowser browser;
    RecordingAlerts alerts;
    auto layout = std::make_unique<MainWindowLayout>(browser, alerts);
    AppDelegate &app = layout->appDelegate();
    app.dragFolders({pictureFolder(dir, "many", 300, 0)});
    int reports = 0;
    // Counts the reports the scan still makes once the controller is gone.
    const QMetaObject::Connection counting =
        QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged,
                         [&](const QString &tips) { reports += tips.endsWith(QLatin1String("scanned...")) ? 1 : 0; });
    app.startScan(nullptr);
    // Three reports show that the scan is well under way, with most of the 300 pictures still to
    // come when the window goes.
    QTRY_VERIFY(reports >= 3);
    // A weak pointer, so the test does not keep the context alive itself; it expires when the last
    // owner lets go, which is the sign that the scan has ended.
    const std::weak_ptr<EngSimilarContext> engine = app.similarContext();

    layout.reset();
    const int reportsAtQuit = reports;
    QTRY_VERIFY_WITH_TIMEOUT(engine.expired(), kScanTimeoutMs);
    QObject::disconnect(counting);
    // Not one report may come between the destruction of the window and the end of the context,
    // nor may a result be delivered.
    EXPECT_EQ(reports, reportsAtQuit);
    EXPECT_TRUE(browser.calls.empty());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(Scan, OverlayFollowsTheWindowSize)
{
    dropFolders({pictureFolder(dir, "pictures", 2, 0)});
    const QSize before = ui().contentView->size();
    // Resizes while the overlay is up, once per progress report, so the overlay has to follow
    // changes made after it was first laid out.
    QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged, &app(), [&](const QString &tips) {
        if (tips.endsWith(QLatin1String("scanned...")))
            window().resize(window().width() + 100, window().height() + 60);
    });
    startAndWait();
    QTRY_VERIFY(ui().contentView->size() != before);
    QTRY_COMPARE(overlay().view()->geometry(), ui().contentView->rect());
}

// Cancel pressed on the overlay after `atReport` progress reports (0: as
// soon as the overlay appears, before any picture was examined).
struct CancelCase {
    const char *name;
    int atReport;
};

// Adds the parameter to the existing fixture, which is not a parameterized one itself.
class ScanCancel : public Scan, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(ScanCancel, StopsWithinOnePictureAndHandlesThePartialResult)
{
    constexpr int kPictures = 300;
    dropFolders({pictureFolder(dir, "many", kPictures, 0)});
    int reports = 0;
    const auto pressCancel = [] { QTest::mouseClick(cancelButton(), Qt::LeftButton); };
    QObject::connect(&overlay(), &DupScanProcessViewCtrl::processTipsChanged, &app(), [&](const QString &tips) {
        // Only progress texts raise the counter, as the first condition is tested before it. It is
        // raised before the comparison and so starts at 1, which means that an atReport of 0 never
        // matches here and needs the event filter below.
        if (tips.endsWith(QLatin1String("scanned...")) && ++reports == GetParam().atReport)
            pressCancel();
    });
    struct OnShow : QObject {
        std::function<void()> action;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                action();
            // False lets the show event go on to the overlay, which still has to appear.
            return false;
        }
    } onShow;
    if (GetParam().atReport == 0) {
        onShow.action = pressCancel;
        overlay().view()->installEventFilter(&onShow);
    }
    startAndWait();
    // The overlay is shared with other tests while the filter is a local object, so it is taken
    // off before the test ends.
    overlay().view()->removeEventFilter(&onShow);

    EXPECT_TRUE(overlay().cancelProcess());
    // One more report is allowed, for the picture already being examined when Cancel was pressed:
    // at most 4 for a cancel at the third, at most 1 for a cancel on show.
    EXPECT_LE(reports, GetParam().atReport + 1);
    const qsizetype examined = reports;
    // All 300 pictures are copies of one another, so any two examined already form a group for the
    // browser. With none or one there can be no match, and the alert words these two cases
    // differently.
    if (examined >= 2) {
        ASSERT_EQ(browser.calls.size(), 1u);
        // Every picture reported as examined must be in the partial result, none lost and none
        // added.
        EXPECT_EQ(picturesIn(browser.calls[0]), std::uint64_t(examined));
        // The results say they are partial.
        ASSERT_EQ(browser.summaries.size(), 1u);
        EXPECT_TRUE(browser.summaries[0].cancelled);
    } else {
        EXPECT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].informativeText,
                  examined == 0 ? QStringLiteral("The scan was cancelled before any picture was scanned.")
                                : QStringLiteral("The scan was cancelled after 1 picture; no two of them are alike."));
    }
}

// The two cases take the two ways of pressing Cancel, from the show event and from a progress
// report. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Moments, ScanCancel,
                         ::testing::Values(CancelCase{"BeforeTheFirstPicture", 0},
                                           CancelCase{"AfterThreePictures", 3}),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
} // namespace apptest
