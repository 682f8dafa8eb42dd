/*
 * Checks on small int lists that removeByValue removes the first match, or every match when its
 * last argument is true, and returns how many went, and that ExistsValue finds nothing in an empty
 * list.
 */
#include "app/utils/table_util.h"

#include <gtest/gtest.h>

namespace {

bool isTwo(int v) { return v == 2; }

TEST(TableUtilTest, RemoveByValueTakesTheFirstMatchOrEveryMatch) {
    std::vector<int> list = {1, 2, 3, 2, 2};
    EXPECT_EQ(table_util::removeByValue(list, isTwo), 1u);
    EXPECT_EQ(list, (std::vector<int>{1, 3, 2, 2}));
    // Works on what the first call left, {1, 3, 2, 2}, hence two.
    EXPECT_EQ(table_util::removeByValue(list, isTwo, true), 2u);
    EXPECT_EQ(list, (std::vector<int>{1, 3}));
    EXPECT_EQ(table_util::removeByValue(list, isTwo, true), 0u);
}

TEST(TableUtilTest, ExistsValueAsksWhetherSomeItemMeetsThePredicate) {
    const std::vector<int> list = {2, 5, 2};
    const std::vector<int> none;
    EXPECT_TRUE(table_util::ExistsValue(list, isTwo));
    EXPECT_FALSE(table_util::ExistsValue(none, isTwo));
}

}  // namespace
