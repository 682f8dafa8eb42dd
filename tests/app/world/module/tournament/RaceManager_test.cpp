// The tournament manager on a running lobby scene with a recording network: its windows and job, the
// tournament lobby's list, countdown, machine strips and tabs, the win popup, the details popup and
// the list reply. Screenshots of a strip open, the win popup and the details popup.
#include "app/world/module/tournament/RaceManager.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/LoadingScene.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/main_ui/TopWnd.h"
#include "app/world/module/main_ui/main_ui_fixture.h"
#include "app/world/module/tournament/RaceGameUI.h"
#include "app/world/module/tournament/RaceLobbyWnd.h"
#include "app/world/module/tournament/RaceMoreWnd.h"
#include "app/world/module/tournament/RaceWinWnd.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/screenshot.h"

namespace {

using nlohmann::json;

// Helpers work on the live node tree by control name, and the lobby's recorded calls start empty
// in each test. The fixtures further down change only the developer switch or add a game manager.
class RaceTest : public testing_support::LobbyTest {
protected:
    static constexpr int kWidth = 1024, kHeight = 768;

    void SetUp() override {
        // Set before the scene is built, and the same size as the offscreen target in capture, so
        // layout and screenshot agree.
        director().screen().frameSize = {kWidth, kHeight};
        LobbyTest::SetUp();
        manager = std::make_shared<RaceManager>();
        // The manager and the developer switch must both be in place before runLobby, because the
        // switch opens its window while the lobby arrives.
        global().raceMgr = manager;
        installFakes();
        global().config.set("dev_open_window", devWindow());
        makeController();
        runLobby();
        // Drops what the arrival itself recorded, so tests can expect exact counts such as one
        // "screen:refresh".
        lobby.calls.clear();
    }
    // The developer switch's window for this fixture.
    virtual std::string devWindow() const { return ""; }
    void TearDown() override {
        // The director must forget the renderer before the target that owns it is destroyed.
        director().setRenderer(nullptr);
        target.reset();
        LobbyTest::TearDown();
    }
    // Moves the test clock and the main loop by the same amount: 40 frames at the default 33 ms
    // are 1.32 s, 35 frames at 100 ms are 3.5 s.
    void frames(int count, int ms = 33) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMillis(ms);
            director().mainLoop(static_cast<float>(ms) / 1000.0f);
        }
    }
    // Goes through a touch at the middle of the node's box, so it also tests that the control can
    // be reached there, unlike a direct call to the window's method.
    void release(const engine::NodePtr& node) {
        ASSERT_TRUE(node);
        const engine::Rect box = node->getWorldBoundingBox();
        tapAt(box.midX(), box.midY());
    }
    template <class T = engine::Node>
    std::shared_ptr<T> control(const engine::NodePtr& root, const std::string& name) {
        // Null when the root is null, the name is absent or the node has another type; lines that
        // use the result at once rely on the control being there.
        return root ? std::dynamic_pointer_cast<T>(root->findChildRecursive(name)) : nullptr;
    }
    std::string text(const engine::NodePtr& root, const std::string& name) {
        auto label = control<engine::ui::Text>(root, name);
        return label ? label->getString() : std::string("(none)");
    }
    std::string clockOf(const engine::NodePtr& row) {
        auto image = control<engine::ui::ImageView>(row, "Image_time");
        return image ? image->getTextureName() : std::string("(none)");
    }
    int count(const std::string& call) {
        return static_cast<int>(std::count(lobby.calls.begin(), lobby.calls.end(), call));
    }
    std::shared_ptr<TopWnd> topBar() { return std::dynamic_pointer_cast<TopWnd>(controller->m_topwnd()); }
    std::shared_ptr<RaceLobbyWnd> openLobby() {
        popwnd().open(WND_NAME::RACELOBBYWND);
        return manager->m_racelobbywnd();
    }
    // The row inside the container of race `id`.
    engine::NodePtr row(RaceLobbyWnd& wnd, std::int64_t id) {
        // Two levels share the race id: the list's holder found by rowOf, and the row inside it,
        // which carries the id as its tag.
        auto container = wnd.rowOf(id);
        return container ? container->getChildByTag(static_cast<int>(id)) : nullptr;
    }
    // The texts of the list's title rows and the ids of its races, top to bottom.
    std::vector<std::string> listOrder(RaceLobbyWnd& wnd) {
        std::vector<std::pair<float, std::string>> items;
        for (const auto& child : wnd.raceList()->getInnerContainer().getChildren()) {
            const std::string title = text(child, "Text_1");
            // A race row has no Text_1, so its holder's tag, the race id, stands in for a title.
            items.emplace_back(child->getPositionY(), title != "(none)" ? title : std::to_string(child->getTag()));
        }
        // y grows upwards, so the largest y is the top of the list.
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> order;
        for (const auto& [y, what] : items) order.push_back(what);
        return order;
    }
    void capture(const std::string& name) {
        // Made at the first capture and kept for later ones in the same test.
        if (!target) target = std::make_unique<engine::OffscreenTarget>(kWidth, kHeight);
        ASSERT_TRUE(target->valid());
        director().setRenderer(&target->renderer());
        director().drawFrame();
        director().setRenderer(nullptr);
        testing_support::writeScreenshot(target->renderer().readFrame(), name);
    }

    std::shared_ptr<RaceManager> manager;
    std::unique_ptr<engine::OffscreenTarget> target;
};

// Where things are drawn, in design space: every draw's rectangle as asked for (`asked`) and the
// part of it the clips in force let through (`shown`), so a test sees what a subtree really puts on
// the screen, clipping panels included.
class DrawRecorder final : public engine::Renderer {
public:
    // Both keep draw order. A draw that is clipped away completely appears in `asked` only, so
    // indices in the two lists need not match.
    std::vector<engine::Rect> asked, shown;

    void beginFrame() override {}
    void endFrame() override {}
    void drawTexture(const engine::Texture&, const engine::TextureRegion&, const engine::Rect& dest,
                     const engine::AffineTransform& transform, engine::Color4B) override {
        add(transform.applyToRect(dest));
    }
    void drawTriangles(const engine::Texture*, const engine::Vertex* vertices, size_t count,
                       const engine::AffineTransform& transform) override {
        // Protects the read of the first vertex below.
        if (count == 0) return;
        // Records the box around the transformed vertices, not the shape: a triangle on (0,0),
        // (10,0), (0,10) counts as the whole 10 by 10 square.
        engine::Vec2 low = transform.apply(vertices[0].position), high = low;
        for (size_t i = 1; i < count; ++i) {
            const engine::Vec2 p = transform.apply(vertices[i].position);
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
        add({low.x, low.y, high.x - low.x, high.y - low.y});
    }
    void fillRect(const engine::Rect& rect, const engine::AffineTransform& transform, engine::Color4B) override {
        add(transform.applyToRect(rect));
    }
    void pushClip(const engine::Rect& rect, const engine::AffineTransform& transform, bool inverted) override {
        // Each stacked entry is already cut by the ones outside it, so the last entry alone is the
        // clip in force, and popping it brings the outer one back.
        const engine::Rect outer = clips_.empty() ? kEverywhere : clips_.back();
        // An inverted clip pushes the outer area unchanged. Draws in its hole therefore still
        // count as shown, but the push keeps pushes and pops paired.
        clips_.push_back(inverted ? outer : cut(outer, transform.applyToRect(rect)));
    }
    void popClip() override {
        if (!clips_.empty()) clips_.pop_back();
    }

    // The smallest rectangle around what was shown; none when nothing was.
    std::optional<engine::Rect> shownExtent() const {
        // Starts empty and not as a zero rectangle, which would stretch the result to the origin.
        std::optional<engine::Rect> extent;
        for (const auto& r : shown) {
            if (!extent) {
                extent = r;
                continue;
            }
            const float x0 = std::min(extent->minX(), r.minX()), y0 = std::min(extent->minY(), r.minY());
            extent = engine::Rect(x0, y0, std::max(extent->maxX(), r.maxX()) - x0, std::max(extent->maxY(), r.maxY()) - y0);
        }
        return extent;
    }

private:
    // Stands for "no clip", so the first clip pushed is cut against it like any other.
    static constexpr engine::Rect kEverywhere{-1e9f, -1e9f, 2e9f, 2e9f};
    static engine::Rect cut(const engine::Rect& a, const engine::Rect& b) {
        const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
        // Rectangles that do not meet get size 0 and not a negative one: spans 0 to 10 and 20 to
        // 30 give x0 = 20 and a width of -10, raised to 0.
        return {x0, y0, std::max(0.0f, std::min(a.maxX(), b.maxX()) - x0), std::max(0.0f, std::min(a.maxY(), b.maxY()) - y0)};
    }
    void add(const engine::Rect& r) {
        asked.push_back(r);
        const engine::Rect part = clips_.empty() ? r : cut(clips_.back(), r);
        // Touching along an edge leaves a width or height of 0 and counts as not shown.
        if (part.size.width > 0 && part.size.height > 0) shown.push_back(part);
    }
    std::vector<engine::Rect> clips_;
};

// Rank 0 is a race the player has not entered; a rank above 0 puts it under "My Tournament:". The
// gold is 0x64, so 100.
json race(int id, int rank, int time = 100, int count = 10) {
    return {{"id", id}, {"rank", rank}, {"gold", "0x0000000000000064"}, {"time", time}, {"count", count}};
}

// ---- the manager ----

TEST_F(RaceTest, TwoOpensGiveOneWindowUnderTheTopBarInTournamentModeAndTheJobStarts) {
    EXPECT_FALSE(manager->jobRunning());
    auto first = openLobby();
    ASSERT_TRUE(first);
    // The second open goes to the manager directly and must hand back the window that is already
    // there.
    EXPECT_EQ(manager->_openRaceLobbyWnd(), first);
    EXPECT_EQ(first->getParent(), layer(WND_LAYER).get());
    EXPECT_TRUE(manager->jobRunning());
    ASSERT_TRUE(topBar());
    EXPECT_TRUE(topBar()->enterRace.value_or(false));

    // The top bar's lobby button in tournament mode closes it: the bar back, the lobby refreshed.
    const int bottoms = count("bottom:new");
    manager->closeRaceLobby();
    EXPECT_FALSE(manager->m_racelobbywnd());
    EXPECT_FALSE(topBar()->enterRace.value_or(false));
    EXPECT_EQ(count("screen:refresh"), 1);
    // Accepts the bottom bar's return in either form, a newly recorded "bottom:new" or a bar held
    // by the controller. With 0 calls before and none after, a held bar gives 0 + 1, which is
    // enough.
    EXPECT_GE(count("bottom:new") + (controller->m_mainUIBottom() ? 1 : 0), bottoms + 1);
    EXPECT_TRUE(manager->jobRunning()) << "the job stays for the life of the manager";
}

TEST_F(RaceTest, ClosingTheWinPopupWithNoneOpenStillRefreshesTheLobby) {
    manager->_closeRaceWinWnd();
    manager->_closeRaceLobbyWnd();
    // One refresh from each close call, though neither had a window to close.
    EXPECT_EQ(count("screen:refresh"), 2);
}

TEST_F(RaceTest, WithBothOpenOnlyTheLobbyTicks) {
    auto wnd = openLobby();
    popwnd().open(WND_NAME::RACEWINWND);
    auto win = manager->m_racewinwnd();
    ASSERT_TRUE(wnd && win);
    const std::int64_t before = wnd->info().front().time;
    // Three whole ticks fit into 3.5 s. The lobby takes all three, and the popup's own count stays
    // at 0, so it cannot time out while the lobby is open.
    frames(35, 100);  // 3.5 s
    EXPECT_EQ(wnd->info().front().time, before - 3);
    EXPECT_EQ(win->shownSeconds(), 0);
}

// ---- the win popup ----

TEST_F(RaceTest, TheWinPopupShowsItsTextsIgnoresTheBackdropAndClosesOnItsSeventhTick) {
    popwnd().open(WND_NAME::RACEWINWND);
    auto win = manager->m_racewinwnd();
    ASSERT_TRUE(win);
    EXPECT_EQ(text(win->csb, "Text_rank"), "#2");
    EXPECT_EQ(text(win->csb, "Text_prize"), "9999M");
    capture("tournament_win_popup");
    tapAt(5, 5);
    EXPECT_TRUE(manager->m_racewinwnd()) << "a release on the backdrop does not close it";
    // The manager is ticked by hand, so no frames run in between: calls 1 to 6 leave the popup
    // open and the one at 7000 closes it.
    for (int tick = 1; tick <= 6; ++tick) manager->onUpdate(1, 1000 * tick);
    EXPECT_TRUE(manager->m_racewinwnd());
    manager->onUpdate(1, 7000);
    EXPECT_FALSE(manager->m_racewinwnd());
    EXPECT_GE(count("screen:refresh"), 1);
}

TEST_F(RaceTest, TheWinPopupOverTheLobbyLeavesTournamentModeClosesTheLobbyAndBringsBackTheBottomBar) {
    openLobby();
    popwnd().open(WND_NAME::RACEWINWND);
    auto win = manager->m_racewinwnd();
    ASSERT_TRUE(win);
    release(control(win->csb, "Button_1"));
    EXPECT_FALSE(manager->m_racewinwnd());
    EXPECT_FALSE(manager->m_racelobbywnd());
    EXPECT_FALSE(topBar()->enterRace.value_or(false));
    // One refresh comes from closing the popup and one from closing the lobby behind it.
    EXPECT_EQ(count("screen:refresh"), 2);
    EXPECT_TRUE(controller->m_mainUIBottom());
}

// ---- the tournament lobby ----

TEST_F(RaceTest, TheSamplesShowInTwoSectionsWithTheirPrizesPlacesAndCountdowns) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    // Entered races come first, then the others, each section under its own title.
    EXPECT_EQ(listOrder(*wnd), (std::vector<std::string>{"My Tournament:", "2", "4", "1", "Tournament:", "3", "5"}));
    const float H = wnd->raceList()->getInnerContainerSize().height, R = wnd->rowHeight();
    // Five rows and two titles of 100 each.
    EXPECT_FLOAT_EQ(H, 5 * R + 200);
    // A row's y is its lower edge: below the top come the title's 100 and then one row height.
    EXPECT_FLOAT_EQ(wnd->rowOf(2)->getPositionY(), H - 100 - R);
    EXPECT_FLOAT_EQ(wnd->rowOf(1)->getPositionY(), H - 100 - 3 * R);
    // The first section takes 100 + 3R, then the second title and one row follow. Race 5 is one
    // row lower, at H - 200 - 5R, which is exactly 0, the bottom of the content.
    EXPECT_FLOAT_EQ(wnd->rowOf(3)->getPositionY(), H - 100 - R - (100 + 3 * R));
    // 2^60 + 5 up to 2^60 + 9. A double cannot tell these neighbours apart, so distinct texts
    // prove that the amounts stay 64-bit integers up to the label.
    const char* prizes[] = {"1,152,921,504,606,846,981", "1,152,921,504,606,846,982", "1,152,921,504,606,846,983",
                            "1,152,921,504,606,846,984", "1,152,921,504,606,846,985"};
    // 400, 300, 200, 100 and 1300 seconds.
    const char* times[] = {"00:06:40", "00:05:00", "00:03:20", "00:01:40", "00:21:40"};
    for (int id = 1; id <= 5; ++id) {
        auto r = row(*wnd, id);
        ASSERT_TRUE(r) << id;
        EXPECT_EQ(text(r, "Text_bonus"), prizes[id - 1]);
        EXPECT_EQ(text(r, "Text_time"), times[id - 1]);
    }
    // An entered race shows the player's place and the total and hides the player count; one not
    // entered does the reverse, as race 3 shows.
    EXPECT_EQ(text(row(*wnd, 2), "Text_rank"), "21");
    EXPECT_EQ(text(row(*wnd, 2), "Text_total"), "50");
    EXPECT_FALSE(control(row(*wnd, 2), "Text_player")->isVisible());
    EXPECT_EQ(text(row(*wnd, 3), "Text_player"), "50");
    EXPECT_FALSE(control(row(*wnd, 3), "Text_rank")->isVisible());
    // Race 1 has 400 of its 1000 s left, 40 %, which is above the 30 % where yellow begins.
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_green.png");
    EXPECT_EQ(clockOf(row(*wnd, 2)), "race_time_yellow.png");
    EXPECT_EQ(clockOf(row(*wnd, 3)), "race_time_red.png");
}

TEST_F(RaceTest, OneSectionListsHangFromTheTopAndASecondReloadReplacesTheRows) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    const float V = wnd->raceList()->getContentSize().height, R = wnd->rowHeight();
    wnd->raceLobbyReload(json::array({race(7, 0), race(8, 0)}));
    EXPECT_EQ(listOrder(*wnd), (std::vector<std::string>{"Tournament:", "7", "8"}));
    // The content is never lower than the view. Rows are placed down from its top, so a short list
    // leaves its gap at the bottom.
    EXPECT_FLOAT_EQ(wnd->raceList()->getInnerContainerSize().height, std::max(V, 2 * R + 100));
    EXPECT_FALSE(wnd->rowOf(1)) << "the sample rows are gone";
    wnd->raceLobbyReload(json::array({race(7, 1), race(8, 5), race(9, 5)}));
    // Entered races run from the highest rank number down, so 5 comes before 1, and the two at
    // rank 5 keep the order they were sent in.
    EXPECT_EQ(listOrder(*wnd), (std::vector<std::string>{"My Tournament:", "8", "9", "7"}));
    const float H = wnd->raceList()->getInnerContainerSize().height;
    EXPECT_FLOAT_EQ(wnd->rowOf(8)->getPositionY(), H - 100 - R);

    // Nothing readable changes nothing.
    wnd->raceLobbyReload(json::array());
    wnd->raceLobbyReload(json());
    wnd->raceLobbyReload(json::array({{{"id", "x"}}}));
    // An empty array, a null value and an array with no readable record all leave the three races
    // of the last good reload.
    EXPECT_EQ(wnd->info().size(), 3u);
}

TEST_F(RaceTest, TheTickTakesTheColourBeforeCountingDownAndStopsAtZero) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    // Race 1 lasts 1000 s: at 300 s left it is still green, at 299 s yellow.
    wnd->raceLobbyReload(json::array({race(1, 0, 301), race(2, 0, 1)}));
    // One call is one second whatever its argument: 301 becomes 300.
    wnd->updateFrame(0);
    EXPECT_EQ(text(row(*wnd, 1), "Text_time"), "00:05:00");
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_green.png");
    wnd->updateFrame(0);
    EXPECT_EQ(text(row(*wnd, 1), "Text_time"), "00:04:59");
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_green.png") << "300 s left before the tick";
    // This tick starts from 299, so the clock turns yellow while the countdown goes on to 298.
    wnd->updateFrame(0);
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_yellow.png");
    EXPECT_EQ(text(row(*wnd, 2), "Text_time"), "00:00:00");
    // Race 2 reached 0 at the first tick, and two more ticks did not take it below.
    EXPECT_EQ(wnd->info()[1].time, 0);
    EXPECT_TRUE(wnd->rowOf(2)) << "a race at 0 stays";
}

// Rows far below the visible part are laid out again only when they scroll near: what is drawn is
// always the current countdown and the clock of the last tick.
TEST_F(RaceTest, ARowFarFromViewShowsTheCurrentCountdownOnceItScrollsNear) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    // Eleven races the table lacks, then race 1 (1000 s long) at the bottom of the list.
    json list = json::array();
    for (int id = 6; id <= 16; ++id) list.push_back(race(id, 0, 100));
    list.push_back(race(1, 0, 301));
    wnd->raceLobbyReload(list);
    // The data of all rows counts down, 100 to 97 and 301 to 298, but only rows near the view have
    // their labels rewritten.
    for (int tick = 0; tick < 3; ++tick) wnd->updateFrame(0);
    EXPECT_EQ(text(row(*wnd, 6), "Text_time"), "00:01:37") << "a row in view follows each tick";
    EXPECT_EQ(text(row(*wnd, 1), "Text_time"), "00:05:01") << "the last row waits";
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_green.png");
    // Scrolling alone brings the row up to date, with no tick in between: 298 s is 00:04:58, and
    // the clock comes from the 299 before the last tick.
    wnd->raceList()->jumpToBottom();
    EXPECT_EQ(text(row(*wnd, 1), "Text_time"), "00:04:58");
    EXPECT_EQ(clockOf(row(*wnd, 1)), "race_time_yellow.png") << "299 s left before the last tick";
    // A fourth tick: race 1 goes to 297 and is in view, while race 6 goes to 96 and keeps its old
    // label until the list jumps back to the top.
    wnd->updateFrame(0);
    EXPECT_EQ(text(row(*wnd, 1), "Text_time"), "00:04:57");
    EXPECT_EQ(text(row(*wnd, 6), "Text_time"), "00:01:37") << "now the top row waits";
    wnd->raceList()->jumpToTop();
    EXPECT_EQ(text(row(*wnd, 6), "Text_time"), "00:01:36");
}

TEST_F(RaceTest, TheFourMachineStripSlidesOpenAndShutBackToWhereItBegan) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    auto r = row(*wnd, 1);  // four machines
    auto arrow = control(r, "Button_move");
    auto strip = control(r, "Panel_1");
    ASSERT_TRUE(arrow && strip);
    // Four machines with one icon showing leave three behind the badge.
    EXPECT_EQ(text(r, "Text_num"), "+3");
    EXPECT_EQ(strip->getChildren().size(), 4u);
    const float x0 = arrow->getPositionX();
    wnd->moveButton(r, 4);
    EXPECT_FALSE(control(r, "num_border")->isVisible());
    EXPECT_TRUE(control(r, "arrow_left")->isVisible());
    wnd->moveButton(r, 4);  // ignored while the slide runs
    // 1.32 s, enough for the slide to finish. A call made earlier would be ignored, as the one
    // above is, and the strip would not shut again.
    frames(40);
    // The arrow moves by 630 while the strip widens by 540, from 430 to 970, so neither distance
    // can be derived from the other.
    EXPECT_FLOAT_EQ(arrow->getPositionX(), x0 + 630);
    EXPECT_FLOAT_EQ(strip->getContentSize().width, 970);
    for (const auto& icon : strip->getChildren()) EXPECT_TRUE(icon->isVisible());
    capture("tournament_strip_open");
    wnd->moveButton(r, 4);
    frames(40);
    EXPECT_FLOAT_EQ(arrow->getPositionX(), x0);
    EXPECT_FLOAT_EQ(strip->getContentSize().width, 430);
    EXPECT_TRUE(control(r, "num_border")->isVisible());
    // Shut, the strip keeps its first icon and hides the others instead of removing them.
    EXPECT_TRUE(strip->getChildren()[0]->isVisible());
    EXPECT_FALSE(strip->getChildren()[1]->isVisible());

    // One machine (race 2) and none (race 3): nothing to slide.
    EXPECT_FALSE(control(row(*wnd, 2), "Button_move")->isVisible());
    EXPECT_FALSE(control(row(*wnd, 3), "Button_move")->isVisible());
    EXPECT_EQ(control(row(*wnd, 3), "Panel_1")->getChildren().size(), 0u);
}

// The list skips the rows out of view by their holders' boxes, so a holder must cover everything its
// row shows: the slices to both screen edges, the badges, the prize, and the strip slid open.
TEST_F(RaceTest, EachRowHolderIsExactlyWhatItsRowDrawsWithTheStripShutOrOpen) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    auto list = wnd->raceList();
    const engine::Rect view = list->getWorldBoundingBox();
    engine::DrawState inner;
    // A node visited on its own lacks its parents' transform. Starting from the inner container's
    // puts the draws in the same space as the world boxes compared below.
    inner.transform = list->getInnerContainer().nodeToWorldTransform();
    auto drawnBy = [&](const engine::NodePtr& node) {
        DrawRecorder recorder;
        // The visit starts below the list, so the list's own clip is not applied and rows outside
        // the view are measured whole. Clips inside the row, such as the strip's panel, still
        // count.
        node->visit(recorder, inner);
        return recorder.shownExtent();
    };
    auto expectHolderFits = [&](std::int64_t id, const char* when) {
        auto holder = wnd->rowOf(id);
        ASSERT_TRUE(holder) << id;
        const auto drawn = drawnBy(holder);
        ASSERT_TRUE(drawn) << id << " " << when;
        const engine::Rect box = holder->getWorldBoundingBox();
        // Vertically the drawing must meet both edges of the holder within half a unit.
        // Horizontally it only has to stay inside.
        EXPECT_NEAR(drawn->minY(), box.minY(), 0.5) << id << " " << when;
        EXPECT_NEAR(drawn->maxY(), box.maxY(), 0.5) << id << " " << when;
        EXPECT_GE(drawn->minX(), box.minX() - 0.5) << id << " " << when;
        EXPECT_LE(drawn->maxX(), box.maxX() + 0.5) << id << " " << when;
        EXPECT_NEAR(box.minX(), view.minX(), 0.5) << "the holder spans the list's width";
        EXPECT_NEAR(box.maxX(), view.maxX(), 0.5);
    };
    // Race 1: four machines and a badge; 2: one machine, entered; 3: none; 5: the widest countdown.
    for (std::int64_t id : {1, 2, 3, 4, 5}) expectHolderFits(id, "shut");
    // The open strip is the widest state of a row, so the same holder is measured again once the
    // slide has ended.
    wnd->moveButton(row(*wnd, 1), 4);
    frames(40);
    ASSERT_FLOAT_EQ(control(row(*wnd, 1), "Panel_1")->getContentSize().width, 970);
    expectHolderFits(1, "open");
    // The section titles are laid out at the list's width already: what they draw stays in their height.
    for (const auto& child : list->getInnerContainer().getChildren()) {
        // Race rows have no Text_1 and were measured above.
        if (text(child, "Text_1") == "(none)") continue;
        const auto drawn = drawnBy(child);
        ASSERT_TRUE(drawn);
        EXPECT_GE(drawn->minY(), child->getWorldBoundingBox().minY() - 0.5);
        EXPECT_LE(drawn->maxY(), child->getWorldBoundingBox().maxY() + 0.5);
    }
}

TEST_F(RaceTest, ARowSkippedFarBelowTheViewIsDrawnAndTouchableOnceScrolledIn) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    // Eleven rows push race 1 far below the view.
    json list = json::array();
    for (int id = 6; id <= 16; ++id) list.push_back(race(id, 0, 100));
    list.push_back(race(1, 0, 301));  // four machines, at the bottom
    wnd->raceLobbyReload(list);
    // Draws meant for the holder's place, clipped or not: none at all while the list skips it.
    auto drawsInto = [&](std::int64_t id) {
        DrawRecorder recorder;
        // Records one whole frame through the director, so the list's skipping takes part, unlike
        // a direct visit to the holder. The recorder is local and must be taken out again before
        // it goes away.
        director().setRenderer(&recorder);
        director().drawFrame();
        director().setRenderer(nullptr);
        const engine::Rect box = wnd->rowOf(id)->getWorldBoundingBox();
        return std::count_if(recorder.asked.begin(), recorder.asked.end(), [&](const engine::Rect& r) {
            // A draw counts by its centre, so a neighbour that merely overlaps the edge of the box
            // is not counted.
            return box.containsPoint({r.midX(), r.midY()});
        });
    };
    EXPECT_EQ(drawsInto(1), 0);
    EXPECT_GT(drawsInto(6), 0);
    wnd->raceList()->jumpToBottom();
    EXPECT_GT(drawsInto(1), 0);
    EXPECT_EQ(drawsInto(6), 0);
    // A real touch and not a call to moveButton: a row that was skipped must be found by touch
    // again after the jump.
    release(control(row(*wnd, 1), "Button_move"));
    EXPECT_TRUE(control(row(*wnd, 1), "arrow_left")->isVisible()) << "the arrow took the touch: the strip opens";
}

TEST_F(RaceTest, TheTabsSwitchPanels) {
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    auto tour = control<engine::ui::Button>(wnd->csb, "Button_tournament");
    auto history = control<engine::ui::Button>(wnd->csb, "Button_history");
    // Here the selected tab is the one that is not bright, the opposite of the details popup's
    // tabs.
    EXPECT_FALSE(tour->isBright());
    EXPECT_TRUE(history->isBright());
    EXPECT_TRUE(wnd->raceList()->isVisible());
    EXPECT_FALSE(control(wnd->csb, "Panel_history")->isVisible());
    release(history);
    EXPECT_FALSE(history->isBright());
    EXPECT_TRUE(tour->isBright());
    EXPECT_TRUE(control(wnd->csb, "Panel_history")->isVisible());
    EXPECT_FALSE(wnd->raceList()->isVisible());
    // The info page hides the history panel too, so one panel shows at a time.
    release(control(wnd->csb, "Button_info"));
    EXPECT_TRUE(control(wnd->csb, "PageView_info")->isVisible());
    EXPECT_FALSE(control(wnd->csb, "Panel_history")->isVisible());
    release(tour);
    EXPECT_TRUE(control(wnd->csb, "Panel_tour")->isVisible());
    EXPECT_FALSE(control(wnd->csb, "PageView_info")->isVisible());
}

// ---- messages ----

TEST_F(RaceTest, TheListRequestIsLockedOnTheGameEndpointAndItsReplyReachesTheOpenLobbyOnly) {
    ASSERT_TRUE(manager->send_query_tournament_info_c2s());
    ASSERT_EQ(network->sent.size(), 1u);
    EXPECT_EQ(network->sent[0]["msgid"], 101);
    EXPECT_EQ(network->sent[0]["msgname"], "query_tournament_info_c2s");

    // No lobby is open, so this reply has no receiver. The lobby opened next shows its five
    // samples and not race 9.
    network->reply("query_tournament_info_success_s2c", {{"tournamentinfos", json::array({race(9, 0)})}});  // dropped
    auto wnd = openLobby();
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->info().size(), 5u);
    // A failure and a bare notification leave the list as it was.
    network->reply("query_tournament_info_failed_s2c", {{"reasonid", 5}});
    network->reply("notify_tournament_info_s2c");
    EXPECT_EQ(wnd->info().size(), 5u);
    network->reply("query_tournament_info_success_s2c",
                   {{"tournamentinfos", json::array({race(9, 0), race(4, 3), {{"id", 5}, {"gold", "bad"}}})}});
    // The reply replaces the whole list: race 4 has rank 3 and counts as entered, race 9 does not,
    // and the unreadable third record is dropped without spoiling the rest.
    EXPECT_EQ(listOrder(*wnd), (std::vector<std::string>{"My Tournament:", "4", "Tournament:", "9"}));
}

// ---- the details popup ----

TEST_F(RaceTest, TheDetailsPopupShowsItsTabsPrizesAndMachinesAndLiveLeavesForTheLobby) {
    // The std::any holds a double, and the popup ends up 3 below the height it is given, at 117.
    popwnd().open(WND_NAME::RACEMOREWND, {std::any(120.0)});
    auto more = manager->raceMoreWnd();
    ASSERT_TRUE(more);
    EXPECT_FLOAT_EQ(more->csb->getPositionY(), 117);
    EXPECT_EQ(more->selectedTab(), 1);
    // In this popup the selected tab is the bright one.
    EXPECT_TRUE(control<engine::ui::Button>(more->csb, "Button_tab_1")->isBright());
    EXPECT_FALSE(control<engine::ui::Button>(more->csb, "Button_tab_2")->isBright());
    EXPECT_TRUE(control(more->csb, "Node_tab_1")->isVisible());
    auto prizes = control<engine::ui::ScrollView>(more->csb, "ScrollView_prize");
    ASSERT_EQ(prizes->getInnerContainer().getChildren().size(), 10u);
    // The rows are tagged from 1, and each tag equals the rank it shows.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(text(prizes->getInnerContainer().getChildByTag(i), "Text_rank"), std::to_string(i));
    auto first = prizes->getInnerContainer().getChildByTag(1), second = prizes->getInnerContainer().getChildByTag(2);
    EXPECT_GT(first->getPositionY(), second->getPositionY());
    auto machines = control<engine::ui::ScrollView>(more->csb, "ScrollView_theme");
    ASSERT_EQ(machines->getInnerContainer().getChildren().size(), 4u);
    auto cell3 = machines->getInnerContainer().getChildByTag(3);
    // The third of the four cells sits at x 0, the left edge.
    EXPECT_FLOAT_EQ(cell3->getPositionX(), 0);
    EXPECT_EQ(control<engine::Sprite>(cell3, "Sprite_theme")->spriteFrameName(), "gameList_theme_3.png");
    capture("tournament_details_popup");
    more->onTabChanged(3);
    EXPECT_TRUE(control(more->csb, "Node_tab_3")->isVisible());
    EXPECT_FALSE(control(more->csb, "Node_tab_1")->isVisible());
    release(control(more->csb, "Button_back"));
    EXPECT_FALSE(manager->raceMoreWnd());
}

TEST_F(RaceTest, LiveLeavesThroughTheLoadingSceneAskingForTheTournamentLobby) {
    popwnd().open(WND_NAME::RACEMOREWND);
    auto more = manager->raceMoreWnd();
    ASSERT_TRUE(more);
    release(control(more->csb, "Button_live"));
    EXPECT_FALSE(manager->raceMoreWnd());
    // The touch only asks for the new scene; until this call the loading scene is not the current
    // one.
    director().applyPendingScene();
    auto loading = std::dynamic_pointer_cast<LoadingScene>(curScene());
    ASSERT_TRUE(loading);
    // The loading scene carries the wish to enter the tournament as a flag of its own, next to the
    // window name GAME_WND.
    EXPECT_TRUE(loading->data.enterTournament);
    EXPECT_EQ(loading->data.wnd_name, WND_NAME::GAME_WND);
}

// ---- the developer switch ----

class RaceSwitchTest : public RaceTest {
protected:
    // SetUp reads this before the lobby runs, so the window is already open when the test body
    // starts.
    std::string devWindow() const override { return "RaceLobbyWnd"; }
};

TEST_F(RaceSwitchTest, RaceLobbyWndOpensAtTheFirstLobbyArrivalOnlyWithTheBottomBarHidden) {
    auto wnd = manager->m_racelobbywnd();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(controller->m_mainUIBottom());
    EXPECT_TRUE(topBar()->enterRace.value_or(false));
    manager->closeRaceLobby();
    EXPECT_TRUE(controller->m_mainUIBottom());
    // The second arrival uses the same manager and the same setting, and yet nothing opens: the
    // switch works once per run.
    controller->doClean();
    runLobby();  // a second arrival in the same run
    EXPECT_FALSE(manager->m_racelobbywnd());
}

class UnknownSwitchTest : public RaceTest {
protected:
    std::string devWindow() const override { return "NoSuchWnd"; }
};

TEST_F(UnknownSwitchTest, AnUnregisteredNameOnlyLogs) {
    EXPECT_FALSE(manager->m_racelobbywnd());
    // An unknown name must leave the normal lobby, bottom bar included.
    EXPECT_TRUE(controller->m_mainUIBottom());
}

class WinSwitchTest : public RaceTest {
protected:
    std::string devWindow() const override { return "RaceWinWnd"; }
};

TEST_F(WinSwitchTest, AnyOtherNameOpensWithNoArguments) {
    EXPECT_TRUE(manager->m_racewinwnd());
    // Unlike the tournament lobby, the popup leaves the bottom bar in place.
    EXPECT_TRUE(controller->m_mainUIBottom());
}

// ---- the race panel ----

class RacePanelTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        // Comes after the lobby is running; the panels below read their record from this manager.
        game = std::make_shared<GameManager>();
        global().gameMgr = game;
    }
    // A panel over the current scene, made with the machine's record.
    std::shared_ptr<RaceGameUI> panel(std::optional<json> record) {
        SceneParams params;
        params.tournamentinfo = std::move(record);
        // Must come before the panel is created, which takes its record from the game manager and
        // not from an argument.
        game->setData(params);
        // The callback notes each shift of the view that the panel asks for. It writes into the
        // fixture, so the panel must not call it after the test has ended.
        auto made = engine::Node::create<RaceGameUI>(90.0f, [this](float x) { shifts.push_back(x); });
        layer(WND_LAYER)->addChild(made);
        return made;
    }
    // Entry i has user id 100 + i and score 1000 - i: the second is user 102 with 998 points.
    static json standings(int n) {
        json ranks = json::array();
        for (int i = 1; i <= n; ++i)
            ranks.push_back({{"userid", 100 + i},
                             {"rank", i},
                             {"score", 1000 - i},
                             {"img", ""},
                             {"name", "p" + std::to_string(i)}});
        return ranks;
    }
    // The race's size and the number of standings are separate, so a race can have fewer entries
    // than places. The gold is 0x1E8480, which is 2,000,000 and shows as "2m".
    static json record(int count, int time = 2, int players = 3) {
        return {
            {"id", 1}, {"time", time}, {"count", count}, {"gold", "0x00000000001E8480"}, {"ranks", standings(players)}};
    }
    std::shared_ptr<GameManager> game;
    std::vector<float> shifts;
};

TEST_F(RacePanelTest, ItSlidesInAndOutShiftingTheView) {
    auto p = panel(record(3));
    ASSERT_TRUE(p->csb);
    const float width = p->csb->getContentSize().width;
    // Starts out of sight, its whole width to the left.
    EXPECT_FLOAT_EQ(p->csb->getPositionX(), -width);
    EXPECT_FLOAT_EQ(p->csb->getPositionY(), 87);
    EXPECT_TRUE(control(p->csb, "Node_process")->isVisible());
    // The same call slides the panel in and out, and the new position holds at once, with no
    // frames in between.
    p->onHide();
    EXPECT_FLOAT_EQ(p->csb->getPositionX(), 0);
    EXPECT_FALSE(control(p->csb, "Node_process")->isVisible());
    EXPECT_TRUE(control(p->csb, "Node_left")->isVisible());
    capture("tournament_race_panel");
    p->onHide();
    EXPECT_FLOAT_EQ(p->csb->getPositionX(), -width);
    // In shifts the view by half the panel's width, out brings it back to 0. Creating the panel
    // reports no shift.
    EXPECT_EQ(shifts, (std::vector<float>{width / 2, 0}));
}

TEST_F(RacePanelTest, TheCountdownReachesZeroThenShowsTheNoRacePart) {
    auto p = panel(record(3));
    EXPECT_TRUE(control(p->csb, "Node_player")->isVisible());
    EXPECT_EQ(text(p->csb, "Text_prize_pool"), "2m");
    EXPECT_EQ(text(p->csb, "Text_players"), "3");
    EXPECT_EQ(text(p->csb, "Text_time"), "00:00:02");
    // The record has 2 s left. Two ticks bring the label to zero with the race part still showing;
    // only the tick that finds the time at zero switches to the no-race part.
    p->updateTimer();
    p->updateTimer();
    EXPECT_EQ(text(p->csb, "Text_time"), "00:00:00");
    EXPECT_TRUE(control(p->csb, "Node_player")->isVisible());
    EXPECT_EQ(control<engine::ui::ImageView>(p->csb, "Image_time")->getTextureName(), "race_list_time_red.png");
    EXPECT_FLOAT_EQ(control(p->csb, "Image_time_bar")->getContentSize().height, 0);
    p->updateTimer();
    EXPECT_FALSE(control(p->csb, "Node_player")->isVisible());
    EXPECT_TRUE(control(p->csb, "Node_no")->isVisible());
}

TEST_F(RacePanelTest, NoRecordOrNoNumericTimeShowsTheNoRacePart) {
    // Once with no record at all and once with a time that is text; both must count as no race.
    for (const std::optional<json>& r :
         {std::optional<json>(), std::optional<json>(json{{"id", 1}, {"time", "soon"}})}) {
        auto p = panel(r);
        EXPECT_FALSE(control(p->csb, "Node_player")->isVisible());
        EXPECT_TRUE(control(p->csb, "Node_no")->isVisible());
        // A tick without a race must pass without harm.
        p->updateTimer();
        p->removeFromParent();
    }
}

TEST_F(RacePanelTest, TheBorderShowsUpToThreePlayersAndTheOwnEntryIsHighlighted) {
    // Matches the second entry of standings, so that row is highlighted. It is set before the
    // panel is made.
    global().role.id = 102;
    auto few = panel(record(3));
    auto list = control<engine::ui::ScrollView>(few->csb, "ScrollView_player");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(control(list->getInnerContainer().getChildByTag(i), "race_rank_border")->isVisible()) << i;
    auto own = list->getInnerContainer().getChildByTag(2);
    EXPECT_EQ(control<engine::ui::ImageView>(own, "Image_bg")->getTextureName(), "race_list_select_bg.png");
    EXPECT_EQ(text(own, "Text_pts"), "PTS:  998");
    EXPECT_EQ(text(few->csb, "Text_rank_bar"), "2");
    few->removeFromParent();

    // The border follows the race's size: with only two entries it would still show if the entries
    // were counted.
    auto many = panel(record(4, 100, 2));  // two entries for a race of four
    list = control<engine::ui::ScrollView>(many->csb, "ScrollView_player");
    EXPECT_FALSE(control(list->getInnerContainer().getChildByTag(1), "race_rank_border")->isVisible());
    // Entry 1 is user 101, not the player, so it keeps the plain background.
    EXPECT_EQ(control<engine::ui::ImageView>(list->getInnerContainer().getChildByTag(1), "Image_bg")->getTextureName(),
              "race_list_bg.png");
    EXPECT_EQ(text(list->getInnerContainer().getChildByTag(3), "Text_rank"), "-") << "a missing entry keeps the layout";

    // A refresh reads the machine's game data.
    SceneParams params;
    // Parameters without a record take the race away, but the panel changes only when updateInfo
    // reads them.
    game->setData(params);
    many->updateInfo();
    EXPECT_TRUE(control(many->csb, "Node_no")->isVisible());
}

}  // namespace
