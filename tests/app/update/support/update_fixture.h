#pragma once
// The hot update against the stand-in download server, with a package of the test's own making: its
// version file, patch information and theme list live in a resource root that only this test uses.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/define/userdata_define.h"
#include "app/network/support/download_fixture.h"
#include "app/update/update.h"
#include "app/utils/userdata_util.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"

namespace testing_support {

class UpdateTest : public DownloadsTest {
protected:
    void SetUp() override {
        DownloadsTest::SetUp();
        package = scratch / "package";
        std::filesystem::create_directories(package);
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(package.string());
        // As at start-up: the patch folders first, then the package's own.
        const std::string patches = writable.string() + "/deploy/patches/";
        files.setSearchPaths({patches + "res", patches + "src", patches + "src/app", "res", "src", "src/app", ""});
    }

    // The package's own copies: its version file, its patch's information file and theme list.
    void writePackage(
        const std::string& version, int patch, const std::string& md5 = "package-digest",
        const nlohmann::json& themes = nlohmann::json::array({{{"theme", {{"id", 1001}, {"version", "1.0.0"}}}}})) {
        put(package / "src/deploy/versions/version_ctrl",
            nlohmann::json{{"android", {{"version", version}, {"patch", patch}}},
                           {"ios", {{"version", version}, {"patch", patch}}}}
                .dump());
        put(package / "src/deploy/patches" / (std::to_string(patch) + ".info"),
            nlohmann::json{{"md5", md5}, {"patch", patch}}.dump());
        put(package / "src/deploy/themes" / (std::to_string(patch) + ".themes"), themes.dump());
    }
    // What the server publishes: both platforms at `version` and `patch`, the per-platform files of
    // `platformVersion` (the installed package) at `platformPatch`, and the theme list of each number.
    void publish(
        const std::string& version, int patch, const std::string& platformVersion = "1.0.0", int platformPatch = -1,
        const nlohmann::json& themes = nlohmann::json::array({{{"theme", {{"id", 1003}, {"version", "1.0.2"}}}}})) {
        if (platformPatch < 0) platformPatch = patch;
        download_server::writeVersionControl(serverRoot, download_server::versionControl(version, patch), nullptr);
        download_server::writePlatformVersion(serverRoot, "android", platformVersion, platformPatch, nullptr);
        download_server::writePlatformVersion(serverRoot, "ios", platformVersion, platformPatch, nullptr);
        for (int n : {patch, platformPatch})
            download_server::writeFile(serverRoot / "slots/themes" / (std::to_string(n) + ".themes"), themes.dump(),
                                       nullptr);
    }
    void publishRaw(const std::string& path, const std::string& content) {
        download_server::writeFile(serverRoot / path, content, nullptr);
    }

    // Runs init and start and steps frames until an event that ends or pauses the chain arrives.
    void runChain(double seconds = 10) {
        update& u = update::current();
        u.init();
        startChain(seconds);
    }
    void startChain(double seconds = 10) {
        update::current().start([this](const UpdateEvent& e) {
            events.push_back(e.id);
            if (e.arg) continuation = e.arg;
        });
        waitForEnd(seconds);
    }
    bool waitForEnd(double seconds = 10) {
        const size_t from = events.size();
        return stepUntil(
            [&] {
                for (size_t i = from; i < events.size(); ++i)
                    if (events[i] == EVENT_ALREADY_NEW_VERSION || events[i] == EVENT_UPDATE_FINISHED ||
                        events[i] == EVENT_NEW_PACKAGE || events[i] == EVENT_REDOWNLOAD ||
                        events[i] == EVENT_DOWNLOAD_REMOTE_VERSION_FAILD ||
                        (events[i] == EVENT_ERROR_UPDATING_FINISH && update::current().step() == 0))
                        return true;
                return false;
            },
            seconds);
    }
    int count(std::string_view id) const {
        int n = 0;
        for (const auto& e : events) n += e == id;
        return n;
    }
    std::vector<std::string> servedPaths() const {
        std::vector<std::string> paths;
        for (const auto& s : server->served()) paths.push_back(s.path);
        return paths;
    }

    void put(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    static int storedPatch() { return userdata_util::get_int(USERDATA_KEY_STR_LOCAL_SMALL_VERSION, 0); }

    std::filesystem::path package;
    std::vector<std::string> events;
    std::function<void()> continuation;
};

}  // namespace testing_support
