// The bonus windows on a running lobby scene with a recording network: the wheel from Spin to Collect,
// its refusals and late results, the treasure machine from Push to its result popup, the popup's
// close and share, and the help. Screenshots of the paid wheel, the paid machine and the popup.
#include "app/world/module/activity/ActivityManager.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/define/layer_define.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/activity/ActivityDailyWnd.h"
#include "app/world/module/activity/ActivityIntroWnd.h"
#include "app/world/module/activity/ActivityShareWnd.h"
#include "app/world/module/activity/ActivityTreasureWnd.h"
#include "app/world/module/activity/TreasureWheel.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "engine/audio/audio_engine.h"
#include "engine/platform/device.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/recording_bridge.h"
#include "support/screenshot.h"

namespace {

using nlohmann::json;

// Each test opens a bonus window through the popup manager, plays it with taps or direct calls,
// feeds replies through the recording network and moves time on by frames. The windows are reached
// through manager, which is also the one installed in the global state.
class ActivityTest : public testing_support::LobbyTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        // Comes before the base SetUp, so the lobby is laid out for the size that the screenshots
        // use.
        director().screen().frameSize = {kWidth, kHeight};
        LobbyTest::SetUp();
        makeController();
        runLobby();
        // A manager of its own over the recording network (the start-up's registered with the real one).
        manager = std::make_shared<ActivityManager>();
        global().activityMgr = manager;
        // A round starting balance: a test expects 1000 plus the prize, or exactly 1000 after a
        // refusal.
        global().role.gold = int64::i64(1000);
        // The daily wheel starts out as available. A paid play stores false here, and a refused
        // one must leave it true.
        userdata_util::save_bool(setting_key::daily, true);
    }
    void TearDown() override {
        // The director must not keep the renderer when target, which owns it, is destroyed.
        director().setRenderer(nullptr);
        target.reset();
        LobbyTest::TearDown();
    }
    // Frames of `ms` each, the clock moving with them.
    void frames(int count, int ms = 33) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the frame runs, by the same amount as the frame's own delta,
            // so code that reads the clock and code that adds up deltas agree.
            clock.advanceMillis(ms);
            director().mainLoop(static_cast<float>(ms) / 1000.0f);
        }
    }
    // The condition is tested before each frame and once more after the last. The default limit of
    // 600 frames of 33 ms is about 19.8 seconds of simulated time.
    bool framesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    void release(const engine::NodePtr& node) {
        // A fatal assertion leaves only this helper; the calling test goes on, but no tap is made
        // on a null node.
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    // Gives null both when the name is not found and when the node is of another type, so callers
    // that need the control check it or dereference it knowingly.
    template <class T = engine::Node>
    std::shared_ptr<T> control(const engine::NodePtr& root, const std::string& name) {
        return std::dynamic_pointer_cast<T>(root->findChildRecursive(name));
    }
    std::string text(const engine::NodePtr& root, const std::string& name) {
        auto label = control<engine::ui::Text>(root, name);
        // A missing label yields a text that no expectation uses, so the comparison fails with a
        // readable message instead of a crash.
        return label ? label->getString() : std::string("(none)");
    }
    std::uint64_t gold() { return std::stoull(int64::i64_toString10(global().role.gold)); }
    std::vector<std::string> sounds() { return engine::AudioEngine::instance().recorder()->playedEffects(); }
    // The result travels as JSON text inside a string field, not as a nested object, hence the
    // dump. The test with broken JSON bypasses this helper to send a cut-off text.
    void reply66(const json& result) { network->reply("play_lottery_success_s2c", {{"result", result.dump()}}); }
    void capture(const std::string& name) {
        // Created on the first capture and then reused, so tests without screenshots make no
        // offscreen target.
        if (!target) target = std::make_unique<engine::OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->valid());
        director().setRenderer(&target->renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        testing_support::writeScreenshot(target->renderer().readFrame(), name);
    }
    std::shared_ptr<ActivityDailyWnd> openWheel() {
        popwnd().open(WND_NAME::ACTIVITY_DAILY_WND);
        auto wheel = manager->dailyWnd();
        // The source of chance is replaced by one that returns 0, so the wheel comes to rest on an
        // exact angle. The wheel is null when the window refused to open.
        if (wheel) wheel->motion = bonus_rules::WheelMotion([] { return 0; });
        return wheel;
    }
    std::shared_ptr<ActivityTreasureWnd> openMachine() {
        popwnd().open(WND_NAME::ACTIVITY_TREASURE_WND);
        return manager->treasureWnd();
    }

    std::shared_ptr<ActivityManager> manager;
    std::unique_ptr<engine::OffscreenTarget> target;
};

// ---- the daily wheel ----

TEST_F(ActivityTest, TheWheelSpinsStopsOnItsSegmentPaysTheTierBonusAndClosesOnCollect) {
    global().role.lv = 6;   // special 130
    global().role.vip = 2;  // 10 % login bonus, "Sea Glass"
    auto wheel = openWheel();
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->getParent(), layer(MSG_LAYER).get());
    // The amounts scale with the special value of 130: segment 4 shows 5 x 130 = 650 and segment
    // 15 shows 20 x 130 = 2,600.
    EXPECT_EQ(text(wheel->csb, "Text_bonus_4"), "650");
    EXPECT_EQ(text(wheel->csb, "Text_bonus_15"), "2,600");
    EXPECT_EQ(text(wheel->csb, "Text_vip_2"), "SEA\nGLASS");
    EXPECT_EQ(text(wheel->csb, "Text_vip_bonus_2"), "+10%");
    EXPECT_EQ(text(wheel->csb, "Text_vip_bonus"), "10%");

    release(control(wheel->csb, "Button_spin"));
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->sent[0]["msgid"], 64);
    EXPECT_EQ(network->sent[0]["gameid"], 1001);
    EXPECT_EQ(network->sent[0]["params"], "{}");
    EXPECT_EQ(sounds().back(), DAILY_SPIN_SOUND);
    auto stop = control<engine::ui::Button>(wheel->csb, "Button_stop");
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(stop->isTouchEnabled());
    EXPECT_FALSE(control(wheel->csb, "Button_back")->isVisible());

    frames(90);  // three seconds without a result: full speed, Stop unusable, no stop by itself
    EXPECT_FALSE(stop->isTouchEnabled());
    EXPECT_FALSE(wheel->motion.stopRequested());
    reply66({{"gameid", 1001}, {"group_id", 4}});
    EXPECT_TRUE(stop->isTouchEnabled());
    frames(58);  // 1.9 s after the result
    EXPECT_FALSE(wheel->motion.stopRequested());
    // With these, 64 frames of 33 ms have passed since the result, 2.112 seconds, just beyond the
    // limit.
    frames(6);
    EXPECT_TRUE(wheel->motion.stopRequested()) << "the automatic stop, 2 s after the result";
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Paid; }));
    // fmod takes off the full turns. Fifteen segments share 360 degrees, 24 each, so segment 4
    // rests at 96.
    EXPECT_NEAR(std::fmod(wheel->tableRotation(), 360.0f), 96.0f, 1e-2) << "δ = 0 rests exactly on 4 x 24 degrees";
    EXPECT_EQ(text(wheel->csb, "Text_win"), "650");
    EXPECT_EQ(text(wheel->csb, "Text_rewards_win"), "65");
    EXPECT_EQ(text(wheel->csb, "Text_rewards"), "SEA GLASS BONUS");
    // The prize of 650 and the 10 % login bonus of 65 make 715, which is credited as soon as the
    // wheel is paid and before Collect is pressed.
    EXPECT_EQ(text(wheel->csb, "Text_final"), "715");
    EXPECT_EQ(gold(), 1000u + 715u);
    // The default is true, so this passes only if false was really stored.
    EXPECT_FALSE(userdata_util::get_bool(setting_key::daily, true));
    frames(2);
    capture("ActivityDaily_paid");

    // Emptied first, so the refresh found below was caused by Collect and not by the opening or
    // the spin.
    scenes.calls.clear();
    release(control(wheel->csb, "Button_collect"));
    EXPECT_FALSE(manager->dailyWnd());
    EXPECT_EQ(sounds().back(), COL_COINS_SOUND);
    EXPECT_NE(std::find(scenes.calls.begin(), scenes.calls.end(), "gameMgr:refresh"), scenes.calls.end());
    EXPECT_EQ(gold(), 1000u + 715u) << "Collect credits nothing more";
}

TEST_F(ActivityTest, PressingStopAtOnceAndTheAutomaticStopRestAlike) {
    float angles[2] = {};
    // The first round presses Stop as soon as the result is in, the second waits for the automatic
    // stop. Both get the same group and the same zero offset, so only the moment of stopping
    // differs.
    for (bool press : {true, false}) {
        auto wheel = openWheel();
        ASSERT_TRUE(wheel);
        wheel->onSpin();
        frames(7);
        reply66({{"gameid", 1001}, {"group_id", 0}});
        if (press) release(control(wheel->csb, "Button_stop"));
        ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Paid; }));
        angles[press ? 0 : 1] = std::fmod(wheel->tableRotation(), 360.0f);
        // No level is set in this test, and the amounts follow a special value of 100.
        EXPECT_EQ(*wheel->paid(), 2000) << "group 0 pays segment 15: 20 x 100";
        wheel->onCloseWnd();
    }
    // remainder gives the signed distance to the nearest full turn, so 359.99 and 0.01 degrees
    // count as 0.02 apart; a plain difference would call them almost a whole turn apart.
    EXPECT_NEAR(std::remainder(angles[0] - angles[1], 360.0f), 0.0f, 1e-2);
    EXPECT_NEAR(std::remainder(angles[0], 360.0f), 0.0f, 1e-2) << "segment 15 is under the pointer at opening";
}

TEST_F(ActivityTest, AWheelPlayThatCannotBePaidStopsShowsBackAndCreditsNothing) {
    struct Case {
        std::string what;
        std::function<void()> answer;
    };
    // Besides the server's refusal these are success replies that name no payable group: no result
    // field, cut-off JSON, a group past 15, a fraction and a missing group. All of them must end
    // in the same Refused phase.
    const Case cases[] = {
        {"refused",
         [&] {
             network->reply("play_lottery_failed_s2c", {{"reasonid", 1001}});
         }},
        {"no result", [&] { network->reply("play_lottery_success_s2c"); }},
        {"not JSON",
         [&] {
             network->reply("play_lottery_success_s2c", {{"result", "{\"gameid\":10"}});
         }},
        {"group 16",
         [&] {
             reply66({{"gameid", 1001}, {"group_id", 16}});
         }},
        {"group 2.5",
         [&] {
             reply66({{"gameid", 1001}, {"group_id", 2.5}});
         }},
        {"no group",
         [&] {
             reply66({{"gameid", 1001}});
         }},
    };
    for (const Case& c : cases) {
        auto wheel = openWheel();
        ASSERT_TRUE(wheel) << c.what;
        wheel->onSpin();
        frames(3);
        c.answer();
        frames(3);
        EXPECT_EQ(wheel->phase(), ActivityDailyWnd::Phase::Refused) << c.what;
        EXPECT_TRUE(control(wheel->csb, "Button_back")->isVisible()) << c.what;
        EXPECT_FALSE(control(wheel->csb, "Button_stop")->isVisible()) << c.what;
        // The pending play has to be cleared, as the next round of this loop starts a new one with
        // the same manager.
        EXPECT_FALSE(manager->pendingGame()) << c.what;
        release(control(wheel->csb, "Button_back"));
        EXPECT_FALSE(manager->dailyWnd()) << c.what;
        EXPECT_EQ(gold(), 1000u) << c.what;
        // The default is false, so a true here was read from the store: the daily play has not
        // been used up.
        EXPECT_TRUE(userdata_util::get_bool(setting_key::daily, false)) << c.what;
    }
}

TEST_F(ActivityTest, AWheelKeepsItsFirstResultAndAPlayNotQueuedEndsAtOnce) {
    auto wheel = openWheel();
    wheel->onSpin();
    // Three answers to one spin: group 2, then group 9, then a refusal. The first decides, so
    // segment 2 pays 2 x 100 = 200.
    reply66({{"gameid", 1001}, {"group_id", 2}});
    reply66({{"gameid", 1001}, {"group_id", 9}});
    network->reply("play_lottery_failed_s2c");
    ASSERT_TRUE(framesUntil([&] { return wheel->phase() == ActivityDailyWnd::Phase::Paid; }));
    EXPECT_EQ(*wheel->resultSegment(), 2);
    EXPECT_EQ(*wheel->paid(), 200);
    EXPECT_TRUE(logged("is ignored; the first one holds"));
    wheel->onCloseWnd();

    // Outside GAMING the transport drops the request: the wheel ends like a refusal, at once.
    class Dropping : public testing_support::RecordingNetwork {
        bool SendMsg(const json&, std::optional<bool>, const std::optional<EndpointRecord>&) override { return false; }
    };
    // Installed before the wheel opens again, so the new spin meets a transport that reports the
    // message as not queued. No reply is fed in; the wheel must end by itself within five frames.
    global().networkMgr = std::make_shared<Dropping>();
    wheel = openWheel();
    wheel->onSpin();
    frames(5);
    EXPECT_EQ(wheel->phase(), ActivityDailyWnd::Phase::Refused);
    // The 200 come from the first wheel; the dropped play adds nothing.
    EXPECT_EQ(gold(), 1000u + 200u);
}

TEST_F(ActivityTest, BackBeforeSpinClosesWithoutARequestAndBrokenTablesOpenNothing) {
    auto wheel = openWheel();
    release(control(wheel->csb, "Button_back"));
    EXPECT_FALSE(manager->dailyWnd());
    // No play: the close's lobby refresh may ask for the bonus state (61), nothing else goes out.
    for (const auto& m : network->sent) EXPECT_NE(m.value("msgid", 0), 64) << m.dump();
    EXPECT_TRUE(userdata_util::get_bool(setting_key::daily, false));

    global().role.vip = 9;  // no row of data/rewards.json
    // Opening either window needs the reward row of the player's tier. Without it no window is
    // created, and the log names the tier.
    popwnd().open(WND_NAME::ACTIVITY_DAILY_WND);
    popwnd().open(WND_NAME::ACTIVITY_TREASURE_WND);
    EXPECT_FALSE(manager->dailyWnd());
    EXPECT_FALSE(manager->treasureWnd());
    EXPECT_TRUE(logged("has no row for status tier 9"));
}

// ---- the treasure machine, its popup and help ----

TEST_F(ActivityTest, TheMachineStopsRightToLeftPaysThePrizeAndItsPopupClosesBothAfterFourSeconds) {
    global().role.lv = 6;   // special 130
    global().role.vip = 3;  // slot bonus 1.5
    // Marks the machine as opened before, which keeps the help from appearing over it and taking
    // the taps.
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    auto machine = openMachine();
    ASSERT_TRUE(machine);
    EXPECT_EQ(text(machine->csb, "Text_special"), "130");
    frames(2);
    EXPECT_FALSE(manager->introWnd()) << "no help after the first opening ever";

    release(control(machine->csb, "Button_push"));
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->sent[0]["gameid"], 1002);
    EXPECT_EQ(network->sent[0]["params"], R"({"bit":0})");
    EXPECT_EQ(sounds().back(), PUSH_SOUND);
    // A second press during the spin must not send another play; the count of sent messages stays
    // at 1 below.
    release(control(machine->csb, "Button_push"));
    tapAt(2, 2);  // outside the machine while spinning: nothing
    EXPECT_EQ(network->sent.size(), 1u);
    EXPECT_TRUE(manager->treasureWnd());

    // Worked through: 6.81 x 130 is 885.3, rounded up to 886, and the tier's slot bonus of 1.5
    // makes 1329. The reels show the digits 6, 8 and 1.
    reply66({{"gameid", 1002}, {"number", 6.81}});
    ASSERT_TRUE(framesUntil([&] { return machine->stopPhase(); }));
    std::vector<int> stoppedOrder;
    // The condition doubles as an observer. Before each frame it notes every reel that has newly
    // stopped, and it does so before testing for the payment, so the last reel is recorded even if
    // both happen in the same frame.
    ASSERT_TRUE(framesUntil([&] {
        for (int i = 2; i >= 0; --i)
            if (!machine->reels()[static_cast<std::size_t>(i)]->spinning() &&
                std::find(stoppedOrder.begin(), stoppedOrder.end(), i) == stoppedOrder.end())
                stoppedOrder.push_back(i);
        return machine->paid().has_value();
    }));
    EXPECT_EQ(stoppedOrder, (std::vector<int>{2, 1, 0})) << "right to left";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(machine->reels()[i]->visibleFace(), (std::array{6, 8, 1})[i]);
    EXPECT_DOUBLE_EQ(*machine->real(), 885.3);
    EXPECT_EQ(*machine->total(), 886);
    EXPECT_EQ(*machine->paid(), 1329);
    EXPECT_EQ(gold(), 1000u + 1329u);
    frames(45);  // the product moves up and the prize appears
    EXPECT_FLOAT_EQ(control(machine->csb, "Node_final")->getPositionY(), 700) << "moved up once, by 100";
    capture("ActivityTreasure_paid");

    // Nothing is pressed here: the machine opens the popup by itself some time after paying.
    ASSERT_TRUE(framesUntil([&] { return manager->shareWnd() != nullptr; }));
    auto popup = manager->shareWnd();
    EXPECT_EQ(popup->amount(), 1329);
    EXPECT_EQ(popup->shareMessage(), "I opened the treasure chest and found 1329 coins!");
    frames(10);
    capture("ActivityShare_popup");
    // Together with the ten frames before the screenshot this makes 135 x 33 ms, about 4.5
    // seconds.
    frames(125);  // past 4 s: the animation's delayed close
    EXPECT_FALSE(manager->shareWnd());
    EXPECT_FALSE(manager->treasureWnd()) << "the popup's close closes the machine";
    // A stored value would come back the same whatever the default. The two calls can only differ
    // when the key is not in the store, which is what this checks.
    EXPECT_NE(userdata_util::get_bool(setting_key::IS_SHARE, true),
              userdata_util::get_bool(setting_key::IS_SHARE, false))
        << "the close without Collect stores no share choice";
    EXPECT_EQ(gold(), 1000u + 1329u) << "credited once";
}

TEST_F(ActivityTest, ARefusedMachineStopsOnZerosReturnsToReadyAndATouchOutsideClosesIt) {
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    // A refusal, a negative number and a number whose prize is too large: 5e7 x 100 is
    // 5,000,000,000, above the 32-bit limit of 4,294,967,295. Each must end like the others, with
    // nothing paid.
    const std::function<void()> answers[] = {
        [&] {
            network->reply("play_lottery_failed_s2c", {{"reasonid", 1002}});
        },
        [&] {
            reply66({{"gameid", 1002}, {"number", -1}});
        },
        [&] {
            reply66({{"gameid", 1002}, {"number", 5e7}});
        },  // a prize past 2^32 - 1
    };
    for (const auto& answer : answers) {
        auto machine = openMachine();
        ASSERT_TRUE(machine);
        machine->onPush();
        answer();
        ASSERT_TRUE(framesUntil([&] { return machine->state() == ActivityTreasureWnd::State::Ready; }));
        frames(10);
        for (const auto& reel : machine->reels()) EXPECT_EQ(reel->visibleFace(), 0);
        EXPECT_FALSE(machine->paid());
        // Ready here does not mean that the machine can be played again: the Push button stays
        // disabled, and a touch outside closes the window.
        EXPECT_FALSE(control<engine::ui::Button>(machine->csb, "Button_push")->isTouchEnabled());
        tapAt(2, 2);
        EXPECT_FALSE(manager->treasureWnd());
        EXPECT_EQ(gold(), 1000u);
    }
}

TEST_F(ActivityTest, ALateResultHoldsTheStopStepsAndTenOrMoreShowsNines) {
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    auto machine = openMachine();
    machine->onPush();
    // The stop phase begins by time alone, but no reel may stop before its digit is known, so all
    // three go on turning until the reply.
    frames(90);  // 3 s: the stop phase has begun, every reel still spins
    EXPECT_TRUE(machine->stopPhase());
    for (const auto& reel : machine->reels()) EXPECT_TRUE(reel->spinning());
    reply66({{"gameid", 1002}, {"number", 12.5}});
    // About 0.4 seconds, enough for the rightmost reel to stop while the leftmost still turns.
    frames(12);  // the first stop step after the result
    EXPECT_FALSE(machine->reels()[2]->spinning());
    EXPECT_TRUE(machine->reels()[0]->spinning());
    ASSERT_TRUE(framesUntil([&] { return machine->paid().has_value(); }));
    // Three reels can show at most 9.99, so 12.5 appears as three nines. Only the display is
    // capped; the payment uses the number received.
    for (const auto& reel : machine->reels()) EXPECT_EQ(reel->visibleFace(), 9);
    EXPECT_EQ(*machine->paid(), 1250) << "paid as received: 12.5 x 100";
}

TEST_F(ActivityTest, HelpOpensOnTheFirstOpeningOnlyAndAnyTouchClosesIt) {
    // The first-time flag is not set beforehand, unlike in the other machine tests, so this
    // opening counts as the first.
    auto machine = openMachine();
    frames(2);
    auto help = manager->introWnd();
    ASSERT_TRUE(help);
    // The tap lands where the machine lies under the help. It must close the help and go no
    // further: the machine stays open and has not started a play.
    tapAt(kWidth / 2.0f, kHeight / 2.0f);  // over the machine's area
    EXPECT_FALSE(manager->introWnd());
    EXPECT_TRUE(manager->treasureWnd());
    EXPECT_EQ(machine->state(), ActivityTreasureWnd::State::Ready);
    machine->onCloseWnd();
    // The second opening finds the flag that the first one left in the store, so the help stays
    // away until its button is pressed.
    openMachine();
    frames(2);
    EXPECT_FALSE(manager->introWnd());
    release(control(manager->treasureWnd()->csb, "Button_ques"));
    EXPECT_TRUE(manager->introWnd());
}

TEST_F(ActivityTest, PopupCollectSharesTheTreasureTemplateOnAndroidAndIsSilentWithSoundOff) {
    testing_support::InstalledBridge bridge;
    // Has to come before makeController; with the name set later the controller would already have
    // chosen its social bridge.
    engine::Device::instance().setPlatformName("android");
    makeController();  // picks the social bridge by the platform name
    userdata_util::save_str(setting_key::fbusername, "Ann");
    userdata_util::save_bool(setting_key::Sounds_ON_OFF, false);
    // Forgets the sounds of the set-up, so the empty list at the end speaks only for the popup and
    // its Collect button.
    engine::AudioEngine::instance().recorder()->clear();
    popwnd().open(WND_NAME::ACTIVITY_SHARE_WND, {std::int64_t{1329}});
    auto popup = manager->shareWnd();
    ASSERT_TRUE(popup);
    release(control(popup->csb, "Button_1"));
    EXPECT_FALSE(manager->shareWnd());
    ASSERT_EQ(bridge->calls.size(), 1u);
    const auto args = bridge->calls[0].argList();
    // Guards the two indexes below; the title is argument 1 and the message argument 3.
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[1], "text:Treasure Chest");
    EXPECT_EQ(args[3], "text:Ann opened the treasure chest and found 1329 coins!");
    EXPECT_TRUE(userdata_util::get_bool(setting_key::IS_SHARE, false));
    EXPECT_TRUE(sounds().empty()) << "no sound with sound effects off";

    // A template whose name or text carries a printf-style code takes it literally.
    userdata_util::save_str(setting_key::fbusername, "%s%n%d");
    popwnd().open(WND_NAME::ACTIVITY_SHARE_WND, {std::int64_t{5}});
    EXPECT_EQ(manager->shareWnd()->shareMessage(), "%s%n%d opened the treasure chest and found 5 coins!");
}

TEST_F(ActivityTest, OneBonusWindowTicksPerFrameWheelFirst) {
    userdata_util::save_bool(ActivityTreasureWnd::kFirstTime, true);
    auto machine = openMachine();
    auto wheel = openWheel();
    // Called directly, since the wheel lies open over the machine and a tap might not reach the
    // button.
    machine->onPush();
    frames(90);
    EXPECT_FALSE(machine->stopPhase()) << "the machine is not ticked while the wheel is open";
    wheel->onCloseWnd();
    // The same number of frames as before, now with the wheel gone. That the stop phase is reached
    // only now shows that the machine's time stood still in the meantime; no reply is needed for
    // it.
    frames(90);
    EXPECT_TRUE(machine->stopPhase());
    EXPECT_TRUE(manager->jobRunning());
}

}  // namespace
