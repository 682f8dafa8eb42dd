#pragma once
// The desktop configuration: the configuration tables chosen by platform at every start, and what the
// deployment decides (platform name, writable folder, hosts and addresses, keys).
//
// It is read from fixed places only, never through the file search paths, so that an installed patch
// cannot replace a host, a key or a certificate: the installed default file, then the user's own file
// in the per-user configuration folder, then values given on the command line. See the README.
//
// Layout of a configuration file (every member optional in the user's file):
//   { "config": {...}, "config_common": {...}, "config_android": {...}, "config_ios": {...},
//     "config_windows": {...}, "deployment": {...} }
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// One run's flat configuration table. A missing or wrongly typed value gives the caller's fallback
// with a log line.
class ConfigTable {
public:
    ConfigTable() = default;
    explicit ConfigTable(nlohmann::json values);

    bool has(std::string_view key) const;
    int getInt(std::string_view key, int fallback = 0) const;
    double getDouble(std::string_view key, double fallback = 0) const;
    bool getBool(std::string_view key, bool fallback = false) const;
    std::string getString(std::string_view key, const std::string& fallback = {}) const;
    // Replaces a value for the rest of the run (the update switch, addresses from the version file).
    void set(std::string_view key, nlohmann::json value);
    const nlohmann::json& values() const { return values_; }

private:
    const nlohmann::json* find(std::string_view key, const char* wanted, bool typeOk(const nlohmann::json&)) const;
    nlohmann::json values_ = nlohmann::json::object();
};

// Where the configuration comes from.
struct ConfigSources {
    std::string installedFile;           // shipped with the client
    std::string userFile;                // the user's own; may be missing
    std::vector<std::string> overrides;  // "section.KEY=value", applied last, in order

    // The installed file next to the source tree and the user's file in $XDG_CONFIG_HOME/lumatide/
    // (else ~/.config/lumatide/).
    static ConfigSources standard();
};

class AppConfig {
public:
    static constexpr const char* kCommandLineFlag = "--config-set";

    AppConfig() = default;
    explicit AppConfig(nlohmann::json document);

    // Reads and merges the sources; a missing, empty or unreadable file is logged and skipped. The user's
    // file and the command line change only keys the installed file has, with a value of the same kind
    // (and a known platform name); any other value is named in one log line and the value below stays.
    static AppConfig load(const ConfigSources& sources);
    // Takes every "--config-set section.KEY=value" (or "--config-set=...") out of `args` and gives the
    // values; every other argument stays in place for whoever reads it next.
    static std::vector<std::string> takeCommandLineValues(std::vector<std::string>& args);
    // Applies one "section.KEY=value": the value is read as JSON when it is JSON, else as text.
    // False (logged) when it has no section, key or "=".
    bool applyOverride(std::string_view assignment);

    const nlohmann::json& document() const { return document_; }

    // The platform name the run takes its roads by: "linux" unless configured.
    std::string platform() const;
    // The writable folder, ending in '/': the configured one, else the per-user data folder
    // ($XDG_DATA_HOME/lumatide/, else ~/.local/share/lumatide/).
    std::string writablePath() const;
    // The run's table for a platform: "config", then "config_common" (with "config_android",
    // "config_ios" or "config_windows" on top on those platforms), then "deployment".
    ConfigTable tableFor(const std::string& platform) const;

private:
    nlohmann::json document_ = nlohmann::json::object();
};
