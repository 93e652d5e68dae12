// The backdrop, the removal progress sheet, the deletion warning and what
// closing the main window does.
#include "AppFixture.h"

#include "app/DupComfirmWndCtrl.h"
#include "app/DupProcessView.h"
#include "app/DupProgressWndCtrl.h"
#include "app/DupScanProcessViewCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace apptest {
namespace {

using Windows = AppFixture;

// Runs the program's own loop, in which the window's closing is noticed,
// until the program quits or, once `action` has had its effects, the test
// ends it.
constexpr int kEndedByTest = 7;

int runLoopAfter(const std::function<void()> &action, int endAfterMs)
{
    QTimer::singleShot(0, qApp, [action, endAfterMs] {
        action();
        QTimer::singleShot(endAfterMs, qApp, [] { QCoreApplication::exit(kEndedByTest); });
    });
    return QCoreApplication::exec();
}

TEST_F(Windows, ClosingTheMainWindowQuitsButHidingItDoesNot)
{
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    EXPECT_EQ(runLoopAfter([this] { window().hide(); }, 0), kEndedByTest);
    EXPECT_EQ(lastClosed.count(), 0);

    window().show();
    // Only a guard against a program that would not quit: it quits at once.
    constexpr int kGuardMs = 30000;
    EXPECT_EQ(runLoopAfter([this] { window().close(); }, kGuardMs), 0);
    EXPECT_EQ(lastClosed.count(), 1);
}

TEST(ProcessView, PaintsTranslucentBlackOnlyWhereAsked)
{
    DupProcessView backdrop;
    backdrop.resize(40, 30);
    QImage image(backdrop.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QRect asked(10, 5, 20, 10);
    backdrop.render(&image, asked.topLeft(), QRegion(asked), QWidget::RenderFlags());

    EXPECT_EQ(ts::pixelsDifferingFrom(image, image.rect(), Qt::white), asked.width() * asked.height());
    // Black at 0.8 over white leaves a fifth of the white.
    EXPECT_NEAR(image.pixelColor(asked.center()).red(), 51, 1);
}

TEST(ProgressWindow, RunsAsASheetAndTakesCancelOnce)
{
    QWidget host;
    ts::showAndWait(host);
    DupProgressWndCtrl &progress = DupProgressWndCtrl::shareProgressWndCtrl();
    progress.setPercent(0);
    progress.setCancelled(false);
    progress.beginSheetForWindow(&host);
    QWidget *sheet = progress.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->parentWidget(), &host);
    EXPECT_TRUE(sheet->isModal());

    progress.setPercent(42.5f);
    EXPECT_EQ(sheet->findChild<QProgressBar *>("progress")->value(), 43);

    auto *cancel = sheet->findChild<QPushButton *>("cancelButton");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(progress.cancelled());
    // The sheet stays until the removal has stopped and ends it.
    EXPECT_TRUE(sheet->isVisible());
    progress.endSheet();
    EXPECT_FALSE(sheet->isVisible());
}

TEST(ScanOverlay, BarHasNoLengthUntilTheTotalIsKnownThenTellsDoneOfTotal)
{
    DupScanProcessViewCtrl &overlay = DupScanProcessViewCtrl::shareProcessViewCtrl();
    QWidget *view = overlay.view();
    view->resize(600, 400);
    auto *bar = view->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    ASSERT_NE(bar, nullptr);

    overlay.setProcessCount(5, 0);
    EXPECT_EQ(bar->maximum(), 0) << "a bar of unknown length";
    EXPECT_FALSE(bar->isTextVisible());

    overlay.setProcessCount(3, 8);
    EXPECT_TRUE(bar->isTextVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("3 of 8"));
    const QImage partly = bar->grab().toImage();
    overlay.setProcessCount(8, 8);
    const QImage full = bar->grab().toImage();
    // Away from the text in the middle: filled near the start at 3 of 8, and
    // near the end only once every file is done.
    const int middle = partly.height() / 2;
    const QPoint nearStart(partly.width() / 8, middle);
    const QPoint nearEnd(partly.width() * 7 / 8, middle);
    EXPECT_EQ(partly.pixel(nearStart), full.pixel(nearStart));
    EXPECT_NE(partly.pixel(nearEnd), full.pixel(nearEnd));
    EXPECT_EQ(full.pixel(nearEnd), full.pixel(nearStart));

    // Files added while the scan runs: more done than counted.
    overlay.setProcessCount(10, 8);
    EXPECT_EQ(overlay.processTotal(), 10u);
    EXPECT_EQ(bar->text(), QStringLiteral("10 of 10"));
    overlay.setProcessCount(0, 0);
}

// The desktop's alert, with the list of what a scan passed over behind its
// details button.
TEST(Alert, ShowsTheMessageAsGivenAndTheDetailsOnRequest)
{
    QWidget host;
    ts::showAndWait(host);
    QString shownText, shownInformative, shownDetails;
    QTimer::singleShot(0, &host, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        shownText = box->text();
        shownInformative = box->informativeText();
        shownDetails = box->detailedText();
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
    });
    MessageBoxAlertPresenter().runInformationalAlert(&host, QStringLiteral("No similar pictures were found."),
                                                     QStringLiteral("1 picture was scanned; no two are alike."),
                                                     QStringLiteral("1 folder could not be scanned:\n\n/gone — no such folder"));
    EXPECT_EQ(shownText, QStringLiteral("No similar pictures were found."));
    EXPECT_EQ(shownInformative, QStringLiteral("1 picture was scanned; no two are alike."));
    EXPECT_EQ(shownDetails, QStringLiteral("1 folder could not be scanned:\n\n/gone — no such folder"));
}

class DeletionWarning : public ::testing::Test {
protected:
    Identity identity;
    DupComfirmWndCtrl &warning = DupComfirmWndCtrl::shareComfirmWndCtrl();
};

TEST_F(DeletionWarning, SilencedForGoodOnceItsSwitchIsUnchecked)
{
    QSettings().remove("com.showmeagain");
    // First run: nothing stored, so the warning shows.
    EXPECT_TRUE(DupComfirmWndCtrl::showMeAgainSetting());
    warning.showWindow();
    QWidget *window = warning.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *showAgain = window->findChild<QCheckBox *>("showMeAgain");
    EXPECT_TRUE(showAgain->isChecked());

    QTest::mouseClick(showAgain, Qt::LeftButton);
    // Kept at once, before OK, and still kept when the close box ends it.
    EXPECT_FALSE(DupComfirmWndCtrl::showMeAgainSetting());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(warning.showMeAgain());

    // As the next start of the program reads it: from the settings file.
    QFile stored(QSettings().fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("com.showmeagain=true"));
}

TEST_F(DeletionWarning, OkClosesTheWindowAndChangesNothingElse)
{
    QSettings().remove("com.showmeagain");
    warning.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(warning.window()));
    QTest::mouseClick(warning.window()->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(warning.window()->isVisible());
    EXPECT_TRUE(DupComfirmWndCtrl::showMeAgainSetting());
}

} // namespace
} // namespace apptest
