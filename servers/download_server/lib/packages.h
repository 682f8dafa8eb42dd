#pragma once
// Builds what the download server publishes, below a server root folder laid out like the URLs:
// zip archives of folders (patch archives and theme packages) with their information files and
// digests, theme lists, and the version files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace download_server {

// Zips every plain file below `folder` under its path relative to it ('/'-separated, in name order),
// deflated. False (with `error`) when a file cannot be read or the archive cannot be written.
bool zipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string* error);

// Lowercase hexadecimal MD5 of a file's bytes; empty when it cannot be read.
std::string md5OfFile(const std::filesystem::path& file);

struct PatchFiles {
    std::filesystem::path archive;  // <root>/slots/patches/<n>.pch
    std::filesystem::path info;     // <root>/slots/patches/<n>.info: {"md5", "patch"}
    std::string md5;
};
// The patch archive of `from` and its information file.
std::optional<PatchFiles> writePatch(const std::filesystem::path& root, int number, const std::filesystem::path& from,
                                     std::string* error);

// <root>/slots/themes/<id>-<version>.thm, the theme package of `from`.
std::optional<std::filesystem::path> writeTheme(const std::filesystem::path& root, int id, const std::string& version,
                                                const std::filesystem::path& from, std::string* error);

struct ThemeEntry {
    int id = 0;
    std::string version;
};
// <root>/slots/themes/<n>.themes: [{"theme": {"id", "version"}}, ...].
bool writeThemeList(const std::filesystem::path& root, int number, const std::vector<ThemeEntry>& themes,
                    std::string* error);
// Adds the theme to the list (or gives it the new version), keeping the other entries.
bool addToThemeList(const std::filesystem::path& root, int number, const ThemeEntry& theme, std::string* error);

// <root>/slots/versions/version_ctrl, and the same document as "version_ctrl_test".
bool writeVersionControl(const std::filesystem::path& root, const nlohmann::json& document, std::string* error);
// The version-control document with both platforms at `version` and `patch`, and `download` when given.
nlohmann::json versionControl(const std::string& version, int patch,
                              const std::optional<nlohmann::json>& download = std::nullopt);
// <root>/slots/versions/<platform>/<version>: {"patch"}.
bool writePlatformVersion(const std::filesystem::path& root, const std::string& platform, const std::string& version,
                          int patch, std::string* error);

// A root for local play that agrees with the client's own package: both platforms at `version` and
// `patch`, their per-platform files, and the theme list of that patch.
bool writeSample(const std::filesystem::path& root, const std::string& version, int patch,
                 const std::vector<ThemeEntry>& themes, std::string* error);

// Writes a whole file, making its folders.
bool writeFile(const std::filesystem::path& file, const std::string& content, std::string* error);

}  // namespace download_server
