/*
 * Checks three lookups of the text helper: a keyed text, a per-language field of a data row, and
 * an entry of the localization table. The row lookup builds the field name from a base name and
 * the language, either given by the caller or taken from the global language manager. The fixture
 * points file lookup at the test assets and starts a fresh run, in which a test may leave that
 * manager unset.
 */
#include "app/utils/lan_tool.h"

#include "app/define/language_define.h"
#include "app/world/manager/LanguageManager.h"
#include "support/app_fixture.h"

namespace {

class LanToolTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        engine::FileUtils::instance().setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        engine::FileUtils::instance().setSearchPaths({""});
        Global::beginRun();
    }
};

TEST_F(LanToolTest, AKeyedTextIsTheKeyItself) {
    LanTool tool;
    EXPECT_EQ(tool.getStr("COMMON_DAY_STR", 3), "COMMON_DAY_STR");
    EXPECT_EQ(tool.getStr("VERSION_MSG_VERSION_LOADING"), "VERSION_MSG_VERSION_LOADING");
}

TEST_F(LanToolTest, TheFieldOfADataRowFollowsTheLanguage) {
    // The saved language has to be in place before the manager is created, as the lookup without a
    // language argument relies on it.
    engine::UserDefault::instance().setIntegerForKey(std::string(USERDATA_KEY_INT_LANGUAGE), LANGUAGE_FR);
    global().lanMgr = std::make_shared<LanguageManager>();
    LanTool tool;
    nlohmann::json row = {{"name_language_fr", "Machine"}, {"name_language_en", "Slot"}};
    EXPECT_EQ(tool.str(row, "name"), "Machine");
    EXPECT_EQ(tool.str(row, "name", LANGUAGE_EN), "Slot");
    // A language with no field in the row yields a JSON null, with no fallback to another
    // language.
    EXPECT_TRUE(tool.str(row, "name", LANGUAGE_KO).is_null());
}

TEST_F(LanToolTest, WithoutALanguageManagerTheTableIsEnglish) {
    LanTool tool;
    EXPECT_EQ((*tool.localization().get("COMMON_DAY_STR"))["word"], "days");
    // The missing manager is reported in the log while the English table still answers.
    EXPECT_TRUE(logged("Global.lanMgr:getLanStr skipped"));
}

}  // namespace
