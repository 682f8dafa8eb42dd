#pragma once
// The engine fixture plus a client's process state: a fresh writable folder and settings store, the
// engine's search paths put back afterwards, platform "linux", no registry and no pending restart.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "engine/audio/audio_engine.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/user_default.h"
#include "support/closed_port.h"
#include "support/engine_fixture.h"

namespace testing_support {

class AppTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& files = engine::FileUtils::instance();
        savedSearchPaths = files.getSearchPaths();
        savedWritable = files.getWritablePath();
        savedRoot = files.getDefaultResourceRootPath();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        writable = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-writable" /
                   (std::string(test->test_suite_name()) + "." + test->name());
        std::filesystem::remove_all(writable);
        std::filesystem::create_directories(writable);
        files.setWritablePath(writable.string());
        engine::UserDefault::instance().setFilePath((writable / "UserDefault.json").string());
        engine::Device::instance().reset();
        engine::AudioEngine::instance().setBackend(nullptr);
        GameStart::resetForTest();
        Global::endRun();
        USERDATA_KEY_BOOL_NEED_PRINT = true;
    }
    void TearDown() override {
        Global::endRun();
        GameStart::resetForTest();
        engine::Device::instance().reset();
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(savedRoot);
        files.setSearchPaths(savedSearchPaths);
        files.setWritablePath(savedWritable);
        EngineTest::TearDown();
    }

    // A configuration with the shipped file's tables, the platform given and this test's writable folder;
    // the download and game servers it names sit on a port that refuses every connection, whatever else
    // runs on the machine (a test that wants a server overrides them again).
    AppConfig testConfig(const std::string& platform = "linux") const {
        ConfigSources sources;
        sources.installedFile = std::string(LUMATIDE_TEST_SOURCE_DIR) + "/config/lumatide.json";
        AppConfig config = AppConfig::load(sources);
        config.applyOverride("deployment.platform=" + platform);
        config.applyOverride("deployment.writable_path=\"" + writable.string() + "\"");
        const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort.port()) + "/slots/";
        for (const auto& [url, folder] : {std::pair{"CONFIG_VERSION_URL", "versions/"}, {"CONFIG_PATCHES_URL", "patches/"},
                                          {"CONFIG_THEME_VERSION_URL", "themes/"}, {"CONFIG_PHOTO_URL", "photo_cache/"}})
            config.applyOverride(std::string("config_common.") + url + "=" + closed + folder);
        for (const char* port : {"game_port", "auth_port", "bind_port"})
            config.applyOverride(std::string("deployment.") + port + "=" + std::to_string(closedPort.port()));
        return config;
    }

    std::string writablePath() const { return engine::FileUtils::instance().getWritablePath(); }

    std::filesystem::path writable;
    ClosedPort closedPort;
    std::vector<std::string> savedSearchPaths;
    std::string savedWritable, savedRoot;
};

}  // namespace testing_support
