#pragma once
// The hot update: compares the installed package and patch with what the download server publishes,
// announces a newer store package, installs a newer patch into "deploy/patches/", and records the
// newest version of every machine's theme package. It runs as one chain of GET steps, one request in
// flight at a time, and reports to one callback with the events of update_define:
//
//   1 version_ctrl       newer package?  -> EVENT_NEW_PACKAGE, waits for its continuation (step 2)
//   2 <platform>/<ver>   the newest patch published for the installed package
//   3 <n>.info           the newest patch's digest, compared with the installed patch's
//   4 <n>.pch            downloaded, checked and unpacked; the patch number is stored
//   5 <n>.themes         "theme<id>-version-new" for every machine, then the end:
//                        EVENT_UPDATE_FINISHED after an installed patch, else EVENT_ALREADY_NEW_VERSION
//
// A failed request is retried at once, up to a count of 20 failures shared by the whole chain. The
// chain never stops without an event that lets the entry screen go on: the 20th failure of a later
// step and a failed patch download end it with EVENT_ERROR_UPDATING_FINISH (the installed version is
// played; the next start tries again).
//
// Server values that become addresses, file names or settings keys are checked: patch numbers and
// theme ids must be whole numbers, versions digits joined by dots, replacement addresses http or
// https. A reply that fails the checks ends the chain as a reply that is not JSON does.
//
// One state per run of the client: a soft restart starts afresh, and replies to the old run's
// requests never arrive.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/define/update_define.h"
#include "app/network/HttpLayer.h"
#include "app/world/manager/LifeToken.h"

class update {
public:
    using Callback = std::function<void(const UpdateEvent&)>;

    static constexpr int kMaxFailures = 20;
    static constexpr int kWriteAttempts = 30;
    static constexpr double kRequestTimeoutSeconds = 30;

    // The current run's hot update.
    static update& current();

    update();
    update(const update&) = delete;
    update& operator=(const update&) = delete;

    // Clears the failure count and the published patch number and seeds the stored versions from the
    // package.
    void init();
    // Remembers the callback (replacing an earlier one) and runs step 1.
    void start(Callback callback);
    // Step 2; the continuation that EVENT_NEW_PACKAGE carries.
    void downPlatformVersion();

    // -1, 0 or 1 as version a is older than, level with or newer than b; 0 when either is absent and
    // when they cannot be compared (b has fewer parts than a, or a part is not a number).
    static int compareVersionByStr(const std::optional<std::string>& a, const std::optional<std::string>& b);

    // ---- state ----
    const std::optional<std::string>& localBigVersion() const { return local_big_version; }
    int localSmallVersion() const { return local_small_version; }
    const std::optional<std::string>& remoteBigVersion() const { return m_remote_big_version; }
    const std::optional<int>& remoteSmallVersion() const { return m_remote_small_version; }
    int step() const { return step_; }
    int failures() const { return redown_conut; }
    bool restartPending() const { return restart; }
    const std::string& url() const { return currentUrl; }

private:
    void check_version_local_vs_pkg();
    void req_remote_version(const std::string& url, const std::string& path);
    void remote_version_callback(const engine::HttpResponse& response);
    void writeReply(const std::string& body);
    void readReply(const nlohmann::json& reply);
    void processVersionResponse(const nlohmann::json& reply);
    void processPlatformVersionResponse(const nlohmann::json& reply);
    void compareSmallVersion();
    void downPatchesInfo();
    void processPatchesResponse(const nlohmann::json& reply);
    void downPatchesPch(int patch, const std::string& md5);
    void onPatchDownloaded(bool installed, int patch);
    void downThemes(int patch);
    void processThemesResponse(const nlohmann::json& reply);
    void endDownload();
    void redownload();
    // A reply the chain cannot read: it ends as a reply that is not JSON does.
    void unreadable(const std::string& why);
    void raise(std::string_view id, std::function<void()> arg = {});

    std::optional<std::string> local_big_version;
    int local_small_version = 0;
    std::optional<std::string> m_remote_big_version;
    std::optional<int> m_remote_small_version;
    int step_ = 0;
    std::string currentUrl;
    std::string downloadPath;
    int redown_conut = 0;
    bool restart = false;
    Callback callback;
    std::optional<HttpLayer::RequestId> inFlight_;
    // Expires with this state: replies and continuations of a discarded run reach nothing.
    LifeToken life_;
};
