/*
 * Checks rectangle arithmetic and the fitting of a picture into a box. A Rect is written as
 * origin, then size, and its lower edge is the one with the smaller y. Nearly all tests are tables
 * whose rows carry the input and the exact result, compared with ==. PrintTo has to live in
 * namespace platform, because GoogleTest finds it through the namespace of its argument.
 */
#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace platform {

// Readable failures.
void PrintTo(const Rect &r, std::ostream *os)
{
    *os << "(" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << ")";
}

} // namespace platform

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Generic because the row types of the tables have only the name member in common. GoogleTest
// needs the names to be unique within a table.
auto rowName = [](const auto &info) { return std::string(info.param.name); };

struct ContainsCase {
    const char *name;
    Point point;
    bool inside;
};

class RectContains : public ::testing::TestWithParam<ContainsCase> {};

TEST_P(RectContains, LowerAndLeftEdgesInsideUpperAndRightOutside)
{
    // Spans x from 10 to 40 and y from 20 to 60, so the far edges in the rows are 40 and 60.
    const Rect r{{10, 20}, {30, 40}};
    EXPECT_EQ(r.contains(GetParam().point), GetParam().inside);
}

// With two edges in and two out, rectangles laid side by side never both claim a point. A corner
// must pass on both axes: (10, 60) is on the left edge but fails at y = 60.
INSTANTIATE_TEST_SUITE_P(Edges, RectContains,
                         ::testing::Values(ContainsCase{"LowerLeftCorner", {10, 20}, true},
                                           ContainsCase{"LeftEdge", {10, 40}, true},
                                           ContainsCase{"LowerEdge", {25, 20}, true},
                                           ContainsCase{"JustInsideUpperRight", {39.99, 59.99}, true},
                                           ContainsCase{"RightEdge", {40, 40}, false},
                                           ContainsCase{"UpperEdge", {25, 60}, false},
                                           ContainsCase{"UpperLeftCorner", {10, 60}, false},
                                           ContainsCase{"LowerRightCorner", {40, 20}, false},
                                           ContainsCase{"JustLeftOfLeftEdge", {9.99, 40}, false},
                                           ContainsCase{"JustBelowLowerEdge", {25, 19.99}, false}),
                         rowName);

struct RectCase {
    const char *name;
    Rect input;
    Rect expected;
};

class RectIntegral : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectIntegral, OriginRoundsDownFarEdgesRoundUp)
{
    EXPECT_EQ(GetParam().input.integral(), GetParam().expected);
}

// The edges are rounded, not the size. In HalfUnits the far edges 2.5 and 3.5 become 3 and 4 while
// the origin drops to (0, 1), so a size of 2 by 2 grows to 3 by 3. Rounding down means away from
// zero below it: -0.5 becomes -1.
INSTANTIATE_TEST_SUITE_P(Rounding, RectIntegral,
                         ::testing::Values(RectCase{"AlreadyWhole", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
                                           RectCase{"HalfUnits", {{0.5, 1.5}, {2, 2}}, {{0, 1}, {3, 3}}},
                                           RectCase{"FarEdgeOnly", {{1, 1}, {2.2, 0.1}}, {{1, 1}, {3, 1}}},
                                           RectCase{"Negative", {{-0.5, -1.2}, {1, 1}}, {{-1, -2}, {2, 2}}}),
                         rowName);

TEST(RectInset, ShrinksEverySideAndGrowsForNegativeAmounts)
{
    const Rect r{{0, 0}, {20, 10}};
    EXPECT_EQ(r.insetBy(2), (Rect{{2, 2}, {16, 6}}));
    // The amount comes off both sides of an axis: x moves to -1 and the width grows by 2 to 22,
    // while y moves to 3 and the height shrinks by 6 to 4.
    EXPECT_EQ(r.insetBy(-1, 3), (Rect{{-1, 3}, {22, 4}}));
}

struct IntersectionCase {
    const char *name;
    Rect other;
    Rect expected;
    bool intersects;
};

class RectIntersection : public ::testing::TestWithParam<IntersectionCase> {};

TEST_P(RectIntersection, CommonPartOrNothing)
{
    const Rect r{{0, 0}, {100, 50}};
    EXPECT_EQ(r.intersected(GetParam().other), GetParam().expected);
    EXPECT_EQ(r.intersects(GetParam().other), GetParam().intersects);
}

// Rectangles that merely touch share no area and so don't intersect. Their result is the default
// Rect, not an empty one placed at the shared edge.
INSTANTIATE_TEST_SUITE_P(
    Overlaps, RectIntersection,
    ::testing::Values(IntersectionCase{"Overlapping", {{90, 40}, {20, 20}}, {{90, 40}, {10, 10}}, true},
                      IntersectionCase{"Contained", {{10, 10}, {5, 5}}, {{10, 10}, {5, 5}}, true},
                      IntersectionCase{"TouchingRightEdge", {{100, 0}, {10, 10}}, {}, false},
                      IntersectionCase{"TouchingTopEdge", {{0, 50}, {10, 10}}, {}, false},
                      IntersectionCase{"Disjoint", {{200, 200}, {1, 1}}, {}, false}),
    rowName);

struct FitCase {
    const char *name;
    Size picture;
    Rect box;
    Rect expected;
};

class AspectFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(AspectFit, FillsOneDimensionAndCentresTheOther)
{
    EXPECT_EQ(platform::aspectFit(GetParam().picture, GetParam().box), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AspectFit,
    ::testing::Values(FitCase{"WidePictureTallBox", {200, 100}, {{0, 0}, {100, 200}}, {{0, 75}, {100, 50}}},
                      FitCase{"TallPictureWideBox", {100, 200}, {{0, 0}, {200, 100}}, {{75, 0}, {50, 100}}},
                      FitCase{"WidePictureWiderBox", {200, 100}, {{10, 10}, {400, 100}}, {{110, 10}, {200, 100}}},
                      FitCase{"TallPictureTallerBox", {100, 400}, {{0, 0}, {100, 200}}, {{25, 0}, {50, 200}}},
                      FitCase{"SmallPictureEnlarged", {10, 5}, {{0, 0}, {100, 100}}, {{0, 25}, {100, 50}}},
                      FitCase{"EqualProportions", {50, 50}, {{5, 5}, {100, 100}}, {{5, 5}, {100, 100}}},
                      FitCase{"ZeroWidthGetsWholeBox", {0, 100}, {{1, 2}, {30, 40}}, {{1, 2}, {30, 40}}},
                      FitCase{"TinyAreaGetsWholeBox", {0.001, 0.05}, {{1, 2}, {30, 40}}, {{1, 2}, {30, 40}}}),
    rowName);

class AspectFitCenteringSmall : public ::testing::TestWithParam<FitCase> {};

TEST_P(AspectFitCenteringSmall, SmallPicturesKeepTheirSizeOthersFit)
{
    EXPECT_EQ(platform::aspectFitCenteringSmall(GetParam().picture, GetParam().box), GetParam().expected);
}

// A picture that fits is only centred: 10 by 6 in 16 by 16 leaves 6 and 10, so it starts at (3,
// 5). One that is too large on either axis is scaled as a whole, 32 by 8 to 16 by 4. Unlike in
// aspectFit, a zero size stays zero and lands on the centre of the box.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AspectFitCenteringSmall,
    ::testing::Values(FitCase{"SmallerIsCentred", {10, 6}, {{0, 0}, {16, 16}}, {{3, 5}, {10, 6}}},
                      FitCase{"SameSizeFillsTheBox", {16, 16}, {{2, 2}, {16, 16}}, {{2, 2}, {16, 16}}},
                      FitCase{"WiderIsReduced", {32, 8}, {{0, 0}, {16, 16}}, {{0, 6}, {16, 4}}},
                      FitCase{"TallerIsReduced", {8, 32}, {{0, 0}, {16, 16}}, {{6, 0}, {4, 16}}},
                      FitCase{"ZeroSizeSitsInTheMiddle", {0, 0}, {{0, 0}, {16, 10}}, {{8, 5}, {0, 0}}}),
    rowName);

} // namespace
