/*
 * Loads the player's options from a property list into public fields and writes them back from
 * there. Reading goes field by field, so one bad value costs only that value, and a file that
 * cannot be parsed is moved away before an empty map takes its place. Changes to the fields or
 * theme states stay in memory until WriteSaveLoad runs.
 */
#include "app/utils/userdata_option.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/plist.h"

using nlohmann::json;

namespace {
void skipped(const std::string& field, const json& value) {
    engine::logWarning("option file: " + field + " skipped, unexpected value " + value.dump());
}

// A missing or mistyped field leaves `target` as it was, so the value held before the read acts as
// the default.
void readBool(const json& map, const char* field, bool& target) {
    auto it = map.find(field);
    if (it == map.end()) return;
    if (it->is_boolean())
        target = it->get<bool>();
    else
        skipped(field, *it);
}

// The file's root dict. A file that is there but holds none is set aside as "<file>.damaged" (the next
// write would destroy what may still be saved from it) and reads as an empty map.
json readMap(const std::string& file) {
    auto& files = engine::FileUtils::instance();
    if (!files.isFileExist(file)) return json::object();
    const std::string text = files.getStringFromFile(file);
    // Empty text skips the parser and counts as damaged, just like text that does not parse.
    std::optional<json> map = text.empty() ? std::nullopt : engine::parsePlist(text);
    if (map && map->is_object()) return std::move(*map);
    const std::string aside = file + ".damaged";
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a failed move still ends in an
    // empty map and the client can start.
    std::filesystem::rename(file, aside, ec);
    if (ec)
        engine::logError("option file: " + file + " is damaged and could not be kept aside (" + ec.message() +
                         "); starting from an empty map");
    else
        engine::logError("option file: " + file + " is damaged; kept as " + aside + ", starting from an empty map");
    return json::object();
}

void readText(const json& map, const char* field, std::optional<std::string>& target) {
    // Cleared before the lookup, unlike in readBool: a missing or mistyped text becomes absent and
    // does not keep its earlier value.
    target.reset();
    auto it = map.find(field);
    if (it == map.end()) return;
    if (it->is_string())
        target = it->get<std::string>();
    else
        skipped(field, *it);
}
}  // namespace

userdata_option::userdata_option() { ReadSaveLoad(); }

std::string userdata_option::path() const { return engine::FileUtils::instance().getWritablePath() + kFileName; }

void userdata_option::ReadSaveLoad() {
    const std::string file = path();
    engine::logInfo("the option path is " + file);
    const json map = readMap(file);

    readBool(map, "musicOn", musicOn);
    readBool(map, "soundEffectOn", soundEffectOn);
    readText(map, "user", user);
    readText(map, "pw", pw);

    if (auto it = map.find("theme"); it != map.end()) {
        if (it->is_object()) {
            // Only a well-formed dict replaces the themes in memory; without a "theme" entry, or
            // with one of another type, the earlier map stays.
            theme.clear();
            for (auto& [id, entry] : it->items()) {
                auto download = entry.is_object() ? entry.find("download") : entry.end();
                // The object test comes first because `download` is only a usable iterator into an
                // entry that is an object.
                if (!entry.is_object() || download == entry.end() || !download->is_number()) {
                    skipped("theme " + id, entry);
                    continue;
                }
                // Any number type is accepted by reading it as a double; the cast then drops a
                // fraction.
                theme[id] = ThemeState{static_cast<int>(download->get<double>())};
            }
        } else {
            skipped("theme", *it);
        }
    }
    // Set after the loop so that neither the clear above nor an entry in the file can make the
    // built-in theme count as missing.
    theme[kBuiltInTheme] = ThemeState{1};
}

void userdata_option::WriteSaveLoad() const {
    json map = json::object();
    map["musicOn"] = musicOn;
    map["soundEffectOn"] = soundEffectOn;
    // An absent text writes no key and so reads back as absent, while an empty one is still
    // written.
    if (user) map["user"] = *user;
    if (pw) map["pw"] = *pw;
    json themes = json::object();
    for (auto& [id, state] : theme) themes[id] = {{"download", state.download}};
    map["theme"] = std::move(themes);

    const std::string file = path();
    engine::logInfo("the option path is " + file);
    // A failed write is logged by the writer; the options in memory stay as they are.
    static_cast<void>(engine::FileUtils::instance().writeValueMapToFile(map, file));
}

void userdata_option::editTheme(const std::vector<ThemeEdit>& themes) {
    // Adds unknown ids and overwrites known ones; themes not listed keep their state.
    for (auto& edit : themes) theme[edit.id] = ThemeState{edit.download};
}

int userdata_option::getOneThemeStateByID(std::string_view id) const {
    auto it = theme.find(std::string(id));
    return it == theme.end() ? 0 : it->second.download;
}
