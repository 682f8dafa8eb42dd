// The two bonuses of a running client against the stand-in game server, in-process: the wheel from
// the top bar's button to Collect and a second play the same day, the treasure machine (as the chest
// opens it) to its popup's close, a withheld answer resent, and plays that end without a prize. After
// each the client's balance is the ledger's.
//
// The client runs on the test clock: network steps of one second, and animation frames of 33 ms.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <memory>
#include <string>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/HttpClient.h"
#include "app/network/NetworkManager.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/ActivityDailyWnd.h"
#include "app/world/module/activity/ActivityManager.h"
#include "app/world/module/activity/ActivityShareWnd.h"
#include "app/world/module/activity/ActivityTreasureWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "app/world/support/server_road_fixture.h"

namespace {

using nlohmann::json;

struct BonusSuite {
    static constexpr const char* kName = "bonus";
};

class BonusRoadTest : public testing_support::ServerRoadTest<BonusSuite> {
protected:
    void TearDown() override {
        server->control({{"command", "clock"}, {"offset", 0}, {"chestInterval", 4 * 3600}});
        lobbyWindowFactories() = {};
        ServerRoadTest::TearDown();
    }
    std::string device() { return engine::Device::instance().getDeviceId(); }
    PopWindowManager& popwndMgr() { return *global().popwndMgr; }
    // Sets the player's level and tier on the server (before the sign-in, which brings them along).
    void setRole(int lv, int vip) {
        ASSERT_TRUE(server->control({{"command", "role"}, {"deviceid", device()}, {"lv", lv}, {"vip", vip}})
                        .value("ok", false));
    }
    void lottery(json fields) {
        fields["command"] = "lottery";
        fields["deviceid"] = device();
        ASSERT_TRUE(server->control(fields).value("ok", false)) << fields.dump();
    }
    // Signs in as a guest and enters the lobby, with a recording bottom bar for the readiness replies.
    void enterLobby() {
        lobbyWindowFactories().bottomBar = [this] {
            return engine::Node::create<testing_support::FakeBottom>(lobbyLog);
        };
        launch();
        ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
        tapOn(login()->loginWnd()->laterBtn);
        ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
        director().applyPendingScene();
        global().FIRST_DAILY = false;  // the test taps the button itself
    }
    std::shared_ptr<UICenterManager> lobby() {
        return std::dynamic_pointer_cast<UICenterManager>(global().uicenterMgr);
    }
    std::shared_ptr<ActivityManager> bonuses() { return global().activityMgr; }
    // Frames of 33 ms, the network answering in between.
    bool framesUntil(const std::function<bool()>& done, int limit = 900) {
        for (int i = 0; i < limit && !HasFatalFailure(); ++i) {
            if (done()) return true;
            awaitAnswer();
            clock.advanceMillis(33);
            director().mainLoop(0.033f);
        }
        return done();
    }
    void frames(int count) {
        framesUntil([] { return false; }, count);
    }
    std::uint64_t clientGold() { return std::stoull(int64::i64_toString10(global().role.gold)); }
    void expectBalanceIsTheLedgers() { EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>()); }
    // Asks for the readiness and gives the decoded lottery_info.
    json readiness() {
        lobbyLog.lottery.clear();
        lobby()->send_query_lottery_info_c2s(json::object());
        if (!stepUntil([&] { return !lobbyLog.lottery.empty(); })) return json();
        return json::parse(lobbyLog.lottery.back()["lottery_info"].get<std::string>());
    }
    void release(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        tapOn(node);
    }
    static engine::NodePtr find(const engine::NodePtr& root, const std::string& name) {
        return root ? root->findChildRecursive(name) : nullptr;
    }
    std::shared_ptr<ActivityDailyWnd> openWheelByTheButton() {
        auto dial = lobby()->topBar()->control("Button_dial");
        if (!dial || !dial->isVisible()) return nullptr;
        tapOn(dial);
        auto wheel = bonuses()->dailyWnd();
        if (wheel) wheel->motion = bonus_rules::WheelMotion([] { return 0; });
        return wheel;
    }
    testing_support::LobbyLog lobbyLog;
};

TEST_F(BonusRoadTest, TheWheelFromTheTopBarToCollectPaysTheLedgersAmountOnceADay) {
    setRole(6, 2);  // special 130, 10 %
    enterLobby();
    const json info = readiness();
    ASSERT_EQ(info[2]["daily_clt"], 1);
    // The bottom bar's part: the readiness sets "daily" and shows the top bar's button.
    userdata_util::save_bool(setting_key::daily, true);
    lobby()->topBar()->updateDailyState(true);
    lottery({{"nextGroupId", 4}});
    const std::uint64_t before = clientGold();

    auto wheel = openWheelByTheButton();
    ASSERT_TRUE(wheel);
    release(find(wheel->csb, "Button_spin"));
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Paid; }));
    EXPECT_EQ(*wheel->resultSegment(), 4);
    release(find(wheel->csb, "Button_collect"));
    EXPECT_FALSE(bonuses()->dailyWnd());
    EXPECT_EQ(clientGold(), before + 715);
    EXPECT_EQ(credits("daily-wheel"), std::vector<std::int64_t>{715});
    expectBalanceIsTheLedgers();
    EXPECT_FALSE(userdata_util::get_bool(setting_key::daily, true));
    EXPECT_FALSE(lobby()->topBar()->control("Button_dial")->isVisible()) << "the close refreshed the top bar";
    EXPECT_EQ(readiness()[2]["daily_clt"], 0);

    // A second play the same day is refused; the wheel can be closed and nothing more is paid.
    popwndMgr().open(WND_NAME::ACTIVITY_DAILY_WND);
    wheel = bonuses()->dailyWnd();
    ASSERT_TRUE(wheel);
    wheel->onSpin();
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Refused; }));
    release(find(wheel->csb, "Button_back"));
    EXPECT_FALSE(bonuses()->dailyWnd());
    EXPECT_EQ(credits("daily-wheel").size(), 1u);
    expectBalanceIsTheLedgers();
}

TEST_F(BonusRoadTest, TheTreasureFromTheChestToThePopupsCloseAndTheCountdownBack) {
    setRole(6, 3);  // special 130, slot bonus 1.5
    enterLobby();
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    lottery({{"nextNumber", 6.81}});
    EXPECT_EQ(readiness()[1]["trea_clt"], 1);
    const std::uint64_t before = clientGold();

    popwndMgr().open(WND_NAME::ACTIVITY_TREASURE_WND);  // what the bottom bar's chest opens
    auto machine = bonuses()->treasureWnd();
    ASSERT_TRUE(machine);
    release(find(machine->csb, "Button_push"));
    ASSERT_TRUE(framesUntil([&] { return bonuses()->shareWnd() != nullptr; }));
    EXPECT_EQ(bonuses()->shareWnd()->amount(), 1329);
    ASSERT_TRUE(framesUntil([&] { return !bonuses()->shareWnd() && !bonuses()->treasureWnd(); }));
    EXPECT_EQ(clientGold(), before + 1329);
    EXPECT_EQ(credits("treasure"), std::vector<std::int64_t>{1329});
    expectBalanceIsTheLedgers();

    const json chest = readiness()[1];
    EXPECT_EQ(chest["trea_clt"], 0);
    EXPECT_NEAR(chest["secs"].get<double>(), 4 * 3600, 30);
}

TEST_F(BonusRoadTest, AWithheldAnswerResentThroughTheReconnectRoadIsCreditedOnceOnBothSides) {
    enterLobby();
    lottery({{"nextGroupId", 7}});  // weights 1 at level 1: 100
    misbehave({{"kind", "ack"}, {"ack", "none"}, {"msgname", "play_lottery_c2s"}});
    const std::uint64_t before = clientGold();
    popwndMgr().open(WND_NAME::ACTIVITY_DAILY_WND);
    auto wheel = bonuses()->dailyWnd();
    ASSERT_TRUE(wheel);
    wheel->onSpin();
    ASSERT_TRUE(stepUntil([&] { return transport()->statu() == STATU::WAIT; }, 30));
    EXPECT_EQ(wheel->phase(), ActivityDailyWnd::Phase::Spinning) << "the wheel turns on while the dialog waits";
    std::dynamic_pointer_cast<NetworkManager>(global().networkMgr)->reTrySend();
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Paid; }));
    EXPECT_EQ(clientGold(), before + 100);
    EXPECT_EQ(credits("daily-wheel"), std::vector<std::int64_t>{100});
    expectBalanceIsTheLedgers();
    const auto requests = server->control({{"command", "records"}})["requests"];
    EXPECT_TRUE(requests.back()["replayed"].get<bool>()) << "the repost ran no handler";
}

TEST_F(BonusRoadTest, ARefusalAGarbledResultAndAPlayOutsideGamingCloseWithNothingCredited) {
    enterLobby();
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    const json refusal = {{"msgid", 65}, {"msgname", "play_lottery_failed_s2c"}, {"reasonid", 1002}};
    const json garbled = {{"msgid", 66}, {"msgname", "play_lottery_success_s2c"}, {"result", "{\"gameid\":1002,"}};
    const std::uint64_t before = clientGold();
    for (const json& answer : {refusal, garbled}) {
        misbehave({{"kind", "replace"}, {"msgname", "play_lottery_c2s"}, {"messages", json::array({answer})}});
        popwndMgr().open(WND_NAME::ACTIVITY_TREASURE_WND);
        auto machine = bonuses()->treasureWnd();
        ASSERT_TRUE(machine);
        machine->onPush();
        ASSERT_TRUE(framesUntil([&] { return machine->state() == ActivityTreasureWnd::State::Ready; }));
        director().eventDispatcher().tap({2, 2});  // outside the machine: it closes
        EXPECT_FALSE(bonuses()->treasureWnd()) << answer.dump();
    }
    // Outside GAMING the transport drops the play: the wheel ends at once.
    global().gameState = GLOBAL_GAME_STATE::ERROR;
    popwndMgr().open(WND_NAME::ACTIVITY_DAILY_WND);
    auto wheel = bonuses()->dailyWnd();
    ASSERT_TRUE(wheel);
    wheel->onSpin();
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Refused; }));
    wheel->onCloseWnd();
    global().gameState = GLOBAL_GAME_STATE::GAMING;
    EXPECT_EQ(clientGold(), before);
    EXPECT_TRUE(credits("treasure").empty());
    EXPECT_TRUE(credits("daily-wheel").empty());
    expectBalanceIsTheLedgers();
}

}  // namespace

#endif
