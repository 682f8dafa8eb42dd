// The machine window's paylines and win presentation: the payline drawings built once per window, the
// frames of each reply's wins with the payline drawn around them, the manual and the automatic display
// cycle, and the cell animations of the winning symbols.
#include <algorithm>

#include "app/Global.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/WheelCell.h"
#include "engine/base/log.h"
#include "engine/render/draw_node.h"

namespace {

constexpr int kLineOrder = 1;    // a payline shown by the manual cycle, above the reels
constexpr int kButtonOrder = 2;  // the line buttons, above a shown payline
constexpr int kFrameOrder = 3;   // a frame group shown by the manual cycle
// Machines with a higher id get no cell animations from the methods below; their lines and frames
// are still shown.
constexpr int kLastAnimatedTheme = 1004;
// The frame colour for a win that belongs to no payline, such as a scatter win at position -1.
constexpr std::array<int, 3> kLinelessFrame{255, 234, 69};

game_util::LineParams lineParams(const PaylineRecord& line) {
    return {5, game_util::colorOf(line.line_color), game_util::colorOf(line.line_color2), 1};
}

// Given a group, the strokes are added to it and share its visibility; without one a new group is
// made. No segments leave the group as it was.
engine::NodePtr drawLine(const std::vector<std::pair<engine::Vec2, engine::Vec2>>& segments, const PaylineRecord& line,
                         engine::NodePtr group = nullptr) {
    if (!group) group = engine::Node::create<engine::Node>();
    const auto params = lineParams(line);
    for (const auto& segment : segments) group->addChild(game_util::newLine(segment, params));
    return group;
}

// The machine id's decimal digits read backwards (1003 gives 3001): its first symbol id.
int firstSymbolId(int themeid) {
    // A trailing zero is lost: 1010 gives 101. A negative id counts as 0 and gives 0.
    int reversed = 0;
    for (int n = std::max(themeid, 0); n > 0; n /= 10) reversed = reversed * 10 + n % 10;
    return reversed;
}

}  // namespace

// The frames are children of the background while their cells are measured within the reel map;
// this horizontal offset converts between the two. It is 0 while either node is missing.
float GameWnd::mapSpace() const {
    if (!game_map || !game_bg) return 0;
    return game_map->getPositionX() - game_bg->getPositionX();
}

// Fills the vertices of payline i, counted from 1, starting from the positions of the line
// buttons. On an early return vertexs keeps what it held, which is empty for createPayoutLines.
void GameWnd::initLineByBtn(int i, std::vector<engine::Vec2>& vertexs) {
    if (Buttons.empty() || !game_map || !game_bg || i < 1 || i > static_cast<int>(config_line.size())) return;
    std::vector<engine::Vec2> positions;
    for (const auto& button : Buttons) positions.push_back(button->getPosition());
    const engine::Size map = game_map->getContentSize();
    vertexs = game_util::lineVerticesByBtn(config_line[static_cast<std::size_t>(i - 1)], i, positions,
                                           static_cast<int>(config_line.size()), map.width / 5, map.height / 3,
                                           game_map->getPositionX(), game_bg->getContentSize().width);
}

// Builds a hidden drawing per payline and keeps its vertices for createWinRect. Both lists grow
// together, even for a line without vertices, so index i - 1 always belongs to payline i.
void GameWnd::createPayoutLines() {
    payoutLines.clear();
    rectlines.clear();
    if (!game_bg || !game_map) return;
    const engine::Size map = game_map->getContentSize();
    // Lines beyond this count get no drawing, so the users of both lists check a position against
    // the list's size.
    const int count = std::min(getMaxLine(), static_cast<int>(config_line.size()));
    for (int i = 1; i <= count; ++i) {
        const PaylineRecord& line = config_line[static_cast<std::size_t>(i - 1)];
        std::vector<engine::Vec2> vertexs;
        if (Buttons.empty())
            vertexs = game_util::lineVertices(line, i, map.width / 5, map.height / 3, game_map->getPositionX(),
                                              game_bg->getContentSize().width);
        else
            initLineByBtn(i, vertexs);
        // The 0 means that no frame cuts the line: it is drawn whole.
        auto group = drawLine(game_util::clippedSegments(vertexs, 0), line);
        group->setVisible(false);
        game_bg->addChild(group);
        if (!Buttons.empty()) {
            // The button and, on a 9-line machine, its right-hand twin stay above the drawn line.
            Buttons[static_cast<std::size_t>(i - 1)]->setLocalZOrder(kButtonOrder);
            if (config_line.size() == 9 && static_cast<std::size_t>(i + 9) <= Buttons.size())
                Buttons[static_cast<std::size_t>(i + 8)]->setLocalZOrder(kButtonOrder);
        }
        payoutLines.push_back(group);
        rectlines.push_back(std::move(vertexs));
    }
}

// Builds one hidden group per win, holding its cell frames and the payline around them.
// winLine_ids and winIndex run in parallel, and the shorter one ends the loop. The display cycles
// read rect_all[i] as the group of winLine_ids[i], which needs rect_all to be empty on entry,
// since this method only appends.
void GameWnd::createWinRect() {
    if (!game_bg || !game_map) return;
    const engine::Size map = game_map->getContentSize();
    const float w = map.width / 5, h = map.height / 3;
    for (std::size_t i = 0; i < winLine_ids.size() && i < winIndex.size(); ++i) {
        const int position = winLine_ids[i];
        // A position outside the configured paylines is still a valid win: it gets frames in the
        // default colour but no line.
        const bool onPayline = position >= 1 && position <= static_cast<int>(config_line.size());
        const PaylineRecord* line = onPayline ? &config_line[static_cast<std::size_t>(position - 1)] : nullptr;
        const std::vector<int>& cells = winIndex[i];

        auto group = engine::Node::create<engine::Node>();
        auto frames = engine::DrawNode::create();
        frames->setLineWidth(3);
        const engine::Color4F colour = game_util::colorOf(line ? line->line_color : kLinelessFrame);
        std::vector<game_util::LineRect> rects;
        for (int n : cells) {
            // Rows count from the top but y grows upwards, hence 3 - r. With cells of 200 x 150
            // and an offset of 40, column 2 in row 1 gives x = 240 and y = 300; the frame starts
            // at 255, 300 and measures 170 x 120.
            const int c = game_util::getColumn(n, 5), r = game_util::getLinePos(n, 5);
            const float x = static_cast<float>(c - 1) * w + mapSpace();
            const float y = static_cast<float>(3 - r) * h;
            const game_util::LineRect rect{x + 15, y, w - 30, h - 30};
            frames->drawRect({rect.left, rect.bottom}, {rect.left + rect.width, rect.bottom + rect.height}, colour);
            rects.push_back(rect);
        }
        group->addChild(frames);

        // A payline may be configured yet have no stored vertices; its win then shows frames
        // alone.
        if (line && static_cast<std::size_t>(position) <= rectlines.size()) {
            const auto& vertexs = rectlines[static_cast<std::size_t>(position - 1)];
            std::size_t k = cells.size();
            std::vector<engine::Vec2> points;
            if (game_util::paylineEntryFits(line->line_pos, cells)) {
                points = game_util::computeLineRectPoint(vertexs, rects, cells);
            } else {
                // The clipping pairs the payline's vertices with its first columns in order; any other
                // entry would draw crossing strokes, so it shows the whole payline through its frames.
                engine::logWarning("GameWnd: the win on payline " + line->line_id + " has " +
                                   std::to_string(cells.size()) +
                                   " cells that are not its first columns in order; its line is drawn whole");
                points = vertexs;
                k = 0;
            }
            // Drawing into the frame group lets one visibility switch show or hide frames and line
            // together.
            drawLine(game_util::clippedSegments(points, k), *line, group);
        }
        group->setVisible(false);
        game_bg->addChild(group);
        rect_all.push_back(group);
    }
}

// One step of the manual cycle. current / 2 picks what is shown, so each picture lasts two calls:
// with two wins, 0 and 1 show all winning lines, 2 and 3 the first win, 4 and 5 the second, and 6
// wraps to 0. Without wins the first picture simply repeats.
void GameWnd::showWinLinesLooped() {
    const int n = static_cast<int>(winLine_ids.size());
    const int k = current / 2;
    auto lineOf = [this](int position) -> engine::NodePtr {
        if (position < 1 || position > static_cast<int>(payoutLines.size())) return nullptr;
        return payoutLines[static_cast<std::size_t>(position - 1)];
    };
    if (k == 0) {
        for (int position : winLine_ids)
            if (auto drawing = lineOf(position)) {
                drawing->setVisible(true);
                drawing->setLocalZOrder(kLineOrder);
            }
    } else if (k <= n) {
        const int shown = winLine_ids[static_cast<std::size_t>(k - 1)];
        // Animations start on the first of a win's two calls, so the second does not restart them.
        const bool animate = current % 2 == 0 && themeid <= kLastAnimatedTheme;
        for (std::size_t i = 0; i < winLine_ids.size(); ++i) {
            // Wins may share a position, and all of them are shown together. Such a position
            // therefore comes up once for each of its entries.
            if (winLine_ids[i] != shown) continue;
            if (i < rect_all.size()) {
                rect_all[i]->setVisible(true);
                rect_all[i]->setLocalZOrder(kFrameOrder);
            }
            // The whole line is hidden because the frame group carries its own version, drawn
            // around the frames.
            if (auto drawing = lineOf(shown)) drawing->setVisible(false);
            if (animate && i < winIndex.size()) playSymbolAnimations(winIndex[i]);
        }
    }
    ++current;
    // current has already moved on, so this tests the next step and keeps the index k - 1 within
    // winLine_ids.
    if (current / 2 > n) current = 0;
}

// One step of the automatic cycle: the winning paylines first, then the frames of the wins at -1.
// scattertime rises with each call on an animated machine, so the scatter animation plays on the
// call that brings it to 1 and not again until it is reset.
void GameWnd::showScatterLooped() {
    if (themeid <= kLastAnimatedTheme && ++scattertime == 1)
        for (const auto& cells : scatter) playCellAnimation(cells, "scatter");
    for (std::size_t i = 0; i < winLine_ids.size(); ++i) {
        const int position = winLine_ids[i];
        if (current == 0) {
            if (position >= 1 && position <= static_cast<int>(payoutLines.size()))
                payoutLines[static_cast<std::size_t>(position - 1)]->setVisible(true);
        } else if (position == -1 && i < rect_all.size()) {
            rect_all[i]->setVisible(true);
        }
    }
    // Only 0 and 1 here; a step the manual cycle left behind counts as 1.
    current = current == 0 ? 1 : 0;
}

// Hides without removing and leaves current alone. The cycles mostly switch things on, so earlier
// frames stay visible until this runs.
void GameWnd::hideAllLines() {
    for (const auto& line : payoutLines)
        if (line) line->setVisible(false);
    for (const auto& group : rect_all)
        if (group) group->setVisible(false);
}

// Plays one named animation on each listed cell. Cells outside the wheels or the three rows are
// skipped, so a bad index costs its own animation and no more.
void GameWnd::playCellAnimation(const std::vector<int>& cells, const std::string& name) {
    for (int n : cells) {
        const int c = game_util::getColumn(n, 5), r = game_util::getLinePos(n, 5);
        if (c < 1 || c > static_cast<int>(wheels.size()) || r < 1 || r > 3) continue;
        wheels[static_cast<std::size_t>(c - 1)]->setAnim(r, name, 1);
    }
}

// Picks each cell's animation from its symbol in result. The column is checked against wheels and
// result, as both are indexed with it.
void GameWnd::playSymbolAnimations(const std::vector<int>& cells) {
    if (themeid > kLastAnimatedTheme) return;
    GameManager* mgr = dynamic_cast<GameManager*>(global().gameMgr.get());
    const SpecialSymbols special = mgr ? mgr->symbolIds : SpecialSymbols{};
    const int first = firstSymbolId(themeid);
    for (int n : cells) {
        const int c = game_util::getColumn(n, 5), r = game_util::getLinePos(n, 5);
        if (c < 1 || c > static_cast<int>(wheels.size()) || c > static_cast<int>(result.size()) || r < 1 || r > 3)
            continue;
        const int s = result[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)];
        if (s == 0) continue;  // no result named the cell
        const auto& wheel = wheels[static_cast<std::size_t>(c - 1)];
        // The symbol's place counts from the machine's first id. On machine 1003 that is 3001, so
        // symbol 3003 has place 3 and plays "score3", while 3006 has place 6 and plays no score
        // animation.
        const int place = s - first + 1;
        if (place >= 1 && place <= 5) wheel->setAnim(r, "score" + std::to_string(place), 1);
        if (s == special.wild)
            wheel->setAnim(r, "wild", 1);
        else if (s == special.bonus)
            wheel->setAnim(r, "bonus", 1);
    }
}
