// What the user hears when the desktop refuses to open something.
#include "platform/DesktopServices.h"

#include <QDesktopServices>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Accepts every address and does nothing with it. QDesktopServices calls the slot by its name,
// which needs Q_OBJECT and a QUrl parameter.
class Handler : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

class DesktopFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::DesktopServices::setFailureReporter([this](const QString &message) { told.append(message); });
    }
    // The reporter captures this fixture, so it must be taken back before the fixture is
    // destroyed.
    void TearDown() override { platform::DesktopServices::setFailureReporter({}); }

    QStringList told;
};

TEST_F(DesktopFailures, ARefusedHandOffIsToldOnceAndAnAcceptedOneIsNot)
{
    Handler handler;
    // Addresses of this scheme now go to the handler instead of the desktop, so the accepted case
    // needs no installed application.
    QDesktopServices::setUrlHandler(QStringLiteral("dupfindertest"), &handler, "open");
    platform::DesktopServices::instance().openWebPage(QUrl(QStringLiteral("dupfindertest:page")));
    EXPECT_TRUE(told.isEmpty());

    // No desktop opens a page without an address.
    platform::DesktopServices::instance().openWebPage(QUrl());
    // Stops the test here unless there is exactly one message, because the next line reads
    // told[0].
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("No application could open"))) << told[0].toStdString();
    QDesktopServices::unsetUrlHandler(QStringLiteral("dupfindertest"));
}

} // namespace

#include "DesktopServicesTest.moc"
