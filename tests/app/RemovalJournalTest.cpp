// The lasting record of the removals: what it keeps of each picture, what it
// drops, how it completes a removal a crash cut short, how it meets a damaged
// or unwritable file, and how pictures come back from it.
#include "app/RemovalHistory.h"
#include "app/RemovalJournal.h"

#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace ts = testsupport;
using PictureState = RemovalJournal::PictureState;
using platform::Trash;

QString trashFolder()
{
    return QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override { QDir(trashFolder()).removeRecursively(); }

    // A file of its own bytes, on the home's device so that it goes to the home trash.
    QString file(const std::string &name)
    {
        const std::string path = dir.file(name);
        ts::writeBytes(path, "bytes of " + name);
        return QString::fromStdString(path);
    }
    Trash::Entry trashed(const QString &path)
    {
        const std::vector<Trash::Recycled> recycled = Trash::recycle({path});
        EXPECT_TRUE(recycled.front().moved()) << path.toStdString();
        return recycled.front().entry.value_or(Trash::Entry{});
    }
    std::vector<RemovalJournal::Removal> removals()
    {
        auto removals = journal.removals();
        EXPECT_TRUE(removals.has_value()) << journal.error().toStdString();
        return removals.value_or(std::vector<RemovalJournal::Removal>{});
    }

    ts::TempDir dir{std::string(std::getenv("HOME"))};
    ts::TempDir journalDir;
    QString location = QString::fromStdString(journalDir.file("history/removals.sqlite"));
    RemovalJournal journal{location};
};

TEST_F(Journal, KeepsWhereEachPictureWentAndDropsThoseThatStayed)
{
    const QString a = file("a.png"), b = file("b.png"), c = file("c.png");
    const auto removal = journal.begin(true, {{a, 10}, {b, 20}, {c, 30}});
    ASSERT_TRUE(removal) << journal.error().toStdString();
    // Written before anything moves: listed as started, not yet as a removal.
    EXPECT_TRUE(removals().empty());
    const Trash::Entry first = trashed(a), second = trashed(b);
    ASSERT_TRUE(journal.complete(*removal, {{a, first}, {b, second}})) << journal.error().toStdString();

    const auto listed = removals();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].toTrash);
    EXPECT_TRUE(listed[0].completed);
    ASSERT_EQ(listed[0].pictures.size(), 2u);
    EXPECT_EQ(listed[0].pictures[0].entry, first);
    EXPECT_EQ(listed[0].pictures[1].entry, second);
    EXPECT_EQ(listed[0].pictures[0].size, 10u);
    EXPECT_EQ(listed[0].pictures[1].state, PictureState::InTrash);
}

TEST_F(Journal, ARemovalThatRemovedNothingAddsNothingAndKeepsTheEarlierOne)
{
    const QString a = file("a.png"), b = file("b.png");
    const auto earlier = journal.begin(true, {{a, 1}});
    ASSERT_TRUE(earlier && journal.complete(*earlier, {{a, trashed(a)}}));
    const auto nothing = journal.begin(true, {{b, 1}});
    ASSERT_TRUE(nothing && journal.complete(*nothing, {}));
    const auto forGood = journal.begin(false, {{b, 1}});
    ASSERT_TRUE(forGood);
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(journal.complete(*forGood, {{b, std::nullopt}}));

    const auto listed = removals();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, *forGood);
    EXPECT_FALSE(listed[0].toTrash);
    EXPECT_EQ(listed[0].pictures.at(0).state, PictureState::Deleted);
    EXPECT_EQ(listed[1].id, *earlier);
}

// The program died after moving the first picture: the Trash's info file
// says where it went; the second never moved; the third is gone without a
// trace.
TEST_F(Journal, CompletesARemovalACrashCutShortFromTheTrashInfoFiles)
{
    const QString moved = file("moved.png"), stayed = file("stayed.png"), gone = file("gone.png");
    ASSERT_TRUE(journal.begin(true, {{moved, 1}, {stayed, 2}, {gone, 3}}));
    const Trash::Entry entry = trashed(moved);
    ASSERT_TRUE(QFile::remove(gone));

    EXPECT_EQ(journal.completeInterrupted(), 1);
    const auto listed = removals();
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].pictures.size(), 2u);
    EXPECT_EQ(listed[0].pictures[0].entry, entry);
    EXPECT_EQ(listed[0].pictures[0].state, PictureState::InTrash);
    EXPECT_EQ(listed[0].pictures[1].entry.originalPath, gone);
    EXPECT_EQ(listed[0].pictures[1].state, PictureState::Lost);
    EXPECT_EQ(journal.completeInterrupted(), 0);
}

TEST_F(Journal, ADamagedFileIsSetAsideAndANewOneStartedWithoutTouchingTheTrash)
{
    const QString a = file("a.png");
    const Trash::Entry earlier = trashed(a);
    QDir().mkpath(QFileInfo(location).absolutePath());
    const std::string garbage(4096, 'x');
    ASSERT_TRUE(ts::writeBytes(location.toStdString(), garbage));

    EXPECT_TRUE(removals().empty());
    EXPECT_EQ(ts::readBytes(location.toStdString() + ".damaged"), garbage);
    EXPECT_TRUE(QFile::exists(earlier.filePath));
    EXPECT_TRUE(QFile::exists(earlier.infoPath));
    const QString b = file("b.png");
    EXPECT_TRUE(journal.begin(true, {{b, 1}})) << journal.error().toStdString();
}

// Written before the Trash entry had one of its fields: the column comes,
// empty, and the removals stay listed.
TEST_F(Journal, AJournalWithoutAColumnOfTheEntryGainsIt)
{
    const QString a = file("a.png");
    const auto removal = journal.begin(true, {{a, 1}});
    ASSERT_TRUE(removal && journal.complete(*removal, {{a, trashed(a)}}));
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(location.toUtf8().constData(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, "ALTER TABLE pictures DROP COLUMN info_path", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);

    const auto listed = removals();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].pictures.at(0).entry.originalPath, a);
    EXPECT_TRUE(listed[0].pictures.at(0).entry.infoPath.isEmpty());
    EXPECT_FALSE(QFile::exists(location + QStringLiteral(".damaged")));
}

// A move to a folder records where each picture was to go before anything
// moves: completed, its pictures are moved; cut short, the one found there
// is moved, the one still in place stayed, and one found nowhere is lost.
TEST_F(Journal, KeepsAMoveToAFolderAndCompletesOneACrashCutShort)
{
    const QString folder = QString::fromStdString(dir.file("sorted"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString a = file("a.png"), b = file("b.png"), stayed = file("stayed.png"), gone = file("gone.png");
    const auto plannedIn = [&](const QString &path) { return folder + u'/' + QFileInfo(path).fileName(); };
    const auto moveTo = [&](const QString &path) {
        EXPECT_TRUE(QFile::rename(path, plannedIn(path)));
        return Trash::Entry{path, plannedIn(path), QString(), {}};
    };

    const auto completed = journal.begin(false, {{a, 1, plannedIn(a)}}, folder);
    ASSERT_TRUE(completed && journal.complete(*completed, {{a, moveTo(a)}})) << journal.error().toStdString();
    ASSERT_TRUE(journal.begin(false, {{b, 1, plannedIn(b)}, {stayed, 2, plannedIn(stayed)}, {gone, 3, plannedIn(gone)}},
                              folder));
    moveTo(b);
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(journal.completeInterrupted(), 1);

    const auto listed = removals();
    ASSERT_EQ(listed.size(), 2u);
    for (const RemovalJournal::Removal &removal : listed) {
        EXPECT_FALSE(removal.toTrash);
        EXPECT_EQ(removal.movedTo, folder);
    }
    ASSERT_EQ(listed[1].pictures.size(), 1u);
    EXPECT_EQ(listed[1].pictures[0].state, PictureState::Moved);
    EXPECT_EQ(listed[1].pictures[0].entry.filePath, plannedIn(a));
    ASSERT_EQ(listed[0].pictures.size(), 2u);
    EXPECT_EQ(listed[0].pictures[0].entry.originalPath, b);
    EXPECT_EQ(listed[0].pictures[0].state, PictureState::Moved);
    EXPECT_EQ(listed[0].pictures[0].entry.stamp, platform::FileSystem::nameStamp(plannedIn(b)));
    EXPECT_EQ(listed[0].pictures[1].entry.originalPath, gone);
    EXPECT_EQ(listed[0].pictures[1].state, PictureState::Lost);
}

// A journal of the first format knew no moves: its removals stay listed,
// moved nowhere, and a move can be recorded in it.
TEST_F(Journal, AJournalOfTheFirstFormatGainsTheFolderOfAMove)
{
    const QString a = file("a.png"), b = file("b.png");
    const auto removal = journal.begin(true, {{a, 1}});
    ASSERT_TRUE(removal && journal.complete(*removal, {{a, trashed(a)}}));
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(location.toUtf8().constData(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, "ALTER TABLE removals DROP COLUMN moved_to; PRAGMA user_version = 1", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);

    const auto listed = removals();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].movedTo.isEmpty());
    EXPECT_EQ(listed[0].pictures.at(0).state, PictureState::InTrash);
    EXPECT_TRUE(journal.begin(false, {{b, 1, b + QStringLiteral(".moved")}}, QStringLiteral("/elsewhere")))
        << journal.error().toStdString();
    EXPECT_FALSE(QFile::exists(location + QStringLiteral(".damaged")));
}

TEST_F(Journal, AFileThatCannotBeWrittenRefusesTheRemovalWithTheReason)
{
    // Something that is no file has the journal's name.
    ASSERT_TRUE(QDir().mkpath(location));
    EXPECT_FALSE(journal.begin(true, {{file("a.png"), 1}}));
    EXPECT_FALSE(journal.error().isEmpty());
}

// Each picture that cannot come back says why; the others come back.
TEST_F(Journal, RestoringPutsBackWhatItCanAndSaysWhyNotForTheRest)
{
    const QString fine = file("fine.png"), emptied = file("emptied.png"), taken = file("taken.png");
    const auto removal = journal.begin(true, {{fine, 1}, {emptied, 1}, {taken, 1}});
    const Trash::Entry emptiedEntry = trashed(emptied);
    ASSERT_TRUE(removal && journal.complete(*removal, {{fine, trashed(fine)}, {emptied, emptiedEntry},
                                                        {taken, trashed(taken)}}));
    // The user emptied one from the Trash, and made a new file of another's name.
    ASSERT_TRUE(QFile::remove(emptiedEntry.filePath));
    ts::writeBytes(taken.toStdString(), "new");

    RemovalHistory history(location);
    const auto listed = removals();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(RemovalHistory::isRestorable(listed[0].pictures[1]));
    const RemovalHistory::Restored restored = history.restore(listed[0]);
    EXPECT_EQ(restored.restored, 1u);
    EXPECT_EQ(restored.failures,
              (QStringList{emptied + QStringLiteral(" — it is no longer in the Trash"),
                           taken + QStringLiteral(" — a file now has its name; it stays in the Trash")}));
    EXPECT_EQ(ts::readBytes(fine.toStdString()), "bytes of fine.png");
    EXPECT_EQ(ts::readBytes(taken.toStdString()), "new");
    const auto after = removals();
    EXPECT_EQ(after[0].pictures[0].state, PictureState::Restored);
    EXPECT_EQ(after[0].pictures[1].state, PictureState::Lost);
    EXPECT_EQ(after[0].pictures[2].state, PictureState::InTrash);
    // Undo goes on with what is still in the Trash.
    EXPECT_EQ(history.latestUndoable().value_or(RemovalJournal::Removal{}).id, *removal);
}

} // namespace
