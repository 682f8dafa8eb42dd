/*
 * Picks the client's language once at construction, then lets setLan change and store it. Two
 * separate tables are used: one maps system codes to ids, the other maps ids to the codes
 * getLanStr returns.
 */
#include "app/world/manager/LanguageManager.h"

#include <map>

#include "app/define/language_define.h"
#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {
const std::map<int, std::string_view>& codes() {
    static const std::map<int, std::string_view> table = {
        {LANGUAGE_EN, "en"}, {LANGUAGE_AR, "ar"}, {LANGUAGE_KO, "ko"},    {LANGUAGE_JA, "ja"},
        {LANGUAGE_FR, "fr"}, {LANGUAGE_RU, "ru"}, {LANGUAGE_DE, "de"},    {LANGUAGE_TR, "tr"},
        {LANGUAGE_ES, "es"}, {LANGUAGE_PT, "pt"}, {LANGUAGE_ZH_CN, "zh"}, {LANGUAGE_ZH_TW, "tw"},
    };
    return table;
}
}  // namespace

LanguageManager::LanguageManager() {
    int saved = userdata_util::get_int(USERDATA_KEY_INT_LANGUAGE, -1);
    std::string system = engine::Device::instance().getSystemLanguage();
    // -1 stands for no saved choice. The system's language is not saved here, so a later start
    // without a choice looks at the system again.
    m_curLanguage = saved == -1 ? convertSystemLan2MorvelLan(system) : saved;
    engine::logInfo("language " + std::to_string(m_curLanguage) + ", system language " + system);
}

int LanguageManager::convertSystemLan2MorvelLan(std::string_view systemLanguage) {
    static const std::map<std::string_view, int> systemLanguages = {
        {"en", LANGUAGE_EN}, {"ar", LANGUAGE_AR}, {"ko", LANGUAGE_KO}, {"ja", LANGUAGE_JA}, {"fr", LANGUAGE_FR},
        {"ru", LANGUAGE_RU}, {"de", LANGUAGE_DE}, {"es", LANGUAGE_ES}, {"pt", LANGUAGE_PT}, {"zh", LANGUAGE_ZH_CN},
    };
    // Only an exact code matches: "ko" gives LANGUAGE_KO, while a longer form such as "ko-KR"
    // falls to LANGUAGE_EN.
    auto it = systemLanguages.find(systemLanguage);
    return it == systemLanguages.end() ? LANGUAGE_EN : it->second;
}

void LanguageManager::setLan(int id) {
    if (id == m_curLanguage) return;
    m_curLanguage = id;
    userdata_util::save_int(USERDATA_KEY_INT_LANGUAGE, id);
    // Runs last, so an override already sees the new id as current and stored.
    switchLanHook();
}

std::string LanguageManager::getLanStr(std::optional<int> id) const {
    auto it = codes().find(id.value_or(m_curLanguage));
    return std::string(it == codes().end() ? "en" : it->second);
}
