// The sign-in road of a running client against the stand-in game server, in-process: from the login
// window to the lobby scene, and the social binding with its restart and automatic entry.
//
// The client runs on the test clock. A step waits (ten real seconds at most) until no request is on
// the wire, then lets one second pass and runs one frame, so a slow loopback answer never counts as
// a time-out.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkManager.h"
#include "app/network/NetworkServices.h"
#include "app/network/SessionData.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/login/PopWnd.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"

namespace {

using RealClock = std::chrono::steady_clock;

class SignInRoadTest : public testing_support::AppTest {
protected:
    static void SetUpTestSuite() {
        game_server::ServerOptions options;
        options.gamePort = 0;
        options.authPort = 0;
        options.certDir = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-game-server-signin";
        options.verbose = false;
        server = std::make_unique<game_server::GameServer>(options);
        if (!server->start(&startProblem)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server) << startProblem;
        server->control({{"command", "clear"}});
        server->control({{"command", "reset"}});
        // A device and a social account of its own for each test: the server keeps its players for its run.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(test->name()) + "-" + std::to_string(++testsRun);
        engine::Device::instance().setDeviceId("signin-" + name);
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
    // login window at once.
    void launch() {
        AppConfig config = testConfig("linux");
        config.applyOverride("config_common.NEED_UPDATE=false");
        config.applyOverride("deployment.game_port=" + std::to_string(server->gamePort()));
        config.applyOverride("deployment.auth_port=" + std::to_string(server->authPort()));
        config.applyOverride("deployment.bind_port=" + std::to_string(server->bindPort()));
        config.applyOverride("deployment.game_ca_file=\"" + server->certificates().authority.string() + "\"");
        GameStart::launch(config);
        run = global().runNumber();
    }

    HttpClient* transport() {
        auto network = Global::hasCurrent() ? std::dynamic_pointer_cast<NetworkManager>(global().networkMgr) : nullptr;
        return network ? network->httpClient() : nullptr;
    }
    // Runs frames without letting time pass until the request on the wire has been answered.
    void awaitAnswer() {
        const auto cap = RealClock::now() + std::chrono::seconds(10);
        while (HttpClient* client = transport()) {
            if (!client->currentRequest() || client->replyWaiting()) return;
            if (RealClock::now() > cap) {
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

TEST_F(SignInRoadTest, AGuestSignsInAtTheAuthEndpointAndEntersTheLobbyWithTheServersRecord) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    EXPECT_FALSE(global().SessionData.sessionid.empty());
    EXPECT_EQ(userdata_util::get_str("facobook"), "");

    tapOn(login()->loginWnd()->laterBtn);
    ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
    director().applyPendingScene();
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "1000000");
    EXPECT_EQ(global().role.themeids, std::vector<int>{1001});
    EXPECT_FALSE(global().popwndMgr->isOpen(WND_NAME::LOGIN_WND));  // closed with the entry scene
    EXPECT_EQ(requestNames(), (std::vector<std::string>{"user_login_c2s", "user_enter_lobby_c2s"}));
    const auto records = server->control({{"command", "records"}});
    EXPECT_TRUE(records["signatureMismatches"].empty()) << records["signatureMismatches"].dump();
    EXPECT_TRUE(records["protocolFaults"].empty()) << records["protocolFaults"].dump();
}

TEST_F(SignInRoadTest, ABindingRestartsTheClientWhichThenEntersTheLobbyByItself) {
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    const std::uint64_t firstRun = run;
    tapOn(login()->loginWnd()->facebookBtn);
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    EXPECT_EQ(userdata_util::get_str("facobook"), socialId);
    EXPECT_EQ(userdata_util::get_str(setting_key::fbid), socialId);
    EXPECT_EQ(requestNames(), (std::vector<std::string>{"user_login_c2s", "platform_bind_c2s", "user_login_c2s",
                                                        "user_enter_lobby_c2s"}));
    EXPECT_FALSE(logged(socialToken));
}

TEST_F(SignInRoadTest, AConflictShowsTheOtherArchiveAndLoadingItRestartsIntoThatArchive) {
    misbehave({{"kind", "bind-conflict"}, {"archive", {{"lv", 27}, {"gold", 98765432}}}});
    launch();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    login()->startBindPlat();
    ASSERT_TRUE(stepUntil([&] { return login()->popWnd() != nullptr; }));
    auto wnd = login()->popWnd();
    auto text = [&](const char* name) {
        return std::dynamic_pointer_cast<engine::ui::Text>(wnd->csb->findChildRecursive(name))->getString();
    };
    EXPECT_EQ(text("Text_lv"), "lv: 27");
    EXPECT_EQ(text("Text_coin"), "gold: 98765432");

    const std::uint64_t firstRun = run;
    tapOn(wnd->csb->findChildRecursive("Button_load"));
    ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
    EXPECT_EQ(global().role.lv, 27);
    EXPECT_EQ(int64::i64_toString10(global().role.gold), "98765432");
}

TEST_F(SignInRoadTest, RefusedLoginAndRefusedBindingLeaveTheScreenAsItWas) {
    misbehave(
        {{"kind", "replace"}, {"msgname", "user_login_c2s"}, {"messages", {{{"msgname", "user_login_failed_s2c"}}}}});
    launch();
    stepUntil([&] { return false; }, 3);
    auto wnd = login()->loginWnd();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->csb->isVisible());
    EXPECT_TRUE(logged("device login refused"));

    server->control({{"command", "clear"}});
    login()->firstLogin();
    ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
    misbehave({{"kind", "replace"},
               {"msgname", "platform_bind_c2s"},
               {"messages", {{{"msgname", "platform_bind_failed_s2c"}}}}});
    const std::uint64_t firstRun = run;
    login()->startBindPlat();
    stepUntil([&] { return false; }, 3);
    EXPECT_TRUE(logged("binding was refused"));
    EXPECT_EQ(run, firstRun);
    EXPECT_TRUE(choiceOffered());
}

}  // namespace

#endif
