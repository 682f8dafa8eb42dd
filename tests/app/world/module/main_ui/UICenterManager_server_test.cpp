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
#include "app/world/support/server_road_fixture.h"
#include "engine/platform/device.h"
#include "engine/ui/widgets.h"
#include "game_server/lib/game_server.h"
#include "support/app_fixture.h"

namespace {

using nlohmann::json;

// Passed to ServerRoadTest as a template argument, which gives the base this suite's name at
// compile time.
struct LobbySuite {
    static constexpr const char* kName = "lobby";
};

// Runs the controller against a real exchange of messages: misbehave changes chosen answers of the
// server, and stepUntil moves the client on until a condition holds.
class LobbyRoadTest : public testing_support::ServerRoadTest<LobbySuite> {
protected:
    // Signs in as a guest and enters the lobby.
    void enterLobby() {
        enterLobbyAsGuest();
        // A failed ASSERT in a helper returns from that helper alone, so without this check the
        // set-up would carry on after a failed sign-in.
        if (HasFatalFailure()) return;
        notify = std::make_shared<testing_support::FakeNotify>(scenes);
        // Takes the place of the running client's notice manager, so notices that arrive from here
        // on are recorded in notify.
        global().notifyMgr = notify;
    }
    // Null when the global holds no UICenterManager. The tests use the result directly, so it is
    // called only after enterLobby.
    std::shared_ptr<UICenterManager> lobby() {
        return std::dynamic_pointer_cast<UICenterManager>(global().uicenterMgr);
    }
    testing_support::SceneCalls scenes;
    std::shared_ptr<testing_support::FakeNotify> notify;
};

// Carries no machine id, so an id found in the scene data later can only come from what the client
// remembered.
json enterReply(int bet) {
    return {{"msgid", 32}, {"msgname", "user_enter_theme_success_s2c"}, {"themeinfo", {{"bet", bet}, {"lines", 25}}}};
}

TEST_F(LobbyRoadTest, EnteringAMachineLeadsThroughTheLoadingSceneIntoTheGameSceneWithTheLaterId) {
    enterLobby();
    // Both requests below get this same answer, which is why the count is 2; the bet of 300 shows
    // that the replaced answer was the one used.
    misbehave({{"kind", "replace"},
               {"msgname", "user_enter_theme_c2s"},
               {"count", 2},
               {"messages", json::array({enterReply(300)})}});
    lobby()->send_user_enter_theme_c2s(1002);
    lobby()->send_user_enter_theme_c2s(1001);  // queued behind the first: the reply carries the later id
    ASSERT_TRUE(
        stepUntil([&] { return std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene()) != nullptr; }));
    auto loading = std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene());
    // The second request overwrote the remembered id before the first reply was handled, so 1001
    // wins over 1002.
    EXPECT_EQ(loading->data.tag, 1001);
    EXPECT_EQ(loading->data.wnd_name, "MainUIWnd");
    EXPECT_EQ(loading->data.themeinfo["bet"], 300);
    ASSERT_TRUE(
        stepUntil([&] { return std::dynamic_pointer_cast<GameScene>(global().sceneMgr->curScene()) != nullptr; }, 20));
    // The scene manager already names the game scene, but the swap may still be pending in the
    // director. Applying it comes before the checks on what the game scene sets up.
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

// Uses the server's own rules with no replaced answers. One session is refused first and let in
// afterwards, so a refusal must not block the next request.
TEST_F(LobbyRoadTest, TheStandInsOwnAnswersEnterAPlayableMachineAndRefuseALockedOne) {
    enterLobby();
    auto scene = global().sceneMgr->curScene();
    lobby()->send_user_enter_theme_c2s(1003);  // unlocked at level 2: refused
    // The lobby screen's own readiness query (61) may be ahead of it.
    ASSERT_TRUE(stepUntil([&] { return logged("user_enter_theme_failed_s2c: reasonid"); }));
    // Lets any waiting scene change take effect, since otherwise the comparison below could pass
    // merely because a swap had not happened yet.
    director().applyPendingScene();
    EXPECT_EQ(global().sceneMgr->curScene(), scene);
    EXPECT_TRUE(logged("user_enter_theme_failed_s2c: reasonid"));

    lobby()->send_user_enter_theme_c2s(1002);
    ASSERT_TRUE(
        stepUntil([&] { return std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene()) != nullptr; }));
    auto loading = std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene());
    EXPECT_EQ(loading->data.tag, 1002);
    // Only the shape is checked, because the values are the server's own.
    EXPECT_TRUE(loading->data.themeinfo.is_object());
}

TEST_F(LobbyRoadTest, ARefusedEntryLeavesTheLobbyAsItWas) {
    enterLobby();
    misbehave(
        {{"kind", "replace"},
         {"msgname", "user_enter_theme_c2s"},
         {"messages", json::array({{{"msgid", 33}, {"msgname", "user_enter_theme_failed_s2c"}, {"reasonid", 12}}})}});
    auto scene = global().sceneMgr->curScene();
    // Kept to compare the pointer later: the lobby must hold the very same bar, not a rebuilt one.
    auto bar = lobby()->topBar();
    lobby()->send_user_enter_theme_c2s(1004);
    ASSERT_TRUE(stepUntil([&] { return logged("user_enter_theme_failed_s2c: reasonid 12"); }));
    director().applyPendingScene();
    EXPECT_EQ(global().sceneMgr->curScene(), scene);
    EXPECT_EQ(lobby()->topBar(), bar);
    EXPECT_TRUE(logged("user_enter_theme_failed_s2c: reasonid 12"));
}

TEST_F(LobbyRoadTest, ReadinessReachesTheBottomBarAndNoticesRideAfterItPastAGarbledOne) {
    testing_support::LobbyLog log;
    // Installed before the lobby is entered, because that is when the bottom bar gets built.
    lobbyWindowFactories().bottomBar = [&] { return engine::Node::create<testing_support::FakeBottom>(log); };
    enterLobby();
    const json good = {{"msgid", 67},
                       {"msgname", "notify_user_msg_s2c"},
                       {"msg", R"({"effect":"user","name":"Marina","theme_id":1002,"rpt_cnt":1})"}};
    // The outer message is valid; only the text inside msg breaks off after the colon. The failure
    // therefore comes when the notice is parsed, and it must not take the third message with it.
    const json garbled = {{"msgid", 67}, {"msgname", "notify_user_msg_s2c"}, {"msg", "{\"effect\":"}};
    json second = good;
    second["msg"] = R"({"effect":"system","body":"Welcome","rpt_cnt":1})";
    misbehave(
        {{"kind", "multi"}, {"msgname", "query_lottery_info_c2s"}, {"messages", json::array({good, garbled, second})}});
    lobby()->send_query_lottery_info_c2s(json::object());
    ASSERT_TRUE(stepUntil([&] { return !log.lottery.empty(); }));
    // lottery_info arrives as JSON text inside the JSON message, so it needs a parse of its own
    // before its entries can be read.
    const json info = json::parse(log.lottery[0]["lottery_info"].get<std::string>());
    EXPECT_EQ(info[1]["trea_clt"], 1);
    EXPECT_EQ(info[2]["daily_clt"], 1);
    // Three notices were sent and two are kept in their order, Marina before Welcome, with the
    // garbled one between them dropped.
    ASSERT_EQ(notify->notices.size(), 2u);
    EXPECT_EQ(notify->notices[0]["name"], "Marina");
    EXPECT_EQ(notify->notices[1]["body"], "Welcome");
    // The factory captures the local log by reference, so it has to be cleared before log goes out
    // of scope.
    lobbyWindowFactories() = {};
}

}  // namespace

#endif  // LUMATIDE_TEST_IN_PROCESS_GAME_SERVER
