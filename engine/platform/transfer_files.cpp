/*
 * Names the temporary files and folders of transfers and clears away abandoned ones. A
 * process-wide, mutex-guarded set of claimed paths links the two halves: a transfer claims its
 * temporary path while it works, and removeTransferLeftovers spares what is claimed. The clean-up
 * recognises its candidates by name and file type alone, so the patterns and the marks it looks
 * for must change together.
 */
#include "engine/platform/transfer_files.h"

#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/base/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartialMark = ".part";
constexpr const char* kUnpackMark = ".unpack-";
constexpr std::size_t kRandomLength = 6;  // the XXXXXX mkstemp and mkdtemp fill in

// A set, not a count: a path claimed twice is free again after one release.
struct Claims {
    std::mutex mutex;
    std::set<std::string> paths;
};
Claims& claims() {
    static Claims shared;
    return shared;
}
// Claim, release and lookup normalise paths the same way, so "a/./b" matches "a/b". This is
// textual only: a relative and an absolute spelling of one file stay different.
bool claimed(const fs::path& path) {
    std::lock_guard lock(claims().mutex);
    return claims().paths.count(path.lexically_normal().string()) > 0;
}

// True when `name` ends in `mark` and mkstemp's six letters or digits.
bool endsInMarkAndRandom(const std::string& name, const std::string& mark) {
    // The extra 1 asks for at least one character before the mark. For "map.zip.partAb12Cd", 18
    // characters long, the mark is then expected at 18 - 6 - 5 = 7.
    if (name.size() < mark.size() + kRandomLength + 1) return false;
    const std::size_t at = name.size() - kRandomLength - mark.size();
    if (name.compare(at, mark.size(), mark) != 0) return false;
    for (std::size_t i = at + mark.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

std::string partialFilePattern(const std::string& target) { return target + kPartialMark + "XXXXXX"; }

std::string unpackFolderPattern(const std::string& target) {
    const fs::path path(target);
    return (path.parent_path() / ("." + path.filename().string() + kUnpackMark + "XXXXXX")).string();
}

void claimTransferFile(const std::string& path) {
    std::lock_guard lock(claims().mutex);
    claims().paths.insert(fs::path(path).lexically_normal().string());
}

void releaseTransferFile(const std::string& path) {
    std::lock_guard lock(claims().mutex);
    claims().paths.erase(fs::path(path).lexically_normal().string());
}

int removeTransferLeftovers(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return 0;
    // Collected first and removed after the walk, so the tree does not change under the iterator.
    std::vector<std::pair<fs::path, const char*>> leftovers;  // and what left it
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // symlink_status looks at the link itself, so a link with a matching name is neither a
        // file nor a folder here and stays.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const bool partial = fs::is_regular_file(status) && endsInMarkAndRandom(name, kPartialMark);
        const bool unpack = fs::is_directory(status) && name.front() == '.' && endsInMarkAndRandom(name, kUnpackMark);
        if (!partial && !unpack) continue;
        // Done for claimed folders as well, so nothing inside a running unpack is considered on
        // its own.
        if (unpack) it.disable_recursion_pending();
        if (!claimed(it->path())) leftovers.emplace_back(it->path(), partial ? "download" : "unpack");
    }
    // A walk that breaks off still leads to the removal of what it had found.
    if (ec) logWarning("transfer clean-up: cannot read all of " + folder + ": " + ec.message());
    int removed = 0;
    for (const auto& [path, what] : leftovers) {
        std::error_code removeError;
        fs::remove_all(path, removeError);
        if (removeError) {
            logWarning("transfer clean-up: cannot remove " + path.string() + ": " + removeError.message());
            continue;
        }
        logInfo("transfer clean-up: removed " + path.string() + ", left by an interrupted " + what);
        ++removed;
    }
    return removed;
}

}  // namespace engine
