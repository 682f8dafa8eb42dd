// The friend manager of a running client against the stand-in game server, in-process, signed in
// with the social account: the lobby's friend sync on the Android road with the scripted social
// bridge.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/friend/FriendManager.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/platform/device.h"
#include "support/recording_bridge.h"

namespace {

using nlohmann::json;
using testing_support::RecordingBridge;

struct FriendGiftsSuite {
    static constexpr const char* kName = "friend-gifts";
};

class FriendRoadTest : public testing_support::ServerRoadTest<FriendGiftsSuite> {
protected:
    void TearDown() override {
        engine::Device::instance().setPlatformName("linux");
        ServerRoadTest::TearDown();
    }
    // Signs in with the desktop's social identity and enters the lobby.
    void enterLobbySignedIn() {
        launch();
        ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
        const std::uint64_t firstRun = run;
        tapOn(login()->loginWnd()->facebookBtn);
        ASSERT_TRUE(stepUntil([&] { return run != firstRun && inLobby(); }, 20));
        director().applyPendingScene();
        settleLobby();
        ASSERT_EQ(userdata_util::get_str(setting_key::fbid, ""), socialId);
        manager = std::dynamic_pointer_cast<FriendManager>(global().friendMgr);
        ASSERT_TRUE(manager);
    }
    void control(json command) {
        command["deviceid"] = engine::Device::instance().getDeviceId();
        ASSERT_TRUE(server->control(command).value("ok", false)) << command.dump();
    }
    // The bottom bar built again (on the platform now set), and its friends button's sync.
    void tapFriendsButton() {
        global().popwndMgr->hide(WND_NAME::MAIN_BOTTOM_WND);
        global().popwndMgr->open(WND_NAME::MAIN_BOTTOM_WND, {});
        auto bar = std::dynamic_pointer_cast<MainBottomWnd>(global().uicenterMgr->m_mainUIBottom());
        ASSERT_TRUE(bar);
        bar->requestFriendsInfo();
    }
    // The decoded messages named `name` the server received.
    std::vector<json> received(const std::string& name) {
        std::vector<json> out;
        const json records = server->control({{"command", "records"}});
        for (const auto& r : records["requests"])
            if (r.value("msgname", "") == name) out.push_back(r["message"]);
        return out;
    }

    testing_support::InstalledBridge bridge;
    testing_support::FakeDownloads downloads;
    std::shared_ptr<FriendManager> manager;
};

TEST_F(FriendRoadTest, TheLobbysSyncOnAndroidSendsTheFriendsToAddAndToDropAgainstTheServersList) {
    // The server knows five of the fixture's players as friends and one who left the social network.
    const json players = RecordingBridge::fixturePlayers();
    ASSERT_GE(players.size(), 8u);
    control({{"command", "friends"},
             {"friendids", {"200001", "200002", "200003", "200004", "200005", "gone"}},
             {"players", players}});
    enterLobbySignedIn();
    if (HasFatalFailure()) return;
    // The lobby asked 68 on arrival; ask again so the lobby data holds the list above.
    manager->send_query_friend_c2s(json::object());
    ASSERT_TRUE(stepUntil([&] { return global().uicenterMgr->m_data()->m_ServerFriends.size() == 6u; }));

    // The bottom bar again on the Android road: the phone side answers the friends query a second later
    // with every fixture player (and two friends to invite).
    engine::Device::instance().setPlatformName("android");
    userdata_util::save_str(setting_key::fbusername, "Road Tester");
    userdata_util::save_bool(setting_key::DailyFirstIn, true);
    bridge->script("getFriendsInfo", RecordingBridge::answerWith(RecordingBridge::fixtureFriendsAnswer(), 1.0f));
    tapFriendsButton();
    ASSERT_EQ(bridge->callsOf("getFriendsInfo").size(), 1u);
    ASSERT_TRUE(stepUntil([&] { return !received("update_friend_c2s").empty(); }));

    const json update = received("update_friend_c2s").back();
    std::vector<std::string> expectedAdd;
    for (std::size_t i = 5; i < players.size(); ++i) expectedAdd.push_back(players[i]["userid"].get<std::string>());
    EXPECT_EQ(update["add_friendids"], json(expectedAdd));
    EXPECT_EQ(update["del_friendids"], json::array({"gone"}));
    EXPECT_EQ(update["opentype"], 5012);
    // The server's list follows, the invitable friends are stored, and the balance ranking comes next.
    manager->send_query_friend_c2s(json::object());
    ASSERT_TRUE(stepUntil([&] { return global().uicenterMgr->m_data()->m_ServerFriends.size() == players.size(); }));
    EXPECT_EQ(json::parse(userdata_util::get_str(setting_key::INVITE_FRIENDS, "[]")),
              json::parse(R"([{"id":"inv-1","name":"Iris"},{"id":"inv-2","name":"Jonas"}])"));
    EXPECT_FALSE(received("query_friend_blance_rank_c2s").empty());

    // Everything in sync: a second sync sends two empty lists, as arrays.
    bridge->script("getFriendsInfo", RecordingBridge::answerWith(RecordingBridge::fixtureFriendsAnswer()));
    tapFriendsButton();
    ASSERT_TRUE(stepUntil([&] { return received("update_friend_c2s").size() == 2u; }));
    EXPECT_EQ(received("update_friend_c2s").back()["add_friendids"], json::array());
    EXPECT_EQ(received("update_friend_c2s").back()["del_friendids"], json::array());
}

}  // namespace

#endif
