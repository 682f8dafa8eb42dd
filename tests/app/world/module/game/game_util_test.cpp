// The machine's pure helpers: where a payline enters and leaves a frame, the clipped line around a
// win's frames, the payline vertices with and without line buttons, the cell arithmetic and the lookup.
#include "app/world/module/game/game_util.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using game_util::LineRect;

void expectPoints(const std::vector<Vec2>& got, const std::vector<Vec2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.01) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.01) << what << " point " << i;
    }
}

PaylineRecord payline(std::array<int, 5> cells) {
    PaylineRecord line;
    line.line_id = "line";
    line.line_pos = cells;
    return line;
}

// The frame of every case: left 100, bottom 100, right 200, top 200.
constexpr LineRect kFrame{100, 100, 100, 100};

TEST(LineRectPoint, EntersAndLeavesByTheSlopeOfEachHalf) {
    struct Case {
        const char* what;
        Vec2 p1, p2, p3;
        Vec2 entry, exit;
    };
    const Case cases[] = {
        {"level line", {0, 150}, {150, 150}, {300, 150}, {100, 150}, {200, 150}},
        {"shallow rising, through the sides", {0, 100}, {150, 175}, {250, 200}, {100, 150}, {200, 187.5f}},
        {"shallow rising, in through the bottom", {0, 0}, {150, 120}, {250, 200}, {125, 100}, {200, 160}},
        {"shallow rising, out through the top", {0, 110}, {150, 180}, {200, 220}, {100, 156.667f}, {175, 200}},
        {"shallow falling, through the sides", {0, 200}, {150, 150}, {300, 100}, {100, 166.667f}, {200, 133.333f}},
        {"shallow falling, in through the top", {0, 300}, {150, 180}, {200, 140}, {125, 200}, {200, 140}},
        {"shallow falling, out through the bottom", {0, 150}, {150, 120}, {200, 80}, {100, 130}, {175, 100}},
        {"steep falling, through top and bottom", {50, 300}, {150, 150}, {200, 75}, {116.667f, 200}, {183.333f, 100}},
        {"steep rising, through bottom and top", {100, -50}, {150, 150}, {175, 250}, {137.5f, 100}, {162.5f, 200}},
        // Slopes of exactly 1 and -1 are steep: beside the frame they fall back on the sides.
        {"slope 1 beside the frame", {0, -100}, {150, 50}, {250, 150}, {100, 0}, {200, 100}},
        {"slope -1 beside the frame", {0, 400}, {150, 250}, {250, 150}, {100, 300}, {200, 200}},
    };
    for (const Case& c : cases) {
        std::vector<Vec2> out;
        game_util::LineRectPoint(out, c.p1, c.p2, c.p3, kFrame);
        expectPoints(out, {c.entry, c.exit}, c.what);
    }
}

TEST(LineRectPoint, BoundsCompareStrictlyAndNoRectangleAddsNothing) {
    std::vector<Vec2> out;
    // A shallow entry crossing the left side exactly at the bottom goes through the bottom; a shallow
    // exit crossing the right side exactly at the top goes through the top (the same corner here).
    game_util::LineRectPoint(out, {0, 50}, {150, 125}, {250, 175}, kFrame);
    expectPoints(out, {{100, 100}, {200, 150}}, "left-bottom corner");
    out.clear();
    game_util::LineRectPoint(out, {0, 0}, {150, 175}, {170, 225}, kFrame);
    // Steep exit crossing the top at x 160 (inside); steep entry: x' = 150 - 75/(7/6) = 85.7, beside,
    // so through the left side.
    expectPoints(out, {{100, 116.667f}, {160, 200}}, "steep entry beside the frame");
    out.clear();
    // A vertical line through the frame crosses its bottom; one beside it has no crossing and keeps
    // the column's vertex.
    game_util::LineRectPoint(out, {150, 0}, {150, 150}, {300, 150}, kFrame);
    expectPoints(out, {{150, 100}, {200, 150}}, "vertical, through the frame");
    out.clear();
    game_util::LineRectPoint(out, {90, 0}, {90, 150}, {300, 150}, kFrame);
    expectPoints(out, {{90, 150}, {200, 150}}, "vertical, beside the frame");
    out.clear();
    game_util::LineRectPoint(out, {0, 0}, {1, 1}, {2, 2}, std::nullopt);
    EXPECT_TRUE(out.empty());
}

// A level payline through row 2 (height 150) and its frames on cells 6, 7 and 8.
struct LevelWin {
    std::vector<Vec2> vertices{{0, 150}, {50, 150}, {150, 150}, {250, 150}, {350, 150}, {450, 150}, {600, 150}};
    std::vector<LineRect> frames{{15, 100, 70, 70}, {115, 100, 70, 70}, {215, 100, 70, 70}};
};

TEST(ComputeLineRectPoint, LeavesTheFramesOutAndPairsTheirPoints) {
    LevelWin win;
    const auto points = game_util::computeLineRectPoint(win.vertices, win.frames, {6, 7, 8});
    expectPoints(points,
                 {{0, 150}, {15, 150}, {85, 150}, {115, 150}, {185, 150}, {215, 150}, {285, 150}, {350, 150},
                  {450, 150}, {600, 150}},
                 "three cells");
    const auto segments = game_util::clippedSegments(points, 3);
    std::vector<float> ends;
    for (const auto& [a, b] : segments) {
        ends.push_back(a.x);
        ends.push_back(b.x);
    }
    EXPECT_EQ(ends, (std::vector<float>{0, 15, 85, 115, 185, 215, 285, 350, 350, 450, 450, 600}));

    // Without cells: the whole payline, drawn as six segments.
    const auto whole = game_util::computeLineRectPoint(win.vertices, {}, {});
    expectPoints(whole, win.vertices, "no cells");
    EXPECT_EQ(game_util::clippedSegments(whole, 0).size(), 6u);
}

TEST(ComputeLineRectPoint, EntriesItCannotPairGiveTheWholePayline) {
    LevelWin win;
    std::vector<LineRect> six(6, LineRect{15, 100, 70, 70});
    expectPoints(game_util::computeLineRectPoint(win.vertices, six, {6, 7, 8, 9, 10, 6}), win.vertices, "six cells");
    expectPoints(game_util::computeLineRectPoint(win.vertices, win.frames, {7, 6}), win.vertices, "out of order");
    expectPoints(game_util::computeLineRectPoint(win.vertices, win.frames, {7, 8}), win.vertices, "from column 2");

    const std::array<int, 5> row2{6, 7, 8, 9, 10};
    EXPECT_TRUE(game_util::paylineEntryFits(row2, {6, 7, 8}));
    EXPECT_TRUE(game_util::paylineEntryFits(row2, {}));
    EXPECT_FALSE(game_util::paylineEntryFits(row2, {6, 2, 8})) << "a cell off the payline";
    EXPECT_FALSE(game_util::paylineEntryFits(row2, {7, 6}));
    EXPECT_FALSE(game_util::paylineEntryFits(row2, {6, 7, 8, 9, 10, 6}));
}

TEST(PaylineVertices, OffsetsRepeatEveryTenPaylines) {
    EXPECT_EQ(game_util::lineOffset(1), 40);
    EXPECT_EQ(game_util::lineOffset(11), 40);
    EXPECT_EQ(game_util::lineOffset(6), 0);
    EXPECT_EQ(game_util::lineOffset(16), 0);
    EXPECT_EQ(game_util::lineOffset(10), -32);
}

TEST(PaylineVertices, WithoutButtonsTheyRunFromEdgeToEdgeThroughTheRows) {
    // Rows 1, 2, 3, 2, 1 as payline 6 (no offset), cell 100 by 100, reels from x 50, background 600 wide.
    const auto v = game_util::lineVertices(payline({1, 7, 13, 9, 5}), 6, 100, 100, 50, 600);
    expectPoints(v, {{0, 250}, {50, 250}, {150, 150}, {250, 50}, {350, 150}, {450, 250}, {600, 250}}, "no buttons");
    const auto up = game_util::lineVertices(payline({6, 7, 8, 9, 10}), 1, 100, 100, 50, 600);
    EXPECT_FLOAT_EQ(up[3].y, 190) << "payline 1 runs 40 higher";
}

TEST(PaylineVertices, FromTheButtonsTheyLeaveLevelAndReachTheTwin) {
    // 9 paylines, 18 buttons: 1 to 9 on the left at x 10, their twins 10 to 18 on the right at x 700.
    std::vector<Vec2> buttons;
    for (int i = 0; i < 9; ++i) buttons.push_back({10, 300.0f - 10 * i});
    for (int i = 0; i < 9; ++i) buttons.push_back({700, 100.0f + 5 * i});
    // Rows 1, 2, 3, 2, 1 as payline 1 (offset 40): column 1 at its button, 2 to 4 at their rows, 5 and
    // the right end at button 10's height; the columns from s = mapX - L = 40.
    const auto v = game_util::lineVerticesByBtn(payline({1, 7, 13, 9, 5}), 1, buttons, 9, 100, 100, 50, 600);
    expectPoints(v, {{10, 300}, {40, 300}, {140, 190}, {240, 90}, {340, 190}, {440, 100}, {610, 100}}, "V shape");
    // One row from a left button: wholly at the button's height.
    const auto level = game_util::lineVerticesByBtn(payline({6, 7, 8, 9, 10}), 2, buttons, 9, 100, 100, 50, 600);
    for (const Vec2& p : level) EXPECT_FLOAT_EQ(p.y, 290);
    // Runs at both ends: rows 1, 1, 2, 3, 3 keep the button for two columns and the twin for two.
    const auto runs = game_util::lineVerticesByBtn(payline({1, 2, 8, 14, 15}), 3, buttons, 9, 100, 100, 50, 600);
    expectPoints(runs, {{10, 280}, {40, 280}, {140, 280}, {240, 174}, {340, 110}, {440, 110}, {610, 110}}, "runs");
    // Another table size has no twin: the trailing run lies at height 0.
    const auto noTwin = game_util::lineVerticesByBtn(payline({1, 7, 13, 9, 5}), 1, buttons, 10, 100, 100, 50, 600);
    EXPECT_FLOAT_EQ(noTwin[5].y, 0);
}

TEST(PaylineVertices, ARightSideButtonsColumnsLieHalfACellHigher) {
    const std::vector<Vec2> buttons{{10, 300}, {10, 250}, {700, 200}};
    const auto v = game_util::lineVerticesByBtn(payline({11, 12, 13, 14, 15}), 3, buttons, 3, 100, 100, 50, 600);
    // Row 3 with offset 24: (4 - 3) x 100 + 24, where the other rules give (3.5 - 3) x 100 + 24.
    expectPoints(v, {{10, 124}, {40, 124}, {140, 124}, {240, 124}, {340, 124}, {440, 200}, {610, 200}}, "right");
}

TEST(GameUtil, CellArithmeticAndPaylineLookup) {
    struct Cell {
        int index, row, column;
    };
    for (const Cell c : {Cell{1, 1, 1}, Cell{5, 1, 5}, Cell{7, 2, 2}, Cell{10, 2, 5}, Cell{15, 3, 5}}) {
        EXPECT_EQ(game_util::getLinePos(c.index, 5), c.row) << c.index;
        EXPECT_EQ(game_util::getColumn(c.index, 5), c.column) << c.index;
    }
    std::vector<PaylineRecord> table(3);
    table[0].line_id = "a";
    table[1].line_id = "b";
    table[2].line_id = "b";
    EXPECT_EQ(game_util::getLineByKey(table, "b"), 2) << "the first record with the key";
    EXPECT_EQ(game_util::getLineByKey(table, "z"), std::nullopt);
    EXPECT_EQ(game_util::getLineByKey(table, 2), std::nullopt) << "a number is not a text key";
}

TEST(GameUtil, NewLineDrawsTwoStrokesFiveApart) {
    const auto plain = game_util::newLine({{0, 0}, {10, 0}});
    EXPECT_EQ(plain->shapeCount(), 2u);
    const auto c = game_util::colorOf({255, 0, 51});
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 1);
}

}  // namespace
