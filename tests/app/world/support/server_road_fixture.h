#pragma once
// A running client against the in-process stand-in game server: one server per test suite (`Suite`
// names it: its certificate folder and its devices; its optional static `configure` adjusts the
// server's options), a device and a social account of its own for
// each test, and steps that let the test clock run while the loopback answers.
//
// The client runs on the test clock. A step waits (ten real seconds at most) until no request is on
// the wire, then lets one second pass and runs one frame, so a slow loopback answer never counts as
// a time-out.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "app/define/userdata_define.h"
#include "app/network/NetworkManager.h"
#include "app/network/NetworkServices.h"
#include "app/scenes/MainScene.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"

namespace testing_support {

template <class Suite>
class ServerRoadTest : public testing_support::AppTest {
protected:
    static void SetUpTestSuite() {
        game_server::ServerOptions options;
        options.gamePort = 0;
        options.authPort = 0;
        options.certDir =
            std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / (std::string("test-game-server-") + Suite::kName);
        options.verbose = false;
        // The client's own tables and machine packages, so that its machines can be entered.
        options.dataDir = std::filesystem::path(LUMATIDE_TEST_SOURCE_DIR) / "assets/data";
        options.themesDir = std::filesystem::path(LUMATIDE_TEST_SOURCE_DIR) / "assets/themes";
        options.seed = 7;
        if constexpr (requires { Suite::configure(options); }) Suite::configure(options);
        server = std::make_unique<game_server::GameServer>(options);
        if (!server->start(&startProblem)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        AppTest::SetUp();
        // A returning player unless a test asks for the first-login bonus.
        userdata_util::save_bool(setting_key::FIRST_BONUS, false);
        ASSERT_TRUE(server) << startProblem;
        server->control({{"command", "clear"}});
        server->control({{"command", "reset"}});
        // A device and a social account of its own for each test: the server keeps its players for its run.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(test->name()) + "-" + std::to_string(++testsRun);
        engine::Device::instance().setDeviceId(std::string(Suite::kName) + "-" + name);
        socialId = "fb-" + name;
        socialToken = "token-" + name;
        server->control({{"command", "identity"}, {"token", socialToken}, {"userid", socialId}});
        native_env::setLookup([this](const std::string& key) -> std::optional<std::string> {
            if (key == "FACE") return socialId;
            if (key == "FACETOKEN") return socialToken;
            if (key == "FACENAME") return std::string("Road Tester");
            if (key == "FACEPIC") return std::string();
            return std::nullopt;
        });
        auto& files = engine::FileUtils::instance();
        files.setDefaultResourceRootPath(LUMATIDE_TEST_ASSET_DIR);
        files.setSearchPaths({"", LUMATIDE_TEST_GENERATED_ASSET_DIR});
    }
    void TearDown() override {
        Global::endRun();
        director().reset();
        native_env::setLookup({});
        AppTest::TearDown();
    }

    // Starts the client against the server, with no update check: the entry screen goes on to the
    // login window at once. `overrides` are configuration values of the test's own.
    void launch(const std::vector<std::string>& overrides = {}) {
        AppConfig config = testConfig("linux");
        for (const std::string& value : overrides) config.applyOverride(value);
        config.applyOverride("config_common.NEED_UPDATE=false");
        config.applyOverride("deployment.game_port=" + std::to_string(server->gamePort()));
        config.applyOverride("deployment.auth_port=" + std::to_string(server->authPort()));
        config.applyOverride("deployment.bind_port=" + std::to_string(server->bindPort()));
        config.applyOverride("deployment.game_ca_file=\"" + server->certificates().authority.string() + "\"");
        GameStart::launch(config);
        run = global().runNumber();
    }

    // Starts the client and enters the lobby as a guest.
    void enterLobbyAsGuest() {
        launch();
        ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
        tapOn(login()->loginWnd()->laterBtn);
        ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
        director().applyPendingScene();
    }

    HttpClient* transport() {
        auto network = Global::hasCurrent() ? std::dynamic_pointer_cast<NetworkManager>(global().networkMgr) : nullptr;
        return network ? network->httpClient() : nullptr;
    }
    // Runs frames without letting time pass until the request on the wire has been answered.
    void awaitAnswer() {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (HttpClient* client = transport()) {
            if (!client->currentRequest() || client->replyWaiting()) return;
            if (std::chrono::steady_clock::now() > cap) {
                FAIL() << "the server did not answer within ten seconds";
                return;
            }
            director().mainLoop(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Once nothing waits for an answer, one second passes and a frame runs (a network tick).
    void step() {
        awaitAnswer();
        clock.advanceMillis(1000);
        director().mainLoop(1.0f);
        if (Global::hasCurrent()) run = global().runNumber();
    }
    // Steps until `done` holds; false after `limit` steps.
    bool stepUntil(const std::function<bool()>& done, int limit = 12) {
        for (int i = 0; i < limit && !HasFatalFailure(); ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    // Steps until the lobby screen's readiness query on arrival (61) has gone out and been answered, so
    // its waiting cover no longer takes the test's taps.
    void settleLobby() {
        stepUntil([&] {
            const auto names = requestNames();
            return std::find(names.begin(), names.end(), "query_lottery_info_c2s") != names.end();
        });
        step();
        step();
    }
    void tapOn(const engine::NodePtr& node) {
        const engine::Rect box = node->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
    }
    std::shared_ptr<LoginManager> login() {
        return Global::hasCurrent() ? std::dynamic_pointer_cast<LoginManager>(global().loginMgr) : nullptr;
    }
    bool inLobby() { return std::dynamic_pointer_cast<MainScene>(global().sceneMgr->curScene()) != nullptr; }
    bool choiceOffered() {
        auto wnd = login() ? login()->loginWnd() : nullptr;
        return wnd && wnd->csb && wnd->csb->isVisible() && wnd->facebookBtn->isVisible();
    }
    std::vector<std::string> requestNames() {
        std::vector<std::string> names;
        const nlohmann::json records = server->control({{"command", "records"}});
        for (const auto& r : records["requests"]) names.push_back(r.value("msgname", ""));
        return names;
    }
    // The coin ledger of the player this test's device plays, and the amounts it filed under `cause`.
    nlohmann::json ledger() {
        return server->control({{"command", "ledger"}, {"deviceid", engine::Device::instance().getDeviceId()}});
    }
    std::vector<std::int64_t> credits(const std::string& cause) {
        std::vector<std::int64_t> amounts;
        const nlohmann::json book = ledger();
        for (const auto& entry : book["entries"])
            if (entry["cause"] == cause) amounts.push_back(entry["amount"].get<std::int64_t>());
        return amounts;
    }
    void misbehave(nlohmann::json rule) {
        rule["command"] = "misbehave";
        ASSERT_TRUE(server->control(rule).value("ok", false)) << rule.dump();
    }

    static inline std::unique_ptr<game_server::GameServer> server;
    static inline std::string startProblem;
    static inline int testsRun = 0;
    std::uint64_t run = 0;
    std::string socialId, socialToken;
};

}  // namespace testing_support
