/*
 * Writes the files the server hands out, in the folder layout its URLs expect. Each document or
 * archive goes to a path built from one of three folder helpers, and JSON passes through
 * writeFile, which makes missing folders. Patches and themes share zipFolder; a patch also gets
 * the digest of its finished archive. Most failures travel up as false or an empty optional, with
 * the message set where the failure happened.
 */
#include "download_server/lib/packages.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace download_server {
namespace {

namespace fs = std::filesystem;

// Always returns false, so a caller can set the message and fail in one statement; a null `error`
// is allowed.
bool failWith(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

fs::path versionsFolder(const fs::path& root) { return root / "slots" / "versions"; }
fs::path patchesFolder(const fs::path& root) { return root / "slots" / "patches"; }
fs::path themesFolder(const fs::path& root) { return root / "slots" / "themes"; }

}  // namespace

bool writeFile(const fs::path& file, const std::string& content, std::string* error) {
    std::error_code ec;
    // The error code is not examined: if the folder could not be made, opening the file fails and
    // the check at the end reports it.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so testing the stream only afterwards also catches a write that
    // fails at the last moment, such as on a full disk.
    out.close();
    if (!out) return failWith(error, "cannot write " + file.string());
    return true;
}

bool zipFolder(const fs::path& folder, const fs::path& archive, std::string* error) {
    if (!fs::is_directory(folder)) return failWith(error, folder.string() + " is not a folder");
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the entry order depend on the paths
    // alone.
    std::sort(files.begin(), files.end());

    std::error_code ec;
    fs::create_directories(archive.parent_path(), ec);
    int openError = 0;
    zip_t* zip = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!zip) return failWith(error, "cannot create " + archive.string());
    for (const auto& file : files) {
        // Entries are named relative to the folder with '/' separators: "theme/img/a.png" zipped
        // from "theme" becomes "img/a.png".
        const std::string name = fs::relative(file, folder).generic_string();
        // Only registers the file. libzip reads the content in zip_close, so the files must stay
        // in place until then and read errors surface there.
        zip_source_t* source = zip_source_file(zip, file.string().c_str(), 0, -1);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add hands the source to the archive; after a failed one it
            // still belongs to this function and has to be freed.
            if (source) zip_source_free(source);
            // The text is copied before zip_discard because zip_strerror points into memory owned
            // by the archive.
            std::string why = "cannot add " + file.string() + ": " + zip_strerror(zip);
            zip_discard(zip);
            return failWith(error, why);
        }
    }
    // A failed zip_close leaves the handle open, so it must still be discarded.
    if (zip_close(zip) != 0) {
        std::string why = "cannot write " + archive.string() + ": " + zip_strerror(zip);
        zip_discard(zip);
        return failWith(error, why);
    }
    if (files.empty() && !fs::exists(archive)) {
        // libzip writes nothing for an archive without entries: the empty archive is 22 bytes.
        const std::string emptyArchive("PK\x05\x06" + std::string(18, '\0'), 22);
        return writeFile(archive, emptyArchive, error);
    }
    return true;
}

std::string md5OfFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An empty result means failure; an existing file of zero bytes still has an ordinary 32-digit
    // digest.
    if (!in) return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    std::string hex;
    // Room for two hex digits and the terminating null. The zero padding matters: byte 10 gives
    // "0a", keeping every byte two digits wide.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::optional<PatchFiles> writePatch(const fs::path& root, int number, const fs::path& from, std::string* error) {
    PatchFiles files;
    files.archive = patchesFolder(root) / (std::to_string(number) + ".pch");
    files.info = patchesFolder(root) / (std::to_string(number) + ".info");
    if (!zipFolder(from, files.archive, error)) return std::nullopt;
    // The digest covers the zipped bytes, so it can only be taken once zipFolder has closed the
    // archive. Changing the archive later makes the information file disagree with it.
    files.md5 = md5OfFile(files.archive);
    const nlohmann::json info = {{"md5", files.md5}, {"patch", number}};
    if (!writeFile(files.info, info.dump(2), error)) return std::nullopt;
    return files;
}

std::optional<fs::path> writeTheme(const fs::path& root, int id, const std::string& version, const fs::path& from,
                                   std::string* error) {
    const fs::path archive = themesFolder(root) / (std::to_string(id) + "-" + version + ".thm");
    if (!zipFolder(from, archive, error)) return std::nullopt;
    return archive;
}

bool writeThemeList(const fs::path& root, int number, const std::vector<ThemeEntry>& themes, std::string* error) {
    // Starting from an explicit array makes an empty list come out as [] instead of null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& t : themes) list.push_back({{"theme", {{"id", t.id}, {"version", t.version}}}});
    return writeFile(themesFolder(root) / (std::to_string(number) + ".themes"), list.dump(2), error);
}

// Reads the list, drops the entry with the same id and appends the new one, so an updated theme
// moves to the end: 1001, 1002 plus a new 1001 gives 1002, 1001. A list file that does not exist
// yet counts as empty.
bool addToThemeList(const fs::path& root, int number, const ThemeEntry& theme, std::string* error) {
    const fs::path file = themesFolder(root) / (std::to_string(number) + ".themes");
    std::vector<ThemeEntry> themes;
    std::ifstream in(file);
    if (in) {
        // With exceptions switched off, text that does not parse gives a discarded value, which is
        // not an array, so the list starts afresh.
        const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
        if (list.is_array())
            for (const auto& entry : list) {
                const nlohmann::json& t = entry.value("theme", nlohmann::json::object());
                if (t.is_object() && t.value("id", 0) != theme.id)
                    themes.push_back({t.value("id", 0), t.value("version", std::string())});
            }
    }
    themes.push_back(theme);
    return writeThemeList(root, number, themes, error);
}

nlohmann::json versionControl(const std::string& version, int patch, const std::optional<nlohmann::json>& download) {
    nlohmann::json doc = {{"android", {{"version", version}, {"patch", patch}}},
                          {"ios", {{"version", version}, {"patch", patch}}}};
    // Without a download value the key is left out altogether, not written as null.
    if (download) doc["download"] = *download;
    return doc;
}

bool writeVersionControl(const fs::path& root, const nlohmann::json& document, std::string* error) {
    return writeFile(versionsFolder(root) / "version_ctrl", document.dump(2), error) &&
           writeFile(versionsFolder(root) / "version_ctrl_test", document.dump(2), error);
}

bool writePlatformVersion(const fs::path& root, const std::string& platform, const std::string& version, int patch,
                          std::string* error) {
    const nlohmann::json doc = {{"patch", patch}};
    // The version itself is the file name: android at 1.0.0 goes to
    // "slots/versions/android/1.0.0".
    return writeFile(versionsFolder(root) / platform / version, doc.dump(2), error);
}

bool writeSample(const fs::path& root, const std::string& version, int patch, const std::vector<ThemeEntry>& themes,
                 std::string* error) {
    // The patch number doubles as the theme list's number, so patch 1 writes "1.themes". The chain
    // stops at the first write that fails.
    return writeVersionControl(root, versionControl(version, patch), error) &&
           writePlatformVersion(root, "android", version, patch, error) &&
           writePlatformVersion(root, "ios", version, patch, error) && writeThemeList(root, patch, themes, error);
}

}  // namespace download_server
