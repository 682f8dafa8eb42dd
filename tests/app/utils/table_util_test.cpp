#include "app/utils/table_util.h"

#include <gtest/gtest.h>

namespace {

bool isTwo(int v) { return v == 2; }

TEST(TableUtilTest, RemoveByValueTakesTheFirstMatchOrEveryMatch) {
    std::vector<int> list = {1, 2, 3, 2, 2};
    EXPECT_EQ(table_util::removeByValue(list, isTwo), 1u);
    EXPECT_EQ(list, (std::vector<int>{1, 3, 2, 2}));
    EXPECT_EQ(table_util::removeByValue(list, isTwo, true), 2u);
    EXPECT_EQ(list, (std::vector<int>{1, 3}));
    EXPECT_EQ(table_util::removeByValue(list, isTwo, true), 0u);
    table_util::removeAll(list);
    EXPECT_TRUE(list.empty());
}

TEST(TableUtilTest, QueriesOverAList) {
    const std::vector<int> list = {2, 5, 2};
    const std::vector<int> none;
    EXPECT_TRUE(table_util::trueForAllValue(none, isTwo));
    EXPECT_FALSE(table_util::trueForAllValue(list, isTwo));
    EXPECT_EQ(table_util::FindValue(list, [](int v) { return v > 2; }), 5);
    EXPECT_EQ(table_util::FindValue(list, [](int v) { return v > 5; }), std::nullopt);
    EXPECT_TRUE(table_util::ExistsValue(list, isTwo));
    EXPECT_FALSE(table_util::ExistsValue(none, isTwo));
    EXPECT_EQ(table_util::filterValue(list, isTwo), (std::vector<int>{2, 2}));
    EXPECT_EQ(table_util::NumValue(list, isTwo), 2u);
    EXPECT_TRUE(table_util::Exists(list, 5));
    EXPECT_FALSE(table_util::Exists(list, 4));
}

}  // namespace
