/*
 * Tests the scrolling notices and the jump they offer into a machine. Notices wait in a queue, and
 * pop_msg decides which comes next and which are dropped. Once receiving starts, a timer shows the
 * welcome first and then the queued ones, each as a text node on the current scene. The jump has
 * two steps: popWnd describes a machine by a tag, and is_skip acts on that tag, where 0 does
 * nothing, 1 enters directly and 2 goes through the lobby.
 */
#include "app/world/module/notify/NotifyManager.h"

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/LoadingScene.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "support/screenshot.h"

namespace {

using testing_support::LobbyTest;

// The machine controller as the jump sees it: in a machine or not, and which one.
class MachineGame : public testing_support::FakeGame {
public:
    using FakeGame::FakeGame;
    // One optional drives both answers, so an empty value means no machine is open and the two
    // can't contradict each other.
    bool hasGameWnd() const override { return machine.has_value(); }
    std::optional<int> machineId() const override { return machine; }
    std::optional<int> machine;
};

class NotifyTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        director().screen().frameSize = {1024, 768};
        game = std::make_shared<MachineGame>(scenes);
        global().gameMgr = game;
        notifier = std::make_shared<NotifyManager>();
        // Takes the place of the recording banner that the base fixture installed, so the code
        // under test and the tests share one notifier.
        global().notifyMgr = notifier;
        // Notices carrying this device id count as the player's own wins and are left out by the
        // selection.
        global().role.device_id = "my-device";
    }
    void TearDown() override {
        shooter.reset();
        notifier.reset();
        LobbyTest::TearDown();
    }
    // The age is taken off the test clock: with age 121 the notice carries a time 121 s in the
    // past.
    nlohmann::json user(const std::string& name, std::int64_t age = 0) const {
        return {{"effect", "user"},
                {"name", name},
                {"type", "big win"},
                {"coin", 250000},
                {"theme_id", 1002},
                {"rpt_cnt", 1},
                {"s_tm", clock.nowSeconds() - age}};
    }
    nlohmann::json sys(const std::string& body) const {
        return {{"effect", "system"}, {"body", body}, {"rpt_cnt", 1}, {"s_tm", clock.nowSeconds()}};
    }
    // The names or bodies the selection chooses until the queue is empty.
    std::vector<std::string> drain() {
        std::vector<std::string> order;
        while (auto notice = notifier->pop_msg()) {
            std::string body = notice->value("body", std::string());
            // System notices have no name, so the body stands in for it and both kinds can be
            // compared in one list.
            order.push_back(notice->value("name", body));
        }
        return order;
    }
    std::string shownText() const {
        auto node = notifier->textNode();
        auto text = node ? std::dynamic_pointer_cast<engine::ui::Text>(node->findChildRecursive("Text_1")) : nullptr;
        return text ? text->getString() : "";
    }
    void frames(float seconds, float dt = 0.1f) {
        // The small margin keeps float rounding in the repeated sum from adding an extra step. The
        // clock moves before the frame runs, so code reading the clock and code adding up dt see
        // the same time pass.
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            clock.advanceMillis(static_cast<std::int64_t>(dt * 1000));
            director().mainLoop(dt);
        }
    }
    void shot(const std::string& name) { shooter.shoot(name); }

    std::shared_ptr<MachineGame> game;
    std::shared_ptr<NotifyManager> notifier;
    testing_support::SceneShooter shooter;
};

TEST_F(NotifyTest, SelectionPutsSystemNoticesFirstAndDropsStaleAndOwnWins) {
    struct Case {
        std::string what;
        nlohmann::json queue;
        std::vector<std::string> shown;
    };
    // A null count removes the field altogether, which is a different case from a count of 0.
    auto counted = [](nlohmann::json notice, nlohmann::json count) {
        if (count.is_null())
            notice.erase("rpt_cnt");
        else
            notice["rpt_cnt"] = count;
        return notice;
    };
    auto own = user("Me");
    own["deviceid"] = "my-device";
    // At 500 s this notice is far past the 120 s limit, so handling it as a user notice drops it
    // and leaves just Fresh.
    nlohmann::json odd = user("Odd", 500);
    odd["effect"] = "odd";
    auto other = user("Other");
    other["deviceid"] = "other-device";
    // System notices come first and each kind keeps its arrival order, so A, B, S gives S, A, B. A
    // count of 2 shows the notice twice, while 0, a missing count and the text "3" each show it
    // once.
    const Case cases[] = {
        {"120 s kept, 121 s dropped", nlohmann::json::array({user("Kept", 120), user("Old", 121)}), {"Kept"}},
        {"the own device id", nlohmann::json::array({own, other}), {"Other"}},
        {"A, B, S", nlohmann::json::array({user("A"), user("B"), sys("S")}), {"S", "A", "B"}},
        {"U, S1, S2", nlohmann::json::array({user("U"), sys("S1"), sys("S2")}), {"S1", "S2", "U"}},
        {"rpt_cnt 2, 0, missing, text",
         nlohmann::json::array({counted(sys("Two"), 2), counted(sys("Zero"), 0), counted(sys("None"), nullptr),
                                counted(sys("Text"), "3")}),
         {"Two", "Two", "Zero", "None", "Text"}},
        {"an unknown effect is a user notice", nlohmann::json::array({odd, user("Fresh")}), {"Fresh"}},
    };
    for (const Case& c : cases) {
        notifier->msg_queue.clear();
        for (const auto& notice : c.queue) notifier->msg_queue.push_back(notice);
        EXPECT_EQ(drain(), c.shown) << c.what;
    }
}

TEST_F(NotifyTest, TheWelcomeShowsTenSecondsAfterTheStartAndTheNextFollowsInTheSameFrame) {
    makeController();
    runLobby();
    notifier->start_receiv_notify();
    frames(9.9f);
    EXPECT_FALSE(notifier->textNode());
    frames(0.2f);
    ASSERT_TRUE(notifier->textNode());
    EXPECT_EQ(shownText(), "WELCOM TO LUMATIDE");
    EXPECT_TRUE(curScene()->getChildByTag(NotifyManager::kBackdropTag));
    EXPECT_TRUE(curScene()->getChildByTag(NotifyManager::kClipTag));

    notifier->insert_msg(user("Marina"));
    // A weak pointer lets the test see when the welcome node is freed without keeping it alive
    // itself.
    std::weak_ptr<engine::Node> welcome = notifier->textNode();
    // The loop stops on the first step in which the node is gone, at most 200 s on. The next check
    // therefore looks at that same frame, before another could bring up the new notice.
    for (int i = 0; i < 4000 && !welcome.expired(); ++i) frames(0.05f, 0.05f);
    ASSERT_TRUE(welcome.expired());
    ASSERT_TRUE(notifier->textNode()) << "the next notice is up in the frame the last one ended";
    EXPECT_EQ(shownText(), "MARINA");
    frames(6.0f);
    shot("Notify_user");

    for (int i = 0; i < 4000 && notifier->textNode(); ++i) frames(0.05f, 0.05f);
    EXPECT_FALSE(notifier->scrolling());
    EXPECT_FALSE(curScene()->getChildByTag(NotifyManager::kBackdropTag));
    // The loop stays switched on after the queue runs dry, so later notices can still be shown.
    EXPECT_TRUE(notifier->loop_tag);
}

TEST_F(NotifyTest, LeavingTheSceneCutsTheNoticeShortAndTheNextStartShowsTheNext) {
    makeController();
    runLobby();
    // Queued before the start, yet the welcome is still shown ahead of it.
    notifier->insert_msg(sys("Second"));
    notifier->start_receiv_notify();
    frames(10.1f);
    ASSERT_EQ(shownText(), "WELCOM TO LUMATIDE");
    notifier->stop_receiv_notify();
    EXPECT_FALSE(notifier->textNode());
    EXPECT_FALSE(notifier->showLoopRunning());
    EXPECT_FALSE(curScene()->getChildByTag(NotifyManager::kClipTag));
    // The one left is Second: the welcome that was cut short is not put back in the queue.
    ASSERT_EQ(notifier->msg_queue.size(), 1u);
    notifier->start_receiv_notify();
    // A new start waits its ten seconds again, then goes on with the queue and does not repeat the
    // welcome.
    frames(10.1f);
    EXPECT_EQ(shownText(), "SECOND");
}

TEST_F(NotifyTest, TheJumpRecordFollowsTheMachinesState) {
    makeController();
    runLobby();
    global().role.lv = 1;
    global().role.themeids = {1001};
    // At level 1 this machine is still locked, as it unlocks at level 5. A machine missing from
    // the table gets the same tag, so the jump does nothing for it either.
    EXPECT_EQ(notifier->popWnd(1004)["tag"], 0);
    EXPECT_EQ(notifier->popWnd(1004)["status_img"], "common_lock.png");
    EXPECT_EQ(notifier->popWnd(1001)["tag"], 1) << "built in";
    EXPECT_EQ(notifier->popWnd(1002)["tag"], 2) << "not downloaded";
    EXPECT_EQ(notifier->popWnd(1002)["status_img"], "common_down.png");
    EXPECT_EQ(notifier->popWnd(99999)["tag"], 0) << "a machine the table lacks";
}

TEST_F(NotifyTest, TheJumpEntersGoesThroughTheLobbyOrDoesNothing) {
    makeController();
    runLobby();
    NotifySkipWnd::is_skip({{"theme_id", 1002}, {"tag", 0}});
    EXPECT_TRUE(network->sent.empty());
    NotifySkipWnd::is_skip({{"theme_id", 1002}, {"tag", 1}});
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->sent[0]["msgname"], "user_enter_theme_c2s");
    EXPECT_EQ(network->sent[0]["themeid"], 1002);

    // The player is already in the wanted machine, so even tag 1 must send nothing and leave the
    // game window alone.
    game->machine = 1002;
    NotifySkipWnd::is_skip({{"theme_id", 1002}, {"tag", 1}});
    EXPECT_EQ(network->sent.size(), 1u);
    // The call log keeps growing through the test, so this absence has to be checked before the
    // next jump adds the entry.
    EXPECT_TRUE(std::find(scenes.calls.begin(), scenes.calls.end(), "gameMgr:_closeWnd") == scenes.calls.end());
    game->machine = 1001;
    // From another machine, the game window is closed and the loading scene takes over. No enter
    // message is sent yet, so the count stays at 1.
    NotifySkipWnd::is_skip({{"theme_id", 1002}, {"tag", 2}});
    EXPECT_TRUE(std::find(scenes.calls.begin(), scenes.calls.end(), "gameMgr:_closeWnd") != scenes.calls.end());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadingScene>(curScene()));
    EXPECT_EQ(network->sent.size(), 1u);
}

TEST_F(NotifyTest, TheJumpPopupShowsTheWayInOrTheUnlockLevelAndClosesOnATouchOutside) {
    makeController();
    runLobby();
    popwnd().open(WND_NAME::NOTIFY_SKIP_WND,
                  {nlohmann::json{{"theme_id", 1004}, {"tag", 0}, {"status_img", "common_lock.png"}}});
    auto popup = notifier->skipWnd();
    ASSERT_TRUE(popup);
    // With tag 0 there is no way in, so the go button is hidden and the unlock level is shown
    // beside a way back.
    EXPECT_FALSE(popup->control("Button_goon")->isVisible());
    EXPECT_TRUE(popup->control("ntf_btn_back")->isVisible());
    auto level = std::dynamic_pointer_cast<engine::ui::Text>(popup->control("txt_lev"));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->getString(), "5");
    shot("Notify_jump_locked");
    tapAt(1024, 768);  // inside the panel
    EXPECT_TRUE(notifier->skipWnd());
    tapAt(40, 40);
    EXPECT_FALSE(notifier->skipWnd());

    popwnd().open(WND_NAME::NOTIFY_SKIP_WND, {nlohmann::json{{"theme_id", 1002}, {"tag", 1}}});
    popup = notifier->skipWnd();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->control("Button_goon")->isVisible());
    shot("Notify_jump");
    // The box is read before the tap, because the tap closes the popup.
    const engine::Rect box = popup->control("Button_goon")->getWorldBoundingBox();
    tapAt(box.midX(), box.midY());
    EXPECT_FALSE(notifier->skipWnd());
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->sent[0]["themeid"], 1002);
}

}  // namespace
