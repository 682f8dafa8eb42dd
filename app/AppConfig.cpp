/*
 * Merges JSON settings from an installed file, a user file and command-line assignments into one
 * document, then answers from it. load() keeps an unchanged copy of the installed file and passes
 * each later value through takeChecked(), which compares it with that copy, so a rejected value
 * costs one log line and nothing else. tableFor() flattens the merged sections into a ConfigTable,
 * where a section added later replaces equal keys of an earlier one. applyOverride() writes
 * straight into the document, without that comparison.
 */
#include "app/AppConfig.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/base/log.h"

using nlohmann::json;

namespace {

// An empty path stays empty, so a missing folder never turns into the root "/".
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The per-user folder of an XDG base directory: $<variable>/lumatide/, else ~/<fallback>/lumatide/.
std::string userFolder(const char* variable, const char* fallbackBelowHome) {
    const char* base = std::getenv(variable);
    // Only an absolute base counts; a relative one is ignored and the home folder is tried. With
    // /srv/cfg the result is /srv/cfg/lumatide/.
    if (base && *base == '/') return withTrailingSlash(base) + "lumatide/";
    const char* home = std::getenv("HOME");
    if (home && *home) return withTrailingSlash(home) + fallbackBelowHome + "/lumatide/";
    // With neither variable usable, the folder is relative to the working directory.
    return "./lumatide/";
}

// The root object of a JSON file, or nothing (logged unless the file is merely absent and optional).
std::optional<json> readObjectFile(const std::string& path, bool required) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (required) engine::logError("configuration file missing: " + path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A blank file would also fail to parse; catching it first gives a warning instead of the
    // error for malformed content.
    if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) {
        engine::logWarning("configuration file " + path + " is empty: nothing taken from it");
        return std::nullopt;
    }
    // The last argument turns exceptions off: a syntax error comes back as a discarded value,
    // tested next.
    json parsed = json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::logError("configuration file skipped, not a JSON object: " + path);
        return std::nullopt;
    }
    return parsed;
}

// The values deployment.platform may take from a layer. whyRejected() spells out the same list in
// its message, so change both together.
constexpr const char* kPlatformNames[] = {"linux", "android", "ios", "mac", "windows"};
constexpr const char* kPlatformSections[] = {"config_android", "config_ios", "config_windows"};

bool isPlatformSection(const std::string& section) {
    for (const char* s : kPlatformSections)
        if (section == s) return true;
    return false;
}

// The installed value a layer's value replaces: the section's own, and for a platform section the
// common one it overrides on that platform. Null when the installed file has no such key.
const json* installedValue(const json& installed, const std::string& section, const std::string& key) {
    // Searched from the most specific section down, the reverse of the order in which tableFor()
    // adds them. For config_ios the search runs config_ios, config_common, config, and the first
    // hit wins. The returned pointer refers into `installed`, which must outlive it unchanged.
    std::vector<std::string> sections = {section};
    if (isPlatformSection(section)) sections.insert(sections.end(), {"config_common", "config"});
    for (const auto& name : sections) {
        auto it = installed.find(name);
        if (it == installed.end() || !it->is_object()) continue;
        auto value = it->find(key);
        if (value != it->end()) return &*value;
    }
    return nullptr;
}

// What a value must be to replace `current`; empty when anything goes.
std::string expectedKind(const json& current) {
    // Integers must be tested first, because is_number() is true for them as well.
    if (current.is_number_integer()) return "an integer";
    if (current.is_number()) return "a number";
    if (current.is_boolean()) return "true or false";
    if (current.is_string()) return "a text";
    if (current.is_object()) return "an object";
    if (current.is_array()) return "a list";
    return {};
}

// An installed null accepts any kind. An installed 1.5 accepts 2, but an installed 2 refuses 1.5.
// Integers are not compared by type(), since the library holds 5 as unsigned and -5 as signed,
// which are different types.
bool sameKind(const json& current, const json& value) {
    if (current.is_null()) return true;
    if (current.is_number_integer()) return value.is_number_integer();
    if (current.is_number()) return value.is_number();
    return current.type() == value.type();
}

// Why a user file or command-line value may not replace the installed one; empty when it may.
// A layer changes only what the installed file has, keeping its kind of value.
std::string whyRejected(const json& installed, const std::string& section, const std::string& key, const json& value) {
    const json* current = installedValue(installed, section, key);
    if (!current) return "the installed file has no such key";
    if (!sameKind(*current, value)) return "expected " + expectedKind(*current) + ", got " + value.dump();
    if (section == "deployment" && key == "platform") {
        for (const char* name : kPlatformNames)
            if (value == name) return {};
        return "expected one of linux, android, ios, mac, windows, got " + value.dump();
    }
    return {};
}

// Takes one checked value into `document`, or names it in one log line and keeps the value below.
void takeChecked(json& document, const json& installed, const std::string& origin, const std::string& section,
                 const std::string& key, const json& value) {
    // Checked against the installed file, not the merged document, so an earlier layer cannot
    // influence what a later one may set.
    const std::string why = whyRejected(installed, section, key, value);
    auto here = document.find(section);
    if (!why.empty()) {
        const json* kept = installedValue(installed, section, key);
        // An earlier layer may already have replaced the installed value, and the log must name
        // the one that stays. With 30 installed and 60 from the user file, a rejected command-line
        // value logs "keeping 60".
        if (here != document.end() && here->is_object() && here->contains(key)) kept = &(*here)[key];
        engine::logError("configuration value " + section + "." + key + " in " + origin + " skipped: " + why +
                         (kept ? "; keeping " + kept->dump() : ""));
        return;
    }
    // Indexing a text or number by key throws, so such a section becomes an object first. An
    // absent section needs no help: operator[] creates it.
    if (here != document.end() && !here->is_object()) *here = json::object();
    document[section][key] = value;
}

// Overlays every checked member of `layer` (an object of objects) onto `document`, one value at a time.
void overlay(json& document, const json& installed, const json& layer, const std::string& origin) {
    for (auto& [section, values] : layer.items()) {
        // A malformed section loses only itself; the remaining sections are still applied.
        if (!values.is_object()) {
            engine::logError("configuration section \"" + section + "\" of " + origin + " skipped: not an object");
            continue;
        }
        for (auto& [key, value] : values.items()) takeChecked(document, installed, origin, section, key, value);
    }
}

// "section.KEY=value" split, with the value read as JSON when it is JSON, else as text.
struct Assignment {
    std::string section, key, text;
    json value;
};
// Splits at the first dot and the first "=", so the value may contain more of both.
// "config.WIDTH=1280" has its dot at 6 and "=" at 12, giving section "config", key "WIDTH" and
// text "1280".
std::optional<Assignment> parseAssignment(std::string_view assignment) {
    size_t eq = assignment.find('=');
    size_t dot = assignment.find('.');
    // The last test covers an empty key ("config.=1") as well as a dot that appears only in the
    // value ("config=1.5").
    if (eq == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 >= eq) {
        engine::logError("configuration value ignored, not section.KEY=value: " + std::string(assignment));
        return std::nullopt;
    }
    Assignment a{std::string(assignment.substr(0, dot)),
                 std::string(assignment.substr(dot + 1, eq - dot - 1)),
                 std::string(assignment.substr(eq + 1)),
                 {}};
    // The raw text is kept beside the parsed value because load() may prefer it. An empty value is
    // not JSON and becomes an empty text.
    a.value = json::parse(a.text, nullptr, false);
    if (a.value.is_discarded()) a.value = a.text;
    return a;
}

// Copies members over those already in the table, so the order of calls decides which value wins.
void addSection(json& table, const json& document, const char* section) {
    auto it = document.find(section);
    if (it == document.end() || !it->is_object()) return;
    for (auto& [key, value] : it->items()) table[key] = value;
}

}  // namespace

// ---- ConfigTable ----

ConfigTable::ConfigTable(json values) : values_(values.is_object() ? std::move(values) : json::object()) {}

// Unlike the getters, this logs nothing when the key is absent.
bool ConfigTable::has(std::string_view key) const { return values_.contains(key); }

// Shared lookup of the typed getters: each supplies its own type test, and `wanted` serves only
// the log line. Null tells the getter to use its fallback.
const json* ConfigTable::find(std::string_view key, const char* wanted, bool typeOk(const json&)) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        engine::logWarning("configuration value " + std::string(key) + " missing");
        return nullptr;
    }
    if (!typeOk(*it)) {
        engine::logWarning("configuration value " + std::string(key) + " is not " + wanted + ": " + it->dump());
        return nullptr;
    }
    return &*it;
}

// A value written as 3.0 is not an integer here and gives the fallback.
int ConfigTable::getInt(std::string_view key, int fallback) const {
    const json* v = find(key, "an integer", [](const json& j) { return j.is_number_integer(); });
    return v ? v->get<int>() : fallback;
}

// Integers pass too: 2 is returned as 2.0.
double ConfigTable::getDouble(std::string_view key, double fallback) const {
    const json* v = find(key, "a number", [](const json& j) { return j.is_number(); });
    return v ? v->get<double>() : fallback;
}

bool ConfigTable::getBool(std::string_view key, bool fallback) const {
    const json* v = find(key, "a boolean", [](const json& j) { return j.is_boolean(); });
    return v ? v->get<bool>() : fallback;
}

// Numbers are not converted: 10001 without quotes in the file gives the fallback.
std::string ConfigTable::getString(std::string_view key, const std::string& fallback) const {
    const json* v = find(key, "a text", [](const json& j) { return j.is_string(); });
    return v ? v->get<std::string>() : fallback;
}

// Adds the key if it is new. The kind is not checked here but by the getter that reads it later.
void ConfigTable::set(std::string_view key, json value) { values_[std::string(key)] = std::move(value); }

// ---- sources ----

ConfigSources ConfigSources::standard() {
    ConfigSources sources;
    sources.installedFile = std::string(LUMATIDE_SOURCE_DIR) + "/config/lumatide.json";
    sources.userFile = userFolder("XDG_CONFIG_HOME", ".config") + "lumatide.json";
    return sources;
}

// ---- AppConfig ----

AppConfig::AppConfig(json document) : document_(document.is_object() ? std::move(document) : json::object()) {}

AppConfig AppConfig::load(const ConfigSources& sources) {
    AppConfig config;
    if (auto installed = readObjectFile(sources.installedFile, true)) config.document_ = std::move(*installed);
    // Must be copied before any overlay, or values would be checked against already merged ones.
    // If the installed file could not be read, this is an empty object and every later value is
    // rejected as an unknown key.
    const json installed = config.document_;
    if (!sources.userFile.empty()) {
        if (auto user = readObjectFile(sources.userFile, false)) {
            engine::logInfo("configuration: user file " + sources.userFile);
            overlay(config.document_, installed, *user, sources.userFile);
        }
    }
    for (auto& text : sources.overrides) {
        auto a = parseAssignment(text);
        if (!a) continue;
        // A text value stays text on the command line: desktop_face_id=10001 is the text "10001".
        const json* current = installedValue(installed, a->section, a->key);
        // Quotes that reach the program therefore stay part of the text, where JSON parsing would
        // have removed them.
        if (current && current->is_string()) a->value = a->text;
        takeChecked(config.document_, installed, "the command line", a->section, a->key, a->value);
    }
    return config;
}

std::vector<std::string> AppConfig::takeCommandLineValues(std::vector<std::string>& args) {
    std::vector<std::string> values, rest;
    const std::string flag = kCommandLineFlag;
    for (size_t i = 0; i < args.size(); ++i) {
        // The argument after the flag is taken whatever it looks like, even if it starts with
        // dashes.
        if (args[i] == flag) {
            if (i + 1 < args.size())
                values.push_back(args[++i]);
            else
                engine::logError(flag + " without a value ignored");
        } else if (args[i].rfind(flag + "=", 0) == 0) {
            // The prefix test includes "=", so a longer flag such as "--config-settings" stays in
            // the list.
            values.push_back(args[i].substr(flag.size() + 1));
        } else {
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return values;
}

// Accepts new sections and keys, and has no text exception as load() does: "10001" becomes a
// number here even where the document holds a text.
bool AppConfig::applyOverride(std::string_view assignment) {
    auto a = parseAssignment(assignment);
    if (!a) return false;
    if (document_.contains(a->section) && !document_[a->section].is_object()) document_[a->section] = json::object();
    document_[a->section][a->key] = std::move(a->value);
    return true;
}

// A missing, empty or non-text value counts as not configured.
std::string AppConfig::platform() const {
    auto deployment = document_.find("deployment");
    if (deployment != document_.end() && deployment->is_object()) {
        auto it = deployment->find("platform");
        if (it != deployment->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return it->get<std::string>();
    }
    return "linux";
}

std::string AppConfig::writablePath() const {
    auto deployment = document_.find("deployment");
    if (deployment != document_.end() && deployment->is_object()) {
        auto it = deployment->find("writable_path");
        if (it != deployment->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return withTrailingSlash(it->get<std::string>());
    }
    return userFolder("XDG_DATA_HOME", ".local/share");
}

// With SPEED 1 in "config", 2 in "config_common" and 3 in "config_android", android gets 3 and
// linux gets 2. A SPEED in "deployment" would beat them all, being added last.
ConfigTable AppConfig::tableFor(const std::string& platform) const {
    json table = json::object();
    addSection(table, document_, "config");
    addSection(table, document_, "config_common");
    if (platform == "android") addSection(table, document_, "config_android");
    if (platform == "ios") addSection(table, document_, "config_ios");
    if (platform == "windows") addSection(table, document_, "config_windows");
    addSection(table, document_, "deployment");
    return ConfigTable(std::move(table));
}
