/*
 * Turns a language choice into a code through the language manager, then uses that code to load
 * the localisation table and to name per-language row members, such as "name_language_en" for
 * field "name".
 */
#include "app/utils/lan_tool.h"

#include "app/Global.h"
#include "app/data/localization.h"
#include "app/world/manager/LanguageManager.h"

namespace {
std::string languageCode(std::optional<int> lan) {
    return callMgr(
        global().lanMgr, "lanMgr:getLanStr", [&](LanguageManager& m) { return m.getLanStr(lan); }, std::string("en"));
}
}  // namespace

LanTool::LanTool()
    : localization_(localization::load(languageCode(std::nullopt), global().config.getInt("DEBUG", 1))) {}

nlohmann::json LanTool::str(const nlohmann::json& row, std::string_view field, std::optional<int> lan) const {
    std::string member = std::string(field) + "_language_" + languageCode(lan);
    // A row that is not an object gives null, just like a missing member.
    if (!row.is_object()) return nullptr;
    auto it = row.find(member);
    return it == row.end() ? nlohmann::json() : *it;
}
