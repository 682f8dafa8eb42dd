/*
 * Keeps the language rows in a constant table that is built on the first call and shared by
 * reference afterwards. Open languages take the places 1 to 6 and closed ones 7 to 10.
 */
#include "app/data/mutil_language_setting.h"

namespace mutil_language_setting {

const DataTable& table() {
    // Each row must stay a pair that starts with a text, or the JSON list becomes an array and
    // DataTable replaces it with an empty map. Keys sort as text, "10" before "3", so a display
    // list has to go by "order".
    static const DataTable rows(nlohmann::json{
        {"1", {{"isopen", 1}, {"img", "yingyu"}, {"name", "English"}, {"order", 1}}},
        {"3", {{"isopen", 1}, {"img", "hanyu"}, {"name", "한국어"}, {"order", 4}}},
        {"5", {{"isopen", 0}, {"img", "fayu"}, {"name", "Français"}, {"order", 7}}},
        {"6", {{"isopen", 0}, {"img", "eyu"}, {"name", "Русский"}, {"order", 9}}},
        {"7", {{"isopen", 0}, {"img", "deyu"}, {"name", "Deutsch"}, {"order", 8}}},
        {"8", {{"isopen", 0}, {"img", "tueqiyu"}, {"name", "Türkçe"}, {"order", 10}}},
        {"9", {{"isopen", 1}, {"img", "xibanyayu"}, {"name", "Español"}, {"order", 2}}},
        {"10", {{"isopen", 1}, {"img", "putaoyayu"}, {"name", "Português"}, {"order", 3}}},
        {"11", {{"isopen", 1}, {"img", "zhongwen"}, {"name", "简体中文"}, {"order", 6}}},
        {"12", {{"isopen", 1}, {"img", "zhongwen"}, {"name", "繁體中文"}, {"order", 5}}},
    });
    return rows;
}

}  // namespace mutil_language_setting
