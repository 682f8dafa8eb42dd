// The machine window's paylines and win presentation (frames, clipped lines, the two display cycles,
// the cell animations) and its stop anticipation, on the test clock.
#include "app/world/module/game/GameWnd.h"

#include "app/world/module/game/WheelCell.h"
#include "engine/render/draw_node.h"
#include "support/game_wnd_fixture.h"

namespace {

using namespace game_wnd_test;
using nlohmann::json;

class GameWndLinesTest : public GameWndTest {
protected:
    // Payline 3 won on cells 11 to 13 (symbols 2003 to 2005), a scatter on 1 and 5, a bonus on 3.
    static json threeWins() {
        return reply(500, 0,
                     {{"lineinfos",
                       {{{"lineid", "L3"}, {"flag", 0}, {"indexs", {11, 12, 13}}},
                        {{"lineid", "noneline"}, {"flag", 1}, {"indexs", {1, 5}}},
                        {{"lineid", "b"}, {"flag", 2}, {"indexs", {3}}}}}});
    }
    // True when the cell of column `c`, row `r` shows its skeleton in place of its picture.
    bool animating(int c, int r) {
        const auto& cells = wnd()->wheels[static_cast<std::size_t>(c - 1)]->cells();
        auto skeleton = cells[static_cast<std::size_t>(3 - r)]->getChildByTag(WheelCell::kSkeletonTag);
        return skeleton && skeleton->isVisible();
    }
    // What shows: 'L' payline 3 (z order), then each frame group.
    std::string seen() {
        GameWnd* w = wnd();
        std::string s = w->payoutLines[2]->isVisible() ? "L" + std::to_string(w->payoutLines[2]->getLocalZOrder()) : "-";
        for (const auto& group : w->rect_all)
            s += group->isVisible() ? "F" + std::to_string(group->getLocalZOrder()) : "-";
        return s;
    }
    static std::size_t shapes(const engine::NodePtr& group) {
        std::size_t n = 0;
        for (const auto& child : group->getChildren())
            if (auto d = std::dynamic_pointer_cast<engine::DrawNode>(child)) n += d->shapeCount();
        return n;
    }
};

TEST_F(GameWndLinesTest, PaylineDrawingsAreBuiltOnceHiddenAndShownByTheLineControls) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    ASSERT_EQ(machine->payoutLines.size(), 25u);
    ASSERT_EQ(machine->rectlines.size(), 25u);
    for (const auto& line : machine->payoutLines) {
        EXPECT_FALSE(line->isVisible());
        EXPECT_EQ(line->getChildren().size(), 6u) << "one two-tone segment per pair of vertices";
        EXPECT_EQ(line->getParent(), machine->game_bg.get());
    }
    machine->togglePaylines(false, -20);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(machine->payoutLines[i]->isVisible(), i < 5) << i;
    machine->maxBet();
    for (const auto& line : machine->payoutLines) EXPECT_TRUE(line->isVisible());
}

TEST_F(GameWndLinesTest, TheNineLineMachineDrawsFromItsButtons) {
    GameWnd* machine = enter(1001);
    ASSERT_TRUE(machine);
    ASSERT_EQ(machine->Buttons.size(), 18u);
    ASSERT_EQ(machine->payoutLines.size(), 9u);
    // Payline 1 lies in one row: all its vertices at its button's height.
    for (const auto& p : machine->rectlines[0]) EXPECT_FLOAT_EQ(p.y, machine->Buttons[0]->getPositionY());
    // Payline 4 (rows 1, 2, 3, 2, 1) ends at its twin's height.
    EXPECT_FLOAT_EQ(machine->rectlines[3][6].y, machine->Buttons[12]->getPositionY());
    EXPECT_EQ(machine->Buttons[0]->getLocalZOrder(), 2);
}

TEST_F(GameWndLinesTest, AReplyBuildsOneFrameGroupPerEntryAndRemovesThePrevious) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(threeWins());
    ASSERT_EQ(machine->rect_all.size(), 3u);
    EXPECT_EQ(machine->winLine_ids, (std::vector<int>{3, -1, -1}));
    // Payline 3: three frames, the clipped line of 3 pairs and 3 consecutive segments, two strokes each.
    EXPECT_EQ(shapes(machine->rect_all[0]), 3u + 2 * (3 + 3));
    EXPECT_EQ(shapes(machine->rect_all[1]), 2u) << "the scatter's frames only";
    const auto first = machine->rect_all[0];
    run(3000);
    playSpin(reply(0, 0,
                   {{"lineinfos",
                     {{{"lineid", "L3"}, {"flag", 0}, {"indexs", json::array()}},
                      {{"lineid", "L3"}, {"flag", 0}, {"indexs", {12, 11, 13}}},
                      {{"lineid", "L3"}, {"flag", 0}, {"indexs", {11, 12, 13, 14, 15, 11}}}}}}));
    EXPECT_EQ(first->getParent(), nullptr) << "the previous result's frames are gone";
    ASSERT_EQ(machine->rect_all.size(), 3u);
    EXPECT_EQ(shapes(machine->rect_all[0]), 2u * 6) << "no cells: the whole payline";
    EXPECT_EQ(shapes(machine->rect_all[1]), 3u + 2 * 6) << "out of order: frames and the whole payline";
    EXPECT_EQ(shapes(machine->rect_all[2]), 6u + 2 * 6) << "six cells: frames and the whole payline";
    EXPECT_TRUE(logged("not its first columns in order"));
}

TEST_F(GameWndLinesTest, TheManualCycleShowsAllLinesThenEachEntryWithItsSymbolsAnimated) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(threeWins());
    EXPECT_EQ(seen(), "----");
    const char* steps[] = {"L1---", "L1---", "-F3--", "-F3--", "--F3F3", "--F3F3", "--F3F3", "--F3F3", "L1---"};
    for (int step = 0; step < 9; ++step) {
        machine->hideAllLines();
        machine->showWinLinesLooped();
        EXPECT_EQ(seen(), steps[step]) << "step " << step + 1;
        if (step == 2) {
            for (int c = 1; c <= 3; ++c) EXPECT_TRUE(animating(c, 3)) << "payline 3's symbols on step 3, column " << c;
            EXPECT_FALSE(animating(1, 1)) << "the scatter entry's cells wait for step 5";
        }
        if (step == 4) EXPECT_TRUE(animating(1, 1)) << "its cell 1 holds symbol 2002: score2";
    }
}

TEST_F(GameWndLinesTest, TheManualRhythmIsOneSecondWithAGapOfAFifth) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(threeWins());
    run(990);
    EXPECT_EQ(seen(), "----");
    run(30);
    EXPECT_EQ(seen(), "L1---") << "the first step after 1 s";
    run(700);
    EXPECT_EQ(seen(), "L1---");
    run(150);
    EXPECT_EQ(seen(), "----") << "the gap from 0.8 s";
    run(200);
    EXPECT_EQ(seen(), "L1---") << "the second step";
}

TEST_F(GameWndLinesTest, TheAutomaticCycleAlternatesLinesAndTheScatterAndBonusFrames) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    // A manual cycle left at its fifth step, then a spin of an autospin run.
    playSpin(threeWins());
    for (int i = 0; i < 5; ++i) machine->showWinLinesLooped();
    machine->numAutoSpin = 3;
    machine->startSpin();
    run(20);
    answer(threeWins());
    untilPayout();
    ASSERT_EQ(machine->gameState, GameState::PAYOUT);
    run(810);
    EXPECT_EQ(seen().substr(0, 1) + seen().substr(2), "L---") << "the automatic cycle starts with all paylines";
    EXPECT_TRUE(animating(1, 1));
    EXPECT_TRUE(animating(5, 1)) << "the scatter cells on the first step";
    run(650);
    EXPECT_NE(seen(), "----");
    run(100);
    EXPECT_EQ(seen(), "----") << "the gap from 0.7 s";
    run(100);
    EXPECT_EQ(seen(), "--F0F0") << "payline 3's frames are never shown";
    EXPECT_EQ(GameWnd::scattertime, 2);
}

TEST_F(GameWndLinesTest, MachinesAbove1004AndSpinsWithoutWinsShowNoAnimation) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(reply());
    run(3000);
    for (const auto& line : machine->payoutLines) EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(machine->rect_all.empty());
    machine->themeid = 1010;
    machine->winLine_ids = {3};
    machine->winIndex = {{11, 12, 13}};
    machine->current = 2;
    machine->showWinLinesLooped();
    EXPECT_FALSE(animating(1, 3));
}

// ---- stop anticipation ----

class AnticipationTest : public GameWndLinesTest {
protected:
    // Reels showing: 's' a scatter, 'b' a bonus, 'x' both, '.' neither (1002: scatter 2011, bonus 2012).
    GameWnd* machineShowing(const std::string& reels) {
        GameWnd* w = enter(1002);
        for (std::size_t c = 0; c < 5; ++c) {
            w->result[c] = {2001, 2002, 2003};
            if (reels[c] == 's' || reels[c] == 'x') w->result[c][0] = 2011;
            if (reels[c] == 'b' || reels[c] == 'x') w->result[c][2] = 2012;
        }
        return w;
    }
};

TEST_F(AnticipationTest, ScattersOnReelsOneAndThree) {
    GameWnd* w = machineShowing("s.s..");
    std::vector<double> pauses;
    for (int reel = 1; reel <= 5; ++reel) {
        w->addAnimation(reel, w->stop_time);
        pauses.push_back(w->stop_time);
        run(700);
    }
    EXPECT_EQ(pauses, (std::vector<double>{1.2, 1.2, 1.2, 1.2, 1.2}));
    EXPECT_TRUE(w->sct.empty()) << "reel 5 dropped them";
    EXPECT_EQ(w->timecount, 1);
    EXPECT_EQ(w->wheelEffects->getChildren().size(), 0u);
}

TEST_F(AnticipationTest, ALoneScatterOrBonusIsDroppedAtReelFour) {
    for (const std::string reels : {".s...", "b...."}) {
        GameWnd* w = machineShowing(reels);
        for (int reel = 1; reel <= 3; ++reel) w->addAnimation(reel, w->stop_time);
        EXPECT_EQ(w->stop_time, 1.2) << reels;
        w->addAnimation(4, w->stop_time);
        EXPECT_EQ(w->stop_time, 0.5) << reels;
        EXPECT_EQ(w->sct.size() + w->bos.size(), 1u) << "the drop waits 0.6 s";
        run(610);
        EXPECT_TRUE(w->sct.empty() && w->bos.empty()) << reels;
        w->onCloseWnd();
        run(20);
    }
}

TEST_F(AnticipationTest, BothEffectsStartHiddenBonusesAndReelFiveAddsBoth) {
    GameWnd* w = machineShowing("xxs.x");
    for (int reel = 1; reel <= 3; ++reel) w->addAnimation(reel, w->stop_time);
    EXPECT_EQ(w->sctcount, 3);
    EXPECT_EQ(w->bonuscount, 2);
    for (const auto& e : w->bos) EXPECT_FALSE(e->isVisible());
    w->addAnimation(4, w->stop_time);
    EXPECT_EQ(w->sct.size(), 3u);
    w->addAnimation(5, w->stop_time);
    EXPECT_EQ(w->sct.size(), 4u);
    EXPECT_EQ(w->bos.size(), 3u);
    EXPECT_FLOAT_EQ(w->sct.back()->getPositionX(), 4 * w->game_map->getContentSize().width / 5);
    w->addAnimation(5, w->stop_time);
    EXPECT_EQ(w->sct.size(), 4u) << "reel 5 acts once";
    w->addAnimation(6, w->stop_time);
    EXPECT_EQ(w->sctcount + w->bonuscount + w->timecount, 0);
}

TEST_F(AnticipationTest, StopClearsEveryEffectAndNoneStartsAfter) {
    GameWnd* w = machineShowing("s.sss");
    w->addAnimation(1, w->stop_time);
    w->addAnimation(2, w->stop_time);
    w->addAnimation(3, w->stop_time);
    w->removeAllAni();
    EXPECT_TRUE(w->sct.empty());
    w->addAnimation(4, 0);
    EXPECT_TRUE(w->sct.empty());
    EXPECT_EQ(w->stop_time, 0);
}

TEST_F(AnticipationTest, LeavingTheMachineCancelsAPendingDrop) {
    GameWnd* w = machineShowing(".s...");
    w->addAnimation(2, w->stop_time);
    w->addAnimation(4, w->stop_time);
    w->onCloseWnd();
    run(700);  // the drop would have fired: nothing of the window may run
    EXPECT_EQ(wnd(), nullptr);
}

}  // namespace
