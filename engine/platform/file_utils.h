#pragma once
// File access for the whole client: search paths, the writable folder, whole-file reads and
// writes, folders, and value-map files.
//
// A relative name is looked up in each search path in order and the first existing file wins;
// an absolute name is used as it is. A relative search path is taken below the resource root.
// Resolved names are cached; the cache is purged whenever the search paths or the root change,
// when a file or folder is removed, and on request (a file newly put in a folder that comes
// earlier in the list is seen after purgeCachedEntries()).
//
// Write, create and remove operations take their paths as given: callers build them from
// getWritablePath().
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class FileUtils {
public:
    static FileUtils& instance();

    // A fresh instance: the search list holds only the resource root (the current folder).
    FileUtils();

    // ---- search paths ----
    // The folder relative search paths are taken below; "" means the current folder.
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return resourceRoot_; }
    // Inserts at the front (searched first) or at the end. An entry already in the list is
    // added again, so the newest insertion decides the order.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    // The entries as given, each ending in '/' (the root entry stays "").
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // Whether the list holds this entry, with or without its trailing '/'.
    bool hasSearchPath(const std::string& path) const;

    // The full path of an existing file, or "" when no search path holds it.
    std::string fullPathForFilename(const std::string& filename) const;
    void purgeCachedEntries() { cache_.clear(); }

    bool isFileExist(const std::string& filename) const;
    // Relative names are looked up in the search paths like files.
    bool isDirectoryExist(const std::string& path) const;
    static bool isAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

    // ---- whole files (found through the search paths) ----
    // Empty when the file is missing or unreadable (logged).
    std::string getStringFromFile(const std::string& filename) const;
    std::vector<uint8_t> getDataFromFile(const std::string& filename) const;

    // Replaces the file whole: the bytes go to "<path>.tmp", are synced, and the temporary
    // file is renamed over the target, so a crash leaves either the old or the new content.
    // The folder must exist. False (logged) on failure, the old file untouched.
    [[nodiscard]] bool writeStringToFile(std::string_view content, const std::string& path) const;

    // ---- folders and files ----
    // Creates the folder and any missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path);
    // Removes the folder with everything in it; true when it is gone afterwards.
    // Refuses an empty path and the file-system root.
    bool removeDirectory(const std::string& path);
    // True when the file is gone afterwards.
    bool removeFile(const std::string& path);

    // ---- the writable folder (always ends in '/') ----
    void setWritablePath(const std::string& path);
    const std::string& getWritablePath() const { return writablePath_; }

    // ---- value maps (XML property lists) ----
    // The root dict of the file found through the search paths; an empty object when the
    // file is missing, not a property list, or its root is not a dict (logged).
    nlohmann::json getValueMapFromFile(const std::string& filename) const;
    // Writes `map` as a property list in place of the file (as writeStringToFile).
    [[nodiscard]] bool writeValueMapToFile(const nlohmann::json& map, const std::string& path) const;

private:
    std::string searchBase(const std::string& entry) const;
    std::string resolve(const std::string& filename) const;

    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
    mutable std::unordered_map<std::string, std::string> cache_;
};

}  // namespace engine
