/*
 * Runs a hot update as a chain of downloads, with the current position kept in step_. init() takes
 * the installed versions from the package and the stored settings, so it has to run before start()
 * sends the first request. A reply enters through remote_version_callback, which drops outdated
 * ones, saves and parses the body and lets readReply pass it to the handler of the current step;
 * that handler asks for the next file or ends the chain. The patch file itself goes another way,
 * through DownloadPic and onPatchDownloaded. The steps share one failure count and one restart
 * flag, and outcomes leave through raise().
 */
#include "app/update/update.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/network/DownloadHttp.h"
#include "app/network/DownloadPic.h"
#include "app/update/update_values.h"
#include "app/utils/userdata_util.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"

namespace {

constexpr const char* kLog = "update: ";

engine::FileUtils& files() { return engine::FileUtils::instance(); }
std::string writable() { return files().getWritablePath(); }
std::string setting(const char* key) { return global().config.getString(key); }

// The version-control file's block for this platform: "ios" on iOS and the macOS build.
const char* platformBlock() {
    const std::string& platform = engine::Device::instance().getPlatformName();
    return platform == "ios" || platform == "mac" ? "ios" : "android";
}

// The text of a file found through the search paths, or empty; a missing file is not an error here.
std::string readThroughSearchPaths(const std::string& name) {
    // The existence test keeps an absent file from being opened, so callers see the same empty
    // text for a missing and for an empty file.
    if (!files().isFileExist(name)) return {};
    return files().getStringFromFile(name);
}

// With exceptions switched off, bad or empty text gives a discarded value. That is neither an
// object nor an array, so the type checks of the callers handle it like a missing file.
nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

std::optional<int> patchMember(const nlohmann::json& object) {
    if (!object.is_object() || !object.contains("patch")) return std::nullopt;
    return update_values::wholeNumber(object["patch"]);
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and text without a dot gives one part.
// isDigits refuses the empty ones later.
std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

bool isDigits(const std::string& part) {
    // The unsigned char parameter matters: std::isdigit is undefined for negative values, which a
    // plain char can hold.
    return !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Compares two runs of digits as numbers of any length.
int compareDigits(const std::string& a, const std::string& b) {
    // Leading zeros go first, so that the longer run is the larger number: "10" beats "9" by
    // length, and "007" equals "7". For a run of zeros only, find_first_not_of gives npos;
    // std::min turns it into the size, and the result is an empty string.
    const std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct ThemeEntry {
    int id = 0;
    std::string version;
};

// The machine id (from 1) and package version of a theme list entry, when both can be used.
std::optional<ThemeEntry> themeEntry(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("theme")) return std::nullopt;
    const nlohmann::json& theme = entry["theme"];
    if (!theme.is_object() || !theme.contains("id")) return std::nullopt;
    // An id that is no usable whole number becomes 0 here, and the test below refuses it together
    // with a real 0.
    const int id = update_values::wholeNumber(theme["id"]).value_or(0);
    auto version = update_values::versionMember(theme, "version");
    if (id <= 0 || !version) return std::nullopt;
    return ThemeEntry{id, std::move(*version)};
}

// Pairs the state with the run it was made for, so that current() can tell when it is out of date.
struct RunState {
    std::uint64_t run = 0;
    std::unique_ptr<update> state;
};

}  // namespace

// A changed run number replaces the state. The old one is destroyed and its life token expires, so
// its late callbacks stop at their alive check. A reference obtained in an earlier run dangles
// from then on; call this again instead of keeping one.
update& update::current() {
    static RunState held;
    const std::uint64_t run = global().runNumber();
    if (!held.state || held.run != run) {
        held.state = std::make_unique<update>();
        held.run = run;
    }
    return *held.state;
}

update::update() = default;

// The length check makes the comparison one-sided: installed "1.2" against published "1.2.5" is
// compared on two parts and gives 0, and "1.2.5" against "1.2" gives 0 as well. "1.0.9" against
// "1.0.10" gives -1, because 9 and 10 are compared as numbers and not as text.
int update::compareVersionByStr(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return 0;
    const auto mine = splitAtDots(*a);
    const auto theirs = splitAtDots(*b);
    // Fewer published parts than installed ones, or a part that is no number: no verdict.
    if (theirs.size() < mine.size()) return 0;
    if (!std::all_of(mine.begin(), mine.end(), isDigits) || !std::all_of(theirs.begin(), theirs.end(), isDigits))
        return 0;
    // The first differing part decides. The index stays in range for both lists because theirs has
    // at least as many parts as mine.
    for (size_t i = 0; i < mine.size(); ++i)
        if (const int c = compareDigits(mine[i], theirs[i]); c != 0) return c;
    return 0;
}

// ---- seeding ----

void update::init() {
    redown_conut = 0;
    m_remote_small_version.reset();
    check_version_local_vs_pkg();
}

// Brings three things into line: the package's own version block, the stored patch number and
// version, and the two local_ members. The steps later compare only the members with the server's
// values.
void update::check_version_local_vs_pkg() {
    std::string text = readThroughSearchPaths("deploy/versions/version_ctrl");
    if (text.empty()) text = readThroughSearchPaths("src/deploy/versions/version_ctrl");
    const nlohmann::json package = parsed(text);
    // value() throws on anything but an object, so the type is tested first; a null block then
    // fails the two member checks below.
    const nlohmann::json block =
        package.is_object() ? package.value(platformBlock(), nlohmann::json()) : nlohmann::json();
    const auto version = update_values::versionMember(block, "version");
    const auto patch = patchMember(block);
    if (!version || !patch) {
        engine::logWarning(std::string(kLog) +
                           "the package's own version file is missing or unreadable; nothing is seeded");
        // Without an installed version compareVersionByStr answers 0, so no newer package is
        // announced, while patches can still be compared by the stored number.
        local_big_version.reset();
        local_small_version = userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 0);
        return;
    }

    const int stored = userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 0);
    const std::string storedVersion = userdata_util::get_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION);
    // A stored 0 means nothing was recorded yet. With patch 12 stored, a package with patch 15 is
    // newer. So is one with patch 10 if its version is "1.1.0" and "1.0.9" was stored; the patch
    // number then goes down to 10.
    const bool newerPackage =
        stored != 0 &&
        (*patch > stored || (!storedVersion.empty() && compareVersionByStr(*version, storedVersion) == 1));
    if (stored == 0) {
        userdata_util::save_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, *patch);
        local_small_version = *patch;
    } else if (newerPackage) {
        // A newer store package over downloaded patches: the old patch files must not hide its own.
        engine::logInfo(std::string(kLog) + "the package " + *version + " (patch " + std::to_string(*patch) +
                        ") is newer than what was installed; the downloaded patches are removed");
        // The files are removed before the number is stored. If the client stops in between, the
        // old number is still there and the next start enters this branch again.
        files().removeDirectory(writable() + "deploy/patches/");
        files().purgeCachedEntries();
        userdata_util::save_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, *patch);
        local_small_version = *patch;
    } else {
        local_small_version = stored;
    }
    // Written in all three cases, and only after the old value was read for the comparison above;
    // saving it earlier would make the package look level with itself.
    userdata_util::save_str(USERDATA_KEY_STR_LOCAL_BIG_VERSION, *version);
    local_big_version = *version;

    // The machines' package versions of the package's own list, stored once, at the first start.
    const nlohmann::json themes =
        parsed(readThroughSearchPaths("src/deploy/themes/" + std::to_string(*patch) + ".themes"));
    if (!themes.is_array() || themes.empty()) return;
    // The first entry stands for the whole list: if its machine already has a stored version,
    // nothing is written, so versions stored since then are not overwritten by the package's list.
    const auto first = themeEntry(themes[0]);
    if (!first || !userdata_util::get_str(setting_key::themeVersion(first->id)).empty()) return;
    for (const auto& entry : themes) {
        const auto theme = themeEntry(entry);
        if (!theme) {
            engine::logWarning(std::string(kLog) +
                               "an entry of the package's theme list is skipped: " + entry.dump().substr(0, 120));
            continue;
        }
        userdata_util::save_str(setting_key::themeVersion(theme->id), theme->version);
    }
}

// ---- the chain ----

void update::start(Callback cb) {
    // The callback and step_ are set before the request goes out, because the reply is handled by
    // step_ and reported to this callback.
    callback = std::move(cb);
    step_ = 1;
    // writeReply saves into this folder; each later step likewise creates its own folder before
    // its request.
    files().createDirectory(writable() + "deploy/versions/");
    // Only the address differs between the two servers. The reply is saved under the same name in
    // both cases.
    if (global().SERVER_TEST)
        req_remote_version(setting("CONFIG_VERSION_TEST_URL") + "version_ctrl_test", "deploy/versions/version_ctrl");
    else
        req_remote_version(setting("CONFIG_VERSION_URL") + "version_ctrl", "deploy/versions/version_ctrl");
}

void update::downPlatformVersion() {
    step_ = 2;
    // The version is part of the address and of the file name, so the step cannot run without it.
    if (!local_big_version) {
        unreadable("no installed package version to ask for");
        return;
    }
    const std::string folder = platformBlock();
    files().createDirectory(writable() + "deploy/versions/" + folder + "/");
    req_remote_version(setting("CONFIG_VERSION_URL") + folder + "/" + *local_big_version,
                       "deploy/versions/" + folder + "/" + *local_big_version);
}

// With patch 12 installed and 15 published, the patch information is fetched. With 15 or more
// installed, the patch steps are skipped and the machine list of the published patch comes next.
void update::compareSmallVersion() {
    if (!m_remote_small_version) {
        unreadable("no published patch number");
        return;
    }
    if (local_small_version < *m_remote_small_version)
        downPatchesInfo();
    else
        downThemes(*m_remote_small_version);
}

void update::downPatchesInfo() {
    step_ = 3;
    // Needs a published patch number; compareSmallVersion has checked it before calling.
    const std::string n = std::to_string(*m_remote_small_version);
    files().createDirectory(writable() + "deploy/patches/");
    req_remote_version(setting("CONFIG_PATCHES_URL") + n + ".info", "deploy/patches/" + n + ".info");
}

void update::downPatchesPch(int patch, const std::string& md5) {
    // Set ahead of the result and taken back by onPatchDownloaded if the installation fails. While
    // it is set, the chain ends with the restart event.
    restart = true;
    // Step 4 has no case in readReply, because its outcome comes from the downloader's events and
    // not from a reply.
    step_ = 4;
    std::shared_ptr<DownloadPic> down = DownloadPic::create();
    if (!down) {
        onPatchDownloaded(false, patch);
        return;
    }
    auto alive = life_.watch();
    DownloadPic::CallbackRecord record;
    record.params = down;  // the downloader lives until its final report
    record.callback = [this, alive, patch](const DownloadEvent& event, const std::any&) {
        // The token is tested first, since this may no longer be touched once the state is gone.
        if (alive.expired() || !(event.isDone() || event.isFailed())) return;  // progress changes nothing
        onPatchDownloaded(event.isDone(), patch);
    };
    down->requestPatches(true, std::to_string(patch) + ".pch", std::move(record), md5);
}

void update::onPatchDownloaded(bool installed, int patch) {
    if (!installed) {
        // Nothing was installed, so nothing needs a restart; the stored patch number stays and the
        // next start tries again.
        engine::logWarning(std::string(kLog) + "the patch " + std::to_string(patch) +
                           " was not installed; going on with the installed version");
        restart = false;
        step_ = 0;
        raise(EVENT_ERROR_UPDATING_FINISH);
        return;
    }
    // Stored before the machine list is requested, so a failure in that last step does not lose
    // the record of the installed patch.
    userdata_util::save_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, patch);
    local_small_version = patch;
    engine::logInfo(std::string(kLog) + "the patch " + std::to_string(patch) + " is installed");
    downThemes(m_remote_small_version.value_or(patch));
}

void update::downThemes(int patch) {
    step_ = 5;
    const std::string n = std::to_string(patch);
    files().createDirectory(writable() + "deploy/themes/");
    req_remote_version(setting("CONFIG_THEME_VERSION_URL") + n + ".themes", "deploy/themes/" + n + ".themes");
}

// step_ and inFlight_ are cleared before the event is raised, because its receiver may start a new
// chain at once, and clearing them afterwards would damage that chain.
void update::endDownload() {
    step_ = 0;
    inFlight_.reset();
    raise(restart ? EVENT_UPDATE_FINISHED : EVENT_ALREADY_NEW_VERSION);
}

// ---- requests and replies ----

void update::req_remote_version(const std::string& url, const std::string& path) {
    currentUrl = url;
    downloadPath = path;
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Get;
    request.url = url;
    request.timeoutSeconds = kRequestTimeoutSeconds;
    auto alive = life_.watch();
    request.onComplete = [this, alive](const engine::HttpResponse& response) {
        if (!alive.expired()) remote_version_callback(response);
    };
    // Overwriting the id is what makes an earlier request outdated: its reply no longer matches
    // and is dropped.
    inFlight_ = download_http::layer().send(std::move(request));
}

void update::remote_version_callback(const engine::HttpResponse& response) {
    if (inFlight_ != response.id) return;  // a request replaced by a later start
    // Cleared before the reply is handled. A handler usually sends the next request, and clearing
    // afterwards would wipe the new id and cause its reply to be ignored.
    inFlight_.reset();
    if (!response.answered()) {
        if (response.errorCode != 0) {
            engine::logWarning(std::string(kLog) + "step " + std::to_string(step_) + " got no answer (error " +
                               std::to_string(response.errorCode) + ": " + response.error + ")");
            raise(EVENT_ERROR_UPDATING_FINISH);
            redownload();
        } else {
            raise(EVENT_DOWNLOAD_REMOTE_VERSION_FAILD);
        }
        return;
    }
    if (response.status != 200) {
        engine::logWarning(std::string(kLog) + "step " + std::to_string(step_) + " answered with status " +
                           std::to_string(response.status));
        // A wrong status raises no event of its own; redownload reports only when the failures are
        // used up.
        redownload();
        return;
    }
    // The handlers work on the body in memory, so a failed write does not hold up the chain.
    writeReply(response.body);
    const nlohmann::json reply = parsed(response.body);
    if (reply.is_discarded()) {
        unreadable("the reply is not JSON");
        return;
    }
    readReply(reply);
}

void update::writeReply(const std::string& body) {
    const std::string path = writable() + downloadPath;
    // The attempts follow each other without a pause and stop at the first success.
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt)
        if (files().writeStringToFile(body, path)) return;
    engine::logWarning(std::string(kLog) + downloadPath + " could not be written; the reply is read from memory");
}

void update::readReply(const nlohmann::json& reply) {
    switch (step_) {
        case 1: processVersionResponse(reply); break;
        case 2: processPlatformVersionResponse(reply); break;
        case 3: processPatchesResponse(reply); break;
        case 5: processThemesResponse(reply); break;
        default: break;
    }
}

// Order matters here: the patch number is checked first, then replacement addresses are taken
// over, and only then is the next step chosen, since its request already reads the new addresses
// from the configuration.
void update::processVersionResponse(const nlohmann::json& reply) {
    const nlohmann::json block = reply.is_object() ? reply.value(platformBlock(), nlohmann::json()) : nlohmann::json();
    const auto patch = patchMember(block);
    if (!patch) {
        unreadable(std::string("the version file has no whole patch number for ") + platformBlock());
        return;
    }
    m_remote_small_version = *patch;
    m_remote_big_version = update_values::versionMember(block, "version");
    if (!m_remote_big_version)
        engine::logWarning(std::string(kLog) +
                           "the published package version is not digits and dots; it is not compared");

    if (reply.contains("download") && reply["download"].is_object()) {
        const nlohmann::json& download = reply["download"];
        const std::pair<const char*, const char*> fields[] = {{"versions_url", "CONFIG_VERSION_URL"},
                                                              {"patches_url", "CONFIG_PATCHES_URL"},
                                                              {"themes_url", "CONFIG_THEME_VERSION_URL"},
                                                              {"photo_url", "CONFIG_PHOTO_URL"}};
        for (const auto& [field, key] : fields) {
            const auto value = textMember(download, field);
            // An absent or empty field leaves the configured address as it is.
            if (!value || value->empty()) continue;
            if (!update_values::isWebAddress(*value)) {
                engine::logWarning(std::string(kLog) + "the address " + field + " is not http or https; it is skipped");
                continue;
            }
            global().config.set(key, *value);
        }
    }

    // An installed "1.0.9" against a published "1.0.10" gives -1. The chain then rests until the
    // receiver calls the function sent with the event. If either version is absent the result is 0
    // and the patch check follows directly.
    if (compareVersionByStr(local_big_version, m_remote_big_version) == -1) {
        auto alive = life_.watch();
        raise(EVENT_NEW_PACKAGE, [this, alive] {
            if (!alive.expired()) downPlatformVersion();
        });
        return;
    }
    compareSmallVersion();
}

void update::processPlatformVersionResponse(const nlohmann::json& reply) {
    const auto patch = patchMember(reply);
    if (!patch) {
        unreadable("the platform version file has no whole patch number");
        return;
    }
    // Replaces the number from the general version file with the one published for the installed
    // package, so a player who stays on that package is compared with its own patches.
    m_remote_small_version = *patch;
    compareSmallVersion();
}

void update::processPatchesResponse(const nlohmann::json& reply) {
    const std::string root = writable();
    // The writable folder must be a search path before the lookup below, or information saved
    // there by an earlier update might not be found. The test avoids adding it twice.
    if (!files().hasSearchPath(root)) files().addSearchPath(root);

    const std::string n = std::to_string(local_small_version);
    std::string localText = readThroughSearchPaths("src/deploy/patches/" + n + ".info");
    if (localText.empty()) localText = readThroughSearchPaths("deploy/patches/" + n + ".info");
    const nlohmann::json local = parsed(localText);

    const auto patch = patchMember(reply);
    if (!patch) {
        unreadable("the patch information has no whole patch number");
        return;
    }
    const auto published = textMember(reply, "md5");
    const auto installed = textMember(local, "md5");
    // A patch is fetched only if both digests are known and differ. Upper and lower case are
    // levelled, so "AB12" and "ab12" count as the same patch.
    if (published && installed && lower(*published) != lower(*installed))
        downPatchesPch(*patch, *published);
    else
        downThemes(*patch);
}

void update::processThemesResponse(const nlohmann::json& reply) {
    if (reply.is_array()) {
        for (const auto& entry : reply) {
            const auto theme = themeEntry(entry);
            if (!theme) {
                engine::logWarning(std::string(kLog) + "a theme list entry is skipped: " + entry.dump().substr(0, 120));
                continue;
            }
            // Goes under a different key from the one used when seeding, so the newest version can
            // stand beside the installed one without replacing it.
            userdata_util::save_str(setting_key::themeVersionNew(theme->id), theme->version);
        }
    }
    // Reached for a reply that is no list too; nothing is recorded then, but the chain still ends
    // with its event.
    endDownload();
}

// The count is raised before the test, so 19 failures are retried and the 20th gives up. It runs
// across steps: 12 failures in step 1 and 8 in step 3 end the chain in step 3. Only init() sets it
// back.
void update::redownload() {
    ++redown_conut;
    if (redown_conut < kMaxFailures) {
        // step_ is left alone, so the repeated reply reaches the same handler.
        req_remote_version(currentUrl, downloadPath);
        return;
    }
    engine::logWarning(std::string(kLog) + "step " + std::to_string(step_) + " failed " + std::to_string(redown_conut) +
                       " times in this check");
    if (step_ == 1) {
        raise(EVENT_REDOWNLOAD);
    } else if (restart) {
        endDownload();  // a patch is installed: the restart loads it
    } else {
        step_ = 0;
        raise(EVENT_ERROR_UPDATING_FINISH);  // go on with what is installed; the next start tries again
    }
}

void update::unreadable(const std::string& why) {
    engine::logWarning(std::string(kLog) + "step " + std::to_string(step_) + ": " + why + "; the check ends");
    endDownload();
}

void update::raise(std::string_view id, std::function<void()> arg) {
    engine::logInfo(std::string(kLog) + "event " + std::string(id));
    if (!callback) return;
    // A call to start() from inside the receiver assigns the callback member; without the copy,
    // that would destroy the function while it is running.
    Callback receiver = callback;  // the receiver may start the chain again
    receiver(UpdateEvent{std::string(id), std::move(arg)});
}
