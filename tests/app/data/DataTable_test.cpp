/*
 * Checks lookup by key and filtering by conditions in the data table, partly on the shipped
 * language rows and partly on small tables built here. Filtering consumes the caller's condition
 * list, so each fetch needs a freshly filled one.
 */
#include "app/data/DataTable.h"

#include <gtest/gtest.h>

#include "app/data/mutil_language_setting.h"

namespace {

using Conditions = std::vector<DataTable::Condition>;

TEST(DataTableTest, GetTurnsANumberKeyIntoItsText) {
    const DataTable& rows = mutil_language_setting::table();
    auto korean = rows.get(3);
    ASSERT_TRUE(korean);
    EXPECT_EQ((*korean)["name"], "한국어");
    EXPECT_EQ((*korean)["order"], 4);
    EXPECT_FALSE(rows.get(2));  // Arabic has no row
    EXPECT_EQ(rows.get().size(), 10u);
}

TEST(DataTableTest, FetchKeepsTheEntriesMatchingEveryConditionAndUsesTheListUp) {
    const DataTable& rows = mutil_language_setting::table();
    Conditions open = {{"isopen", 1}};
    auto opened = rows.fetch(open);
    ASSERT_TRUE(opened);
    std::vector<std::string> ids;
    for (auto& [id, row] : opened->items()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "10", "11", "12", "3", "9"}));
    EXPECT_TRUE(open.empty());

    // Both conditions must hold at once, and two rows satisfy them.
    Conditions both = {{"isopen", 1}, {"img", "zhongwen"}};
    auto chinese = rows.fetch(both);
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->size(), 2u);
    EXPECT_TRUE(both.empty());
}

TEST(DataTableTest, FetchWithoutConditionsGivesTheMapAndWithAnEmptyListTheStart) {
    DataTable table(nlohmann::json{{"a", {{"k", 1}}}, {"b", {{"k", 2}}}});
    EXPECT_EQ(table.fetch().size(), 2u);
    Conditions none;
    // With no conditions and no start map there is no result at all, which differs from an empty
    // result.
    EXPECT_FALSE(table.fetch(none).has_value());
    nlohmann::json start = {{"b", {{"k", 2}}}};
    EXPECT_EQ(table.fetch(none, start), start);
    Conditions k1 = {{"k", 1}};
    // Only the start map is searched: row "a" of the table has k = 1, but the start holds just
    // "b", so the result is present and empty.
    auto fromStart = table.fetch(k1, start);
    ASSERT_TRUE(fromStart);
    EXPECT_TRUE(fromStart->empty());
}

}  // namespace
