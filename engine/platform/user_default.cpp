/*
 * Keeps typed settings in memory and saves them as one JSON object. The first read, write or flush
 * loads the file through ensureLoaded; after that, reads are served from values_ and a write marks
 * the store dirty only when it changes something. flush rebuilds the whole document and clears the
 * mark once the write has succeeded, so a failed save can be repeated. A file that cannot be
 * parsed is renamed aside and replaced by an empty store.
 */
#include "engine/platform/user_default.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr const char* kDefaultFileName = "UserDefault.json";

// Type names on disk, in the order of the value variant.
constexpr const char* kTypeNames[] = {"integer", "text", "boolean", "float", "double"};

// The numbers must follow the order of the value variant and of kTypeNames; get uses them to name
// the requested type in its warning. Whatever is not matched earlier counts as double.
template <class T>
constexpr size_t typeIndex() {
    if constexpr (std::is_same_v<T, int>)
        return 0;
    else if constexpr (std::is_same_v<T, std::string>)
        return 1;
    else if constexpr (std::is_same_v<T, bool>)
        return 2;
    else if constexpr (std::is_same_v<T, float>)
        return 3;
    else
        return 4;
}

// An integer 5 becomes {"type": "integer", "value": 5}. The type is stored because JSON alone
// cannot tell a float from a double.
json toJson(const std::variant<int, std::string, bool, float, double>& value) {
    json entry;
    entry["type"] = kTypeNames[value.index()];
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // A float goes out widened; read back and narrowed it is the same float.
            if constexpr (std::is_same_v<T, float>)
                entry["value"] = static_cast<double>(v);
            else
                entry["value"] = v;
        },
        value);
    return entry;
}

// The stored value of one entry, or nothing when the entry is malformed.
std::optional<std::variant<int, std::string, bool, float, double>> fromJson(const json& entry) {
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value")) return std::nullopt;
    const json& type = entry["type"];
    const json& value = entry["value"];
    if (!type.is_string()) return std::nullopt;
    const std::string& name = type.get_ref<const std::string&>();
    if (name == "integer" && value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        // Read as 64 bits first so that the range can be tested: 3000000000 does not fit a 32-bit
        // int and makes the entry malformed instead of being cut down.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    if (name == "text" && value.is_string()) return value.get<std::string>();
    if (name == "boolean" && value.is_boolean()) return value.get<bool>();
    // Any JSON number will do here and for double, so a value written by hand as 2 is read as 2.0.
    if (name == "float" && value.is_number()) return static_cast<float>(value.get<double>());
    if (name == "double" && value.is_number()) return value.get<double>();
    return std::nullopt;
}

}  // namespace

UserDefault& UserDefault::instance() {
    static UserDefault store;
    return store;
}

UserDefault::UserDefault(std::string filePath) : filePath_(std::move(filePath)) {}

// Changes not yet flushed are dropped with the old values. The new file is opened on the next
// access, not here.
void UserDefault::setFilePath(std::string filePath) {
    filePath_ = std::move(filePath);
    values_.clear();
    loaded_ = false;
    dirty_ = false;
}

// Until the first load this follows the current writable folder; ensureLoaded then fixes the path.
std::string UserDefault::getFilePath() const {
    return filePath_ ? *filePath_ : FileUtils::instance().getWritablePath() + kDefaultFileName;
}

// ---- reads ----

template <class T>
T UserDefault::get(const std::string& key, T defaultValue) {
    ensureLoaded();
    auto found = values_.find(key);
    if (found == values_.end()) return defaultValue;
    // The type must match exactly, with no conversion: after setIntegerForKey("volume", 1),
    // getFloatForKey("volume", 0.5f) logs a warning and gives 0.5.
    if (const T* value = std::get_if<T>(&found->second)) return *value;
    logWarning("settings: \"" + key + "\" holds a " + kTypeNames[found->second.index()] + " value, read as " +
               kTypeNames[typeIndex<T>()] + "; giving the default");
    return defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) { return get(key, defaultValue); }
std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    return get(key, defaultValue);
}
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) { return get(key, defaultValue); }
float UserDefault::getFloatForKey(const std::string& key, float defaultValue) { return get(key, defaultValue); }
double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) { return get(key, defaultValue); }

// ---- writes ----

void UserDefault::set(const std::string& key, Value value, bool flushNow) {
    // Loading comes first so that the comparison below is made against the saved value.
    ensureLoaded();
    auto found = values_.find(key);
    if (found == values_.end()) {
        values_.emplace(key, std::move(value));
        dirty_ = true;
    } else if (found->second != value) {
        // Variants of different types are unequal, so replacing the integer 1 by the double 1.0
        // counts as a change and alters the stored type.
        found->second = std::move(value);
        dirty_ = true;
    }
    // Also saves earlier changes still pending, even when this call changed nothing.
    if (flushNow) flush();
}

void UserDefault::setIntegerForKey(const std::string& key, int value, bool flushNow) { set(key, value, flushNow); }
void UserDefault::setStringForKey(const std::string& key, const std::string& value, bool flushNow) {
    set(key, value, flushNow);
}
void UserDefault::setBoolForKey(const std::string& key, bool value, bool flushNow) { set(key, value, flushNow); }
void UserDefault::setFloatForKey(const std::string& key, float value, bool flushNow) { set(key, value, flushNow); }
void UserDefault::setDoubleForKey(const std::string& key, double value, bool flushNow) { set(key, value, flushNow); }

bool UserDefault::flush() {
    ensureLoaded();
    if (!dirty_) return true;
    json document = json::object();
    // Built from values_ alone, so an entry that load() skipped is gone from the file after the
    // next save.
    for (const auto& [key, value] : values_) document[key] = toJson(value);
    const std::string path = getFilePath();
    FileUtils& files = FileUtils::instance();
    // The writable folder does not exist before the first run has saved anything.
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder, and there is nothing to create.
    if (!folder.empty()) files.createDirectory(folder);
    // In place at once; the wait for the disk (milliseconds under load) is kept off the frame loop.
    if (!files.writeStringToFileSyncingLater(document.dump(1), path)) {
        logWarning("settings: the store could not be saved to " + path + "; the changes stay in memory");
        return false;
    }
    // Reached only after a successful write; until then the next flush tries again.
    dirty_ = false;
    return true;
}

// ---- loading ----

void UserDefault::ensureLoaded() {
    if (loaded_) return;
    // Set before load(), because a damaged file leads through setAside() to flush(), which calls
    // ensureLoaded() again. Set afterwards, the two would call each other without end.
    loaded_ = true;
    // The file stays where it was opened, even if the writable folder changes later.
    if (!filePath_) filePath_ = getFilePath();
    load();
}

void UserDefault::load() {
    const std::string path = getFilePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;  // first run: an empty store
    std::string text = FileUtils::instance().getStringFromFile(path);
    // With exceptions off, bad text gives a discarded value, which the next test catches together
    // with valid JSON of another kind, such as an array.
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        setAside(text.empty() ? "it is empty or unreadable" : "it is not a JSON object");
        return;
    }
    // Entries are judged one by one, so a malformed one costs only itself. Loading does not mark
    // the store dirty.
    for (const auto& [key, entry] : document.items()) {
        if (auto value = fromJson(entry)) {
            values_.emplace(key, std::move(*value));
        } else {
            logWarning("settings: entry \"" + key + "\" of " + path + " is malformed; skipped");
        }
    }
}

void UserDefault::setAside(const std::string& reason) {
    const std::string path = getFilePath();
    const std::string aside = path + ".damaged";
    // On POSIX systems the rename replaces an earlier ".damaged" copy, so only the latest is kept.
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        logError("settings: " + path + " is damaged (" + reason + "); kept as " + aside + ", starting a fresh store");
    } else {
        logError("settings: " + path + " is damaged (" + reason + ") and could not be kept aside (" +
                 std::strerror(errno) + "); starting a fresh store");
    }
    values_.clear();
    // Without this mark flush() would return early. Writing the empty store at once puts a valid
    // file in place for the next start.
    dirty_ = true;
    flush();
}

}  // namespace engine
