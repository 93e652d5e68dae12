/*
 * Checks how FileIcon picks icon names for a path and how IconTheme turns the result into a
 * picture. The fixture hands out paths in a temporary folder, and the parameterised cases put on
 * disk only what each case asks for before the path goes to FileIcon::forFile. The later tests
 * compare icons by value, make them from worker threads and read single pixels of the drawn
 * images.
 */
#include "platform/FileIcon.h"
#include "platform/Dispatch.h"
#include "platform/IconTheme.h"
#include "platform/Path.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

using platform::FileIcon;
using platform::IconTheme;
using platform::pathToBytes;

namespace {

namespace ts = testsupport;

class FileIconTest : public ::testing::Test {
protected:
    ts::TemporaryFolder dir;

    QString path(const QByteArray &name) const { return dir.filePath(name); }

    QString writePng(const QByteArray &name) const
    {
        // The path goes through pathToBytes because QString::toStdString encodes as UTF-8, while
        // one case uses a name with the lone byte 0xe9.
        const QString file = path(name);
        EXPECT_TRUE(ts::writePicture(pathToBytes(file).toStdString(), 8, 8, ts::Format::Png, ts::solid({1, 2, 3})));
        return file;
    }
};

enum class Content { Nothing, Png, Folder };

struct TypeCase {
    const char *name;
    // Kept as bytes, so that a name which is not valid UTF-8 reaches the disk unchanged.
    QByteArray fileName;
    Content content;
    const char *iconName;
    const char *genericIconName;
};

class FileIconTypes : public FileIconTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    // Creates what the case asks for and returns its path; for Content::Nothing the path is
    // returned with no file behind it, which leaves only the name to judge by.
    QString make(const TypeCase &c) const
    {
        if (c.content == Content::Png)
            return writePng(c.fileName);
        if (c.content == Content::Folder) {
            EXPECT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(c.fileName)));
        }
        return path(c.fileName);
    }
};

TEST_P(FileIconTypes, NamesTheIconOfTheFilesType)
{
    const TypeCase &c = GetParam();
    const FileIcon icon = FileIcon::forFile(make(c));
    EXPECT_EQ(icon.iconName(), c.iconName);
    EXPECT_EQ(icon.genericIconName(), c.genericIconName);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileIconTypes,
    ::testing::Values(TypeCase{"ByName", "a.png", Content::Png, "image-png", "image-x-generic"},
                      TypeCase{"ByContentWithoutExtension", "picture", Content::Png, "image-png", "image-x-generic"},
                      TypeCase{"NotUtf8NameByContent", "caf\xe9", Content::Png, "image-png", "image-x-generic"},
                      TypeCase{"MissingFileByName", "gone.jpg", Content::Nothing, "image-jpeg", "image-x-generic"},
                      TypeCase{"FolderWhateverItsName", "album.jpg", Content::Folder, "inode-directory", "folder"}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(FileIconTest, FilesOfOneTypeShareOneValue)
{
    EXPECT_EQ(FileIcon::forFile(writePng("a.png")), FileIcon::forFile(writePng("b.png")));
    // Pins the value to the size of one pointer, so a data member added to FileIcon itself shows
    // up here.
    EXPECT_EQ(sizeof(FileIcon), sizeof(void *));
}

TEST_F(FileIconTest, WorkerThreadsMakeIconsTogether)
{
    const QString file = writePng("a.png");
    constexpr int kWorkers = 16;
    // Sized in full before a task starts: each task assigns only its own element, so no lock is
    // needed, but the vector must not grow while they run.
    std::vector<FileIcon> icons(kWorkers);
    platform::TaskGroup workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.async(platform::QueuePriority::Default, [&, i] { icons[i] = FileIcon::forFile(file); });
    // The tasks hold icons and file by reference, so they have to finish before the loop below
    // reads and before the locals go.
    workers.wait();
    for (const FileIcon &icon : icons)
        EXPECT_EQ(icon, FileIcon::forFile(file));
}

// The test runs without an icon theme, as on a bare machine: every icon falls
// back to a drawn document or folder, which must still show something.
TEST_F(FileIconTest, AlwaysDrawsAnIcon)
{
    ts::testApplication<QGuiApplication>();
    for (const FileIcon &icon : {FileIcon(), FileIcon::forFile(writePng("a.png"))}) {
        EXPECT_FALSE(IconTheme::icon(icon).isNull());
        const QImage image = IconTheme::image(icon, QSize(32, 32));
        // An assertion rather than an expectation, because reading pixel (16, 16) of a smaller
        // image would be out of range.
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a transparent margin";
        EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255) << "an opaque sheet";
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
    const QImage folder = IconTheme::image(FileIcon::forFile(path("album")), QSize(32, 32));
    EXPECT_EQ(qAlpha(folder.pixel(16, 16)), 255);
    EXPECT_NE(folder, IconTheme::image(FileIcon(), QSize(32, 32))) << "a folder is drawn as a folder";
}

} // namespace
