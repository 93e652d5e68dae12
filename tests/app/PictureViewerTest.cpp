// The window that shows one picture at its real size.
#include "app/PictureViewerWindow.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/ViewInput.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace ts = testsupport;

class PictureViewer : public ::testing::Test {
protected:
    // The check is an EXPECT because an ASSERT cannot stand in a function that returns a value;
    // the path is returned even when writing failed.
    QString writePicture(const char *name, int width, int height)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ts::writePicture(path.toStdString(), width, height, ts::Format::Png, ts::solid({0, 0, 255})));
        return path;
    }

    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which
    // goes with its files when the test ends.
    QTemporaryDir dir;
};

TEST_F(PictureViewer, OpensAtFullSizeZoomsByKeysAndWheelAndFits)
{
    // The QPointer turns null once the window is deleted, which is how the end of the test sees
    // that closing also destroys it.
    QPointer<PictureViewerWindow> window = PictureViewerWindow::open(writePicture("copy.png", 868, 600));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget *picture = window->widget();
    EXPECT_EQ(picture->size(), QSize(868, 600));

    // One step is a factor of 1.25: 868 by 600 becomes 1085 by 750. The two steps down then give
    // 0.8, and 868 × 0.8 = 694.4 is shown as 694.
    QTest::keyClick(window, Qt::Key_Plus);
    EXPECT_EQ(picture->size(), QSize(1085, 750));
    QTest::keyClick(window, Qt::Key_Minus);
    QTest::keyClick(window, Qt::Key_Minus);
    EXPECT_EQ(picture->size(), QSize(694, 480));

    const QPointF at(10, 10);
    // An angle delta of 240 is two wheel notches of 120, so the zoom goes from 0.8 through 1.0 to
    // 1.25.
    QWheelEvent up(at, window->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->viewport(), &up); // where the pointer is
    EXPECT_NEAR(window->zoom(), 1.25, 1e-9);

    window->resize(400, 300);
    QTest::keyClick(window, Qt::Key_F);
    // Read after the key, since fitting can take away scroll bars and so change the viewport's
    // size.
    const QSize room = window->viewport()->size();
    EXPECT_TRUE(picture->width() <= room.width() && picture->height() <= room.height());
    // Touching two edges, within the scroll bars it no longer needs.
    const double filled =
        std::max(double(picture->width()) / room.width(), double(picture->height()) / room.height());
    EXPECT_GT(filled, 0.9);
    QTest::keyClick(window, Qt::Key_1);
    EXPECT_EQ(picture->size(), QSize(868, 600));

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

// Escape and Ctrl+W close a viewer, as they close the other windows; the
// results window closes every viewer left.
TEST_F(PictureViewer, EscapeCtrlWAndCloseAllCloseIt)
{
    const QString path = writePicture("copy.png", 64, 48);
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        QPointer<PictureViewerWindow> window = PictureViewerWindow::open(path);
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window, key.key(), key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); })) << QKeySequence(key).toString().toStdString();
    }
    QPointer<PictureViewerWindow> first = PictureViewerWindow::open(path);
    QPointer<PictureViewerWindow> second = PictureViewerWindow::open(path);
    // Both must be open here, or the null checks below would pass without closeAll having closed
    // anything.
    ASSERT_TRUE(first && second);
    PictureViewerWindow::closeAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() && second.isNull(); }));
}

TEST_F(PictureViewer, AFileThatIsNoPictureOpensNothing)
{
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    // Asserted because a missing file could also open nothing, and the test would then pass
    // without any bytes being decoded.
    ASSERT_TRUE(ts::writeBytes(path.toStdString(), "not a picture"));
    EXPECT_EQ(PictureViewerWindow::open(path), nullptr);
}

} // namespace
