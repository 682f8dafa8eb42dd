/*
 * Checks that loading a language gives each listed key an entry with its text under "word", and
 * that a missing or malformed file gives an empty table instead of stopping the start. Tests point
 * the file utilities at the shipped assets or at a temporary root before they load.
 */
#include "app/data/localization.h"

#include <filesystem>
#include <fstream>

#include "support/app_fixture.h"

namespace {

class LocalizationTest : public testing_support::AppTest {
protected:
    void useRoot(const std::filesystem::path& root) {
        engine::FileUtils::instance().setDefaultResourceRootPath(root.string());
        engine::FileUtils::instance().setSearchPaths({""});
    }
    void writeData(const std::string& text) {
        std::filesystem::create_directories(writable / "root/data");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // anything loads it.
        std::ofstream(writable / "root/data/localization.data") << text;
        useRoot(writable / "root");
    }
};

TEST_F(LocalizationTest, EveryKeyOfTheListTakesItsTextInTheLanguage) {
    useRoot(LUMATIDE_TEST_ASSET_DIR);
    DataTable korean = localization::load("ko", 1);
    // Keys without a text in this language still count, as the CHAT_WND_TITLE_STR check below
    // shows.
    EXPECT_EQ(korean.size(), localization::keyList().size());
    EXPECT_EQ((*korean.get("COMMON_LANGUAGE_SURE"))["word"], "확인");
    EXPECT_FALSE(korean.get("CHAT_WND_TITLE_STR")->contains("word"));  // no Korean text shipped
    EXPECT_EQ(localization::keyList().front(), "CARD_CANNOT_UPGRADE_TIP_STR");
    EXPECT_EQ(localization::keyList().back(), "COMMON_LANGUAGE_SURE");
    EXPECT_EQ((*localization::load("en", 1).get("SHOP_WND_TITLE_STR"))["word"], "Shop");
}

TEST_F(LocalizationTest, AMissingFileGivesAnEmptyTableAndTheStartGoesOn) {
    useRoot(writable);
    DataTable table = localization::load("en", 1);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(logged("[WARNING]table:localization lan:en data lost load faild!!!"));
    // Removes the first load's warning, which would otherwise fail the check after the second.
    logLines.clear();
    localization::load("en", 2);
    EXPECT_FALSE(logged("[WARNING]"));  // the warning belongs to debug level 1
    EXPECT_TRUE(logged("missing"));
}

TEST_F(LocalizationTest, AnUnreadableFileGivesAnEmptyTable) {
    writeData("{ broken");
    EXPECT_EQ(localization::load("en", 1).size(), 0u);
    // Valid JSON, but a list where an object is needed.
    writeData("[1, 2]");
    EXPECT_EQ(localization::load("en", 1).size(), 0u);
    // One bad entry does not spoil the file: its key stays without a word, and the next one loads
    // normally.
    writeData(R"({"COMMON_DAY_STR": "not an object", "SHOP_WND_TITLE_STR": {"word_language_en": "Shop"}})");
    DataTable partial = localization::load("en", 1);
    EXPECT_FALSE(partial.get("COMMON_DAY_STR")->contains("word"));
    EXPECT_EQ((*partial.get("SHOP_WND_TITLE_STR"))["word"], "Shop");
}

}  // namespace
