/*
 * Tests the lobby's bottom bar: the treasure chest countdown, the card button, and the friends
 * panel with its rankings, invitations and paging. Fakes for the card and friend managers record
 * each request in order and answer nothing, so the tests play the server by calling the bar's
 * reply handlers themselves. Time moves only when frames() steps the clock and the director
 * together, which lets a test stop in the middle of a slide. openLobby() must run first in a test
 * that uses the bar, because it builds the lobby and fills the shared pointer the helpers read.
 */
#include "app/world/module/main_ui/MainBottomWnd.h"

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/CollectCard/CollectCardManagerInterface.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/friend/FriendManagerInterface.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/platform/device.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/recording_bridge.h"
#include "support/screenshot.h"

namespace {

using testing_support::LobbyTest;

class FakeCardData : public CollectCardDataInterface {
public:
    // The list starts empty, which is the state in which the bar fetches cards; a test fills it to
    // stop that.
    std::vector<CardInfo> getAllCardsInfo() const override { return cards; }
    const nlohmann::json* getGroupInfoByGroupID(int) const override { return nullptr; }
    std::vector<CardInfo> cards;
};

class FakeCards : public CollectCardManagerInterface {
public:
    // One entry per call records both how often the query was made and whether it was made for the
    // card window.
    void send_query_card_info_c2s(bool isCardWnd) override { queries.push_back(isCardWnd); }
    void send_collect_card_group_reward_c2s(int, engine::NodeHandle, std::function<void(const nlohmann::json&)>) override {}
    const CollectCardDataInterface* cardData() const override { return &data; }
    std::vector<bool> queries;
    FakeCardData data;
};

// Records what the bar asks of the friend manager, as "name" and the record.
class FakeFriends : public FriendManagerInterface {
public:
    // The number is only a label by which tests tell the calls apart. All kinds share one list, so
    // the order between different requests can be checked too.
    void send_query_friend_c2s(nlohmann::json r) override { sent.push_back({"68", std::move(r)}); }
    void send_query_friend_top_win_rank_c2s(nlohmann::json r) override { sent.push_back({"77", std::move(r)}); }
    void send_query_friend_blance_rank_c2s(nlohmann::json r) override { sent.push_back({"80", std::move(r)}); }
    void send_query_vip_rank_c2s(nlohmann::json r) override { sent.push_back({"83", std::move(r)}); }
    void send_query_friend_level_rank_c2s(nlohmann::json r) override { sent.push_back({"74", std::move(r)}); }
    void send_update_friend_c2s(nlohmann::json r) override { sent.push_back({"71", std::move(r)}); }
    void send_query_collect_info_c2s(nlohmann::json r) override { sent.push_back({"86", std::move(r)}); }
    void send_query_send_friends_c2s(nlohmann::json r) override { sent.push_back({"89", std::move(r)}); }
    void send_send_friend_gift_c2s(nlohmann::json r) override { sent.push_back({"92", std::move(r)}); }
    void send_collect_friend_gift_c2s(nlohmann::json r) override { sent.push_back({"95", std::move(r)}); }
    void invite_friends(const std::string& token) override { sent.push_back({"invite", token}); }
    std::vector<std::pair<std::string, nlohmann::json>> sent;
};

class MainBottomTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        director().screen().frameSize = {1024, 768};
        // The fakes go into the globals before openLobby() builds the bar, so requests made while
        // the lobby starts are caught as well.
        cards = std::make_shared<FakeCards>();
        global().cardMgr = cards;
        friends = std::make_shared<FakeFriends>();
        global().friendMgr = friends;
    }
    void TearDown() override {
        shooter.reset();
        // The device object is shared by the whole process, so a test that ran as android must not
        // leave that name to the next one.
        engine::Device::instance().setPlatformName("linux");
        LobbyTest::TearDown();
    }
    // The lobby with its real bottom bar, on `platform`.
    MainBottomWnd& openLobby(const std::string& platform = "linux") {
        // The platform name is set before the controller and the bar exist, so both are built
        // under it.
        engine::Device::instance().setPlatformName(platform);
        makeController();
        runLobby();
        bar = std::dynamic_pointer_cast<MainBottomWnd>(controller->m_mainUIBottom());
        EXPECT_TRUE(bar);
        friends->sent.clear();  // the lobby screen's own friend query on arrival is not under test here
        return *bar;
    }
    std::string countdown() const {
        std::string text;
        for (const char* name :
             {"Image_hour1", "Image_hour2", "Image_minute1", "Image_minute2", "Image_sec1", "Image_sec2"}) {
            auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(bar->control(name));
            const std::string frame = image ? image->getTextureName() : "";
            // The digit is read from the eleventh character of the texture name; a missing image
            // or a shorter name gives a question mark. Colons go in once the text has 2 and then 5
            // characters, so 0,1,0,2,0,5 becomes 01:02:05.
            text += frame.size() > 10 ? frame.substr(10, 1) : "?";
            if (text.size() == 2 || text.size() == 5) text += ":";
        }
        return text;
    }
    bool shown(const std::string& name) const {
        auto node = bar->control(name);
        // A control that does not exist counts as not shown, so a negative check alone does not
        // prove that it is there.
        return node && node->isVisible();
    }
    static nlohmann::json reply(const nlohmann::json& info) {
        // lottery_info travels as JSON text inside the JSON message, so the bar has to parse it a
        // second time.
        return {{"msgname", "query_lottery_info_success_s2c"}, {"lottery_info", info.dump()}};
    }
    static nlohmann::json info(nlohmann::json chest, nlohmann::json wheel) {
        // Position matters: the chest is element 1 and the wheel element 2, behind an empty object
        // that fills element 0.
        return nlohmann::json::array({nlohmann::json::object(), std::move(chest), std::move(wheel)});
    }
    void frames(float seconds) {
        // Time moves in whole steps of a tenth of a second, so frames(0.25f) runs three steps and
        // advances 300 ms. The clock moves before each loop, so that the frame sees the new time.
        for (float t = 0; t < seconds; t += 0.1f) {
            clock.advanceMillis(100);
            director().mainLoop(0.1f);
        }
    }
    void tapOn(const std::string& name) {
        auto node = bar->control(name);
        ASSERT_TRUE(node) << name;
        // The tap goes through the event dispatcher at the control's centre, so it takes the same
        // road as a real touch instead of calling the handler directly.
        const engine::Rect box = node->getWorldBoundingBox();
        director().eventDispatcher().tap({box.midX(), box.midY()});
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& [name, record] : friends->sent) names.push_back(name);
        return names;
    }
    // Rows 1..n that show their placeholder.
    int emptyRows() const {
        int count = 0;
        for (int i = 1; i <= bar->list_Count; ++i) {
            // Each row's item is tagged with its row number, counted from 1. A row whose holder,
            // item or placeholder is missing is left out of the count.
            auto holder = bar->rowHolder(i);
            auto item = holder ? holder->getChildByTag(i) : nullptr;
            auto placeholder = item ? item->findChildRecursive("Node_default") : nullptr;
            if (placeholder && placeholder->isVisible()) ++count;
        }
        return count;
    }
    std::string rowText(int i, const char* part) const {
        auto holder = bar->rowHolder(i);
        auto item = holder ? holder->getChildByTag(i) : nullptr;
        auto text = item ? std::dynamic_pointer_cast<engine::ui::Text>(item->findChildRecursive(part)) : nullptr;
        // A hidden label reads as empty text, so leftovers in a label that a row does not
        // currently show cannot satisfy a check.
        return text && text->isVisible() ? text->getString() : "";
    }

    void shot(const std::string& name) { shooter.shoot(name); }

    std::shared_ptr<FakeCards> cards;
    std::shared_ptr<FakeFriends> friends;
    std::shared_ptr<MainBottomWnd> bar;
    testing_support::SceneShooter shooter;
};

TEST_F(MainBottomTest, ReadinessSetsTheChestTheCountdownAndTheWheel) {
    openLobby();
    struct Case {
        nlohmann::json chest;
        std::vector<std::string> runs;  // the countdown after each run of the job
        bool collectableAtEnd;
    };
    // 3725 seconds are 1 h 2 min 5 s, and the first run shows that value before anything is taken
    // off. Hours may pass 24, but 400000 seconds, over 111 hours, stay at the largest time six
    // digits can show. The 2 second case runs past zero: the digits rest at 00:00:00 and the chest
    // becomes collectable without another reply.
    const Case cases[] = {
        {{{"trea_clt", 1}}, {}, true},
        {{{"trea_clt", 0}, {"secs", 3725}}, {"01:02:05", "01:02:04", "01:02:03"}, false},
        {{{"trea_clt", 0}, {"secs", 90000}}, {"25:00:00"}, false},
        {{{"trea_clt", 0}, {"secs", 400000}}, {"99:59:59"}, false},
        {{{"trea_clt", 0}, {"secs", 2}}, {"00:00:02", "00:00:01", "00:00:00", "00:00:00", "00:00:00"}, true},
    };
    for (const Case& c : cases) {
        bar->onLotterySuccess(reply(info(c.chest, {{"daily_clt", 0}})));
        const bool ready = c.chest.value("trea_clt", 0) == 1;
        EXPECT_EQ(shown("Node_collect"), ready) << c.chest;
        EXPECT_EQ(shown("Node_spcialBound"), !ready) << c.chest;
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            // Each call counts as one run of the one-second job, whatever the frame time, so zero
            // is enough.
            bar->updateFrame(0);
            seen.push_back(countdown());
        }
        EXPECT_EQ(seen, c.runs) << c.chest;
        EXPECT_EQ(shown("Node_collect"), c.collectableAtEnd) << c.chest;
    }
    // The last case ran out, and a finished countdown rests at -1, not at 0.
    EXPECT_EQ(bar->trea_time, -1);
}

TEST_F(MainBottomTest, TheWheelFollowsDailyAndHostilePayloadsChangeNothing) {
    openLobby();
    auto dial = controller->topBar()->control("Button_dial");
    bar->onLotterySuccess(reply(info({{"trea_clt", 0}, {"secs", 60}}, {{"daily_clt", 1}})));
    // The default passed here, and in the check after the next reply, is the opposite of the
    // expected value, so a setting that was never stored fails the test.
    EXPECT_TRUE(userdata_util::get_bool(setting_key::daily, false));
    EXPECT_TRUE(dial->isVisible());
    bar->onLotterySuccess(reply(info({{"trea_clt", 0}, {"secs", 50}}, {{"daily_clt", 0}})));
    EXPECT_FALSE(userdata_util::get_bool(setting_key::daily, true));
    EXPECT_FALSE(dial->isVisible());
    // The hostile payloads below are measured against this state: 50 seconds left, the daily flag
    // off and the chest not collectable.
    ASSERT_EQ(bar->trea_time, 50);

    // The faults range from text that does not parse, through wrong types and a negative time, to
    // a missing field. The fourth payload carries a well-formed, collectable chest but no wheel,
    // and even its chest must not be applied.
    const nlohmann::json hostile[] = {
        {{"lottery_info", "not json"}},
        {{"lottery_info", 12}},
        {{"lottery_info", "{\"a\":1}"}},
        reply(nlohmann::json::array({nlohmann::json::object(), {{"trea_clt", 1}}})),
        reply(info({{"trea_clt", 0}, {"secs", -5}}, {{"daily_clt", "1"}})),
        reply(info({{"trea_clt", 0}, {"secs", "12"}}, {{"daily_clt", 1.5}})),
        reply(info({{"secs", 12}}, nullptr)),
        reply(info("chest", "wheel")),
        {{"msgname", "query_lottery_info_success_s2c"}},
    };
    for (const auto& payload : hostile) {
        bar->onLotterySuccess(payload);
        EXPECT_EQ(bar->trea_time, 50) << payload;
        EXPECT_FALSE(userdata_util::get_bool(setting_key::daily, true)) << payload;
        EXPECT_TRUE(shown("Node_spcialBound")) << payload;
    }
}

TEST_F(MainBottomTest, TheCardListIsFetchedWithoutTheAlbumOnlyWhileThereAreNoCards) {
    openLobby();
    // This reply has no lottery_info, yet the card query must still go out: it depends on the
    // empty card list, not on the payload.
    bar->onLotterySuccess({{"msgname", "query_lottery_info_success_s2c"}});
    EXPECT_EQ(cards->queries, std::vector<bool>{false});
    cards->data.cards.push_back({1, 1, 1});
    bar->onLotterySuccess(reply(info({{"trea_clt", 1}}, {{"daily_clt", 0}})));
    // The list still holds only the first query, since one card is now known.
    EXPECT_EQ(cards->queries, std::vector<bool>{false});
}

TEST_F(MainBottomTest, AButtonActsAfterTheSlideWithThePanelOpenAndAtOnceWithItClosed) {
    openLobby();
    // The resting place is noted before anything moves, to measure the slide up and the return
    // against it.
    const engine::Vec2 closedAt = bar->control("Node_bottomBG")->getPosition();
    tapOn("Button_selecCard");
    EXPECT_EQ(cards->queries, std::vector<bool>{true});

    tapOn("Button_invent");  // no social account: the connect area slides up
    frames(0.6f);
    ASSERT_TRUE(bar->panelOpen());
    EXPECT_TRUE(shown("Node_connect"));
    EXPECT_FLOAT_EQ(bar->control("Node_bottomBG")->getPosition().y, closedAt.y + bar->bottomSize.height);
    // Page and tab are moved off their defaults, so that the reset made by closing the panel
    // becomes visible.
    bar->start = 21;
    bar->currentPos = MainBottomWnd::LEVEL;
    tapOn("Button_selecCard");
    EXPECT_EQ(cards->queries.size(), 1u) << "the query waits for the slide";
    // Halfway through the wait the slide is still running and the query must not be out yet; it
    // may go only in the second half.
    frames(0.3f);
    EXPECT_EQ(cards->queries.size(), 1u);
    frames(0.3f);
    EXPECT_EQ(cards->queries, (std::vector<bool>{true, true}));
    EXPECT_FALSE(bar->panelOpen());
    EXPECT_FLOAT_EQ(bar->control("Node_bottomBG")->getPosition().y, closedAt.y);
    // A closed panel is back at the first page of the balance tab, with ten rows showing nothing
    // but placeholders.
    EXPECT_EQ(bar->start, 1);
    EXPECT_EQ(bar->currentPos, MainBottomWnd::BALANCE);
    EXPECT_EQ(bar->list_Count, 10);
    EXPECT_EQ(emptyRows(), 10);
}

TEST_F(MainBottomTest, TheCoverClosesThePanelAndTheChestOpensTheTreasureOnlyWhenCollectable) {
    openLobby();
    // The feature puts a counting window in place of the real treasure window, so only the number
    // of openings is checked.
    testing_support::TestFeature feature;
    auto& treasure = feature.add(WND_NAME::ACTIVITY_TREASURE_WND, MSG_LAYER);
    bar->onLotterySuccess(reply(info({{"trea_clt", 0}, {"secs", 30}}, {{"daily_clt", 0}})));
    tapOn("Panel_Collect");
    EXPECT_EQ(treasure.opens, 0);
    bar->onLotterySuccess(reply(info({{"trea_clt", 1}}, {{"daily_clt", 0}})));
    tapOn("Panel_Collect");
    EXPECT_EQ(treasure.opens, 1);
    popwnd().hide(WND_NAME::ACTIVITY_TREASURE_WND);

    bar->isShowFriends();
    frames(0.6f);
    ASSERT_TRUE(bar->panelOpen());
    EXPECT_FALSE(shown("FX_03"));
    tapAt(1024, 1400);  // above the panel: the cover
    frames(0.6f);
    EXPECT_FALSE(bar->panelOpen());
    EXPECT_TRUE(shown("FX_03"));
    // The count is unchanged, so the tap on the cover closed the panel without also reaching the
    // chest.
    EXPECT_EQ(treasure.opens, 1);
}

TEST_F(MainBottomTest, TheCountdownAndTheOpenPanelOnScreen) {
    openLobby("android");
    bar->onLotterySuccess(reply(info({{"trea_clt", 0}, {"secs", 3725}}, {{"daily_clt", 1}})));
    bar->updateFrame(0);
    shot("MainBottom_countdown");
    userdata_util::save_str(setting_key::fbusername, "Ada");
    userdata_util::save_str(setting_key::fbid, "200003");
    userdata_util::save_str(setting_key::INVITE_FRIENDS, R"([{"id":"tok1","name":"Zed"},{"id":"tok2","name":"Yan"}])");
    // An invitation list is already stored, so this call goes on without asking the social
    // platform for friends.
    bar->requestFriendsInfo();
    frames(0.6f);
    nlohmann::json page = nlohmann::json::array();
    for (int i = 1; i <= 7; ++i)
        page.push_back({{"userid", "20000" + std::to_string(i)},
                        {"name", "Friend " + std::to_string(i)},
                        {"blance", "0x00000000000f4240"}});
    // The page is handed to the bar as the server's ranking reply would be. 0xf4240 is 1,000,000,
    // shown as 1m. Seven ranked friends and the two stored invitations fill nine of ten rows,
    // which leaves one placeholder.
    bar->modifyRankSuccess(page);
    frames(0.3f);
    shot("MainBottom_friends");
    EXPECT_EQ(rowText(1, "Text_number"), "1m");
    EXPECT_EQ(rowText(8, "Text_number"), "invite");
    EXPECT_EQ(rowText(8, "Text_name"), "Zed");
    EXPECT_EQ(emptyRows(), 1);
}

TEST_F(MainBottomTest, TheConnectAreaOnScreen) {
    openLobby();
    // No social user name is stored in this test, so the panel offers to connect instead of
    // listing friends.
    bar->requestFriendsInfo();
    frames(0.6f);
    EXPECT_TRUE(shown("Node_connect"));
    EXPECT_FALSE(shown("Node_friends"));
    shot("MainBottom_connect");
}

TEST_F(MainBottomTest, TheSyncComparesTheServersFriendsWithThePlayingOnes) {
    struct Case {
        std::vector<std::string> server;
        nlohmann::json appStr;
        std::vector<std::string> add, del;
    };
    auto playing = [](std::vector<std::string> ids) {
        nlohmann::json list = nlohmann::json::array();
        for (auto& id : ids) list.push_back({{"id", id}, {"name", "n" + id}});
        return list;
    };
    // Friends who play but are unknown to the server are added, and those the server has but who
    // do not play are deleted: A,B against B,C adds C and deletes A. An id listed twice on one
    // side is expected in neither result. Entries without a text id are passed over, so in the
    // last case A counts as not playing.
    const Case cases[] = {
        {{"A", "B"}, playing({"B", "C"}), {"C"}, {"A"}},
        {{"A", "A"}, playing({}), {}, {}},
        {{}, playing({"C", "C", "D"}), {"D"}, {}},
        {{"A"}, nlohmann::json::array({{{"id", 5}}, {{"name", "x"}}, "text"}), {}, {"A"}},
    };
    for (const Case& c : cases) {
        const auto changes = MainBottomWnd::compareFriendsWithRemote(c.server, c.appStr);
        EXPECT_EQ(changes.add, c.add) << c.appStr;
        EXPECT_EQ(changes.del, c.del) << c.appStr;
    }
}

TEST_F(MainBottomTest, TheFriendSyncOnAPhoneAnswersTheBridgesTexts) {
    testing_support::InstalledBridge bridge;
    openLobby("android");
    userdata_util::save_str(setting_key::fbusername, "Ada");
    // The friend manager is a fake that never answers, so the server's list is set by hand.
    controller->m_data()->m_ServerFriends = {"A", "B"};

    struct Case {
        std::string answer;
        bool updateSent;
        std::string stored;  // INVITE_FRIENDS afterwards
    };
    // The first four answers lack one of the two arrays or are no JSON object at all, and they
    // must neither send nor store anything. In the last, B,C against the server's A,B adds C and
    // deletes A. Bea is dropped from the invitations because her name matches a playing friend;
    // the ids t1 and B differ, so names decide.
    const Case cases[] = {
        {"0", false, ""},
        {"not json", false, ""},
        {R"({"appStr":[{"id":"B","name":"Bea"}]})", false, ""},
        {R"({"appStr":{},"allStr":[]})", false, ""},
        {R"({"appStr":[{"id":"B","name":"Bea"},{"id":"C","name":"Cy"}],"allStr":[{"id":"t1","name":"Bea"},{"id":"t2","name":"Dan"}]})",
         true, R"([{"id":"t2","name":"Dan"}])"},
    };
    for (const Case& c : cases) {
        friends->sent.clear();
        bridge->calls.clear();
        // The bridge is asked only while no sync is stored. Rejected answers leave the setting
        // empty, so the accepted one has to come last.
        bar->requestFriendsInfo();
        ASSERT_FALSE(bridge->calls.empty()) << c.answer;
        EXPECT_EQ(bridge->calls.back().method, "getFriendsInfo");
        bridge->answer(c.answer);
        EXPECT_EQ(!friends->sent.empty(), c.updateSent) << c.answer;
        EXPECT_EQ(userdata_util::get_str(setting_key::INVITE_FRIENDS, ""), c.stored) << c.answer;
        // Even after an accepted answer the panel stays closed, because the bar waits for the
        // server to confirm the update.
        EXPECT_FALSE(bar->panelOpen()) << c.answer;
    }
    ASSERT_EQ(friends->sent.size(), 1u);
    EXPECT_EQ(friends->sent[0].second,
              (nlohmann::json{{"add_friendids", {"C"}}, {"del_friendids", {"A"}}, {"opentype", 5012}}));

    // Every friend plays: "[]" is a stored sync, so the next tap skips the social query.
    userdata_util::save_str(setting_key::INVITE_FRIENDS, "");
    bar->requestFriendsInfo();
    bridge->answer(R"({"appStr":[{"id":"B","name":"Bea"}],"allStr":[{"id":"t1","name":"Bea"}]})");
    EXPECT_EQ(userdata_util::get_str(setting_key::INVITE_FRIENDS, ""), "[]");
    // This call stands for the server confirming the update. The panel is then closed again, so
    // that the next request starts from a closed bar.
    bar->modifyFriendsSuccess();
    frames(0.6f);
    bar->isShowFriends(false);
    frames(0.6f);
    bridge->calls.clear();
    friends->sent.clear();
    bar->requestFriendsInfo();
    EXPECT_TRUE(bridge->calls.empty());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"80"});
    // With the sync stored, the only request is the first page of the balance ranking: ten entries
    // from position 1.
    EXPECT_EQ(friends->sent[0].second, (nlohmann::json{{"start", 1}, {"offset", 10}, {"opentype", 5012}}));

    // The expired login asks to bind again.
    userdata_util::save_bool(setting_key::DailyFirstIn, true);
    bar->requestFriendsInfo();
    bridge->answer("-1");
    EXPECT_TRUE(curScene()->getChildByTag(DialogManager::CONSTDIALOGNAME));
}

TEST_F(MainBottomTest, PagingAsksForTheNextPageOrShowsMoreInvitations) {
    openLobby();
    nlohmann::json invites = nlohmann::json::array();
    for (int i = 0; i < 25; ++i)
        invites.push_back({{"id", "t" + std::to_string(i)}, {"name", "I" + std::to_string(i)}});
    userdata_util::save_str(setting_key::INVITE_FRIENDS, invites.dump());
    auto page = [](int n) {
        nlohmann::json list = nlohmann::json::array();
        // 0x3b9aca00 is 1,000,000,000, which the row shortens to 1b.
        for (int i = 0; i < n; ++i)
            list.push_back({{"userid", ""}, {"name", "R"}, {"lv", 25}, {"blance", "0x000000003b9aca00"}});
        return list;
    };
    bar->modifyRankSuccess(page(10));
    EXPECT_EQ(rowText(1, "Text_number"), "1b");
    // The page was full, so more may follow: the end of the list asks for entry 11 onwards. The
    // short second page is appended, giving 17 entries in 20 rows.
    bar->onListEnd();
    EXPECT_EQ(sentNames(), std::vector<std::string>{"80"});
    EXPECT_EQ(friends->sent[0].second["start"], 11);
    bar->modifyRankSuccess(page(7));
    EXPECT_EQ(bar->list_Count, 20);
    EXPECT_EQ(bar->rank_data.size(), 17u);

    friends->sent.clear();
    // Going back to start 1 makes the next page replace the ranking instead of extending it.
    bar->start = 1;
    bar->modifyRankSuccess(page(7));
    EXPECT_EQ(emptyRows(), 0) << "7 ranked and 3 invitations in the first ten rows";
    EXPECT_EQ(rowText(8, "Text_number"), "invite");
    std::vector<int> rows;
    // The ranking ended with a short page, so the list end now reveals stored invitations without
    // asking the server. 7 ranked and 25 invited make 32 entries, so the rows grow by tens to 40
    // and stop there, with 8 left empty.
    for (int i = 0; i < 5; ++i) {
        bar->onListEnd();
        rows.push_back(bar->list_Count);
    }
    EXPECT_EQ(rows, (std::vector<int>{20, 30, 40, 40, 40}));
    EXPECT_EQ(emptyRows(), 8);
    EXPECT_TRUE(friends->sent.empty());
}

TEST_F(MainBottomTest, ASwipeTurnsTheTabsOnceAndAsksTheNewTabsFirstPage) {
    openLobby();
    bar->moveTab(+1);
    bar->moveTab(+1);  // ignored while the first turn runs
    frames(0.5f);
    EXPECT_EQ(bar->currentPos, MainBottomWnd::LEADER);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"83"});
    EXPECT_EQ(friends->sent[0].second["start"], 1);
    // One step back returns to the balance tab and the next reaches the top win tab. Each turn
    // gets its own frames to finish, since a move during a turn is ignored.
    bar->moveTab(-1);
    frames(0.5f);
    bar->moveTab(-1);
    frames(0.5f);
    EXPECT_EQ(bar->currentPos, MainBottomWnd::TOPWIN);
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"83", "80", "77"}));
    // Only the second entry carries topwin, the field this tab reads. 0x3e7 is 999, small enough
    // to be shown in full.
    nlohmann::json levels = {{{"userid", ""}, {"name", "L"}, {"lv", 25}},
                             {{"userid", ""}, {"name", "T"}, {"topwin", "0x00000000000003e7"}}};
    bar->modifyRankSuccess(levels);
    EXPECT_EQ(rowText(2, "Text_number"), "999");
}

}  // namespace
