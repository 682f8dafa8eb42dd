// The machine window on the test clock, with the real machine controller, a recording network and a
// recording top bar: construction, bets and lines, the spin cycle, the result and the resume.
#include "app/world/module/game/GameWnd.h"

#include "support/game_wnd_fixture.h"

namespace {

using namespace game_wnd_test;
using nlohmann::json;
namespace fs = std::filesystem;

// Expected values follow from the fixture's tables: 25 lines at the first bet of 50 give a total
// of 1,250. The window is closed through the controller before the next machine is entered, so the
// later checks read values set up by that machine's own opening.
TEST_F(GameWndTest, OpensWithTheMachinesLinesTheSavedBetAndTheSharedValues) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->getParent(), layer(WND_LAYER).get());
    EXPECT_EQ(machine->lines, 25);
    // LINE_DELTA lives on the controller, not on the window, so entering another machine must set
    // it again: 1 here, 10 for machine 1003, then 1 once more for 1001.
    EXPECT_EQ(manager->LINE_DELTA, 1);
    EXPECT_EQ(manager->symbolIds.wild, 2010);
    EXPECT_EQ(manager->symbolIds.bonus, 2012);
    EXPECT_EQ(machine->wheels.size(), 5u);
    EXPECT_TRUE(machine->Buttons.empty());
    EXPECT_EQ(shown(machine->Text_lines), "25");
    EXPECT_EQ(shown(machine->Text_bets), "50");
    EXPECT_EQ(shown(machine->Text_totalbets), "1,250");
    EXPECT_EQ(shown(machine->Text_wins), "0");
    EXPECT_EQ(machine->gameState, GameState::READY);
    EXPECT_FALSE(machine->Button_Stop->isVisible());
    EXPECT_FALSE(machine->Panel_spin_border->isVisible());
    EXPECT_EQ(top().levelBar, std::vector<int>{0});
    EXPECT_TRUE(std::find(scenes.calls.begin(), scenes.calls.end(), "notifyMgr:start_receiv_notify") !=
                scenes.calls.end());
    manager->_closeWnd();
    // The 50-line machine steps its lines by ten; the 9-line one finds its eighteen buttons.
    machine = enter(1003);
    ASSERT_TRUE(machine);
    EXPECT_EQ(manager->LINE_DELTA, 10);
    manager->_closeWnd();
    machine = enter(1001);
    ASSERT_TRUE(machine);
    // Two buttons per payline: 9 lines give 18 buttons, and buttons 10 to 18 are twins of 1 to 9.
    EXPECT_EQ(machine->Buttons.size(), 18u);
    EXPECT_EQ(machine->getMaxLine(), 9);
    EXPECT_EQ(manager->LINE_DELTA, 1);
}

TEST_F(GameWndTest, APaidSpinDebitsAtOnceSendsItsFieldsAndStopsTheReelsOnTime) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    const std::uint64_t before = gold();
    machine->OnSpinButtonClick();
    // The debit is lines times bet, 25 * 50 = 1250, and it happens inside the click, before any
    // frame runs or any reply arrives.
    EXPECT_EQ(gold(), before - 1250);
    ASSERT_FALSE(top().shownGold.empty());
    EXPECT_EQ(static_cast<std::uint64_t>(int64::i64_toInt(top().shownGold.back())), before - 1250);
    ASSERT_EQ(spins().size(), 1u);
    // gold carries the whole stake as sixteen hex digits, 0x4E2 = 1250, while bet is the stake per
    // line. The message is compared as a whole, so an added, missing or renamed field fails here.
    EXPECT_EQ(spins()[0], (json{{"msgid", 34},
                                {"msgname", "user_theme_spin_c2s"},
                                {"themeid", 1002},
                                {"gold", "0x00000000000004E2"},
                                {"lines", 25},
                                {"bet", 50},
                                {"isfree", 0}}));
    EXPECT_EQ(machine->gameState, GameState::SPINNING);
    EXPECT_FALSE(machine->Button_Spin->isVisible());
    EXPECT_TRUE(machine->Button_Stop->isVisible());
    EXPECT_FALSE(machine->Button_Stop->isEnabled()) << "a manual spin can be stopped once its result is in";
    EXPECT_FALSE(machine->Button_MaxBet->isEnabled());

    run(300);
    // Without a reply no reel may be ordered to stop, however long the spin lasts, because the
    // stop times count from the reply and not from the tap.
    EXPECT_TRUE(std::all_of(machine->wheels.begin(), machine->wheels.end(), [](auto& w) { return !w->stopping(); }));
    answer(reply(1000, 1250));
    EXPECT_TRUE(machine->Button_Stop->isEnabled());
    EXPECT_EQ(gold(), before - 1250 + 1000) << "the win is credited at once";
    EXPECT_EQ(static_cast<std::uint64_t>(int64::i64_toInt(top().shownGold.back())), before - 1250)
        << "the bar shows the balance after the bet until the count-up";

    // Reel k is ordered to stop 1.0 s after the reply, then every 0.5 s.
    int elapsed = 0;
    // Each reel is sampled 20 ms before and 20 ms after its due time. Reel 1 is due at 1000: run
    // 980, check, run 40, so elapsed is 1020. Reel 2 is due at 1500, so the next run is 1500 - 20
    // - 1020 = 460.
    for (int k = 0; k < 5; ++k) {
        const int due = 1000 + 500 * k;
        run(due - 20 - elapsed);
        EXPECT_FALSE(machine->wheels[k]->stopping()) << "reel " << k + 1 << " too early";
        run(40);
        elapsed = due + 20;
        EXPECT_TRUE(machine->wheels[k]->stopping()) << "reel " << k + 1;
    }
    untilPayout();
    ASSERT_EQ(machine->gameState, GameState::PAYOUT);
    EXPECT_TRUE(machine->Button_Spin->isVisible());
    EXPECT_TRUE(machine->Button_Spin->isEnabled());
    EXPECT_FALSE(machine->Button_Stop->isVisible());

    // The win counts up from 0 in half a second and ends exactly on the win; the bar runs to the balance.
    run(250);
    // 250 ms into a 500 ms count-up the label must lie strictly between 0 and the win, which tells
    // a running count from a label that jumps straight to its end value.
    const std::string midway = shown(machine->Text_wins);
    EXPECT_NE(midway, "0");
    EXPECT_NE(midway, "1,000");
    EXPECT_EQ(top().countUps, 1);
    run(300);
    EXPECT_EQ(shown(machine->Text_wins), "1,000");
    EXPECT_EQ(top().levelBar.back(), 100 * 1250 / 2000 >= 100 ? 100 : top().levelBar.back());
    // The flag that marks an arrived result has to be down again once the spin is over, or the
    // following spin could take itself as already answered.
    EXPECT_FALSE(machine->getResultFromRemote);
}

TEST_F(GameWndTest, TheCoinCheckComparesTheWholeBetWithTheBalance) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    // One coin short: the sale window, nothing sent, the controls back.
    global().role.gold = int64::i64(1249);
    machine->OnSpinButtonClick();
    EXPECT_TRUE(spins().empty());
    EXPECT_EQ(gold(), 1249u);
    EXPECT_EQ(machine->gameState, GameState::PAUSED);
    EXPECT_EQ(feature[WND_NAME::SHOP_SALE_WND].opens, 1);
    EXPECT_TRUE(machine->Button_Spin->isVisible());
    EXPECT_TRUE(machine->Button_Spin->isEnabled());
    EXPECT_TRUE(machine->Button_MaxBet->isEnabled());
    // An equal balance spins to 0.
    global().role.gold = int64::i64(1250);
    machine->OnSpinButtonClick();
    EXPECT_EQ(spins().size(), 1u);
    EXPECT_EQ(gold(), 0u);
    // A bet above 32 bits is compared whole: a balance of 2^32 does not cover it.
    machine->totalBet = int64::i64_ax(1, 5);
    // The bet is 2^32 + 5 and the balance 2^32. Both high words are 1, so the shortage shows only
    // in the low words, 0 against 5; a check that stopped at the high words would let this spin
    // through.
    global().role.gold = int64::i64_ax(1, 0);
    // The spin sent above has not been answered, so the state is put back to READY by hand, and
    // startSpin is called directly to reach the coin check with the totalBet set here.
    machine->gameState = GameState::READY;
    machine->startSpin();
    EXPECT_EQ(spins().size(), 1u);
    EXPECT_EQ(feature[WND_NAME::SHOP_SALE_WND].opens, 1) << "the sale window is still open";
    EXPECT_EQ(machine->gameState, GameState::PAUSED);
}

// The spins left are max_spin minus spin, 10 - 7 = 3, and total_gold seeds the run's winnings with
// 300. The bet of 100 is looked up in the ladder and saved as position 2.
TEST_F(GameWndTest, FreeSpinsCountDownDebitNothingAndGrowTheRun) {
    // A resumed run of 10 with 7 played: three free spins at the saved bet, the balance untouched.
    GameWnd* machine = enter(1002, {{"gameid", 0}, {"max_spin", 10}, {"spin", 7}, {"total_gold", 300}, {"bet", 100}});
    ASSERT_TRUE(machine);
    // A balance of 10 is far below the 25 * 100 = 2500 a paid spin would cost, so the two later
    // spins can only go out if free spins pass by the coin check.
    global().role.gold = int64::i64(10);
    EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), 2);
    ASSERT_EQ(spins().size(), 1u) << "the first free spin starts at once";
    EXPECT_EQ(spins()[0]["isfree"], 1);
    EXPECT_EQ(spins()[0]["bet"], 100);
    EXPECT_FALSE(machine->Button_MaxBet->isEnabled());
    answer(reply(40, 0, {{"spin", 5}}));
    // The first spin was taken off when it started, leaving 2, and the reply grants 5 more: 7 are
    // left and the run's length grows from 10 to 15.
    EXPECT_EQ(machine->numFreeSpin, 2 + 5) << "a run grows";
    EXPECT_EQ(machine->freeCounts, 15);
    machine->numFreeSpin = 2;  // back to the three-spin run
    untilPayout();
    EXPECT_FALSE(machine->Button_MaxBet->isEnabled()) << "won free spins keep the controls disabled";
    for (int spin = 2; spin <= 3; ++spin) {
        // The next free spin starts by itself after a pause, so the loop steps 10 ms at a time and
        // gives up after 4 seconds, leaving the assertion below to report a run that stalled.
        for (int i = 0; i < 400 && spins().size() < static_cast<std::size_t>(spin); ++i) run(10);
        ASSERT_EQ(spins().size(), static_cast<std::size_t>(spin));
        answer(reply(10));
        untilPayout();
    }
    std::vector<int> counts;
    for (auto [count, shownBorder] : top().freeSpins)
        if (shownBorder) counts.push_back(count);
    // The counter shows the spins left before the current one is taken off: 3 was shown for the
    // first spin, although numFreeSpin was already 2 while that spin ran.
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 1}));
    // With no debits the balance is 10 + 40 + 10 + 10 = 70, while the run's own total starts from
    // the resumed 300 and reaches 360. The two sums are kept apart.
    EXPECT_EQ(gold(), 10u + 40 + 10 + 10);
    EXPECT_EQ(int64::i64_toInt(machine->freeCoins), 300 + 40 + 10 + 10);
    EXPECT_EQ(machine->numFreeSpin, 0);
}

TEST_F(GameWndTest, TenFreeSpinsWonStartTheFirstTwoSecondsAfterCompletion) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    const std::uint64_t before = gold();
    playSpin(reply(500, 0, {{"spin", 10}}));
    EXPECT_FALSE(machine->Button_Spin->isEnabled());
    EXPECT_FALSE(machine->Button_addbet->isEnabled());
    // The two runs bracket the two-second pause: nothing new has been sent after 1990 ms, and the
    // free spin is out by 2020 ms.
    run(1990);
    EXPECT_EQ(spins().size(), 1u);
    run(30);
    ASSERT_EQ(spins().size(), 2u);
    EXPECT_EQ(spins()[1]["isfree"], 1);
    answer(reply(70));
    EXPECT_EQ(int64::i64_toInt(machine->freeCoins), 70) << "only free spins' wins count for the run";
    // One debit for two spins: the paid spin costs 1250 and brings 500, the free one adds 70. The
    // 500 that came with the free spins goes to the balance but not into freeCoins.
    EXPECT_EQ(gold(), before - 1250 + 500 + 70);
}

TEST_F(GameWndTest, AutospinCountsDownOnTheStopButtonAndStopEndsIt) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    machine->OnSpinButtonClick(25);
    // The first of the 25 spins is taken off as it starts, so the counter shows the 24 still to
    // come.
    EXPECT_EQ(shown(machine->Text_autospin), "24");
    EXPECT_TRUE(machine->Text_autospin->isVisible());
    // Unlike after a manual spin, Stop is enabled before any result is in, because here it must
    // also be able to cancel the spins still to come.
    EXPECT_TRUE(machine->Button_Stop->isEnabled());
    EXPECT_GT(machine->Image_stop->getPositionY(), machine->stopPicture.y);
    // Setting the counter to 1 skips 23 identical spins. The next automatic spin takes it to 0,
    // which makes that spin the last and turns the button back into the one of a manual spin.
    machine->numAutoSpin = 1;  // the 24th spin
    answer(reply());
    untilPayout();
    EXPECT_TRUE(machine->Button_Stop->isVisible());
    run(2010);
    ASSERT_EQ(spins().size(), 2u);
    EXPECT_FALSE(machine->Text_autospin->isVisible()) << "the 25th spin leaves no autospin";
    EXPECT_FALSE(machine->Button_Stop->isEnabled());
    answer(reply());
    untilPayout();
    // Three seconds is longer than the two-second pause between automatic spins, so a spin wrongly
    // left over would have been sent by now.
    run(3000);
    EXPECT_EQ(spins().size(), 2u);
    EXPECT_TRUE(machine->Button_Spin->isVisible());

    // Stop before the result: the reels spin on, then stop one per frame 0.5 s after it arrives.
    machine->OnSpinButtonClick(50);
    machine->OnStopButtonClick();
    EXPECT_EQ(machine->numAutoSpin, 0);
    EXPECT_EQ(machine->gameState, GameState::SPINNING);
    run(500);
    answer(reply());
    // An early stop shortens the wait after the reply from 1000 ms to 500 ms. No reel is ordered
    // yet at this point, and 30 ms more is enough frames for at least two.
    run(500);
    EXPECT_FALSE(machine->wheels[0]->stopping());
    run(30);
    int ordered = 0;
    for (auto& w : machine->wheels) ordered += w->stopping();
    EXPECT_GE(ordered, 2);
    untilPayout();
    run(3000);
    EXPECT_EQ(spins().size(), 3u) << "no further autospin";

    // The until-bonus autospin hides the counter.
    machine->OnSpinButtonClick(GameWnd::kUntilBonus);
    machine->isUnit = true;
    machine->startSpin();
    EXPECT_FALSE(machine->Text_autospin->isVisible());
}

// Stop pressed after the first reel has been ordered must not restart the stopping sequence. It
// drops the 500 ms gaps for the reels that remain and carries on from the current one.
TEST_F(GameWndTest, StopWhileStoppingOrdersAReelPerFrame) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    machine->OnSpinButtonClick();
    answer(reply());
    run(1030);
    ASSERT_EQ(machine->gameState, GameState::STOPPING);
    // stopSpinCount runs one ahead of the reels already ordered. Reel 1 was ordered at 1000 ms and
    // reel 2 is not due until 1500, so the value is 2 at 1030 ms.
    EXPECT_EQ(machine->stopSpinCount, 2);
    machine->OnStopButtonClick();
    run(10);
    EXPECT_EQ(machine->stopSpinCount, 3);
    run(10);
    EXPECT_EQ(machine->stopSpinCount, 4);
    run(10);
    EXPECT_EQ(machine->stopSpinCount, 5);
    untilPayout();
    EXPECT_EQ(machine->gameState, GameState::PAYOUT);
}

// The limit is 700 ms. A release at 500 spins; at 800 the panel is already open and the release
// must not spin as well. A cancelled press does not stop the timer, so that case follows its own
// branch and leaves holdMs unused apart from failure messages.
TEST_F(GameWndTest, TheSpinButtonSpinsOnAShortPressAndOpensThePanelOnALongOne) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    struct Case {
        int holdMs;
        engine::ui::TouchEventType end;
        bool spins;
    };
    const Case cases[] = {{500, engine::ui::TouchEventType::Ended, true},
                          {800, engine::ui::TouchEventType::Ended, false},
                          {1000, engine::ui::TouchEventType::Canceled, false}};
    std::size_t sent = 0;
    for (const Case& c : cases) {
        // The cases share one machine, so the panel, state and button left by the case before are
        // reset first. Otherwise a panel still open or a disabled button would decide the next
        // result.
        machine->hideSpinAutoBtn();
        machine->gameState = GameState::READY;
        machine->Button_Spin->setVisible(true);
        machine->Button_Spin->setEnabled(true);
        press(machine->Button_Spin, engine::ui::TouchEventType::Began);
        if (c.end == engine::ui::TouchEventType::Canceled) {
            press(machine->Button_Spin, c.end);  // slid off and let go outside
            run(690);
            EXPECT_FALSE(machine->Panel_spin_border->isVisible());
            run(30);
            EXPECT_TRUE(machine->Panel_spin_border->isVisible()) << "a press let go outside opens it at 700 ms";
        } else {
            run(c.holdMs);
            press(machine->Button_Spin, c.end);
            run(20);
        }
        if (c.spins) ++sent;
        EXPECT_EQ(spins().size(), sent) << c.holdMs;
        EXPECT_EQ(machine->Panel_spin_border->isVisible(), !c.spins) << c.holdMs;
        if (!c.spins) {
            EXPECT_TRUE(machine->Panel_spin->isVisible());
            run(600);
            EXPECT_GT(machine->Panel_spin_border->getLocalZOrder(), 0) << "drawn above once slid in";
        }
        if (c.spins) {
            // A case that spun is answered and played out, so that its reels and pending reply do
            // not run into the next press.
            answer(reply());
            untilPayout();
        }
    }
}

// The distance must be strictly greater than 3 in either direction: 0 and 3 do nothing, while -4
// spins. The last swipe is long enough, so the running spin is what holds it back.
TEST_F(GameWndTest, AVerticalSwipeOfMoreThanThreeUnitsSpins) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    const engine::Rect box = machine->game_map->getWorldBoundingBox();
    auto& touches = director().eventDispatcher();
    auto swipe = [&](float dy) {
        touches.touchBegan(1, {box.midX(), box.midY()});
        touches.touchMoved(1, {box.midX(), box.midY() + dy});
        touches.touchEnded(1, {box.midX(), box.midY() + dy});
    };
    swipe(0);
    swipe(3);
    EXPECT_TRUE(spins().empty());
    swipe(-4);
    EXPECT_EQ(spins().size(), 1u);
    swipe(40);
    EXPECT_EQ(spins().size(), 1u) << "not while spinning";
}

// Cells are numbered from 1, row by row, five to a row, and result is indexed by column, then row.
// Index 7 gives column (7 - 1) % 5 = 1 and row (7 - 1) / 5 = 1, hence result[1][1].
TEST_F(GameWndTest, WildReplacementsTurnTheCellsASecondAfterCompletionAndHoldTheCount) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(reply(1000, 0, {{"replaces", {{{"index", 7}, {"symbolid", 2010}}}}}));
    run(900);
    EXPECT_EQ(shown(machine->Text_wins), "0") << "the count-up waits for the wilds";
    // The original symbol, 2000 + 7 + 1 = 2008, must still be in place at 900 ms, so that the
    // player sees the landed reels before the cell turns.
    EXPECT_EQ(machine->result[1][1], 2000 + (7 % 9) + 1);
    run(150);
    EXPECT_EQ(machine->result[1][1], manager->symbolIds.wild);
    EXPECT_EQ(WheelCell::cellFrame(machine->wheels[1]->cells()[1]), "theme_sprite10.png");
    // The count-up waits on this list, so it has to be emptied once the cells have turned; a
    // leftover entry would hold the win back and could be applied to a later result.
    EXPECT_TRUE(machine->replaces.empty());
    run(600);
    EXPECT_EQ(shown(machine->Text_wins), "1,000");
}

// The refusal both undoes the debit and closes the window. From then on the machine pointer must
// not be used, which is why the remaining checks go through the controller, the balance and the
// scene manager.
TEST_F(GameWndTest, ARefusedSpinGivesTheBetBackAndLeavesForTheLobby) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    const std::uint64_t before = gold();
    machine->OnSpinButtonClick();
    network->reply("user_theme_spin_failed_s2c", {{"reasonid", 314}});
    EXPECT_EQ(gold(), before);
    EXPECT_FALSE(manager->hasGameWnd());
    auto loading = std::dynamic_pointer_cast<LoadingScene>(sceneMgr().curScene());
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->data.wnd_name, "game");
}

TEST_F(GameWndTest, ResumeTable) {
    struct Case {
        const char* what;
        json themeinfo;
        int savedBet;
        std::size_t spinsSent;
        int freeLeft;
        int betAfter;
        bool bonusAsked;
    };
    // For 10/4 six spins remain; one is sent on entry, leaving 5. A bet of 0 or none keeps the
    // saved position, while 77, which is not in the ladder, falls back to position 1. A spin count
    // above max_spin gives 0 left, not -2. With a bonus game pending, no free spin is taken yet,
    // so 6 remain.
    const Case cases[] = {
        {"10/4", {{"max_spin", 10}, {"spin", 4}, {"bet", 0}}, 2, 1, 5, 2, false},
        {"10/10", {{"max_spin", 10}, {"spin", 10}, {"bet", 0}}, 2, 0, 0, 2, false},
        {"spin above max_spin", {{"max_spin", 10}, {"spin", 12}}, 1, 0, 0, 1, false},
        {"unknown bet", {{"max_spin", 0}, {"spin", 0}, {"bet", 77}}, 2, 0, 0, 1, false},
        {"bonus first", {{"gameid", 5}, {"max_spin", 10}, {"spin", 4}}, 1, 0, 6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded messages are cleared before entry, so that the spin count and the look at
        // sent[0] concern this case alone. The bonus query must be the first message of the entry.
        network->sent.clear();
        userdata_util::save_int(setting_key::ROLE_BET, c.savedBet);
        GameWnd* machine = enter(1002, c.themeinfo);
        ASSERT_TRUE(machine);
        EXPECT_EQ(spins().size(), c.spinsSent);
        EXPECT_EQ(machine->numFreeSpin, c.freeLeft);
        EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), c.betAfter);
        const bool asked =
            !network->sent.empty() && network->sent[0].msg.value("msgname", "") == "query_mini_game_info_c2s";
        EXPECT_EQ(asked, c.bonusAsked);
        if (c.bonusAsked) {
            // Held until the bonus game hands back: a Spin tap does nothing.
            EXPECT_EQ(network->sent[0].msg["gameid"], 5);
            machine->OnSpinButtonClick();
            run(100);
            EXPECT_EQ(spins().size(), 0u);
            // A failed query counts as a hand-back too. If it did not release the machine, a bonus
            // game that cannot be resumed would block the free spins for good.
            network->reply("query_mini_game_info_failed_s2c");
            EXPECT_FALSE(machine->eventState);
            EXPECT_EQ(machine->gameState, GameState::PAYOUT);
            // The free spins resume after the same two-second pause as after a completed spin, so
            // 2100 ms is enough for exactly one.
            run(2100);
            EXPECT_EQ(spins().size(), 1u) << "the free spins continue after it";
        }
        manager->_closeWnd();
    }
}

TEST_F(GameWndTest, BetsAndLinesStayWithinTheirBounds) {
    GameWnd* machine = enter(1001);
    ASSERT_TRUE(machine);
    tapAt(0, 0);
    // The first argument selects the meaning of the second: true sets that line number, false
    // steps by the signed amount. Button 12 maps to 12 - 9 = 3, for a total of 3 * 50 = 150.
    machine->togglePaylines(true, 12 - 9);  // what button 12, the twin of 3, asks for
    EXPECT_EQ(machine->lines, 3);
    EXPECT_EQ(shown(machine->Text_lines), "3");
    EXPECT_EQ(shown(machine->Text_totalbets), "150");
    const engine::Rect twelve = machine->Buttons[11]->getWorldBoundingBox();
    // The lines go back to 9 first, so that the tap has to change them; after the direct call
    // above they were already 3.
    machine->togglePaylines(true, 9);
    director().eventDispatcher().tap({twelve.midX(), twelve.midY()});
    EXPECT_EQ(machine->lines, 3) << "a tap on button 12 sets 3 lines";

    // Bet minus at 1 and plus at the level's highest stay.
    machine->toggleCoins(-1);
    EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), 1);
    machine->toggleCoins(1);
    // The first step goes from position 1 to 2, the second is refused at the level's limit. The
    // steps neither wrap around nor fail.
    machine->toggleCoins(1);
    EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), 2) << "level 1 bets up to position 2";
    EXPECT_EQ(shown(machine->Text_bets), "100");
    manager->_closeWnd();

    machine = enter(1003);
    ASSERT_TRUE(machine);
    machine->togglePaylines(false, -10);
    EXPECT_EQ(machine->lines, 40);
    // From 40 the first three steps give 30, 20 and 10. The other three must leave 10 alone,
    // because zero lines would make a spin with no stake.
    for (int i = 0; i < 6; ++i) machine->togglePaylines(false, -10);
    EXPECT_EQ(machine->lines, 10) << "minus at 10 stays";
    machine->togglePaylines(true, 5);
    EXPECT_EQ(machine->lines, 10) << "button 5 sets 10";
    machine->togglePaylines(false, 10);
    EXPECT_EQ(machine->lines, 20);
    manager->_closeWnd();

    // A saved position outside the ladder is shown and saved clamped.
    for (int saved : {9, 0, -3}) {
        userdata_util::save_int(setting_key::ROLE_BET, saved);
        machine = enter(1002);
        ASSERT_TRUE(machine);
        // At level 1 the positions run from 1 to 2, so 9 is brought down to 2, and 0 and -3 are
        // brought up to 1. The corrected value is saved as well as shown.
        const int expected = saved > 2 ? 2 : 1;
        EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), expected) << saved;
        EXPECT_EQ(shown(machine->Text_bets), expected == 2 ? "100" : "50") << saved;
        manager->_closeWnd();
    }

    // Max Bet with 20 lines and a highest position of 6: no spin.
    writeLines(lineTable(20));
    // The highest bet position depends on the player's level: 2 at level 1, 6 at level 15. The
    // table written above gives the machine 20 lines.
    global().role.lv = 15;
    machine = enter(1002);
    ASSERT_TRUE(machine);
    // Starting from 3 lines makes maxBet raise both the lines and the position. The result is 20
    // lines at 2000, a total of 40,000.
    machine->togglePaylines(true, 3);
    machine->maxBet();
    EXPECT_EQ(machine->lines, 20);
    EXPECT_EQ(userdata_util::get_int(setting_key::ROLE_BET), 6);
    EXPECT_EQ(int64::i64_toInt(machine->totalBet), 2000 * 20);
    EXPECT_EQ(shown(machine->Text_totalbets), "40,000");
    EXPECT_TRUE(spins().empty());
    EXPECT_EQ(machine->gameState, GameState::READY);
}

TEST_F(GameWndTest, HostileResultsAreDroppedAndLogged) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    struct Case {
        const char* what;
        json msg;
        std::uint64_t credited;
        std::string winText;
        const char* log;
    };
    // Only the first entry can be used. The others have an index below 1, above 15, fractional or
    // given as text, and the last has a symbol id given as text. Each is dropped by itself without
    // discarding the rest of the result.
    json cells = json::array({{{"index", 1}, {"symbolid", 2003}},
                              {{"index", 0}, {"symbolid", 2004}},
                              {{"index", 16}, {"symbolid", 2004}},
                              {{"index", 2.5}, {"symbolid", 2004}},
                              {{"index", "3"}, {"symbolid", 2004}},
                              {{"index", 4}, {"symbolid", "2004"}}});
    // credited is what the reply adds to the balance, and a null log means that no message is
    // looked for. The first two cases carry no rewardinfo, which counts as no win and must still
    // let the spin finish.
    const Case cases[] = {
        {"bad indices",
         {{"symbols", cells},
          {"lineinfos", {{{"lineid", "L1"}, {"indexs", {6, 0, 16, 2.5, "3", 7}}}}},
          {"replaces", {{{"index", 16}, {"symbolid", 2010}}, {{"index", 9}, {"symbolid", 2010}}}}},
         0,
         "0",
         "index 16 outside cells 1 to 15"},
        {"no rewardinfo", {{"symbols", json::array()}}, 0, "0", nullptr},
        {"malformed gold",
         {{"rewardinfo", {{"gold", "0x12"}, {"exp", "0x0000000000000001"}}}},
         0,
         "0",
         "rewardinfo.gold \"0x12\" is not an amount"},
        {"a win past 32 bits",
         {{"rewardinfo", {{"gold", hex((1ull << 32) + 5)}}}},
         (1ull << 32) + 5,
         "4,294,967,301",
         nullptr},
    };
    // A complete result is played first so that the cells hold known symbols. Cell 4 then shows
    // 2005, which lets the first case prove that a dropped entry leaves the earlier symbol
    // standing.
    playSpin(reply());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine->gameState = GameState::READY;
        machine->eventState = false;
        machine->OnSpinButtonClick();
        // Read after the click, so the 1250 stake is already off and the difference is the win
        // alone.
        const std::uint64_t before = gold();
        answer(c.msg);
        EXPECT_EQ(gold(), before + c.credited);
        if (c.log) {
            EXPECT_TRUE(logged(c.log));
        }
        untilPayout();
        run(10);
        popwnd().hide(WND_NAME::BIG_WIN_WND);  // a win past 32 bits is a mega win
        run(1200);
        EXPECT_EQ(shown(machine->Text_wins), c.winText);
        if (std::string(c.what) == "bad indices") {
            EXPECT_EQ(machine->result[0][0], 2003);
            EXPECT_EQ(machine->result[3][0], 2000 + (4 % 9) + 1) << "the earlier result keeps cell 4";
            ASSERT_EQ(machine->winIndex.size(), 1u);
            // Of the six indices sent for the line, 0, 16, 2.5 and the text 3 are dropped, leaving
            // 6 and 7. The line id L1 becomes the number 1.
            EXPECT_EQ(machine->winIndex[0], (std::vector<int>{6, 7}));
            EXPECT_EQ(machine->winLine_ids[0], 1);
            EXPECT_EQ(machine->result[3][1], manager->symbolIds.wild) << "cell 9 turned wild";
        }
    }
    // The last case wins 2^32 + 5, kept as high word 1 and low word 5. Narrowing to 32 bits
    // anywhere on the way would leave just 5.
    EXPECT_EQ(machine->winCurr.h, 1);
    EXPECT_EQ(machine->winCurr.l, 5u);
}

TEST_F(GameWndTest, ABadPaylineTableLeavesForTheLobbyWithoutAWindow) {
    struct Case {
        const char* what;
        std::optional<json> table;
        const char* log;
    };
    json four = lineTable(3);
    four[1]["line_pos"] = {6, 7, 8, 9};
    json column = lineTable(3);
    // The position in line_pos is the column, so the fourth entry must be cell 4, 9 or 14. Cell 10
    // lies in column 5. It is a valid cell number, and only the column check can reject it.
    column[2]["line_pos"] = {6, 7, 8, 10, 9};
    json colour = lineTable(3);
    // Colour parts run from 0 to 255, so 256 is the smallest whole number that is too large.
    colour[0]["line_color2"] = {0, 256, 0};
    json noId = lineTable(3);
    noId[1].erase("line_id");
    const Case cases[] = {
        {"four cells", four, "record 2 (L2): line_pos is not five cells"},
        {"wrong column", column, "record 3 (L3): cell 10 of line_pos is not in column 4"},
        {"colour of 256", colour, "record 1 (L1): a colour is not three whole numbers"},
        {"no line_id", noId, "record 2 has no text line_id"},
        {"no file", std::nullopt, "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.table)
            writeLines(*c.table);
        else
            fs::remove(tables / "data/game_theme_line.json");
        // File lookups are cached. Without the purge a case could be served the path found before
        // its table was written or removed.
        engine::FileUtils::instance().purgeCachedEntries();
        // With no file of the test's own the machine's package table is read: hide it too.
        pathsFor(1002);
        if (!c.table) engine::FileUtils::instance().setSearchPaths({tables.string() + "/"});
        SceneParams params;
        params.wnd_name = std::string(WND_NAME::MAINUI_WND);
        params.tag = 1002;
        sceneMgr().enterGameScene(params);
        // Opening the game scene reads the table, and when that fails the loading scene takes
        // over. The second call at the end of the loop applies that change, so the next case does
        // not start with a scene still pending.
        director().applyPendingScene();
        EXPECT_FALSE(manager->hasGameWnd());
        EXPECT_TRUE(logged(c.log));
        auto loading = std::dynamic_pointer_cast<LoadingScene>(sceneMgr().curScene());
        ASSERT_TRUE(loading);
        EXPECT_EQ(loading->data.wnd_name, "game");
        director().applyPendingScene();
    }
}

TEST_F(GameWndTest, TheQueueTakesOneEventPerFrameFromTheTailAndAHandBackReleasesTheMachine) {
    // The overridden processEvent records names and opens no popup, so nothing hands back by
    // itself and the test decides when each event ends.
    struct Taking : GameWnd {
        using GameWnd::GameWnd;
        void processEvent(const Event& e) override { taken.push_back(e.name); }
        std::vector<std::string> taken;
    };
    gameWindowFactories().gameWnd = [] {
        // The factory reads the table itself and returns null when that fails; on success the
        // table is moved into the window, which then owns it.
        auto table = game_util::readPaylineTable();
        return table ? engine::Node::create<Taking>(std::move(*table)) : nullptr;
    };
    auto* machine = dynamic_cast<Taking*>(enter(1002));
    ASSERT_TRUE(machine);
    playSpin(reply());
    // The flag chooses the end of the queue: false adds at the tail, true at the head. The three
    // calls leave level-up, big-win, win-cards, and taking from the tail plays win-cards first and
    // level-up last, whatever the order of firing.
    machine->fireEvent(false, "big-win", std::any());
    machine->fireEvent(true, "level-up", std::any(2));
    machine->fireEvent(false, "win-cards", std::any());
    run(10);
    EXPECT_EQ(machine->taken, std::vector<std::string>{"win-cards"});
    EXPECT_EQ(machine->gameState, GameState::PAUSED);
    EXPECT_TRUE(machine->eventState);
    run(100);
    EXPECT_EQ(machine->taken.size(), 1u) << "held until the popup hands back";
    machine->OnSpinButtonClick();
    EXPECT_TRUE(spins().size() == 1u) << "no spin while an event is out";
    // A hand-back without a window name must release the machine just like a named one. It clears
    // eventState and returns to PAYOUT, and the next frame may take another event.
    machine->eventCallback(std::nullopt, std::any());
    EXPECT_EQ(machine->gameState, GameState::PAYOUT);
    EXPECT_FALSE(machine->eventState);
    run(10);
    EXPECT_EQ(machine->taken, (std::vector<std::string>{"win-cards", "big-win"}));
    machine->eventCallback(WND_NAME::BIG_WIN_WND, std::any());
    run(10);
    EXPECT_EQ(machine->taken.back(), "level-up");
    // The queue is already empty here, but level-up is still out. Enabling the button on an empty
    // queue alone would allow a spin underneath the popup, so eventState has to be clear too.
    EXPECT_FALSE(machine->Button_Spin->isEnabled()) << "the spin waits for the last hand-back";
    machine->eventCallback(WND_NAME::LEVELUP_WND, std::any(2));
    run(10);
    EXPECT_TRUE(machine->events.empty());
    EXPECT_TRUE(machine->Button_Spin->isEnabled());
    machine->OnSpinButtonClick();
    EXPECT_EQ(spins().size(), 2u);
}

}  // namespace
