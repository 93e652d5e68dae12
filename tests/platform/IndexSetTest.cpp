/*
 * Checks the ends, count, membership and copying of a set of indexes.
 */
#include "platform/IndexSet.h"

#include <gtest/gtest.h>

using platform::IndexSet;

TEST(IndexSet, FirstAndLastOfEmptyAndFilledSets)
{
    IndexSet set;
    EXPECT_FALSE(set.first().has_value());
    EXPECT_FALSE(set.last().has_value());
    // A start and a length: adds 4, 5 and 6, so 3 stays outside.
    set.addRange(4, 3);
    set.add(1);
    EXPECT_EQ(set.first(), 1u);
    EXPECT_EQ(set.last(), 6u);
    EXPECT_EQ(set.count(), 4u);
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(3));
}

TEST(IndexSet, CopiesAreIndependent)
{
    IndexSet original{2, 3};
    IndexSet copy = original;
    original.add(9);
    EXPECT_EQ(copy, (IndexSet{2, 3}));
}
