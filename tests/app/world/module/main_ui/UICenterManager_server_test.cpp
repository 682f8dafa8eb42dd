// The lobby road of a running client against the stand-in game server, in-process: the enter-machine
// request through the loading scene into the game scene, a refused entry, and the bonus readiness
// with notices riding after it.
//
// The client runs on the test clock. A step waits (ten real seconds at most) until no request is on
// the wire, then lets one second pass and runs one frame.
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
#include "app/define/wnd_define.h"
#include "app/network/NetworkManager.h"
#include "app/network/NetworkServices.h"
#include "app/scenes/GameScene.h"
#include "app/scenes/LoadingScene.h"
#include "app/scenes/MainScene.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"

namespace {

using RealClock = std::chrono::steady_clock;
using nlohmann::json;

class LobbyRoadTest : public testing_support::AppTest {
protected:
    static void SetUpTestSuite() {
        game_server::ServerOptions options;
        options.gamePort = 0;
        options.authPort = 0;
        options.certDir = std::filesystem::path(LUMATIDE_TEST_BINARY_DIR) / "test-game-server-lobby";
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
        engine::Device::instance().setDeviceId("lobby-" + name);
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
    // Signs in as a guest and enters the lobby.
    void enterLobby() {
        launch();
        ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
        tapOn(login()->loginWnd()->laterBtn);
        ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
        director().applyPendingScene();
        notify = std::make_shared<testing_support::FakeNotify>(scenes);
        global().notifyMgr = notify;
    }
    std::shared_ptr<UICenterManager> lobby() { return std::dynamic_pointer_cast<UICenterManager>(global().uicenterMgr); }
    testing_support::SceneCalls scenes;
    std::shared_ptr<testing_support::FakeNotify> notify;
};

json enterReply(int bet) {
    return {{"msgid", 32}, {"msgname", "user_enter_theme_success_s2c"}, {"themeinfo", {{"bet", bet}, {"lines", 25}}}};
}

TEST_F(LobbyRoadTest, EnteringAMachineLeadsThroughTheLoadingSceneIntoTheGameSceneWithTheLaterId) {
    enterLobby();
    misbehave({{"kind", "replace"}, {"msgname", "user_enter_theme_c2s"}, {"count", 2},
               {"messages", json::array({enterReply(300)})}});
    lobby()->send_user_enter_theme_c2s(1002);
    lobby()->send_user_enter_theme_c2s(1001);  // queued behind the first: the reply carries the later id
    ASSERT_TRUE(stepUntil([&] { return std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene()) != nullptr; }));
    auto loading = std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene());
    EXPECT_EQ(loading->data.tag, 1001);
    EXPECT_EQ(loading->data.wnd_name, "MainUIWnd");
    EXPECT_EQ(loading->data.themeinfo["bet"], 300);
    ASSERT_TRUE(stepUntil([&] { return std::dynamic_pointer_cast<GameScene>(global().sceneMgr->curScene()) != nullptr; }, 20));
    director().applyPendingScene();
    auto game = std::dynamic_pointer_cast<GameManager>(global().gameMgr);
    ASSERT_TRUE(game && game->data);
    EXPECT_EQ(game->data->tag, 1001);
    EXPECT_EQ(game->data->themeinfo["lines"], 25);
    auto bar = lobby()->topBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->control("Button_lobby")->isVisible()) << "machine mode shows the back button";
    EXPECT_FALSE(bar->control("Button_wifi")->isVisible());
    EXPECT_TRUE(lobby()->jobsRunning());
}

TEST_F(LobbyRoadTest, ARefusedEntryLeavesTheLobbyAsItWas) {
    enterLobby();
    misbehave({{"kind", "replace"}, {"msgname", "user_enter_theme_c2s"},
               {"messages", json::array({{{"msgid", 33}, {"msgname", "user_enter_theme_failed_s2c"}, {"reasonid", 12}}})}});
    auto scene = global().sceneMgr->curScene();
    auto bar = lobby()->topBar();
    lobby()->send_user_enter_theme_c2s(1004);
    step();
    step();
    director().applyPendingScene();
    EXPECT_EQ(global().sceneMgr->curScene(), scene);
    EXPECT_EQ(lobby()->topBar(), bar);
    EXPECT_TRUE(logged("user_enter_theme_failed_s2c: reasonid 12"));
}

TEST_F(LobbyRoadTest, ReadinessReachesTheBottomBarAndNoticesRideAfterItPastAGarbledOne) {
    testing_support::LobbyLog log;
    lobbyWindowFactories().bottomBar = [&] { return engine::Node::create<testing_support::FakeBottom>(log); };
    enterLobby();
    const json good = {{"msgid", 67}, {"msgname", "notify_user_msg_s2c"},
                       {"msg", R"({"effect":"user","name":"Marina","theme_id":1002,"rpt_cnt":1})"}};
    const json garbled = {{"msgid", 67}, {"msgname", "notify_user_msg_s2c"}, {"msg", "{\"effect\":"}};
    json second = good;
    second["msg"] = R"({"effect":"system","body":"Welcome","rpt_cnt":1})";
    misbehave({{"kind", "multi"}, {"msgname", "query_lottery_info_c2s"}, {"messages", json::array({good, garbled, second})}});
    lobby()->send_query_lottery_info_c2s(json::object());
    ASSERT_TRUE(stepUntil([&] { return !log.lottery.empty(); }));
    const json info = json::parse(log.lottery[0]["lottery_info"].get<std::string>());
    EXPECT_EQ(info[1]["trea_clt"], 1);
    EXPECT_EQ(info[2]["daily_clt"], 1);
    ASSERT_EQ(notify->notices.size(), 2u);
    EXPECT_EQ(notify->notices[0]["name"], "Marina");
    EXPECT_EQ(notify->notices[1]["body"], "Welcome");
    lobbyWindowFactories() = {};
}

}  // namespace

#endif  // LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
