#include "app/AppConfig.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/base/log.h"

using nlohmann::json;

namespace {

std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// The per-user folder of an XDG base directory: $<variable>/lumatide/, else ~/<fallback>/lumatide/.
std::string userFolder(const char* variable, const char* fallbackBelowHome) {
    const char* base = std::getenv(variable);
    if (base && *base == '/') return withTrailingSlash(base) + "lumatide/";
    const char* home = std::getenv("HOME");
    if (home && *home) return withTrailingSlash(home) + fallbackBelowHome + "/lumatide/";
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
    json parsed = json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        engine::logError("configuration file skipped, not a JSON object: " + path);
        return std::nullopt;
    }
    return parsed;
}

// Overlays every member of `layer` (an object of objects) onto `document`, one section at a time.
void overlay(json& document, const json& layer, const std::string& origin) {
    for (auto& [section, values] : layer.items()) {
        if (!values.is_object()) {
            engine::logError("configuration section \"" + section + "\" of " + origin + " skipped: not an object");
            continue;
        }
        for (auto& [key, value] : values.items()) document[section][key] = value;
    }
}

void addSection(json& table, const json& document, const char* section) {
    auto it = document.find(section);
    if (it == document.end() || !it->is_object()) return;
    for (auto& [key, value] : it->items()) table[key] = value;
}

}  // namespace

// ---- ConfigTable ----

ConfigTable::ConfigTable(json values) : values_(values.is_object() ? std::move(values) : json::object()) {}

bool ConfigTable::has(std::string_view key) const { return values_.contains(key); }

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

int ConfigTable::getInt(std::string_view key, int fallback) const {
    const json* v = find(key, "an integer", [](const json& j) { return j.is_number_integer(); });
    return v ? v->get<int>() : fallback;
}

double ConfigTable::getDouble(std::string_view key, double fallback) const {
    const json* v = find(key, "a number", [](const json& j) { return j.is_number(); });
    return v ? v->get<double>() : fallback;
}

bool ConfigTable::getBool(std::string_view key, bool fallback) const {
    const json* v = find(key, "a boolean", [](const json& j) { return j.is_boolean(); });
    return v ? v->get<bool>() : fallback;
}

std::string ConfigTable::getString(std::string_view key, const std::string& fallback) const {
    const json* v = find(key, "a text", [](const json& j) { return j.is_string(); });
    return v ? v->get<std::string>() : fallback;
}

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
    if (auto installed = readObjectFile(sources.installedFile, true)) overlay(config.document_, *installed, sources.installedFile);
    if (!sources.userFile.empty()) {
        if (auto user = readObjectFile(sources.userFile, false)) {
            engine::logInfo("configuration: user file " + sources.userFile);
            overlay(config.document_, *user, sources.userFile);
        }
    }
    for (auto& assignment : sources.overrides) config.applyOverride(assignment);
    return config;
}

std::vector<std::string> AppConfig::takeCommandLineValues(std::vector<std::string>& args) {
    std::vector<std::string> values, rest;
    const std::string flag = kCommandLineFlag;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag) {
            if (i + 1 < args.size())
                values.push_back(args[++i]);
            else
                engine::logError(flag + " without a value ignored");
        } else if (args[i].rfind(flag + "=", 0) == 0) {
            values.push_back(args[i].substr(flag.size() + 1));
        } else {
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return values;
}

bool AppConfig::applyOverride(std::string_view assignment) {
    size_t eq = assignment.find('=');
    size_t dot = assignment.find('.');
    if (eq == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 >= eq) {
        engine::logError("configuration value ignored, not section.KEY=value: " + std::string(assignment));
        return false;
    }
    std::string section(assignment.substr(0, dot));
    std::string key(assignment.substr(dot + 1, eq - dot - 1));
    std::string text(assignment.substr(eq + 1));
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) value = text;
    if (document_.contains(section) && !document_[section].is_object()) document_[section] = json::object();
    document_[section][key] = std::move(value);
    return true;
}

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
