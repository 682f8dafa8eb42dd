#pragma once
// The stand-in download server in-process for the window tests: its own root in a scratch folder beside
// the test's writable folder, and the run's theme address pointing at it. Gone with the object, after
// the client's kept-alive connections.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/Global.h"
#include "app/network/DownloadHttp.h"
#include "download_server/lib/download_server.h"
#include "engine/core/director.h"

namespace testing_support {

class ThemeServer {
public:
    explicit ThemeServer(const std::filesystem::path& writable)
        : scratch(writable.parent_path() / (writable.filename().string() + ".scratch")) {
        std::filesystem::remove_all(scratch);
        download_server::ServerOptions options;
        options.root = scratch / "root";
        server = std::make_unique<download_server::DownloadServer>(options);
        std::string error;
        if (!server->start(&error)) throw std::runtime_error(error);
        global().config.set("CONFIG_THEME_VERSION_URL", server->baseUrl() + "/slots/themes/");
    }
    ~ThemeServer() {
        download_http::useLayer(nullptr);
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    ThemeServer(const ThemeServer&) = delete;
    ThemeServer& operator=(const ThemeServer&) = delete;

    std::filesystem::path scratch;  // the server's root ("root") and the folders packed into it
    std::unique_ptr<download_server::DownloadServer> server;
};

// Steps frames, a millisecond of real time apart, until `done` holds (5000 frames at most); whether it holds.
inline bool stepFramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        engine::Director::instance().stepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace testing_support
