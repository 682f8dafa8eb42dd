// The machine window's result events on the test clock, with the real machine controller, its result
// popups and bonus windows, a recording network and recording card and unlock windows: what a spin
// queues, the order its popups show in, each popup's hand-back, the popups themselves and the pick game.
#include "app/world/module/game/support/machine_window_fixture.h"

#include "app/MiniGame1001/MiniGameWnd.h"
#include "app/world/module/game/GamePopups.h"
#include "engine/ui/text.h"

namespace {

using nlohmann::json;
using namespace testing_support;

using GameEventsTest = MachineWindowTest;


TEST_F(GameEventsTest, JudgeBigWinComparesWholeAmounts) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    const std::uint64_t big = std::uint64_t{1} << 32;
    // A win of 5 bets is big and one of 20 bets is mega: at a bet of 100 the steps lie at 500 and
    // 2000. The cases around 2^32 fail if the bet, the win or their product is cut to 32 bits, and
    // a zero bet with a zero win queues nothing, although 0 is at least 5 × 0.
    struct Case {
        std::uint64_t bet, win;
        const char* queued;
    } cases[] = {
        {100, 499, nullptr},       {100, 500, "big-win"},     {100, 1999, "big-win"},
        {100, 2000, "mega-win"},   {1000, big + 5, "mega-win"},  // the low half alone is 5
        {big, 5 * big - 1, nullptr}, {big, 5 * big, "big-win"}, {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // judgeBigWin adds to the queue, so what the previous case left is removed first.
        machine->events.clear();
        machine->totalBet = amount(c.bet);
        machine->winCurr = amount(c.win);
        machine->judgeBigWin();
        if (!c.queued) {
            EXPECT_TRUE(machine->events.empty()) << c.bet << " " << c.win;
            continue;
        }
        ASSERT_EQ(machine->events.size(), 1u) << c.bet << " " << c.win;
        EXPECT_EQ(machine->events.back().name, c.queued) << c.bet << " " << c.win;
    }
}

// One spin ends a free-spin run with a mega win, cards, a bonus game and two levels, which unlock
// machines 1003 and 1005; the popups show one at a time in the queue's order.
TEST_F(GameEventsTest, AFullSpinQueuesAndShowsItsPopupsInOrder) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    // One free spin is left of a run of five that has won 300 so far, so this spin's result also
    // ends the run.
    machine->numFreeSpin = 1;
    machine->freeCounts = 5;
    machine->freeCoins = amount(300);
    // Twenty times the total bet is exactly where a win becomes mega.
    const std::uint64_t win = 20 * static_cast<std::uint64_t>(int64::i64_toInt(machine->totalBet));
    // Experience enough to finish level 2 carries a level 1 player over two levels in one result.
    const std::uint64_t exp = manager->m_data().getRoleExp(2);
    machine->OnSpinButtonClick();
    run(20);
    // Read after the spin was sent, so the sum below holds just what the result adds.
    const std::uint64_t before = gold();
    network->reply("user_theme_spin_success_s2c", reply(win, exp, {{"gameid", 7}, {"cardids", {3}}}));
    untilPayout();
    ASSERT_EQ(machine->gameState, GameState::PAYOUT);
    EXPECT_EQ(names(), (std::vector<std::string>{"open-theme", "level-up", "open-theme", "level-up", "free-spin-end",
                                                 "mini-game", "win-cards", "mega-win"}));
    // The queue is shown from its back: mega-win, the last entry, comes first, and this unlock of
    // 1005, the first entry, comes last. Each unlock sits just before its level-up in the list and
    // so shows right after it.
    EXPECT_EQ(std::any_cast<int>(machine->events[0].params), 1005);
    EXPECT_EQ(std::any_cast<int>(machine->events[1].params), 3);
    EXPECT_EQ(std::any_cast<int>(machine->events[2].params), 1003);
    EXPECT_EQ(global().role.lv, 3);
    // Reaching level 2 pays 100 and level 3 pays 200, on top of the win.
    EXPECT_EQ(gold(), before + win + 100 + 200);

    std::vector<std::string> shown;
    const std::string_view popups[] = {WND_NAME::BIG_WIN_WND, WND_NAME::CARDWIN_WND, WND_NAME::FREE_SPIN_WND,
                                       WND_NAME::LEVELUP_WND, WND_NAME::UNLOCKNEWTHEME};
    const int spinsBefore = sentCount("user_theme_spin_c2s");
    // The loop ends when the queue is empty and no event is running. The bound makes a stuck queue
    // fail the checks below instead of hanging.
    for (int frame = 0; frame < 2000 && (!machine->events.empty() || machine->eventState); ++frame) {
        run(10);
        machine->OnSpinButtonClick();  // refused while the queue holds the machine
        int open = 0;
        for (std::string_view name : popups) {
            if (!isOpen(name)) continue;
            ++open;
            std::string label(name);
            // Two level-ups share one window name, so the level is added to tell them apart in the
            // list.
            if (name == WND_NAME::LEVELUP_WND) label += std::to_string(manager->data->level);
            shown.push_back(label);
            run(900);  // the popup as the player sees it, past the level-up's gate
            screenshot("Popup_" + label);
            popwnd().hide(name);
        }
        EXPECT_LE(open, 1);
        // One entry is written for each query sent, so comparing the two counts answers each query
        // once, though it stays in the sent list.
        if (sentCount("query_mini_game_info_c2s") > static_cast<int>(std::count(shown.begin(), shown.end(), "bonus"))) {
            shown.push_back("bonus");
            // machine 1002 has no bonus module: the machine goes on
            network->reply("query_mini_game_info_success_s2c", {{"gameinfo", "{}"}});
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"BigWinWnd", "CardWinWnd", "bonus", "FreeSpinWnd", "LevelUpWnd2",
                                               "UnlockNewTheme", "LevelUpWnd3", "UnlockNewTheme"}));
    // The button was pressed on each pass of the loop, and not one press got through as a spin.
    EXPECT_EQ(sentCount("user_theme_spin_c2s"), spinsBefore);
    EXPECT_EQ(machine->numFreeSpin, 0);
    EXPECT_EQ(machine->freeCounts, 0);
    EXPECT_EQ(machine->gameid, 7);  // the refused bonus game stays pending
    EXPECT_EQ(cards->claims, std::vector<int>{});  // the card popup closed without a set
    // The coins were credited in full at the payout; showing the popups adds nothing to them.
    EXPECT_EQ(gold(), before + win + 100 + 200);
}

// Level 2 unlocks machine 1003: once its popup closes, the machine takes the next spin.
TEST_F(GameEventsTest, TheUnlockPopupHandsTheMachineBackAsItCloses) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    machine->OnSpinButtonClick();
    run(20);
    // No win and no cards, so nothing but level-ups and their unlocks is queued.
    network->reply("user_theme_spin_success_s2c", reply(0, manager->m_data().getRoleExp(2)));
    untilPayout();
    bool unlockShown = false;
    for (int frame = 0; frame < 400 && (!machine->events.empty() || machine->eventState); ++frame) {
        run(10);
        if (isOpen(WND_NAME::LEVELUP_WND)) run(900), popwnd().hide(WND_NAME::LEVELUP_WND);
        if (isOpen(WND_NAME::UNLOCKNEWTHEME)) unlockShown = true, popwnd().hide(WND_NAME::UNLOCKNEWTHEME);
    }
    EXPECT_TRUE(unlockShown);
    // eventState holds back the next event and the spin button. An unlock popup that closed
    // without handing back would leave it set, and the loop would run to its bound.
    EXPECT_FALSE(machine->eventState);
    EXPECT_EQ(machine->gameState, GameState::PAYOUT);
    const int spins = sentCount("user_theme_spin_c2s");
    machine->OnSpinButtonClick();
    EXPECT_EQ(sentCount("user_theme_spin_c2s"), spins + 1);
}

TEST_F(GameEventsTest, CallbacksApplyEachPopupsResult) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    // the free-spin total
    machine->isFreeSpin = true;
    machine->freeCounts = 5;
    machine->freeCoins = amount(900);
    // The test calls eventCallback directly, so it sets by hand the state the queue would have
    // left: an event running at the end of a free-spin run.
    machine->eventState = true;
    machine->eventCallback(WND_NAME::FREE_SPIN_WND, std::any());
    EXPECT_FALSE(machine->isFreeSpin);
    EXPECT_EQ(machine->freeCounts, 0);
    EXPECT_TRUE(int64::i64_eq(machine->freeCoins, int64::i64(0)));
    EXPECT_TRUE(machine->Button_Spin->isEnabled());
    EXPECT_FALSE(machine->eventState);
    // The top bar is told as well that no free spins are left and the run is over.
    EXPECT_EQ(lobby->top->freeSpins.back(), (std::pair<int, bool>{0, false}));

    // the bonus total: an until-bonus autospin ends, a counted one of 200 goes on; a 64-bit total
    const std::uint64_t total = (std::uint64_t{3} << 32) + 7;
    for (int autospins : {GameWnd::kUntilBonus, 200}) {
        machine->numAutoSpin = autospins;
        machine->gameid = 7;
        const std::uint64_t before = gold();
        machine->eventCallback(WND_NAME::MINIGAME_END_WND, std::any(static_cast<std::int64_t>(total)));
        EXPECT_EQ(gold(), before + total);
        EXPECT_EQ(machine->gameid, 0);
        EXPECT_EQ(machine->numAutoSpin, autospins == 200 ? 200 : 0);
        ASSERT_FALSE(machine->events.empty());
        // The bonus total is judged like a spin's win, and this one is far beyond twenty bets.
        EXPECT_EQ(machine->events.back().name, "mega-win");
        // Cleared so that the second round cannot pass on the first round's event.
        machine->events.clear();
    }
    machine->numAutoSpin = 0;

    // a card popup with a completed set claims it; its reward popup credits, even mid-spin
    machine->eventCallback(WND_NAME::CARDWIN_WND, std::any());
    EXPECT_TRUE(cards->claims.empty());
    // The value is the completed set the card popup reports; the empty value above means no set
    // was completed, and so nothing is claimed.
    machine->eventCallback(WND_NAME::CARDWIN_WND, std::any(9));
    ASSERT_EQ(cards->claims, std::vector<int>{9});
    EXPECT_EQ(cards->owners.back().lock().get(), machine) << "the machine window names itself as the claimant";
    // Calling the stored function plays the answer to the claim, and the gold in it opens the
    // reward popup.
    cards->pending({{"gold", 500}});
    ASSERT_TRUE(isOpen(WND_NAME::COLLECTFINISH_WND));
    machine->setGameState(GameState::SPINNING);
    // 11 is a marker. The reward goes to the balance alone; if it changed winCurr or the state, it
    // would disturb the spin still waiting for its result.
    machine->winCurr = amount(11);
    const std::uint64_t before = gold();
    popwnd().hide(WND_NAME::COLLECTFINISH_WND, {std::any(amount(500))});
    EXPECT_EQ(gold(), before + 500);
    EXPECT_EQ(machine->gameState, GameState::SPINNING);
    EXPECT_TRUE(int64::i64_eq(machine->winCurr, amount(11)));
    // a claim without gold opens nothing
    machine->eventCallback(WND_NAME::CARDWIN_WND, std::any(9));
    cards->pending({{"result", 1}});
    EXPECT_FALSE(isOpen(WND_NAME::COLLECTFINISH_WND));
}

TEST_F(GameEventsTest, LeavingDuringTheBonusDelaySendsNothingAndTheBonusResumes) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    machine->gameid = 7;
    // The bonus game is started first and waits out its delay, which sets eventState, while the
    // level-up is still in the queue.
    machine->fireEvent(false, "mini-game", 7);
    machine->fireEvent(true, "level-up", 2);
    run(100);
    EXPECT_TRUE(machine->eventState);
    manager->_closeWnd();
    // Three seconds pass with the window gone, so a delayed query that outlived its window would
    // show up in the count.
    run(3000);
    EXPECT_EQ(sentCount("query_mini_game_info_c2s"), 0);
    // a late bonus game reply opens nothing without a machine window
    network->reply("query_mini_game_info_success_s2c", {{"gameinfo", "{}"}});
    EXPECT_FALSE(manager->miniGameWnd());
    EXPECT_FALSE(isOpen(WND_NAME::MINIGAME_START_WND));
    // the next machine shows nothing of the first; the first resumes its bonus game on entry
    GameWnd* other = enter(1003);
    ASSERT_TRUE(other);
    run(500);
    EXPECT_TRUE(other->events.empty());
    EXPECT_FALSE(isOpen(WND_NAME::LEVELUP_WND));
    manager->_closeWnd();
    ASSERT_TRUE(enter(1002, {{"gameid", 7}}));
    // The count was zero after leaving, so this one query comes from entering with an unfinished
    // bonus game.
    EXPECT_EQ(sentCount("query_mini_game_info_c2s"), 1);
}

TEST_F(GameEventsTest, TheBigWinCountsUpAndClosesAfterItsStay) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    // The step is a hundredth of the win, rounded up: 150 gives 2, 1 gives 1, 0 gives 0, and
    // 12884901938 gives 128849020. Rounding down would leave a win below 100 with a step of zero
    // that never counts up.
    struct Case {
        std::uint64_t win, step;
    } cases[] = {{150, 2}, {1, 1}, {0, 0}, {(std::uint64_t{1} << 32) * 3 + 50, 128849020}};
    for (const Case& c : cases) {
        int backs = 0;
        WndResultFunc back = [&](std::optional<std::string_view> name, const std::any&) {
            // The big win hands back without a name, so the machine has no result to apply from
            // it.
            EXPECT_FALSE(name);
            ++backs;
        };
        popwnd().open(WND_NAME::BIG_WIN_WND, {back, std::any(GameWnd::Event{"big-win", amount(c.win)})});
        auto* popup = dynamic_cast<BigWinWnd*>(popwnd().getWndByName(WND_NAME::BIG_WIN_WND).get());
        ASSERT_TRUE(popup);
        EXPECT_TRUE(int64::i64_eq(popup->gold_per_frame, amount(c.step))) << c.win;
        run(10);
        EXPECT_TRUE(int64::i64_eq(popup->last_gold, amount(c.step))) << c.win;
        if (c.win == 150) {
            // One step was taken in the first 10 ms; 75 steps of 2 make 150, reached after 750 ms.
            run(740);
            EXPECT_TRUE(int64::i64_eq(popup->last_gold, amount(150)));
        }
        tap(popup->csb);  // touches do not close it early
        EXPECT_TRUE(isOpen(WND_NAME::BIG_WIN_WND));
        run(3600);
        EXPECT_FALSE(isOpen(WND_NAME::BIG_WIN_WND)) << c.win;
        // The popup closes by itself, and must hand back once, not again for the tap or the hide.
        EXPECT_EQ(backs, 1);
    }
}

TEST_F(GameEventsTest, TheLevelUpShowsItsRewardsAndOpensItsGateAfterAMoment) {
    // The pairs 30 and 31 mark a boundary: the points go from 1 to 2, and the special bonus rises
    // from 550 to 730.
    struct Case {
        int level;
        std::int64_t special;
        int points;
    } cases[] = {{6, 130, 1}, {30, 550, 1}, {31, 730, 2}, {2, 100, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(game_popups::specialBonus(c.level), c.special) << c.level;
        EXPECT_EQ(game_popups::statusPoints(c.level), c.points) << c.level;
    }
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    // The popup is opened by hand, so the machine is first put in the state it has while the queue
    // shows an event.
    machine->eventState = true;
    machine->pauseGame();
    popwnd().open(WND_NAME::LEVELUP_WND, {WndResultFunc(), 6});
    auto* popup = dynamic_cast<LevelUpWnd*>(popwnd().getWndByName(WND_NAME::LEVELUP_WND).get());
    ASSERT_TRUE(popup);
    auto text = [&](const char* name) {
        auto t = std::dynamic_pointer_cast<engine::ui::Text>(popup->csb->findChildRecursive(name));
        // A missing text gives a question mark, so a renamed node fails the comparison instead of
        // crashing the test.
        return t ? t->getString() : "?";
    };
    // The reward for reaching level 6 is 5 × 100, by the same rule that pays 100 for level 2.
    EXPECT_EQ(text("Text_gold"), "500");
    EXPECT_EQ(text("Text_specialbonus"), "130");
    EXPECT_EQ(text("Text_megabonus"), "6,500");
    // The status point is given while the popup is still open, so it does not depend on how the
    // popup is closed.
    EXPECT_EQ(lobby->vip, std::vector<int>{1});
    // The first tap, at 500 ms, is ignored and the second, at 900 ms, closes the popup, so the
    // gate opens somewhere between the two.
    run(500);
    director().eventDispatcher().tap({100, 100});
    EXPECT_TRUE(isOpen(WND_NAME::LEVELUP_WND));
    run(400);
    director().eventDispatcher().tap({100, 100});
    EXPECT_FALSE(isOpen(WND_NAME::LEVELUP_WND));
    EXPECT_FALSE(machine->eventState);  // handed back with its level
    // without a touch it closes after four seconds
    popwnd().open(WND_NAME::LEVELUP_WND, {WndResultFunc(), 31});
    // Still open at 3.9 seconds and gone at 4.1, with no touch at all.
    run(3900);
    EXPECT_TRUE(isOpen(WND_NAME::LEVELUP_WND));
    run(200);
    EXPECT_FALSE(isOpen(WND_NAME::LEVELUP_WND));
    EXPECT_EQ(lobby->vip, (std::vector<int>{1, 2}));
}

TEST_F(GameEventsTest, TheLeavePopupsNoLeavesTheMachineAsItWas) {
    GameWnd* machine = enter();
    ASSERT_TRUE(machine);
    machine->numAutoSpin = 40;
    popwnd().open(WND_NAME::GAMELEAVE_WND);
    auto leave = popwnd().getWndByName(WND_NAME::GAMELEAVE_WND);
    ASSERT_TRUE(leave);
    screenshot("Popup_GameLeaveWnd");
    tap(leave->csb->findChildRecursive("Button_no"));
    EXPECT_FALSE(isOpen(WND_NAME::GAMELEAVE_WND));
    // This must stop the test on failure, because machine would point to a destroyed window in the
    // next check. After the yes button below it is not used again.
    ASSERT_EQ(wnd(), machine);
    EXPECT_EQ(machine->numAutoSpin, 40);
    popwnd().open(WND_NAME::GAMELEAVE_WND);
    leave = popwnd().getWndByName(WND_NAME::GAMELEAVE_WND);
    tap(leave->csb->findChildRecursive("Button_yes"));
    EXPECT_FALSE(wnd());
}

// ---- the pick game of machine 1001 ----

json turn(int step, std::vector<int> scores, int next, int made = 0) {
    // One turn of the game: the step to begin at, the values of the three fish, the numbers shown
    // on the two fish not chosen, the score of each catch, the catches already made in step 2, and
    // the turn that follows, where 0 means none.
    return {{"step", step},           {"fishs", {11, 22, 33}},     {"selectCounts", {4, 6}},
            {"clickScores", scores},  {"stepMaps", {{"2", made}}}, {"nextGameSerial", next}};
}

class PickGameTest : public GameEventsTest {
protected:
    MiniGameWnd* open(const json& info) {
        // A machine window that is already open is kept, since a bonus reply opens nothing without
        // one.
        if (!wnd()) enter(1001);
        // No query is sent here, so the id that the game's requests carry is set directly.
        manager->data->minigameid = 7;
        network->reply("query_mini_game_info_success_s2c", {{"gameinfo", info.dump()}});
        if (isOpen(WND_NAME::MINIGAME_START_WND)) popwnd().hide(WND_NAME::MINIGAME_START_WND);
        // Null when the gameinfo was refused. The pointer owns nothing and is good until the game
        // closes.
        return dynamic_cast<MiniGameWnd*>(manager->miniGameWnd().get());
    }
    std::vector<json> operates() {
        std::vector<json> list;
        for (const auto& s : network->sent)
            if (s.msg.value("msgname", "") == "play_mini_game_c2s") {
                EXPECT_EQ(s.msg.value("gameid", 0), 7);
                // operate is JSON text inside the message, so it is parsed for comparison by
                // content and not by key order.
                list.push_back(json::parse(s.msg.value("operate", std::string("null"))));
            }
        return list;
    }
    std::string label(MiniGameWnd* game, const std::string& name) {
        auto t = std::dynamic_pointer_cast<engine::ui::Text>(game->csb->findChildRecursive(name));
        return t ? t->getString() : "?";
    }
    void ack() { network->reply("play_mini_game_success_s2c"); }
};

TEST_F(PickGameTest, PlaysTwoTurnsThroughToItsTotal) {
    // Turn 1 has two catches and leads to turn 2, which has one catch and leads nowhere. The
    // catches add up to 5 + 10 + 20 = 35, the same as score.
    json info = {{"gameSerial", 1}, {"currScore", 0}, {"bet", 10}, {"times", 2}, {"score", 35},
                 {"1", turn(1, {5, 10}, 2)}, {"2", turn(1, {20}, 0)}};
    MiniGameWnd* game = open(info);
    ASSERT_TRUE(game);
    game->pickFish(2);
    // The chosen fish shows the number of catches in this turn, the length of clickScores, and the
    // other two take 4 and 6 from selectCounts.
    EXPECT_EQ(label(game, "Text_number2"), "2");
    EXPECT_EQ(label(game, "Text_number1"), "4");
    EXPECT_EQ(label(game, "Text_number3"), "6");
    run(1100);
    ack();
    EXPECT_EQ(game->stepCur, 2);
    for (int k = 0; k < 2; ++k) {
        game->askCatch();
        game->askCatch();  // several taps in one hop make one catch
        run(1900);
        ack();
    }
    EXPECT_EQ(game->stepCur, 3);
    // The two catches of 5 and 10.
    EXPECT_EQ(game->total, 15);
    game->pickCard(1);
    run(2100);
    ack();
    EXPECT_EQ(game->gameSerial, 2);
    EXPECT_EQ(game->total, 15);  // the second turn keeps the total
    game->pickFish(1);
    run(1100);
    ack();
    game->askCatch();
    run(1900);
    ack();
    game->pickCard(3);
    int again = 0;
    // Among four cards exactly one may offer another turn, though the chosen one ends the game.
    for (int p = 1; p <= 4; ++p) again += label(game, "Text_result_" + std::to_string(p)) == "PLAY AGAIN";
    EXPECT_EQ(again, 1);
    EXPECT_EQ(label(game, "Text_result_3"), "GAME OVER");
    EXPECT_EQ(label(game, "Text_result_1"), "PLAY AGAIN");  // the seeded choice among the others
    run(2100);
    ack();
    // Step 1 sends the value of the fish, so the second fish gives 22. Step 2 sends the number of
    // the catch, counted from 1. Step 3 sends the turn that follows and not the card: card 1 sent
    // 2, and card 3 sent 0.
    EXPECT_EQ(operates(), (std::vector<json>{{{"gameSerial", 1}, {"step", 1}, {"stepValue", 22}},
                                             {{"gameSerial", 1}, {"step", 2}, {"stepValue", 1}},
                                             {{"gameSerial", 1}, {"step", 2}, {"stepValue", 2}},
                                             {{"gameSerial", 1}, {"step", 3}, {"stepValue", 2}},
                                             {{"gameSerial", 2}, {"step", 1}, {"stepValue", 11}},
                                             {{"gameSerial", 2}, {"step", 2}, {"stepValue", 1}},
                                             {{"gameSerial", 2}, {"step", 3}, {"stepValue", 0}}}));
    EXPECT_FALSE(manager->miniGameWnd());
    auto end = popwnd().getWndByName(WND_NAME::MINIGAME_END_WND);
    ASSERT_TRUE(end);
    auto detail = std::dynamic_pointer_cast<engine::ui::Text>(end->csb->findChildRecursive("Text_detail"));
    ASSERT_TRUE(detail);
    // Bet 10 × times 2 × score 35, the amount credited when this popup closes.
    EXPECT_EQ(detail->getString(), "10×2×35=700");
    wnd()->eventState = true;
    const std::uint64_t before = gold();
    popwnd().hide(WND_NAME::MINIGAME_END_WND);
    EXPECT_EQ(gold(), before + 700);
    EXPECT_FALSE(wnd()->eventState);
}

TEST_F(PickGameTest, AResumedCatchCountsTheCatchesMade) {
    json info = {{"gameSerial", 1}, {"currScore", 40}, {"bet", 1}, {"times", 1}, {"score", 1},
                 {"1", turn(2, {1, 2, 3, 4, 5}, 0, 2)}};
    MiniGameWnd* game = open(info);
    ASSERT_TRUE(game);
    // Five catches less the two already made leaves three. The next one is catch number 3, worth
    // 3, which takes the total from 40 to 43 even before the server has answered.
    EXPECT_EQ(label(game, "Text_counts"), "3");
    EXPECT_EQ(game->total, 40);
    game->askCatch();
    run(1900);
    EXPECT_EQ(operates().back(), (json{{"gameSerial", 1}, {"step", 2}, {"stepValue", 3}}));
    EXPECT_EQ(game->total, 43);
}

TEST_F(PickGameTest, AGameinfoThatCannotBePlayedLetsTheMachineGoOn) {
    // The playable base: each case below copies it and spoils one thing, so a refusal can be
    // traced to that one change.
    const json good = {{"gameSerial", 1}, {"currScore", 0}, {"bet", 10}, {"times", 2}, {"score", 35},
                       {"1", turn(1, {5}, 0)}};
    auto without = [&](const char* key) {
        json g = good;
        g.erase(key);
        return g.dump();
    };
    auto turnWithout = [&](const char* key) {
        json g = good;
        g["1"].erase(key);
        return g.dump();
    };
    json noCatches = good;
    noCatches["1"]["clickScores"] = json::array();
    json allMade = good;
    // The only catch is already made, yet the game is still in step 2, so the player would have
    // nothing left to do.
    allMade["1"] = turn(2, {5}, 0, 1);
    json tooBig = good;
    // 2^40 × 2^30 is 2^70, which does not fit in 64 bits even before the score is multiplied in.
    tooBig["bet"] = std::int64_t{1} << 40;
    tooBig["times"] = std::int64_t{1} << 30;
    const std::string hostile[] = {"not json", "[1,2]", without("bet"), without("times"), without("score"),
                                   without("1"), turnWithout("fishs"), turnWithout("selectCounts"),
                                   turnWithout("clickScores"), turnWithout("stepMaps"), noCatches.dump(),
                                   allMade.dump(), tooBig.dump()};
    GameWnd* machine = enter(1001);
    ASSERT_TRUE(machine);
    for (const std::string& text : hostile) {
        // Set again for each text, so every refusal has to hand control back on its own.
        machine->eventState = true;
        network->reply("query_mini_game_info_success_s2c", {{"gameinfo", text}});
        EXPECT_FALSE(manager->miniGameWnd()) << text;
        EXPECT_FALSE(isOpen(WND_NAME::MINIGAME_START_WND)) << text;
        EXPECT_FALSE(machine->eventState) << text;
    }
    // a refused query (48) opens nothing
    machine->eventState = true;
    network->reply("query_mini_game_info_failed_s2c", {{"reasonid", 321}});
    EXPECT_FALSE(manager->miniGameWnd());
    EXPECT_FALSE(machine->eventState);
    // a second turn that is missing closes the game with no total
    json lost = good;
    // The turn leads to number 2, but the gameinfo has no entry for it.
    lost["1"]["nextGameSerial"] = 2;
    MiniGameWnd* game = open(lost);
    ASSERT_TRUE(game);
    machine->eventState = true;
    // Jumps straight to the card step, as the fish and the catches do not matter here.
    game->stepCur = 3;
    game->pickCard(2);
    run(2100);
    const std::uint64_t before = gold();
    // The missing turn is met when the server has confirmed the card. The game then closes with no
    // result popup and no coins, and the machine goes on.
    ack();
    EXPECT_FALSE(manager->miniGameWnd());
    EXPECT_FALSE(isOpen(WND_NAME::MINIGAME_END_WND));
    EXPECT_FALSE(machine->eventState);
    EXPECT_EQ(gold(), before);
    // a refused choice (50) closes it the same way
    game = open(good);
    ASSERT_TRUE(game);
    machine->eventState = true;
    network->reply("play_mini_game_failed_s2c", {{"reasonid", 1}});
    EXPECT_FALSE(manager->miniGameWnd());
    EXPECT_FALSE(machine->eventState);
}

}  // namespace
