/*
 * Checks how the language is chosen and changed. A saved id comes first; without one the system
 * locale is mapped to an id, with English for an unmapped locale. The tests steer both inputs, the
 * environment and the user data file, before they build a manager, then read back its id and short
 * code.
 */
#include "app/world/manager/LanguageManager.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/define/language_define.h"
#include "app/utils/userdata_util.h"
#include "support/app_fixture.h"

namespace {

// Sets the system language for one test and puts the environment back afterwards.
class LanguageManagerTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Each of these can decide the locale, so all are cleared. A nullopt records a variable
        // that was not set, which TearDown must unset again rather than set to an empty string.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        AppTest::TearDown();
    }
    void systemLanguage(const char* locale) { setenv("LC_ALL", locale, 1); }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

struct ChoiceCase {
    std::optional<int> savedId;
    const char* locale;
    int id;
    const char* code;
};

TEST_F(LanguageManagerTest, TheSavedChoiceWinsElseTheSystemLanguageIsMapped) {
    // The Korean locale gives ko on its own, but with 12 saved it is ignored and the code is tw. A
    // saved 99 is kept as the id although no code belongs to it; just the code falls back to en.
    const ChoiceCase cases[] = {
        {std::nullopt, "ko_KR.UTF-8", LANGUAGE_KO, "ko"},
        {std::nullopt, "it_IT.UTF-8", LANGUAGE_EN, "en"},
        {std::nullopt, "zh_CN.UTF-8", LANGUAGE_ZH_CN, "zh"},
        {std::nullopt, "pt_BR.UTF-8", LANGUAGE_PT, "pt"},
        {12, "ko_KR.UTF-8", LANGUAGE_ZH_TW, "tw"},
        {8, "en_US.UTF-8", LANGUAGE_TR, "tr"},
        {99, "ko_KR.UTF-8", 99, "en"},
    };
    for (const ChoiceCase& c : cases) {
        // The file is named after the locale and the saved id, -1 for none, so no case reads a
        // choice saved by another.
        engine::UserDefault::instance().setFilePath(
            (writable / (std::string(c.locale) + std::to_string(c.savedId.value_or(-1)))).string());
        if (c.savedId) userdata_util::save_int(USERDATA_KEY_INT_LANGUAGE, *c.savedId);
        systemLanguage(c.locale);
        LanguageManager manager;
        EXPECT_EQ(manager.lan(), c.id) << c.locale;
        EXPECT_EQ(manager.getLanStr(), c.code) << c.locale;
    }
}

TEST_F(LanguageManagerTest, CodesOfOtherIds) {
    LanguageManager manager;
    EXPECT_EQ(manager.getLanStr(LANGUAGE_JA), "ja");
    EXPECT_EQ(manager.getLanStr(99), "en");
    EXPECT_EQ(LanguageManager::convertSystemLan2MorvelLan("tr"), LANGUAGE_EN);  // reached only by the saved choice
}

struct CountingLanguageManager : LanguageManager {
    void switchLanHook() override { ++hooks; }
    int hooks = 0;
};

TEST_F(LanguageManagerTest, SetLanSavesAndCallsTheHookOnlyForAChange) {
    systemLanguage("en_US.UTF-8");
    CountingLanguageManager manager;
    manager.setLan(LANGUAGE_EN);
    EXPECT_EQ(manager.hooks, 0);
    // The default comes back, so nothing was written for the language already in use.
    EXPECT_EQ(userdata_util::get_int(USERDATA_KEY_INT_LANGUAGE, -1), -1);
    manager.setLan(LANGUAGE_ES);
    EXPECT_EQ(manager.hooks, 1);
    EXPECT_EQ(manager.lan(), LANGUAGE_ES);
    EXPECT_EQ(userdata_util::get_int(USERDATA_KEY_INT_LANGUAGE, -1), LANGUAGE_ES);
}

}  // namespace
