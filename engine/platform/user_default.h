#pragma once
// The persistent typed key-value store (integer, text, boolean, float, double).
//
// On disk it is one JSON file (by default "UserDefault.json" in the writable folder), an
// object whose members are the keys, each {"type": "<integer|text|boolean|float|double>",
// "value": ...}. The file is read on first use and rewritten whole on every flush through a
// temporary file and a rename; the flush returns with the new file in place, and its sync to the
// disk runs on DiskSync's thread (DiskSync::waitAll waits for it). A file that cannot be read as a store is kept aside
// as
// "<file>.damaged" and a fresh store replaces it.
//
// Reads give the caller's default when the key is missing, and also (with a log line) when
// the key holds another type than the one asked for.
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class UserDefault {
public:
    static UserDefault& instance();

    // The store file is the writable folder's "UserDefault.json", fixed at first use, so the
    // application sets the writable folder before it reads or writes a setting.
    UserDefault() = default;
    explicit UserDefault(std::string filePath);

    // Switches to another file: values in memory (flushed or not) are dropped, and the next
    // use reads the new file.
    void setFilePath(std::string filePath);
    std::string getFilePath() const;

    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);

    // Each write goes to disk at once unless `flushNow` is false.
    void setIntegerForKey(const std::string& key, int value, bool flushNow = true);
    void setStringForKey(const std::string& key, const std::string& value, bool flushNow = true);
    void setBoolForKey(const std::string& key, bool value, bool flushNow = true);
    void setFloatForKey(const std::string& key, float value, bool flushNow = true);
    void setDoubleForKey(const std::string& key, double value, bool flushNow = true);

    // Writes the store to disk when it holds unsaved changes; false (logged) when that failed,
    // in which case the changes stay pending for the next flush.
    bool flush();

private:
    using Value = std::variant<int, std::string, bool, float, double>;

    template <class T>
    T get(const std::string& key, T defaultValue);
    void set(const std::string& key, Value value, bool flushNow);
    void ensureLoaded();
    void load();
    void setAside(const std::string& reason);

    std::optional<std::string> filePath_;  // unset until first use: the writable folder's file
    std::map<std::string, Value> values_;
    bool loaded_ = false;
    bool dirty_ = false;
};

}  // namespace engine
