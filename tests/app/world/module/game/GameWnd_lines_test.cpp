// The machine window's paylines and win presentation (frames, clipped lines, the two display cycles,
// the cell animations) and its stop anticipation, on the test clock.
#include "app/world/module/game/GameWnd.h"

#include "app/world/module/game/WheelCell.h"
#include "engine/render/draw_node.h"
#include "support/game_wnd_fixture.h"
#include "support/screenshot.h"

namespace {

using namespace game_wnd_test;
using nlohmann::json;

// Fixture for the win display tests. They feed one reply through playSpin or answer, then read
// back which drawings are visible, and at which z order, through seen(), animating() and shapes().
class GameWndLinesTest : public GameWndTest {
protected:
    // Payline 3 won on cells 11 to 13 (symbols 2003 to 2005), a scatter on 1 and 5, a bonus on 3.
    static json threeWins() {
        // Cells are numbered from 1, row by row, five to a row from the top: 11 to 13 are columns
        // 1 to 3 of row 3, while 1 and 5 are the two ends of row 1. The three entries differ in
        // flag (0, 1, 2) as well as in id, and their order here is the order of the frame groups
        // in rect_all.
        return reply(500, 0,
                     {{"lineinfos",
                       {{{"lineid", "L3"}, {"flag", 0}, {"indexs", {11, 12, 13}}},
                        {{"lineid", "noneline"}, {"flag", 1}, {"indexs", {1, 5}}},
                        {{"lineid", "b"}, {"flag", 2}, {"indexs", {3}}}}}});
    }
    // True when the cell of column `c`, row `r` shows its skeleton in place of its picture.
    bool animating(int c, int r) {
        // Columns and rows count from 1, but a wheel keeps its cells bottom row first: row 3 is
        // cells()[0] and row 1 is cells()[2]. A cell without a skeleton child, or with a hidden
        // one, counts as not animating.
        const auto& cells = wnd()->wheels[static_cast<std::size_t>(c - 1)]->cells();
        auto skeleton = cells[static_cast<std::size_t>(3 - r)]->getChildByTag(WheelCell::kSkeletonTag);
        return skeleton && skeleton->isVisible();
    }
    // What shows: 'L' payline 3 (z order), then each frame group.
    std::string seen() {
        // Each part gives a letter plus its z order, or a dash when hidden. With three groups,
        // "L1---" is payline 3 at z 1 and no frames, and "--F3F3" is the second and third groups
        // at z 3 with the payline and first group hidden.
        GameWnd* w = wnd();
        std::string s = w->payoutLines[2]->isVisible() ? "L" + std::to_string(w->payoutLines[2]->getLocalZOrder()) : "-";
        for (const auto& group : w->rect_all)
            s += group->isVisible() ? "F" + std::to_string(group->getLocalZOrder()) : "-";
        return s;
    }
    // build/screenshots/<name>.png of the screen as it stands.
    void screenshot(const std::string& name) {
        testing_support::writeScreenOf(director(), name);
    }
    // Adds up the shapes of the group's direct DrawNode children. Children of other types add
    // nothing, so the totals compared in the tests are frames plus line strokes.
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
        // Six segments join the seven vertices of a payline, the last of which is index 6 in
        // rectlines.
        EXPECT_EQ(line->getChildren().size(), 6u) << "one two-tone segment per pair of vertices";
        EXPECT_EQ(line->getParent(), machine->game_bg.get());
    }
    // With -20, the 25 paylines come down to the first 25 - 20 = 5; maxBet() below brings back the
    // full set.
    machine->togglePaylines(false, -20);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(machine->payoutLines[i]->isVisible(), i < 5) << i;
    machine->maxBet();
    for (const auto& line : machine->payoutLines) EXPECT_TRUE(line->isVisible());
}

TEST_F(GameWndLinesTest, TheNineLineMachineDrawsFromItsButtons) {
    GameWnd* machine = enter(1001);
    ASSERT_TRUE(machine);
    // Two buttons per payline: payline 4 has index 3, and its twin is Buttons[9 + 3], the index 12
    // used below.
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
    // Only "L3" yields a payline number; "noneline" and "b" both become -1, so this list alone
    // can't tell a scatter entry from a bonus entry.
    EXPECT_EQ(machine->winLine_ids, (std::vector<int>{3, -1, -1}));
    // Payline 3: three frames, the clipped line of 3 pairs and 3 consecutive segments, two strokes each.
    EXPECT_EQ(shapes(machine->rect_all[0]), 3u + 2 * (3 + 3));
    EXPECT_EQ(shapes(machine->rect_all[1]), 2u) << "the scatter's frames only";
    // A copy of the pointer, not a reference into rect_all: it keeps the old group alive after the
    // next reply replaces the list, so its parent can still be asked for.
    const auto first = machine->rect_all[0];
    run(3000);
    // Three entries whose cells can't clip the payline: none, out of order, and more cells than
    // there are columns. Each falls back to the whole payline, 6 segments of two strokes, so 12
    // shapes plus one frame per listed cell: 12, 15 and 18.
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
    // The cycle is 8 steps long: two for the paylines, then two for each of the three entries. The
    // scatter and bonus groups show together through all four of their steps, and the ninth step
    // is the first one again.
    const char* steps[] = {"L1---", "L1---", "-F3--", "-F3--", "--F3F3", "--F3F3", "--F3F3", "--F3F3", "L1---"};
    for (int step = 0; step < 9; ++step) {
        // Stands in for the timed gap between steps, so each string shows what that one step
        // turned on and nothing left from the step before.
        machine->hideAllLines();
        machine->showWinLinesLooped();
        EXPECT_EQ(seen(), steps[step]) << "step " << step + 1;
        if (step == 2) {
            for (int c = 1; c <= 3; ++c) EXPECT_TRUE(animating(c, 3)) << "payline 3's symbols on step 3, column " << c;
            EXPECT_FALSE(animating(1, 1)) << "the scatter entry's cells wait for step 5";
        }
        if (step == 4) {
            EXPECT_TRUE(animating(1, 1)) << "its cell 1 holds symbol 2002: score2";
        }
    }
}

TEST_F(GameWndLinesTest, TheManualRhythmIsOneSecondWithAGapOfAFifth) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(threeWins());
    // Running total in milliseconds: hidden at 990, shown at 1020, still shown at 1720, hidden at
    // 1870 and shown again at 2070. The checks sit on either side of the changes at 1.0, 1.8 and
    // 2.0 s.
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
    // Leaves the manual cycle in the middle on purpose. If its position carried over into the
    // automatic cycle, the first automatic step would not be the paylines checked below.
    for (int i = 0; i < 5; ++i) machine->showWinLinesLooped();
    machine->numAutoSpin = 3;
    machine->startSpin();
    run(20);
    answer(threeWins());
    untilPayout();
    ASSERT_EQ(machine->gameState, GameState::PAYOUT);
    // The checks fall at 810, 1460, 1560 and 1660 ms after the payout starts. That fits steps 0.8
    // s apart, the first at 0.8 s, each shown for 0.7 s: the gap opens at 1.5 s and the second
    // step comes at 1.6 s.
    run(810);
    // Cuts out the second character, the payline's z order, so the check holds whatever layer the
    // automatic cycle uses.
    EXPECT_EQ(seen().substr(0, 1) + seen().substr(2), "L---") << "the automatic cycle starts with all paylines";
    EXPECT_TRUE(animating(1, 1));
    EXPECT_TRUE(animating(5, 1)) << "the scatter cells on the first step";
    run(650);
    EXPECT_NE(seen(), "----");
    run(100);
    EXPECT_EQ(seen(), "----") << "the gap from 0.7 s";
    run(100);
    // The automatic cycle shows these frames at z 0, where the manual one uses z 3.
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
    // Changes only the id of a window built as 1002, so the reels and cells stay the same. The win
    // is put in by hand and current = 2 selects the third step, the one that animates payline 3's
    // symbols on 1002; the id is then what keeps cell 11 still.
    machine->themeid = 1010;
    machine->winLine_ids = {3};
    machine->winIndex = {{11, 12, 13}};
    machine->current = 2;
    machine->showWinLinesLooped();
    EXPECT_FALSE(animating(1, 3));
}

TEST_F(GameWndLinesTest, Screenshots) {
    GameWnd* machine = enter(1002);
    ASSERT_TRUE(machine);
    playSpin(threeWins());
    // The third step is the first to show payline 3's frames and animated symbols.
    for (int step = 0; step < 3; ++step) machine->showWinLinesLooped();
    screenshot("GameWnd_win_frames");
    // The first machine is closed before another is entered, and the pointer is taken afresh from
    // enter(), since the old window goes away once closed.
    machine->onCloseWnd();
    run(20);
    machine = enter(1001);
    ASSERT_TRUE(machine);
    machine->togglePaylines(true, 9);
    screenshot("GameWnd_paylines_9");
}

// ---- stop anticipation ----

class AnticipationTest : public GameWndLinesTest {
protected:
    // Reels showing: 's' a scatter, 'b' a bonus, 'x' both, '.' neither (1002: scatter 2011, bonus 2012).
    GameWnd* machineShowing(const std::string& reels) {
        // Writes the reel results straight into the window, so addAnimation() can be called reel
        // by reel without a spin. The scatter goes in the first place of a column and the bonus in
        // the third, which lets 'x' hold both.
        GameWnd* w = enter(1002);
        for (std::size_t c = 0; c < 5; ++c) {
            w->result[c] = {2001, 2002, 2003};
            if (reels[c] == 's' || reels[c] == 'x') w->result[c][0] = 2011;
            if (reels[c] == 'b' || reels[c] == 'x') w->result[c][2] = 2012;
        }
        return w;
    }
    // A reply whose top row holds a scatter (2011) on the reels marked 's'.
    static json scattersOn(const std::string& reels) {
        json msg = reply();
        // Cell indexes start at 1, so index - 1 picks the letter of the reel. The test for the top
        // row must come first: it keeps larger indexes from reading past the end of the
        // five-letter string.
        for (auto& cell : msg["symbols"])
            if (cell["index"].get<int>() <= 5 && reels[cell["index"].get<std::size_t>() - 1] == 's')
                cell["symbolid"] = 2011;
        return msg;
    }
};

TEST_F(AnticipationTest, Screenshot) {
    GameWnd* w = machineShowing("s.b..");
    w->OnSpinButtonClick();
    w->addAnimation(1, w->stop_time);
    w->addAnimation(3, w->stop_time);
    run(300);
    screenshot("GameWnd_anticipation");
}

// The tables of reels 4 and 5 by the counts before the reel (S, B) and what it shows, in the order
// scatter and bonus, scatter only, bonus only, neither. "sc" a scatter effect, "bo" a shown bonus
// effect, "both" a scatter and a hidden bonus effect, "ds"/"db" a drop of the scatter/bonus effects
// 0.6 s later, "all" every effect at once, "0.5" the pause back to normal, "-" nothing.
struct TableRow {
    int reel, S, B;
    std::array<const char*, 4> cells;
};
// Example: {4, 1, 0} is reel 4 after one scatter and no bonus. If it shows a scatter, a new
// scatter effect starts; if not, even with a bonus, the pause returns to 0.5 s and the scatter
// effects go 0.6 s later.
const TableRow kTables[] = {
    {4, 0, 0, {"-", "-", "-", "-"}},
    {4, 1, 0, {"sc", "sc", "0.5 ds", "0.5 ds"}},
    {4, 1, 1, {"both", "db sc", "ds bo", "0.5 db ds"}},
    {4, 1, 2, {"both", "sc", "ds bo", "ds"}},
    {4, 1, 5, {"both", "sc", "ds bo", "ds"}},
    {4, 2, 0, {"sc", "sc", "-", "-"}},
    {4, 3, 1, {"both", "db sc", "bo", "db"}},
    {4, 2, 2, {"both", "sc", "bo", "-"}},
    {4, 0, 1, {"bo", "0.5 db ds", "bo", "0.5 db ds"}},
    {4, 0, 3, {"bo", "-", "bo", "-"}},
    {5, 2, 0, {"sc", "sc", "ds", "ds"}},
    {5, 2, 1, {"sc", "sc", "ds", "ds"}},
    {5, 2, 2, {"both", "db sc", "ds bo", "all"}},
    {5, 2, 3, {"both", "sc", "ds bo", "ds"}},
    {5, 3, 1, {"sc", "sc", "-", "-"}},
    {5, 4, 2, {"both", "sc db", "bo", "db"}},
    {5, 3, 3, {"both", "sc", "bo", "-"}},
    {5, 1, 2, {"bo", "db", "bo", "db"}},
    {5, 0, 4, {"bo", "-", "bo", "-"}},
    {5, 1, 1, {"-", "-", "-", "-"}},
    {5, 0, 0, {"-", "-", "-", "-"}},
};

TEST_F(AnticipationTest, ReelsFourAndFiveFollowTheirTables) {
    // Must stay in the order of TableRow's cells, as the same col indexes both.
    const char shows[] = {'x', 's', 'b', '.'};
    for (const TableRow& row : kTables)
        for (int col = 0; col < 4; ++col) {
            const std::string cell = row.cells[static_cast<std::size_t>(col)];
            const std::string what = "reel " + std::to_string(row.reel) + " S " + std::to_string(row.S) + " B " +
                                     std::to_string(row.B) + " shows " + shows[col] + ": " + cell;
            // Matches whole words between spaces, not substrings: "bo" must not be found in
            // "both", which asks for a hidden bonus effect where "bo" asks for a visible one. A
            // failed match moves on one character and searches again.
            auto has = [&](const char* token) {
                for (std::size_t at = cell.find(token); at != std::string::npos; at = cell.find(token, at + 1)) {
                    const std::size_t end = at + std::string(token).size();
                    if ((at == 0 || cell[at - 1] == ' ') && (end == cell.size() || cell[end] == ' ')) return true;
                }
                return false;
            };
            std::string reels = ".....";
            reels[static_cast<std::size_t>(row.reel - 1)] = shows[col];
            GameWnd* w = machineShowing(reels);
            // One running effect of each kind from the earlier reels, the bonus one hidden.
            w->sctAnimation(1);
            w->bonusAnimation(2, 2);
            // The counts are set after the two effects are started and needn't agree with them.
            // One effect of each kind runs in each case, so a drop can be seen even in rows where
            // S or B is 0.
            w->sctcount = row.S;
            w->bonuscount = row.B;
            const std::size_t newSct = has("sc") || has("both") ? 1 : 0;
            const std::size_t newBos = has("bo") || has("both") ? 1 : 0;
            w->addAnimation(row.reel, 0.9);
            // The order of the choices matters: "0.5" wins, then a new effect gives 1.2 s, and
            // otherwise the 0.9 s passed in stands. So "ds bo" expects 1.2, while "ds" alone
            // expects 0.9.
            const double pause = has("0.5") ? 0.5 : newSct + newBos > 0 ? 1.2 : 0.9;
            EXPECT_DOUBLE_EQ(w->stop_time, pause) << what;
            // "all" empties both lists within the call itself, unlike "ds" and "db", which take
            // effect only after the delay.
            EXPECT_EQ(w->sct.size(), has("all") ? 0 : 1 + newSct) << what;
            EXPECT_EQ(w->bos.size(), has("all") ? 0 : 1 + newBos) << what;
            if (newBos) {
                EXPECT_EQ(w->bos.back()->isVisible(), has("bo")) << what << ": a both's bonus is hidden";
            }
            if (row.reel == 5) {
                // Reel 5 marks that it has acted by raising timecount to 1; a "-" cell leaves it
                // at 0.
                EXPECT_EQ(w->timecount, cell == "-" ? 0 : 1) << what;
            }
            // 590 ms and then 20 more put one check on each side of the 0.6 s delay.
            run(590);
            EXPECT_EQ(w->sct.size(), has("all") ? 0 : 1 + newSct) << what << ": drops wait 0.6 s";
            run(20);
            EXPECT_EQ(w->sct.size(), has("ds") || has("all") ? 0 : 1 + newSct) << what;
            EXPECT_EQ(w->bos.size(), has("db") || has("all") ? 0 : 1 + newBos) << what;
            if (has("ds") && !has("db")) {
                // Once the scatter effects are gone, the bonus effects hidden behind them take
                // over, including the one started hidden on reel 2 above.
                for (const auto& e : w->bos) EXPECT_TRUE(e->isVisible()) << what << ": the bonus effects show";
            }
            // Each of the 84 cases, 21 rows by 4 cells, gets its own window, so no effect or
            // pending drop reaches the next one.
            w->onCloseWnd();
            run(10);
        }
}

TEST_F(AnticipationTest, ASpinWithScattersOnReelsOneAndThreeWaitsLongerAfterEachReel) {
    GameWnd* w = enter(1002);
    ASSERT_TRUE(w);
    w->OnSpinButtonClick();
    run(20);
    answer(scattersOn("s.s.."));
    // Holds the frame at which each reel was first seen stopping, with 0 for not yet. A frame is
    // 10 ms, so 120 frames are 1.2 s. effectsAfterReel5 starts at -1 so that a sample never taken
    // fails the check for 0.
    std::array<int, 5> ordered{};
    int frame = 0, payout = 0, effectsAfterReel5 = -1;
    for (; frame < 1500 && !payout; ++frame) {
        run(10);
        for (std::size_t r = 0; r < 5; ++r)
            if (!ordered[r] && w->wheels[r]->stopping()) ordered[r] = frame;
        // 70 frames are 0.7 s, just past the 0.6 s drop and well before the payout ends the loop.
        if (ordered[4] && frame == ordered[4] + 70) effectsAfterReel5 = static_cast<int>(w->sct.size());
        if (w->gameState == GameState::PAYOUT) payout = frame;
    }
    // Reel 4 shows neither symbol with two scatters counted, the "-" of row {4, 2, 0}, so it
    // changes nothing and the 1.2 s set earlier carries on to reel 5. The last reel then follows
    // {5, 2, 0} and drops the effects.
    for (std::size_t r = 1; r < 5; ++r)
        EXPECT_NEAR(ordered[r] - ordered[r - 1], 120, 2) << "1.2 s between reels " << r << " and " << r + 1;
    EXPECT_EQ(effectsAfterReel5, 0) << "reel 5 drops the scatter effects after 0.6 s";
    EXPECT_GT(payout - ordered[4], 120) << "the spin completes 1.2 s after reel 5 lands";
    EXPECT_EQ(w->sctcount + w->bonuscount + w->timecount, 0) << "the counts start again";
}

TEST_F(AnticipationTest, StopWhileReelThreeHasAnEffectClearsThemAndNoneStartsAfter) {
    GameWnd* w = enter(1002);
    ASSERT_TRUE(w);
    w->OnSpinButtonClick();
    run(20);
    // Reel 3 gives the first effect. The scatters on reels 4 and 5 would add more, which is what
    // makes the checks after the stop worth doing.
    answer(scattersOn("..sss"));
    for (int i = 0; i < 500 && w->sct.empty(); ++i) run(10);
    ASSERT_EQ(w->sct.size(), 1u);
    w->OnStopButtonClick();
    // Checked with no time run since the click: the stop clears the effects and their nodes at
    // once, not through the delayed drop.
    EXPECT_TRUE(w->sct.empty());
    EXPECT_EQ(w->wheelEffects->getChildren().size(), 0u);
    for (int i = 0; i < 500 && w->gameState != GameState::PAYOUT; ++i) {
        run(10);
        EXPECT_TRUE(w->sct.empty());
    }
    EXPECT_EQ(w->gameState, GameState::PAYOUT);
}

TEST_F(AnticipationTest, ALoneScatterOrBonusIsDroppedAtReelFour) {
    for (const std::string reels : {".s...", "b...."}) {
        // These are the "neither" cells of rows {4, 1, 0} and {4, 0, 1}: the one effect from reel
        // 2 or reel 1 is given up, and the pause falls from 1.2 to 0.5 s.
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
    // Reels 1 and 2 count for both kinds and reel 3 for scatters, hence 3 and 2. Reel 4 adds
    // nothing, and reel 5 adds one effect of each kind, for 4 and 3.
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
    // An effect sits at the left edge of its reel, each reel being a fifth of the map's width:
    // reel 5 starts at 4/5.
    EXPECT_FLOAT_EQ(w->sct.back()->getPositionX(), 4 * w->game_map->getContentSize().width / 5);
    // A second call for reel 5 is ignored, since timecount already shows that it has acted.
    w->addAnimation(5, w->stop_time);
    EXPECT_EQ(w->sct.size(), 4u) << "reel 5 acts once";
    // A reel number past the last one ends the round and sets the three counts back to 0 for the
    // next spin.
    w->addAnimation(6, w->stop_time);
    EXPECT_EQ(w->sctcount + w->bonuscount + w->timecount, 0);
}

TEST_F(AnticipationTest, LeavingTheMachineCancelsAPendingDrop) {
    GameWnd* w = machineShowing(".s...");
    w->addAnimation(2, w->stop_time);
    // Reel 4 shows nothing after one scatter, so this call schedules the 0.6 s drop that is still
    // waiting when the window closes.
    w->addAnimation(4, w->stop_time);
    w->onCloseWnd();
    run(700);  // the drop would have fired: nothing of the window may run
    EXPECT_EQ(wnd(), nullptr);
}

}  // namespace
