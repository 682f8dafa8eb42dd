#pragma once
// A machine entered end to end: the running client signs in to the stand-in game server (its own
// program), the loading screen fetches machine 1002's placeholder package from the stand-in download
// server (packed by the packing tool as tools/run.sh packs it), and the game scene opens the machine
// window of the factory installed. The client runs on the test clock: a step waits until no request
// is on the wire, then lets a quarter of a second pass and runs one frame.
#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/network/support/download_fixture.h"
#include "app/network/support/game_server_process.h"
#include "app/utils/int64.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/support/server_steps.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"

namespace testing_support {

class MachineRoadBase : public testing_support::DownloadsTest {
protected:
    using json = nlohmann::json;
    static void SetUpTestSuite() {
        gameServer =
            std::make_unique<network_test::GameServerProcess>(LUMATIDE_GAME_SERVER_PROGRAM, serverFolder(), 19);
    }
    static void TearDownTestSuite() {
        gameServer.reset();
        std::filesystem::remove_all(serverFolder());
    }
    // One folder per test process: test runners start processes side by side.
    static std::filesystem::path serverFolder() {
        return std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-game-server-machine" /
               std::to_string(::getpid());
    }

    void SetUp() override {
        DownloadsTest::SetUp();
        ASSERT_TRUE(gameServer->started()) << gameServer->problem();
        gameServer->control({{"command", "clear"}});
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        device = "machine-" + std::string(test->name());
        engine::Device::instance().setDeviceId(device);
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
        // The download server's folder as tools/run.sh makes it: versions agreeing with the client's
        // own package, and 1002's generated placeholder package announced in the theme list.
        pack("sample --root '" + serverRoot.string() + "'");
        pack("theme --root '" + serverRoot.string() + "' --id 1002 --version 1.0.0 --from '" +
             (std::filesystem::path(LUMATIDE_TEST_GENERATED_ASSET_DIR) / "themes/1002").string() + "/' --list 1");
    }
    void TearDown() override {
        gameWindowFactories() = {};
        DownloadsTest::TearDown();
        director().reset();
        GameStart::resetForTest();
    }

    static void pack(const std::string& arguments) {
        const std::string command =
            std::string("'") + LUMATIDE_DOWNLOAD_PACK_PROGRAM + "' " + arguments + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Starts the client against both servers, with the update check, and enters the lobby as a guest.
    void signIn() {
        AppConfig config = testConfig("linux");
        const std::string base = server->baseUrl() + "/slots/";
        config.applyOverride("config_common.CONFIG_VERSION_URL=" + base + "versions/");
        config.applyOverride("config_common.CONFIG_PATCHES_URL=" + base + "patches/");
        config.applyOverride("config_common.CONFIG_THEME_VERSION_URL=" + base + "themes/");
        config.applyOverride("deployment.game_port=" + std::to_string(gameServer->gamePort()));
        config.applyOverride("deployment.auth_port=" + std::to_string(gameServer->authPort()));
        config.applyOverride("deployment.bind_port=" + std::to_string(gameServer->bindPort()));
        config.applyOverride("deployment.game_ca_file=\"" + gameServer->authority() + "\"");
        GameStart::launch(config);
        std::shared_ptr<LoginWnd> login;
        ASSERT_TRUE(roadUntil([&] {
            auto manager = std::dynamic_pointer_cast<LoginManager>(global().loginMgr);
            login = manager ? manager->loginWnd() : nullptr;
            return login && login->csb && login->csb->isVisible() && login->laterBtn->isVisible();
        }));
        const engine::Rect box = login->laterBtn->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
        ASSERT_TRUE(roadUntil([&] { return inScene("MainScene"); }));
    }

    // Steps until `done` holds; false after twenty seconds of real time.
    bool roadUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || HasFatalFailure()) return false;
            if (!steps.awaitAnswer()) ADD_FAILURE() << "the game server did not answer within ten seconds";
            clock.advanceMillis(250);
            director().mainLoop(0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // 10 ms frames, each after the request on the wire has been answered, until `done` holds.
    bool framesUntil(const std::function<bool()>& done, int limitMs = 20000) {
        for (int t = 0; t < limitMs; t += 10) {
            if (done()) return true;
            if (!steps.awaitAnswer()) ADD_FAILURE() << "the game server did not answer within ten seconds";
            clock.advanceMillis(10);
            director().mainLoop(0.01f);
        }
        return done();
    }
    bool inScene(const char* name) {
        auto scene = director().getRunningScene();
        return scene && scene->getName() == name;
    }
    void enterMachine() {
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = 1002;
        global().sceneMgr->enterLoadingScene(params);
    }

    // Machine 1002's next spin lands five of its first symbol on the middle row (payline L1).
    void queueMiddleRowWin() {
        ASSERT_TRUE(gameServer
                        ->control({{"command", "machine"},
                                   {"themeid", 1002},
                                   {"results",
                                    {{{"symbols",
                                       {2002, 2003, 2004, 2005, 2006, 2001, 2001, 2001, 2001, 2001, 2007, 2008, 2009,
                                        2002, 2003}}}}}})
                        .value("ok", false));
    }
    json ledger() { return gameServer->control({{"command", "ledger"}, {"deviceid", device}}); }
    std::uint64_t ledgerBalance() { return ledger().value("balance", std::uint64_t{0}); }
    std::uint64_t clientGold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
    int ledgerEntries(const std::string& cause) {
        const json book = ledger();
        int n = 0;
        for (const auto& e : book["entries"]) n += e.value("cause", "") == cause;
        return n;
    }
    int spinsOnServer() {
        int n = 0;
        for (const auto& r : gameServer->requests()) n += r.value("msgname", "") == "user_theme_spin_c2s";
        return n;
    }

    static inline std::unique_ptr<network_test::GameServerProcess> gameServer;
    testing_support::ServerSteps steps{clock};
    std::string device;
};

}  // namespace testing_support

#endif
