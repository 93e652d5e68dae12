// The walk that removes the checked pictures group after group: what it
// touches, how far it goes when cancelled, and the progress it reports.
#include "GroupFixtures.h"

#include "app/CheckedPicturesRemoval.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace apptest {
namespace {

struct WalkCase {
    const char *name;
    bool toTrash;
    // Cancel is pressed once this many groups are done; -1 never.
    int cancelAfter;
    std::size_t groupsDone;
};

QString trashFolder()
{
    return QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
}

class RemovalWalk : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override { QDir(trashFolder()).removeRecursively(); }

    // On the home's device, so the Trash used is the home's.
    GroupMaker maker{std::string(std::getenv("HOME"))};
};

TEST_P(RemovalWalk, RemovesOnlyCheckedPicturesOfTheGroupsItReaches)
{
    const WalkCase &c = GetParam();
    const EngSimilarResult::Groups groups{maker.group({"a1.png", "a2.png", "a3.png"}),
                                          maker.group({"b1.png", "b2.png"}), maker.group({"c1.png", "c2.png"})};
    // A checked picture in front of an unchecked one, to show the walk goes
    // by check marks, not by position.
    groups[0]->imageAtIndex(0)->setFlagSelected(true);
    groups[0]->imageAtIndex(1)->setFlagSelected(false);
    std::vector<QStringList> all, checked, unchecked;
    for (const auto &group : groups) {
        all.push_back(group->pathfilesOfImageSign());
        checked.push_back(checkedPaths(*group));
        unchecked.push_back(group->pathfilesOfImageSign());
        for (const QString &path : checked.back())
            unchecked.back().removeAll(path);
    }

    std::vector<float> percents;
    const CheckedPicturesRemoval removal([&] { return int(percents.size()) == c.cancelAfter; },
                                         [&](float percent) { percents.push_back(percent); });
    EXPECT_EQ(removal.removeFlagSelected(groups, EngRemovalDestination::trashOrDeletion(c.toTrash)).groupsDone, c.groupsDone);

    ASSERT_EQ(percents.size(), c.groupsDone);
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_FLOAT_EQ(percents[i], float(i + 1) * 100.0f / 3.0f);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const bool reached = g < c.groupsDone;
        for (const QString &path : checked[g])
            EXPECT_EQ(QFile::exists(path), !reached) << path.toStdString();
        for (const QString &path : unchecked[g])
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(groups[g]->pathfilesOfImageSign(), reached ? unchecked[g] : all[g])
            << "group " << g;
    }
    const QDir trashFiles(trashFolder() + QStringLiteral("/files"));
    for (std::size_t g = 0; g < c.groupsDone; ++g) {
        for (const QString &path : checked[g])
            EXPECT_EQ(trashFiles.exists(QFileInfo(path).fileName()), c.toTrash) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, RemovalWalk,
                         ::testing::Values(WalkCase{"ToTheTrash", true, -1, 3}, WalkCase{"ForGood", false, -1, 3},
                                           WalkCase{"CancelledAfterTheFirstGroup", true, 1, 1},
                                           WalkCase{"CancelledBeforeAnyGroup", false, 0, 0}),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
} // namespace apptest
