// The friends panel of a running client against the stand-in game server, in-process, on the
// Android road with a recording bridge: the friend sync, the balance ranking filling the rows, the
// tab turn and the paging.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <memory>
#include <string>

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/login/LoginWnd.h"
#include "app/world/module/main_ui/MainBottomWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/support/fake_download.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/base/md5.h"
#include "engine/platform/device.h"
#include "engine/ui/text.h"
#include "support/recording_bridge.h"

namespace {

using nlohmann::json;

struct FriendsSuite {
    static constexpr const char* kName = "friends";
};

class FriendsRoadTest : public testing_support::ServerRoadTest<FriendsSuite> {
protected:
    void TearDown() override {
        engine::Device::instance().setPlatformName("linux");
        ServerRoadTest::TearDown();
    }
    // Signs in as a guest, enters the lobby, then builds the bottom bar again on the Android road.
    void enterLobby() {
        enterLobbyAsGuest();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(global().friendMgr);  // the client's own friend manager
        engine::Device::instance().setPlatformName("android");
        userdata_util::save_str(setting_key::fbusername, "Road Tester");
        userdata_util::save_bool(setting_key::DailyFirstIn, true);
        global().popwndMgr->hide(WND_NAME::MAIN_BOTTOM_WND);
        global().popwndMgr->open(WND_NAME::MAIN_BOTTOM_WND, {});
        bar = std::dynamic_pointer_cast<MainBottomWnd>(global().uicenterMgr->m_mainUIBottom());
        ASSERT_TRUE(bar);
    }
    void seedFriends(int ranked, std::vector<std::string> serverIds) {
        json players = json::array();
        for (int i = 1; i <= ranked; ++i)
            players.push_back({{"userid", "f" + std::to_string(i)},
                               {"name", "Friend " + std::to_string(i)},
                               {"img", "http://127.0.0.1:9/f" + std::to_string(i) + ".png"},
                               {"blance", 100000 * i}});
        ASSERT_TRUE(server
                        ->control({{"command", "friends"},
                                   {"deviceid", engine::Device::instance().getDeviceId()},
                                   {"friendids", serverIds},
                                   {"players", players}})
                        .value("ok", false));
    }
    std::string rowText(int i, const char* part) const {
        auto holder = bar->rowHolder(i);
        auto item = holder ? holder->getChildByTag(i) : nullptr;
        auto text = item ? std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive(part)) : nullptr;
        return text && text->isVisible() ? text->getString() : "";
    }
    // The names of the friend requests (68 to 98) the server received after the first `skip` requests.
    std::vector<std::string> friendRequestsSince(std::size_t skip) {
        std::vector<std::string> names;
        const json records = server->control({{"command", "records"}});
        for (std::size_t i = skip; i < records["requests"].size(); ++i) {
            const json& message = records["requests"][i]["message"];
            const int id = message.is_object() ? message.value("msgid", 0) : 0;
            if (id >= 68 && id <= 98) names.push_back(message.value("msgname", ""));
        }
        return names;
    }
    static std::string friendsAnswer(int playing, int invitable) {
        json app = json::array(), all = json::array();
        for (int i = 1; i <= playing; ++i) {
            app.push_back({{"id", "f" + std::to_string(i)}, {"name", "Friend " + std::to_string(i)}});
            all.push_back({{"id", "t" + std::to_string(i)},
                           {"name", "Friend " + std::to_string(i)},
                           {"picture", {{"data", {{"url", "http://127.0.0.1:9/p" + std::to_string(i) + ".png"}}}}}});
        }
        for (int i = 1; i <= invitable; ++i)
            all.push_back({{"id", "inv" + std::to_string(i)}, {"name", "Invite " + std::to_string(i)}});
        return json{{"appStr", app}, {"allStr", all}}.dump();
    }

    testing_support::InstalledBridge bridge;
    testing_support::FakeDownloads downloads;
    std::shared_ptr<MainBottomWnd> bar;
};

TEST_F(FriendsRoadTest, TheSyncUpdatesTheServerAndTheBalanceRankingFillsTheRowsWithPictures) {
    enterLobby();
    seedFriends(10, {"gone"});
    // The lobby's own friend list query on arrival has been answered.
    ASSERT_TRUE(stepUntil([&] { return !friendRequestsSince(0).empty(); }));
    const std::size_t before = requestNames().size();
    global().friendMgr->send_query_friend_c2s(json::object());
    ASSERT_TRUE(
        stepUntil([&] { return global().uicenterMgr->m_data()->m_ServerFriends == std::vector<std::string>{"gone"}; }));

    bar->requestFriendsInfo();
    ASSERT_FALSE(bridge->calls.empty());
    EXPECT_EQ(bridge->calls.back().method, "getFriendsInfo");
    bridge->answer(friendsAnswer(10, 0));
    ASSERT_TRUE(stepUntil([&] { return !bar->rank_data.empty(); }));
    EXPECT_EQ(friendRequestsSince(before),
              (std::vector<std::string>{"query_friend_c2s", "update_friend_c2s", "query_friend_blance_rank_c2s"}));
    EXPECT_TRUE(bar->panelOpen());
    // The ten friends and the player rank by balance: Friend 10 and the player hold 1,000,000.
    ASSERT_EQ(bar->rank_data.size(), 10u);
    EXPECT_EQ(rowText(1, "Text_name"), "Friend 10");
    EXPECT_EQ(rowText(1, "Text_number"), "1m");
    EXPECT_EQ(rowText(2, "Text_number"), "1m");
    EXPECT_EQ(rowText(3, "Text_number"), "900k");

    // Pictures: the sync's and each ranked friend's, named by the MD5 of the id.
    bool rowPicture = false;
    for (const auto& fake : downloads.made)
        for (const auto& request : fake->requests)
            if (request.path == "http://127.0.0.1:9/f10.png") rowPicture = true;
    EXPECT_TRUE(rowPicture);

    // Paging: a full page asks for start 11 and the rows grow to 20.
    bar->onListEnd();
    ASSERT_TRUE(stepUntil([&] { return bar->list_Count == 20; }));
    EXPECT_EQ(friendRequestsSince(before).back(), "query_friend_blance_rank_c2s");
    EXPECT_EQ(bar->start, 11);
}

TEST_F(FriendsRoadTest, ASwipeDownAsksTheStatusRankingFromTheFirstEntry) {
    enterLobby();
    seedFriends(3, {"f1", "f2", "f3"});
    bar->moveTab(+1);
    ASSERT_TRUE(stepUntil([&] { return bar->currentPos == MainBottomWnd::LEADER && !bar->rank_data.empty(); }));
    EXPECT_EQ(friendRequestsSince(0).back(), "query_vip_rank_c2s");
    EXPECT_EQ(bar->RankCount, 4);
}

}  // namespace

#endif
