// The help document copied once to the cache and opened; the contact page.
#include "AppFixture.h"

#include "tests/support/RecordingDesktop.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace apptest {
namespace {

// Triggers the Help menu's actions by object name and reads from a recording desktop what would
// have been opened. Both tests first clear what an earlier run may have left, a cached file or a
// setting, because either would change the outcome.
class HelpAndContact : public AppFixture {
protected:
    void trigger(const char *item) { window().findChild<QAction *>(QString::fromLatin1(item))->trigger(); }

    static QString helpCopy()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("help.pdf");
    }

    ts::RecordingDesktop desktop;
};

TEST_F(HelpAndContact, HelpIsCopiedOnceThenOpened)
{
    // With an old copy in place nothing would be copied, and the first half would test nothing.
    QFile::remove(helpCopy());
    trigger("actionShowHelp");
    QFile copy(helpCopy());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().startsWith("%PDF"));
    copy.close();
    EXPECT_EQ(desktop.opened, QStringList{helpCopy()});

    // A copy already there is opened as it is.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Not a PDF on purpose: a second copying would overwrite these bytes and show up below.
    copy.write("kept");
    copy.close();
    trigger("actionShowHelp");
    EXPECT_EQ(ts::readBytes(helpCopy().toStdString()), "kept");
    EXPECT_EQ(desktop.opened, (QStringList{helpCopy(), helpCopy()}));
}

TEST_F(HelpAndContact, ContactOpensThePageTheSettingNames)
{
    // With no setting, a built-in https page is expected.
    QSettings().remove("contactPage");
    trigger("actionContactUs");
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(desktop.opened[0].startsWith("https://"));

    QSettings().setValue("contactPage", "https://example.org/dupfinder/contact");
    trigger("actionContactUs");
    EXPECT_EQ(desktop.opened.last(), QStringLiteral("https://example.org/dupfinder/contact"));
    // Removed again so that later tests do not find this page.
    QSettings().remove("contactPage");
}

} // namespace
} // namespace apptest
