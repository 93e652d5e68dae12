/*
 * Checks how the folder list view paints its empty-state hint and which dragged items it accepts
 * as folders. The fixture wires a 600 by 400 view to a recording delegate, whose folder count
 * decides whether the hint is drawn and whose list of drops shows what the view delivered. The
 * drop tests build a real folder tree on disk, turn URL patterns into a drag, and compare the
 * acceptance flags and the delivered paths with the case.
 */
#include "views/DupFolderListView.h"
#include "views/DupFolderListViewDelegate.h"

#include "platform/Path.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/ViewInput.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ts = testsupport;
using platform::Rect;

namespace {

class RecordingFolderListDelegate : public DupFolderListViewDelegate {
public:
    std::uint64_t count = 0;
    // One entry per call, so comparing the whole vector checks the number of deliveries as well as
    // their folders.
    std::vector<QStringList> drops;

    std::uint64_t numberOfFoldersListView(const DupFolderListView *) override { return count; }
    void folderListView_dropFolders(DupFolderListView *, const QStringList &folders) override
    {
        drops.push_back(folders);
    }
};

class DupFolderListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFrameSize({600, 400});
        view.setDelegate(&delegate);
        view.setAcceptDrops(true); // as its owner registers it
    }

    // Declared before the view, so it is destroyed after the view that was given its address.
    RecordingFolderListDelegate delegate;
    DupFolderListView view;
};

TEST_F(DupFolderListViewTest, HintSquareCentredWithItsTextRightBelow)
{
    // The 200-unit square is centred: (600 - 200) / 2 = 200 and (400 - 200) / 2 = 100. The text
    // ends at 40 + 60 = 100, the square's lower edge, because y grows upward.
    EXPECT_EQ(view.rectForHintImage(), (Rect{{200, 100}, {200, 200}}));
    EXPECT_EQ(view.rectForTips(), (Rect{{150, 40}, {300, 60}}));
}

TEST_F(DupFolderListViewTest, EmptyListShowsTheHintPictureAndText)
{
    const QImage image = ts::render(view, Qt::white);
    const QRect picture = ts::pixelsOf(view, view.rectForHintImage());
    const QRect text = ts::pixelsOf(view, view.rectForTips());
    EXPECT_GT(ts::pixelsDifferingFrom(image, picture, Qt::white), 0);
    EXPECT_GT(ts::pixelsDifferingFrom(image, text, Qt::white), 0);
    // The two areas do not overlap, so equal sums mean that nothing was drawn outside them.
    EXPECT_EQ(ts::pixelsDifferingFrom(image, image.rect(), Qt::white),
              ts::pixelsDifferingFrom(image, picture, Qt::white) + ts::pixelsDifferingFrom(image, text, Qt::white));
}

TEST_F(DupFolderListViewTest, DrawsNothingOnceThereAreFolders)
{
    delegate.count = 1;
    const QImage image = ts::render(view, Qt::white);
    EXPECT_EQ(ts::pixelsDifferingFrom(image, image.rect(), Qt::white), 0);
}

// A folder tree to drag from: two folders, files, a link to a folder and a
// folder whose name is not UTF-8.
class DropFixture {
public:
    DropFixture()
    {
        // The last name ends in the single byte E9, so the names go to mkdir as raw bytes rather
        // than through QString.
        for (const char *name : {"a", "b", "caf\xe9"})
            ::mkdir(bytes(name).constData(), 0700);
        for (const char *name : {"f.jpg", "g.png"})
            ts::writeBytes(bytes(name).toStdString(), "x");
        [[maybe_unused]] const int linked = ::symlink(bytes("a").constData(), bytes("link").constData());
    }

    QByteArray bytes(const QByteArray &name) const { return QFile::encodeName(dir.path()) + "/" + name; }
    QString path(const QByteArray &name) const { return platform::pathFromBytes(bytes(name)); }
    // "{dir}" stands for the fixture folder, percent-encoded.
    QByteArray url(QByteArray pattern) const
    {
        return pattern.replace("{dir}", QFile::encodeName(dir.path()).toPercentEncoding("/"));
    }

private:
    QTemporaryDir dir;
};

struct DropCase {
    const char *name;
    QByteArrayList urls;
    bool accepted;
    // Read only when the drop is to be accepted.
    QByteArrayList folders; // delivered, by name in the fixture
};

class DupFolderListViewDrop : public DupFolderListViewTest, public ::testing::WithParamInterface<DropCase> {
protected:
    DropFixture fixture;
};

TEST_P(DupFolderListViewDrop, OnlyExistingFoldersInDragOrder)
{
    QByteArrayList urls;
    for (const QByteArray &pattern : GetParam().urls)
        urls.append(fixture.url(pattern));
    const auto outcome = ts::dragAndDrop(view, *ts::uriList(urls));

    EXPECT_EQ(outcome.enterAccepted, GetParam().accepted);
    EXPECT_EQ(outcome.dropAccepted, GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_TRUE(delegate.drops.empty());
        return;
    }
    QStringList expected;
    for (const QByteArray &name : GetParam().folders)
        expected.append(fixture.path(name));
    EXPECT_EQ(delegate.drops, std::vector<QStringList>{expected});
}

// The link case expects the link's path rather than that of its target "a", and caf%E9 must come
// back as the same single byte instead of being re-encoded as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Drags, DupFolderListViewDrop,
    ::testing::Values(DropCase{"FilesOnlyAreRefused", {"file://{dir}/f.jpg", "file://{dir}/g.png"}, false, {}},
                      DropCase{"MissingPathIsRefused", {"file://{dir}/gone"}, false, {}},
                      DropCase{"WebLinkOnlyIsRefused", {"https://example.org/a"}, false, {}},
                      DropCase{"FilesAroundAFolderLeaveTheFolder",
                               {"file://{dir}/f.jpg", "file://{dir}/a", "file://{dir}/g.png"}, true, {"a"}},
                      DropCase{"FoldersKeepTheDragOrder", {"file://{dir}/b", "file://{dir}/a"}, true, {"b", "a"}},
                      DropCase{"LinkToAFolderKeepsItsOwnPath", {"file://{dir}/link"}, true, {"link"}},
                      DropCase{"WebLinkBesideAFolderIsLeftOut", {"https://example.org/b", "file://{dir}/a"}, true,
                               {"a"}},
                      DropCase{"NameThatIsNotUtf8", {"file://{dir}/caf%E9"}, true, {"caf\xe9"}},
                      DropCase{"LocalhostUrl", {"file://localhost{dir}/b"}, true, {"b"}}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DupFolderListViewTest, DragWithoutFileNamesIsRefused)
{
    QMimeData text;
    // A path, but offered as plain text and not as a list of URLs, so both the enter and the drop
    // must be refused.
    text.setText(QStringLiteral("/tmp"));
    const auto outcome = ts::dragAndDrop(view, text);
    EXPECT_FALSE(outcome.enterAccepted || outcome.dropAccepted);
    EXPECT_TRUE(delegate.drops.empty());
}

} // namespace
