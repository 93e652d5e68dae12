// What the results browser lists: the groups of two pictures or more,
// narrowed by the search text and sorted; and the summary of what is checked.
#include "GroupFixtures.h"

#include "app/ApplicationIdentity.h"
#include "app/CheckedSummary.h"
#include "app/SimilarGroupsDisplayList.h"
#include "views/DupSimilarImagesListView.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

using Groups = SimilarGroupsDisplayList::Groups;

// Descriptions of the listed groups, in the listed order.
QStringList descriptionsOf(const Groups &groups)
{
    QStringList descriptions;
    for (const auto &group : groups)
        descriptions.append(group->description());
    return descriptions;
}

// Reads the list through displaySimilarImages(), where both the search text and the sorting take
// effect. similarImagesItems(), by contrast, still holds the groups that the search hides, so the
// tests compare the two.
QStringList listed(SimilarGroupsDisplayList &list)
{
    return descriptionsOf(list.displaySimilarImages());
}

// Four groups in the result's order, with distinct names, counts and total
// sizes, and a single picture that is never listed.
class DisplayList : public ::testing::Test {
protected:
    // Runs anew before each test, so changed flags and removals don't leak between tests. The
    // single picture sits in the middle on purpose: the groups after it must close up, which puts
    // Zoo at index 3 and not 4.
    void SetUp() override
    {
        list.setGroups({
            maker.group({"Beach.png", "beach-2.png"}, 24),
            maker.group({"Résumé.png", "scan.png", "scan-2.png"}, 8),
            maker.group({"lonely.png"}),
            maker.group({"a.png", "b.png", "c.png", "d.png"}, 12),
            maker.group({"Zoo.png", "zoo.png"}, 40),
        });
    }

    GroupMaker maker;
    SimilarGroupsDisplayList list;
};

// Each text is a group's whole description: its names in order, joined by a comma without a space.
// The names given in SetUp() must match these exactly.
const QString kBeach = QStringLiteral("Beach.png,beach-2.png");
const QString kResume = QStringLiteral("Résumé.png,scan.png,scan-2.png");
const QString kLetters = QStringLiteral("a.png,b.png,c.png,d.png");
const QString kZoo = QStringLiteral("Zoo.png,zoo.png");

TEST_F(DisplayList, ListsGroupsOfTwoOrMoreInTheResultsOrder)
{
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(listed(list), (QStringList{kBeach, kResume, kLetters, kZoo}));
    EXPECT_EQ(descriptionsOf(list.similarImagesItems()), listed(list));
}

// A group of protected pictures alone is not listed; one protected picture
// is not enough, and the group comes back once its pictures are no longer
// protected. A protected picture is never checked, whatever asks.
TEST_F(DisplayList, AGroupOfProtectedPicturesAloneIsNotListed)
{
    // Kept in a local so that the references to beach and zoo stay valid while the list is rebuilt
    // by groupsDidChange().
    const Groups groups = list.filterImages();
    const auto &beach = groups[0], &zoo = groups[3];
    for (const auto &picture : beach->imageSignatures())
        picture->setFlagProtected(true);
    // Checked first and protected afterwards, so the next expectation shows that protecting a
    // picture also clears a check it already had.
    zoo->imageAtIndex(0)->setFlagSelected(true);
    zoo->imageAtIndex(0)->setFlagProtected(true);
    EXPECT_FALSE(zoo->imageAtIndex(0)->flagSelected());
    // The other picture's state is remembered rather than assumed; inverting must flip it while
    // the protected one stays unchecked.
    const bool otherChecked = zoo->imageAtIndex(1)->flagSelected();
    zoo->invertChecks();
    EXPECT_FALSE(zoo->imageAtIndex(0)->flagSelected());
    EXPECT_NE(zoo->imageAtIndex(1)->flagSelected(), otherChecked);
    list.groupsDidChange();
    EXPECT_EQ(listed(list), (QStringList{kResume, kLetters, kZoo}));
    EXPECT_EQ(descriptionsOf(list.similarImagesItems()), listed(list));

    // One unprotected picture out of two is enough to bring the group back, and it returns to its
    // old first place.
    beach->imageAtIndex(1)->setFlagProtected(false);
    list.groupsDidChange();
    EXPECT_EQ(listed(list), (QStringList{kBeach, kResume, kLetters, kZoo}));
}

// One search and the descriptions it leaves. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct SearchCase {
    const char *name;
    const char *text;
    QStringList shown;
};

class DisplayListSearch : public DisplayList, public ::testing::WithParamInterface<SearchCase> {};

// The text is sought in the folded description as a whole, not name by name. So "b.png,c" matches
// across the joint in "a.png,b.png,c.png,d.png", while "d.png," finds nothing because no comma
// follows the last name.
TEST_P(DisplayListSearch, ShowsTheGroupsWhoseNamesContainTheText)
{
    list.setSearchText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(listed(list), GetParam().shown);
    // The search narrows only what is shown.
    EXPECT_EQ(list.similarImagesItems().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayListSearch,
    ::testing::Values(SearchCase{"EmptyShowsAll", "", {kBeach, kResume, kLetters, kZoo}},
                      SearchCase{"CaseIgnored", "BEACH-", {kBeach}},
                      SearchCase{"DiacriticsIgnoredInTheNames", "resume", {kResume}},
                      SearchCase{"DiacriticsIgnoredInTheText", "RÉSUMÈ", {kResume}},
                      SearchCase{"CommaAcrossTwoNames", "b.png,c", {kLetters}},
                      SearchCase{"CommaAfterTheLastNameMatchesNothing", "d.png,", {}},
                      SearchCase{"SingleGroupsStayOut", "lonely", {}},
                      SearchCase{"NoMatch", "holiday", {}}),
    [](const auto &instance) { return std::string(instance.param.name); });

struct SortCase {
    const char *name;
    // The sort key: 0 for names, 1 for the number of pictures, 2 for the total size. With 3 or an
    // unknown number such as 7 the order is left alone.
    std::int32_t type;
    bool ascend;
    QStringList shown;
};

class DisplayListSort : public DisplayList, public ::testing::WithParamInterface<SortCase> {};

// Ascending puts the greatest first: sizes 40, 24, 12, 8 give Zoo, Beach, the letters, Résumé.
// Equal keys keep the result's order in both directions: Beach and Zoo have two pictures each, and
// Beach comes first either way, so descending by count is not simply the ascending list reversed.
TEST_P(DisplayListSort, OrdersByTheKeyWithTheGreatestFirstWhenAscending)
{
    list.setSortType(GetParam().type);
    list.setSortAscend(GetParam().ascend);
    EXPECT_EQ(listed(list), GetParam().shown);
}

// Descriptions compare character by character: upper case before lower case.
INSTANTIATE_TEST_SUITE_P(
    Keys, DisplayListSort,
    ::testing::Values(SortCase{"NamesAscending", 0, true, {kLetters, kZoo, kResume, kBeach}},
                      SortCase{"NamesDescending", 0, false, {kBeach, kResume, kZoo, kLetters}},
                      SortCase{"CountAscending", 1, true, {kLetters, kResume, kBeach, kZoo}},
                      SortCase{"CountDescending", 1, false, {kBeach, kZoo, kResume, kLetters}},
                      SortCase{"SizeAscending", 2, true, {kZoo, kBeach, kLetters, kResume}},
                      SortCase{"SizeDescending", 2, false, {kResume, kLetters, kBeach, kZoo}},
                      SortCase{"NoneKeepsTheResultsOrder", 3, false, {kBeach, kResume, kLetters, kZoo}},
                      SortCase{"UnknownKeyKeepsTheResultsOrder", 7, true, {kBeach, kResume, kLetters, kZoo}}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DisplayList, ChoosingTheCurrentKeyAgainInvertsAndAnotherKeyKeepsTheDirection)
{
    // Relies on a new list sorting by a key other than 1 and in ascending direction; otherwise
    // this first choice would already invert.
    list.chooseSortType(1);
    EXPECT_EQ(list.sortType(), 1);
    EXPECT_TRUE(list.sortAscend());
    EXPECT_EQ(listed(list).front(), kLetters);

    list.chooseSortType(1);
    EXPECT_FALSE(list.sortAscend());
    EXPECT_EQ(listed(list).front(), kBeach);

    // A different key leaves the direction at descending, so the smallest total, 8, comes first.
    list.chooseSortType(2);
    EXPECT_EQ(list.sortType(), 2);
    EXPECT_FALSE(list.sortAscend());
    EXPECT_EQ(listed(list).front(), kResume);
}

TEST_F(DisplayList, SearchAndSortTogether)
{
    // Only Zoo has a "z" in its names. The later text "png," matches all four groups, since each
    // has a comma after its first name, and the key and direction set here still apply to it.
    list.setSearchText(QStringLiteral("z"));
    list.setSortType(1);
    list.setSortAscend(true);
    EXPECT_EQ(listed(list), (QStringList{kZoo}));
    list.setSearchText(QStringLiteral("png,"));
    EXPECT_EQ(listed(list), (QStringList{kLetters, kResume, kBeach, kZoo}));
}

TEST_F(DisplayList, GroupsLeftWithOnePictureDropOutOnceTheChangeIsTold)
{
    // Taken by value, so it doesn't refer into a container that groupsDidChange() may rebuild.
    const auto beach = list.similarImagesItems().front();
    // One of the two pictures is already checked when the fixture hands the group over, so this
    // leaves a single one. The assertion stops the test if that no longer holds.
    beach->removeFlagSelected(EngRemovalDestination::trashOrDeletion(false));
    ASSERT_EQ(beach->numberOfImages(), 1u);

    list.groupsDidChange();
    EXPECT_EQ(listed(list), (QStringList{kResume, kLetters, kZoo}));
    EXPECT_EQ(list.similarImagesItems().size(), 3u);
    // Still held: it was taken over with the result.
    EXPECT_EQ(list.filterImages().size(), 4u);
}

TEST(SearchFolding, IgnoresCaseAndDiacriticsOnly)
{
    EXPECT_EQ(SimilarGroupsDisplayList::foldedForSearch(QStringLiteral("Ça Été ÑANDÚ.JPG")),
              QStringLiteral("ca ete nandu.jpg"));
    // Punctuation and digits must survive folding, or searches with a comma or hyphen, such as
    // "BEACH-", would stop matching.
    EXPECT_EQ(SimilarGroupsDisplayList::foldedForSearch(QStringLiteral("a,b-c_1.png")), QStringLiteral("a,b-c_1.png"));
}

TEST(CheckedSummaryText, CountsAndSizesEveryCheckedPicture)
{
    // As the program starts: its texts take their plural forms.
    setApplicationIdentity();
    GroupMaker maker;
    const Groups groups{maker.group({"a.png", "b.png", "c.png"}), maker.group({"d.png", "e.png"})};
    // The expected size is asked of the groups, and the assertion that it isn't zero keeps the
    // comparison below from passing as 0 against 0.
    const std::uint64_t size = groups[0]->sizeOfFlagSelected() + groups[1]->sizeOfFlagSelected();
    ASSERT_GT(size, 0u);

    const CheckedSummary summary = CheckedSummary::ofGroups(groups);
    // Three of the five pictures arrive checked, and the summary adds them up across both groups.
    EXPECT_EQ(summary.count, 3u);
    EXPECT_EQ(summary.size, size);
    EXPECT_EQ(summary.text(), QStringLiteral("3 pictures checked, occupying %1 of disk space.")
                                  .arg(DupSimilarImagesListView::formatSize(size)));

    // Zero takes the plural and one the singular, which depends on the plural forms set up at the
    // start of this test.
    EXPECT_EQ(CheckedSummary{}.text(), QStringLiteral("0 pictures checked, occupying 0B of disk space."));
    EXPECT_EQ((CheckedSummary{1, 100}.text()), QStringLiteral("1 picture checked, occupying 100B of disk space."));
}

} // namespace
} // namespace apptest
