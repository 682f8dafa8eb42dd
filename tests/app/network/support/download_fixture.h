#pragma once
// A client run against the stand-in download server, in-process on a free port with its own root
// folder: the run's download addresses point at it, and the frame loop is stepped until the client's
// HTTP completions have arrived.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/Global.h"
#include "app/network/DownloadHttp.h"
#include "download_server/lib/download_server.h"
#include "download_server/lib/packages.h"
#include "support/app_fixture.h"

namespace testing_support {

class DownloadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        scratch = writable.parent_path() / (writable.filename().string() + ".scratch");
        std::filesystem::remove_all(scratch);
        serverRoot = scratch / "root";
        std::filesystem::create_directories(serverRoot);
        startServer();
        Global::beginRun();
        global().config = testConfig().tableFor("linux");
        pointConfigAtServer();
    }
    void TearDown() override {
        // The client's kept-alive connections go first, so the server stops at once.
        download_http::useLayer(nullptr);
        Global::endRun();
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        AppTest::TearDown();
    }

    void startServer(download_server::ServerOptions options = {}) {
        options.root = serverRoot;
        server = std::make_unique<download_server::DownloadServer>(options);
        std::string error;
        if (!server->start(&error)) throw std::runtime_error(error);
    }
    // The four download addresses of the current run's configuration, on the stand-in.
    void pointConfigAtServer() {
        const std::string base = server->baseUrl() + "/slots/";
        global().config.set("CONFIG_VERSION_URL", base + "versions/");
        global().config.set("CONFIG_VERSION_TEST_URL", base + "versions/");
        global().config.set("CONFIG_PATCHES_URL", base + "patches/");
        global().config.set("CONFIG_THEME_VERSION_URL", base + "themes/");
        global().config.set("CONFIG_PHOTO_URL", base + "photo_cache/");
    }
    void addFault(const std::string& rule) {
        std::string error;
        auto fault = download_server::parseFault(rule, &error);
        if (!fault) throw std::runtime_error(error);
        server->addFault(*fault);
    }

    // Steps frames until `done` holds or `seconds` of real time have passed; whether it holds.
    bool stepUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            director().stepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps frames for a while of real time, for checks that something does not happen.
    void stepFor(double seconds) {
        stepUntil([] { return false; }, seconds);
    }

    // A folder of files below the test's scratch space, for packing.
    std::filesystem::path folderWith(const std::string& name, const std::map<std::string, std::string>& files) {
        const auto at = scratch / "src" / name;
        for (const auto& [path, content] : files) {
            std::filesystem::create_directories((at / path).parent_path());
            std::ofstream(at / path, std::ios::binary) << content;
        }
        return at;
    }
    static std::string slurp(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path writableFile(const std::string& relative) const { return writable / relative; }

    std::filesystem::path scratch;  // the server root and the folders packed into it
    std::filesystem::path serverRoot;
    std::unique_ptr<download_server::DownloadServer> server;
};

}  // namespace testing_support
