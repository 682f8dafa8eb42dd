// The friend manager of a running client against the stand-in game server, in-process, signed in
// with the social account: the lobby's friend sync on the Android road with the scripted social
// bridge, and the gifts inbox and the friend picker from the bottom bar's gift button to the close,
// each gift credited once in the server's ledger.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/HttpClient.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/friend/FriendInviteWnd.h"
#include "app/world/module/friend/FriendManager.h"
#include "app/world/module/friend/GiftsWnd.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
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

    static engine::NodePtr find(const engine::NodePtr& root, const std::string& name) {
        return root ? root->findChildRecursive(name) : nullptr;
    }
    static bool shown(const engine::NodePtr& root, const std::string& name) {
        auto node = find(root, name);
        return node && node->isVisible();
    }
    // Taps the node's middle once no request covers the screen.
    void press(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        awaitAnswer();
        tapOn(node);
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
              json::parse(R"([{"id":"inv-1","name":"Iris"},{"id":"inv-2","name":"Quinn"}])"));
    EXPECT_FALSE(received("query_friend_blance_rank_c2s").empty());

    // Everything in sync: a second sync sends two empty lists, as arrays.
    bridge->script("getFriendsInfo", RecordingBridge::answerWith(RecordingBridge::fixtureFriendsAnswer()));
    tapFriendsButton();
    ASSERT_TRUE(stepUntil([&] { return received("update_friend_c2s").size() == 2u; }));
    EXPECT_EQ(received("update_friend_c2s").back()["add_friendids"], json::array());
    EXPECT_EQ(received("update_friend_c2s").back()["del_friendids"], json::array());
}

TEST_F(FriendRoadTest, TheInboxCollectsOneAndAllThePickerSearchesAndSendsAndEachGiftIsCreditedOnce) {
    control({{"command", "friends"},
             {"friendids", {"200001", "200002", "200003", "200004", "200005", "200006", "200007", "200008"}},
             {"players", RecordingBridge::fixturePlayers()}});
    control({{"command", "gifts"},
             {"gifts",
              {{{"userid", "200001"}, {"name", "Ada"}, {"itemcount", 5000}, {"collectid", 501}},
               {{"userid", "200002"}, {"name", "Bruno"}, {"itemcount", 700}},
               {{"userid", "200003"}, {"name", "Chloe"}, {"itemcount", 300}, {"flag", 1}}}}});
    enterLobbySignedIn();
    if (HasFatalFailure()) return;
    userdata_util::save_str(setting_key::INVITE_FRIENDS, R"([{"id":"inv-1","name":"Iris"}])");
    const std::int64_t start = ledger()["balance"].get<std::int64_t>();

    // The bottom bar's gift button opens the inbox, which asks 86: three gifts, then the invitable friend.
    auto bar = global().uicenterMgr->m_mainUIBottom();
    ASSERT_TRUE(bar);
    press(find(bar, "Button_Gift"));
    ASSERT_TRUE(stepUntil([&] { return manager->giftsWnd() && manager->giftsWnd()->rowCount() == 4; }));
    auto inbox = manager->giftsWnd();
    press(find(inbox->layout(), "Button_tab_2"));
    ASSERT_TRUE(shown(inbox->layout(), "Node_gifts"));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::ui::Text>(find(inbox->rowOf(1), "Text_sent"))->getString(),
              "Sent you 5000 Coins");
    EXPECT_TRUE(shown(inbox->rowOf(4), "Button_invite"));

    // Collect the first gift; its acknowledgement is lost, so the player retries: the server
    // answers the repost from its stored reply, and the gift is credited once.
    misbehave({{"kind", "ack"}, {"ack", "none"}, {"msgname", "collect_friend_gift_c2s"}});
    press(find(inbox->rowOf(1), "Button_collect"));
    ASSERT_TRUE(stepUntil([&] { return transport()->statu() == STATU::WAIT; }, 30));
    EXPECT_TRUE(shown(inbox->rowOf(1), "Button_collect")) << "the row changes only when 96 arrives";
    // The connection-lost dialog's retry.
    auto dialog = director().currentScene()->getChildByTag(DialogManager::CONSTDIALOGNAME);
    ASSERT_TRUE(dialog);
    press(find(dialog, "Button_conn"));
    ASSERT_TRUE(stepUntil([&] { return shown(inbox->rowOf(1), "Text_collected"); }));
    EXPECT_TRUE(server->control({{"command", "records"}})["requests"].back()["replayed"].get<bool>());
    EXPECT_EQ(credits("friend-gift"), std::vector<std::int64_t>{5000});
    EXPECT_EQ(received("collect_friend_gift_c2s").back()["collectids"], json::array({501}));

    // Collect all takes the two gifts still due, in list order.
    press(find(inbox->layout(), "Button_collect_all"));
    ASSERT_TRUE(stepUntil([&] { return shown(inbox->rowOf(3), "Text_collected"); }));
    const json all = received("collect_friend_gift_c2s").back();
    EXPECT_EQ(all["collecttype"], 1);
    EXPECT_EQ(all["userid"], socialId);
    ASSERT_EQ(all["collectids"].size(), 2u);
    EXPECT_EQ(credits("friend-gift"), (std::vector<std::int64_t>{5000, 700, 300}));
    EXPECT_EQ(ledger()["balance"].get<std::int64_t>(), start + 6000);
    // A second collect all has nothing due: an empty list, as an array, and no credit.
    press(find(inbox->layout(), "Button_collect_all"));
    ASSERT_TRUE(stepUntil([&] { return received("collect_friend_gift_c2s").size() == 4u; }));
    step();
    EXPECT_EQ(received("collect_friend_gift_c2s").back()["collectids"], json::array());
    EXPECT_EQ(credits("friend-gift").size(), 3u);

    // The send-coins tab opens the picker in gift mode over the server's eight targets.
    press(find(inbox->layout(), "Button_tab_1"));
    press(find(inbox->layout(), "Button_coins"));
    ASSERT_TRUE(stepUntil([&] { return manager->inviteWnd() && manager->inviteWnd()->shownNames().size() == 8u; }));
    auto picker = manager->inviteWnd();
    EXPECT_TRUE(picker->giftMode());
    EXPECT_EQ(picker->rowCount(), 4);

    // Search "a", case-sensitive, typed into the field; then select all and send.
    auto field = picker->searchField();
    ASSERT_TRUE(field);
    field->attachWithIME();
    field->insertText("a");
    field->detachWithIME();
    EXPECT_EQ(picker->shownNames(), (std::vector<std::string>{"Ada", "Farid", "Greta"}));
    press(find(picker->layout(), "CheckBox_all"));
    press(find(picker->layout(), "Button_send"));
    ASSERT_TRUE(stepUntil([&] { return !manager->inviteWnd(); }));
    const json gift = received("send_friend_gift_c2s").back();
    EXPECT_EQ(gift["friendids"], json::array({"200001", "200006", "200007"}));
    EXPECT_EQ(gift["sendtype"], 1);
    EXPECT_EQ(gift["userid"], socialId);
    EXPECT_EQ(ledger()["balance"].get<std::int64_t>(), start + 6000) << "sending costs nothing";

    // The picker again: today's targets are the five not gifted.
    press(find(inbox->layout(), "Button_coins"));
    ASSERT_TRUE(stepUntil([&] { return manager->inviteWnd() && manager->inviteWnd()->shownNames().size() == 5u; }));
    press(find(manager->inviteWnd()->layout(), "Button_close"));
    ASSERT_TRUE(stepUntil([&] { return !manager->inviteWnd(); }));

    // A touch outside the window area closes the inbox; the client's balance waits for the next sign-in.
    const engine::Rect area = inbox->windowArea();
    awaitAnswer();
    director().eventDispatcher().tap({area.minX() / 2.0f, area.midY()});
    ASSERT_TRUE(stepUntil([&] { return !manager->giftsWnd(); }));
    EXPECT_FALSE(global().popwndMgr->isOpen(WND_NAME::GIFTS_WND));
}

}  // namespace

#endif
