/*
 * Finds, reads and replaces files for the engine. A relative name passes through resolve(), which
 * tries the search paths in order below the resource root and caches what it finds; changes to the
 * paths or root, and removals, empty that cache. Reads report a missing or unreadable file as
 * empty content. Writes take the path as given, without searching, and share replaceFile(), which
 * fills a temporary file and renames it; value maps are property lists laid over these same reads
 * and writes.
 */
#include "engine/platform/file_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/platform/disk_sync.h"
#include "engine/platform/plist.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// "res" becomes "res/", but an empty path stays empty: a lone slash would turn "the resource root
// itself" into the root of the file system.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isRegularFile(const std::string& path) {
    // With an error code the test answers false for a path it cannot examine, where the other
    // overload would throw.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Serves both strings and byte vectors, appending to `out`. A read error midway clears `out`, so a
// caller never takes half a file for a whole one.
template <class Bytes>
bool readWhole(const std::string& path, Bytes& out) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        logWarning("file: cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    char buffer[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) out.insert(out.end(), buffer, buffer + got);
    if (std::ferror(file.get())) {
        logWarning("file: cannot read " + path);
        out.clear();
        return false;
    }
    return true;
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take less than it was given: if 4 of 10 bytes went, the view now covers the
        // last 6.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string defaultWritablePath() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return withTrailingSlash((ec ? fs::path(".") : cwd).string() + "/writable");
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

// The single empty search path makes the resource root itself the first place searched.
FileUtils::FileUtils() : searchPaths_{""}, writablePath_(defaultWritablePath()) {}

// ---- search paths ----

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    resourceRoot_ = withTrailingSlash(path);
    // Cached results were built with the old root and could name files outside the new one.
    purgeCachedEntries();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string entry = withTrailingSlash(path);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), std::move(entry));
    } else {
        searchPaths_.push_back(std::move(entry));
    }
    purgeCachedEntries();
}

bool FileUtils::hasSearchPath(const std::string& path) const {
    // Compared in the stored form, so "res" finds the entry "res/".
    return std::find(searchPaths_.begin(), searchPaths_.end(), withTrailingSlash(path)) != searchPaths_.end();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    // An empty list is not given a default: no relative file name is found until a path is added.
    searchPaths_.clear();
    for (const std::string& path : paths) searchPaths_.push_back(withTrailingSlash(path));
    purgeCachedEntries();
}

std::string FileUtils::searchBase(const std::string& entry) const {
    return isAbsolutePath(entry) ? entry : resourceRoot_ + entry;
}

std::string FileUtils::resolve(const std::string& filename) const {
    if (filename.empty()) return {};
    // An absolute name is returned without a look at the disk, which is why isFileExist() tests
    // such names itself.
    if (isAbsolutePath(filename)) return filename;
    // A hit is trusted without checking the disk again.
    if (auto hit = cache_.find(filename); hit != cache_.end()) return hit->second;
    // The same folder may be listed many times (it is re-added on every restart); looking
    // into it once is enough, since the first listing already decided the order.
    std::unordered_set<std::string> tried;
    for (const std::string& entry : searchPaths_) {
        std::string base = searchBase(entry);
        if (!tried.insert(base).second) continue;
        // With the root "/app/", the entry "res/" and the name "a.png" this is "/app/res/a.png";
        // an absolute entry leaves the root out.
        std::string candidate = base + filename;
        if (isRegularFile(candidate)) {
            // Only finds are cached, so a file that appears after a miss is found by the next
            // call.
            cache_.emplace(filename, candidate);
            return candidate;
        }
    }
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const { return resolve(filename); }

bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) return isRegularFile(filename);
    return !resolve(filename).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (path.empty()) return false;
    if (isAbsolutePath(path)) return isDirectory(path);
    // Folders are not cached; each call asks the disk.
    for (const std::string& entry : searchPaths_) {
        if (isDirectory(searchBase(entry) + path)) return true;
    }
    return false;
}

// ---- whole files ----

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string content;
    std::string path = resolve(filename);
    // A missing file is only a debug line, and its result looks the same as that of an empty file.
    if (path.empty()) {
        logDebug("file: " + filename + " not found");
        return content;
    }
    readWhole(path, content);
    return content;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename) const {
    std::vector<uint8_t> content;
    std::string path = resolve(filename);
    if (path.empty()) {
        logDebug("file: " + filename + " not found");
        return content;
    }
    readWhole(path, content);
    return content;
}

namespace {
// Writes "<path>.tmp" and renames it over `path`. With `syncNow` the bytes reach the disk before the
// rename, so the new name never points at data still in flight; otherwise the open file goes to
// DiskSync after the rename, and the disk is waited for off the caller's thread.
bool replaceFile(std::string_view content, const std::string& path, bool syncNow) {
    if (path.empty()) {
        logWarning("file: write without a path");
        return false;
    }
    // The temporary file lies in the same folder because rename cannot cross file systems.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logWarning("file: cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, content) && (!syncNow || ::fsync(fd) == 0);
    // Kept at once, since the close and unlink below may change errno; it is used only when
    // something failed.
    int error = errno;
    // close can be the first to report a failed write. Without syncNow the descriptor stays open,
    // as DiskSync still needs it.
    if (syncNow && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The rename swaps the name in one step: a reader opens either the old file or the complete
    // new one.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!syncNow) {
        // After success the descriptor belongs to DiskSync, which closes it; after a failure it is
        // still ours to close.
        if (ok)
            DiskSync::instance().syncLater(fd, path);
        else
            ::close(fd);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        logWarning("file: cannot write " + path + ": " + std::strerror(error));
    }
    return ok;
}
}  // namespace

bool FileUtils::writeStringToFile(std::string_view content, const std::string& path) const {
    return replaceFile(content, path, true);
}

bool FileUtils::writeStringToFileSyncingLater(std::string_view content, const std::string& path) const {
    return replaceFile(content, path, false);
}

// ---- folders and files ----

bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder's presence decides, since create_directories also returns false when the folder
    // was already there.
    if (isDirectory(path)) return true;
    logWarning("file: cannot create folder " + path + (ec ? ": " + ec.message() : ""));
    return false;
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::error_code ec;
    // Normalising first means "/tmp/.." is recognised as the root and refused.
    fs::path target = fs::path(path).lexically_normal();
    if (path.empty() || target == target.root_path()) {
        logWarning("file: refusing to remove the folder \"" + path + "\"");
        return false;
    }
    purgeCachedEntries();
    // symlink_status looks at the link itself, so a link with no target still counts as present. A
    // path that is absent already counts as removed.
    if (!fs::exists(fs::symlink_status(target, ec))) return true;
    if (!isDirectory(path)) {
        logWarning("file: " + path + " is not a folder; not removed");
        return false;
    }
    fs::remove_all(target, ec);
    if (ec) logWarning("file: cannot remove folder " + path + ": " + ec.message());
    // The result comes from the disk, whatever error was logged above.
    return !fs::exists(fs::symlink_status(target, ec));
}

bool FileUtils::removeFile(const std::string& path) {
    purgeCachedEntries();
    if (path.empty()) return false;
    if (isDirectory(path)) {
        logWarning("file: " + path + " is a folder; not removed");
        return false;
    }
    // A file that was already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    logWarning("file: cannot remove " + path + ": " + std::strerror(errno));
    return false;
}

// The cache can stay, because resolve() does not search the writable path.
void FileUtils::setWritablePath(const std::string& path) { writablePath_ = withTrailingSlash(path); }

// ---- value maps ----

nlohmann::json FileUtils::getValueMapFromFile(const std::string& filename) const {
    std::string path = resolve(filename);
    if (path.empty()) {
        logInfo("value map: " + filename + " not found; reading an empty map");
        return nlohmann::json::object();
    }
    std::string text;
    if (!readWhole(path, text)) return nlohmann::json::object();
    std::optional<nlohmann::json> value = parsePlist(text);
    if (!value) {
        logWarning("value map: " + path + " is not a property list; reading an empty map");
        return nlohmann::json::object();
    }
    if (!value->is_object()) {
        logWarning("value map: the root of " + path + " is not a dict; reading an empty map");
        return nlohmann::json::object();
    }
    // Moved out because returning *value would copy the whole tree.
    return std::move(*value);
}

bool FileUtils::writeValueMapToFile(const nlohmann::json& map, const std::string& path) const {
    // Uses the syncing write, so the call returns only after the disk has been waited for.
    return writeStringToFile(writePlist(map), path);
}

}  // namespace engine
