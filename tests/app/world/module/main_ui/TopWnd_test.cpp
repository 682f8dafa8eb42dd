/*
 * Drives a single top bar through its counting, countdown and button behaviour and checks what a
 * player would see on it. The fixture builds a lobby, hides the bar that came with it and lets
 * each test put its own on the top layer. Two clocks are moved by hand: tick feeds millisecond
 * times to updateFrame, which moves the coins, the sale countdown and the network icon's window,
 * while the level bar moves with the director's main loop. Saved settings and the role record are
 * shared state, so whatever a new bar reads is set before the bar is built.
 */
#include "app/world/module/main_ui/TopWnd.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "app/world/module/tournament/RaceManagerInterface.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LobbyTest;

class TopWndTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        makeController();
        runLobby();
        popwnd().hide(WND_NAME::TOP_WND);  // the lobby's own bar; the tests build theirs
        // Set once the lobby is up and before any makeBar, so a test that names no balance of its
        // own starts from 1,000.
        global().role.gold = int64::i64(1000);
    }
    // Adds the bar straight to the layer instead of opening it through popwnd. The layer and the
    // caller both hold it afterwards, so a test that needs the bar gone must remove it from its
    // parent and also drop its own pointer.
    std::shared_ptr<TopWnd> makeBar(const std::string& mode = "lobby") {
        auto bar = engine::Node::create<TopWnd>(mode);
        layer(TOP_LAYER)->addChild(bar);
        return bar;
    }
    static std::string coins(TopWnd& bar) { return bar.Text_goldenNum->getString(); }
    // A control that doesn't exist counts as not shown, the same as a hidden one.
    static bool shown(TopWnd& bar, const std::string& name) {
        auto node = bar.control(name);
        return node && node->isVisible();
    }
    // Gives an empty string when the control is missing or is no ImageView, so a comparison with a
    // frame name fails instead of crashing.
    static std::string frameOf(TopWnd& bar, const std::string& name) {
        auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(bar.control(name));
        return image ? image->getTextureName() : "";
    }
    // Ticks of the 20 ms job, `ms` apart.
    static void tick(TopWnd& bar, std::int64_t& now, int count = 1, std::int64_t ms = 20) {
        for (int i = 0; i < count; ++i) {
            bar.updateFrame(now);
            // Time moves on after the update, so ms is the gap before the following tick, even
            // across calls: one plain tick and then three at 1000 ms run at 0, 20, 1020 and 2020
            // ms.
            now += ms;
        }
    }
    // Milliseconds. tick takes it by reference, so it keeps rising through a whole test and a
    // later bar starts where the earlier one stopped.
    std::int64_t now = 1'000'000;
};

// The expected values fit a step of a tenth of the gap, rounded down, plus one: 95 gives 10, 5
// gives 1 and 10 gives 2. The last step is cut to the target, so 1,090 is followed by 1,095 and
// not 1,100. A falling balance is shown at once.
TEST_F(TopWndTest, CoinCountRisesInAtMostTenTicksAndLandsOnTheTarget) {
    struct Case {
        std::uint32_t from, to;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {1000, 1095, {"1,010", "1,020", "1,030", "1,040", "1,050", "1,060", "1,070", "1,080", "1,090", "1,095"}},
        {1000, 1005, {"1,001", "1,002", "1,003", "1,004", "1,005"}},
        {1000, 1010, {"1,002", "1,004", "1,006", "1,008", "1,010"}},
        {1000, 400, {"400"}},
    };
    for (const Case& c : cases) {
        global().role.gold = int64::i64(c.from);
        auto bar = makeBar();
        // Puts the starting balance on display without counting, so the first value seen belongs
        // to the change under test and not to the new bar's own count up.
        bar->SetCredits(std::nullopt);
        bar->updateCredits(int64::i64(c.to));
        std::vector<std::string> seen;
        // Twelve ticks are two more than the longest rise needs, so a count that ran past its
        // target would add an extra entry.
        for (int i = 0; i < 12; ++i) {
            tick(*bar, now);
            // Keeps a value only when the text changes, which lets cases of different lengths
            // share the same number of ticks.
            if (seen.empty() || seen.back() != coins(*bar)) seen.push_back(coins(*bar));
        }
        EXPECT_EQ(seen, c.shown) << c.from << " to " << c.to;
        bar->removeFromParent();
    }
}

// Building the bar is enough to start the count: there is no call to SetCredits or updateCredits,
// and ten ticks cover the longest rise.
TEST_F(TopWndTest, ANewBarCountsUpToTheBalanceWithoutBeingAsked) {
    global().role.gold = int64::i64(1000000);
    auto bar = makeBar();
    tick(*bar, now, 10);
    EXPECT_EQ(coins(*bar), "1,000,000");
}

TEST_F(TopWndTest, SetCreditsWithTextZeroShowsZeroUntilTheNextChange) {
    global().role.gold = int64::i64(1000000);
    auto bar = makeBar();
    bar->SetCredits("0");
    EXPECT_EQ(coins(*bar), "0");
    // With the balance unchanged this must not start a count, or the five ticks below would move
    // the text away from 0.
    bar->updateCredits(std::nullopt);
    tick(*bar, now, 5);
    EXPECT_EQ(coins(*bar), "0");
    bar->SetCredits(std::nullopt);
    EXPECT_EQ(coins(*bar), "1,000,000");
}

// The level bar runs on the director's loop and not on updateFrame, so these steps call mainLoop
// and leave the fixture's clock alone.
TEST_F(TopWndTest, LevelBarStepsToItsTargetAndASecondCallStopsTheFirst) {
    auto bar = makeBar();
    bar->process = 20;
    bar->updateLvExp(95);
    int ticks = 0;
    std::vector<float> shown;
    // The limit of 100 ends the loop if the bar never reports that it has stopped; the exact tick
    // count is checked afterwards.
    while (bar->levelBarRunning() && ticks < 100) {
        director().mainLoop(0.01f);
        ++ticks;
        shown.push_back(bar->LoadingBar->getPercent());
    }
    // From 20 to 95 the bar moves by 2 a tick: 22 at the first, 20 + 37 * 2 = 94 at the 37th, and
    // the 38th is cut to 95.
    EXPECT_EQ(ticks, 38);
    EXPECT_EQ(shown.front(), 22);
    EXPECT_EQ(shown[shown.size() - 2], 94);
    EXPECT_EQ(shown.back(), 95);

    bar->updateLvExp(3);  // a level-up: shown at the first tick
    director().mainLoop(0.01f);
    EXPECT_EQ(bar->LoadingBar->getPercent(), 3);
    EXPECT_FALSE(bar->levelBarRunning());

    bar->updateLvExp(60);
    director().mainLoop(0.01f);
    bar->updateLvExp(80);  // starts from 60, the first one's target
    director().mainLoop(0.01f);
    EXPECT_EQ(bar->LoadingBar->getPercent(), 61);
    // process already holds the target while the bar still shows 61. That is why the call for 80
    // could start from 60 although the first run had made only one tick.
    EXPECT_EQ(bar->process, 80);
}

// Display and store differ by one second: at the first counted second the digits still read
// 00:30:00 while 1799 has already been saved.
TEST_F(TopWndTest, SaleCountdownShowsThirtyMinutesFirstAndStoresOneSecondLess) {
    userdata_util::save_int(setting_key::SHOP_SALE, 1800);
    auto bar = makeBar();
    EXPECT_FALSE(shown(*bar, "Button_bigBuyCoins"));
    tick(*bar, now, 51);  // the first tick counts nothing; 50 more make one second
    EXPECT_EQ(frameOf(*bar, "Image_smallDealH1"), "number_bm_0.png");
    EXPECT_EQ(frameOf(*bar, "Image_smallDealMinute1"), "number_bm_3.png");
    EXPECT_EQ(frameOf(*bar, "Image_smallDealMinute2"), "number_bm_0.png");
    EXPECT_EQ(frameOf(*bar, "Image_smallDealSec2"), "number_bm_0.png");
    EXPECT_EQ(userdata_util::get_int(setting_key::SHOP_SALE), 1799);
}

// The first tick only sets the starting time, so two ticks 1000 ms apart count one second. That
// second finds no sale time, shows zeros, brings up the big button and saves -1 as the mark for no
// sale.
TEST_F(TopWndTest, SaleNeverWrittenShowsZeroShowsTheBigButtonAndStoresMinusOne) {
    auto bar = makeBar();
    tick(*bar, now, 2, 1000);
    EXPECT_EQ(frameOf(*bar, "Image_smallDealSec2"), "number_bm_0.png");
    EXPECT_TRUE(shown(*bar, "Button_bigBuyCoins"));
    EXPECT_EQ(userdata_util::get_int(setting_key::SHOP_SALE), -1);
    tick(*bar, now, 3, 1000);
    EXPECT_EQ(userdata_util::get_int(setting_key::SHOP_SALE), -1) << "the countdown has stopped";
}

TEST_F(TopWndTest, ShopCallbackStartsAndPresentsAnOfferOnlyWhenNoneRuns) {
    auto& sale = feature.add(WND_NAME::SHOP_SALE_WND, MSG_LAYER);
    auto& shop = feature.add(WND_NAME::SHOP_WND, WND_LAYER);
    userdata_util::save_int(setting_key::SHOP_SALE, -1);
    auto bar = makeBar();
    ASSERT_TRUE(shown(*bar, "Button_bigBuyCoins"));
    bar->onBuyCoins();
    ASSERT_EQ(shop.opens, 1);
    // The cast asks for exactly std::function<void()>; a callback stored under another type would
    // make any_cast throw.
    auto callback = std::any_cast<std::function<void()>>(shop.kept.get()->openArgs.at(0));
    callback();  // the shop closes
    // The stored -1 means no sale was running, so closing the shop starts one of 1800 seconds,
    // opens the offer and takes the big button away.
    EXPECT_EQ(userdata_util::get_int(setting_key::SHOP_SALE), 1800);
    EXPECT_EQ(sale.opens, 1);
    EXPECT_FALSE(shown(*bar, "Button_bigBuyCoins"));

    popwnd().hide(WND_NAME::SHOP_SALE_WND);
    userdata_util::save_int(setting_key::SHOP_SALE, 900);
    bar->shopCallback();  // a sale runs: nothing visible changes
    EXPECT_EQ(sale.opens, 1);
    // The running sale's 900 seconds are taken over into the bar, neither restarted at 1800 nor
    // offered again.
    EXPECT_EQ(bar->sale_time, 900);

    bar->removeFromParent();
    // The parent let go of the bar one line above and this drops the test's own pointer. The
    // callback kept from the shop outlives the bar and has to cope with that.
    bar.reset();
    callback();  // the bar has gone: nothing happens
    EXPECT_EQ(sale.opens, 1);
}

// The wheel must open with the first bar only: a refresh, a second bar and a further ready state
// all leave the count at 1, even after its window was closed.
TEST_F(TopWndTest, WheelOpensItselfOncePerRunOnTheDaysFirstEntry) {
    auto& wheel = feature.add(WND_NAME::ACTIVITY_DAILY_WND, WND_LAYER);
    userdata_util::save_bool(setting_key::DailyFirstIn, true);
    userdata_util::save_bool(setting_key::daily, true);
    auto first = makeBar();
    EXPECT_TRUE(shown(*first, "Button_dial"));
    EXPECT_EQ(wheel.opens, 1);
    popwnd().hide(WND_NAME::ACTIVITY_DAILY_WND);
    first->refresh();
    auto second = makeBar();
    second->updateDailyState(true);
    EXPECT_EQ(wheel.opens, 1);
    EXPECT_EQ(second->control("Button_dial")->getNumberOfRunningActions(), 1u) << "a ready wheel's button turns";
    second->updateDailyState(false);
    EXPECT_FALSE(shown(*second, "Button_dial"));
    EXPECT_EQ(second->control("Button_dial")->getNumberOfRunningActions(), 0u) << "a hidden button stops turning";
}

// Releases are counted inside a window of three seconds that the first one opens, and the total is
// judged when the window closes. Both sides of the limit run through the same steps.
TEST_F(TopWndTest, ThirteenReleasesOnTheNetworkIconOpenTheOverlayAndTwelveDoNot) {
    for (int releases : {12, 13}) {
        auto bar = makeBar();
        const std::size_t before = curScene()->getChildren().size();
        // Gives the bar a starting time before the window opens. The next ticks then come 20, 1020
        // and 2020 ms later, which makes two full seconds, and the one at 3020 ms closes the
        // window.
        tick(*bar, now);
        for (int i = 0; i < releases; ++i) bar->onWifi();
        tick(*bar, now, 3, 1000);
        EXPECT_EQ(bar->wifi_timer, 2) << "two counted seconds: the window is still open";
        tick(*bar, now);
        // A closed window is an unset timer, which differs from the 0 of a window that has just
        // opened.
        EXPECT_FALSE(bar->wifi_timer);
        EXPECT_EQ(bar->wifi_count, 0);
        // The overlay is a direct child of the scene, so 13 releases add exactly one child and 12
        // add none.
        EXPECT_EQ(curScene()->getChildren().size(), before + (releases == 13 ? 1 : 0)) << releases;
        bar->onWifi();  // a new window opens
        EXPECT_EQ(bar->wifi_timer, 0);
        bar->removeFromParent();
    }
}

// freespin_number0 is the leading digit: 7 uses it alone and hides the other, while 12 puts 1 in
// it and 2 in freespin_number1.
TEST_F(TopWndTest, FreeSpinDigitsAndBorder) {
    auto bar = makeBar();
    bar->modifyFreeSpin(7, true);
    EXPECT_EQ(frameOf(*bar, "freespin_number0"), "number_free_spin_7.png");
    EXPECT_FALSE(shown(*bar, "freespin_number1"));
    EXPECT_TRUE(shown(*bar, "free_spin_border"));
    bar->modifyFreeSpin(12, true);
    EXPECT_EQ(frameOf(*bar, "freespin_number0"), "number_free_spin_1.png");
    EXPECT_EQ(frameOf(*bar, "freespin_number1"), "number_free_spin_2.png");
    bar->modifyFreeSpin(250, false);
    EXPECT_EQ(frameOf(*bar, "freespin_number0"), "number_free_spin_9.png") << "above 99 shows 99";
    EXPECT_FALSE(shown(*bar, "free_spin_border"));
}

// The same button handler ends in different places: in tournament mode it calls the race manager,
// and in game mode it opens the leave window. Entering and leaving a tournament switches an
// existing lobby bar over without rebuilding it.
TEST_F(TopWndTest, BackButtonPerMode) {
    struct RecordingRace : RaceManagerInterface {
        int closes = 0;
        void closeRaceLobby() override { ++closes; }
    };
    auto race = std::make_shared<RecordingRace>();
    global().raceMgr = race;
    auto& leave = feature.add(WND_NAME::GAMELEAVE_WND, MSG_LAYER);
    auto lobbyBar = makeBar("lobby");
    EXPECT_TRUE(shown(*lobbyBar, "Button_wifi"));
    EXPECT_FALSE(shown(*lobbyBar, "Button_lobby"));
    EXPECT_TRUE(shown(*lobbyBar, "Image_facebookbg"));
    lobbyBar->enterTournament();
    EXPECT_FALSE(shown(*lobbyBar, "Button_wifi"));
    EXPECT_TRUE(shown(*lobbyBar, "Button_lobby"));
    lobbyBar->onLobby();
    EXPECT_EQ(leave.opens, 0) << "tournament mode closes the tournament lobby";
    EXPECT_EQ(race->closes, 1);
    lobbyBar->leaveTournament();
    EXPECT_TRUE(shown(*lobbyBar, "Button_wifi"));

    auto gameBar = makeBar("game");
    EXPECT_FALSE(shown(*gameBar, "Button_wifi"));
    EXPECT_TRUE(shown(*gameBar, "Button_lobby"));
    EXPECT_FALSE(shown(*gameBar, "Image_facebookbg"));
    gameBar->onLobby();
    EXPECT_EQ(leave.opens, 1);
}

// At level 100 the tip repeats 100 as the next level instead of going on to 101.
TEST_F(TopWndTest, LevelTipAtLevelOneHundredShowsOneHundredAsTheNextLevel) {
    global().role.lv = 100;
    global().role.exp = int64::i64(1234567);
    auto bar = makeBar();
    bar->onLevel();
    ASSERT_TRUE(bar->lvTip);
    EXPECT_TRUE(bar->lvTip->isVisible());
    auto next = std::dynamic_pointer_cast<engine::ui::Text>(bar->lvTip->findChildRecursive("Text_nextLevelNum"));
    auto exp = std::dynamic_pointer_cast<engine::ui::Text>(bar->lvTip->findChildRecursive("Text_exp"));
    EXPECT_EQ(next->getString(), "100");
    // Nine characters of grouped number and the slash make ten, so the check leaves the amount
    // after the slash open.
    EXPECT_EQ(exp->getString().substr(0, 10), "1,234,567/");
    tapAt(100, 100);  // anywhere: the tip hides
    EXPECT_FALSE(bar->lvTip->isVisible());
}

// Draws six pictures, three modes at two window sizes, and leaves them as PNG files in the test's
// build folder. Apart from a valid target and a saved file, only the coin text is checked.
TEST_F(TopWndTest, ScreenshotsOfTheThreeModes) {
    const engine::Size sizes[] = {{1024, 768}, {1366, 768}};
    const char* aspects[] = {"4x3", "16x9"};
    userdata_util::save_int(setting_key::SHOP_SALE, 1500);
    userdata_util::save_bool(setting_key::daily, true);
    global().role.gold = int64::i64(1000000);
    global().role.vip = 3;
    for (int a = 0; a < 2; ++a) {
        for (const std::string mode : {"lobby", "game", "tournament"}) {
            // Set before the lobby is built, so its layout is made for this size.
            director().screen().frameSize = sizes[a];
            runLobby();  // the lobby's own bar, in lobby mode
            if (mode == "game") {
                popwnd().hide(WND_NAME::TOP_WND);
                popwnd().open(WND_NAME::TOP_WND, {std::string("game")});
            }
            auto bar = controller->topBar();
            ASSERT_TRUE(bar);
            if (mode == "tournament") bar->enterTournament();
            if (mode == "game") bar->modifyFreeSpin(12, true);
            bar->SetCredits(std::nullopt);
            bar->updateLvExp(64);
            // Runs both clocks side by side, 80 steps of 20 ms, so the coins come to rest before
            // the picture is taken.
            for (int i = 0; i < 80; ++i) {
                tick(*bar, now);
                director().mainLoop(0.02f);
            }
            engine::OffscreenTarget target(static_cast<int>(sizes[a].width), static_cast<int>(sizes[a].height));
            ASSERT_TRUE(target.valid());
            director().setRenderer(&target.renderer());
            director().drawFrame();
            // The target lives only until the end of this pass, so the director must let go of its
            // renderer first.
            director().setRenderer(nullptr);
            const fs::path folder = fs::path(LUMATIDE_TEST_BINARY_DIR) / "screenshots";
            fs::create_directories(folder);
            const fs::path file = folder / ("TopWnd_" + mode + "_" + aspects[a] + ".png");
            ASSERT_TRUE(target.renderer().readFrame().savePng(file.string()));
            EXPECT_EQ(coins(*bar), "1,000,000");
        }
    }
}

}  // namespace
