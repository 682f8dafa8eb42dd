/*
 * Drives the lobby screen through its public behaviour: the layout of the machine row, the badges
 * and tap result of each tile, dragging, the sliding level flag and what happens on arrival. A
 * test fills the theme list, role and stored settings first and then enters the lobby, which
 * builds the tiles from them. Results are read from the nodes on screen and from the messages the
 * recording network has collected. Message 31 with a theme id is the request to enter a machine,
 * so its count tells whether a tap or an arrival led into one.
 */
#include "app/world/module/main_ui/MainUIWnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_option.h"
#include "app/world/module/main_ui/lobby_screen_fixture.h"
#include "app/world/support/fake_download.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/ui/text.h"

namespace {

using nlohmann::json;
using testing_support::LobbyScreenTest;

TEST_F(LobbyScreenTest, TheRowHoldsThreeTilesThenAnArrowAndScrollsWhenWiderThanTheView) {
    struct Screen {
        engine::Size frame;
        float visibleWidth;
    };
    // Two window shapes of the same height: the wider one shows more of the row, 2732 units
    // against 2048.
    for (const Screen screenCase : {Screen{{1024, 768}, 2048}, Screen{{1366, 768}, 2732}}) {
        // The counts sit around the places where the row changes: empty, a single tile, a full
        // group of three, the first tile after an arrow, and two arrows.
        for (int n : {0, 1, 3, 4, 7}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", width " + std::to_string(screenCase.visibleWidth));
            director().screen().frameSize = screenCase.frame;
            themes().clear();
            for (int i = 0; i < n; ++i) themes().push_back(row(1001 + i));
            auto s = enter();
            ASSERT_TRUE(s);
            ASSERT_NEAR(director().getVisibleSize().width, screenCase.visibleWidth, 1);
            const auto list = s->list();
            ASSERT_TRUE(list);
            EXPECT_NEAR(list->convertToWorldSpace({0, 0}).x, MainUIWnd::kListLeft, 0.5);

            // An arrow stands between groups of three and never at the end: 3 tiles give 3 cells,
            // 4 give 4 + 1 = 5, and 7 give 7 + 2 = 9.
            const std::size_t cells = n == 0 ? 0 : n + (n - 1) / 3;
            ASSERT_EQ(s->cells().size(), cells);
            float x = 0, scrolling = 0;
            int tiles = 0;
            for (std::size_t i = 0; i < cells; ++i) {
                const auto& cell = s->cells()[i];
                // Cells 3, 7 and so on, counted from 0, are arrows. They carry the tag -1, while
                // the tiles keep consecutive ids across them.
                const bool separator = (i + 1) % 4 == 0;
                EXPECT_EQ(separator, cell->getTag() == -1) << i;
                if (!separator) {
                    EXPECT_EQ(cell->getTag(), 1001 + tiles++);
                }
                EXPECT_FLOAT_EQ(cell->getPositionX(), x) << i;
                // Two different sums: neighbours are placed one gap apart, but the scrolling width
                // counts two gaps for each cell. The second decides whether the row scrolls, so it
                // grows faster than the real positions.
                x += cell->getContentSize().width + MainUIWnd::kCellGap;
                scrolling += cell->getContentSize().width + 2 * MainUIWnd::kCellGap;
            }
            EXPECT_EQ(tiles, n);
            // 1848 is the unscrolled width. Only a wider sum stretches the view to the right edge
            // of the screen; at 1848 or less, view and content both keep that width.
            if (scrolling > 1848) {
                // The content takes the computed width, and never less than the widened view.
                EXPECT_FLOAT_EQ(list->getInnerContainerSize().width,
                                std::max(scrolling, screenCase.visibleWidth - MainUIWnd::kListLeft));
                EXPECT_FLOAT_EQ(list->getContentSize().width, screenCase.visibleWidth - MainUIWnd::kListLeft);
            } else {
                EXPECT_FLOAT_EQ(list->getInnerContainerSize().width, 1848);
                EXPECT_FLOAT_EQ(list->getContentSize().width, 1848);
            }
        }
    }
}

// One table for the rules that decide a tile's look and its tap. The badges are checked for every
// case; the taps are split over two loops, first the tiles that are locked or coming soon, then
// the playable ones.
TEST_F(LobbyScreenTest, TileRulesGiveTheBadgesAndWhatATapDoes) {
    enum class Tap { Enters, Downloads, Slides, Nothing };
    struct Case {
        const char* what;
        ThemeRecord record;
        bool owned, downloaded;
        const char* versionNew;
        const char* version;
        bool lock, down, update, key, comesoon;
        Tap tap;
    };
    // The rows also show which rule wins. Coming soon hides the lock even at level 20 and makes a
    // tap do nothing even when the machine is owned. The download picture depends on the
    // downloaded state alone, so equal versions still show it, and the update badge needs an
    // announced version that differs from the installed one.
    const Case cases[] = {
        {"playable, downloaded", row(2001), false, true, "", "", false, false, false, false, false, Tap::Enters},
        {"playable, announced, not installed", row(2002), false, false, "1.0.0", "", false, true, true, false, false,
         Tap::Downloads},
        {"playable, both versions equal", row(2003), false, false, "1.0.0", "1.0.0", false, true, false, false, false,
         Tap::Downloads},
        {"playable, downloaded, newer announced", row(2004), false, true, "1.1", "1.0", false, false, true, false,
         false, Tap::Enters},
        {"locked by level", row(2005, 9), false, false, "1.0.0", "", true, false, false, false, false, Tap::Slides},
        {"paid, not owned", row(2006, 1, 1, 500), false, false, "", "", true, false, false, true, false, Tap::Slides},
        {"paid, owned", row(2007, 1, 1, 500), true, true, "", "", false, false, false, false, false, Tap::Enters},
        {"coming soon, owned", row(2008, 1, 0), true, false, "", "", false, false, false, false, true, Tap::Nothing},
        {"coming soon picture, locked", row(2009, 20, 0, 0, "gameList_comesoon.png"), false, false, "", "", false,
         false, false, false, false, Tap::Nothing},
        {"coming soon, locked", row(2010, 20, 0), false, false, "", "", false, false, false, false, true, Tap::Nothing},
    };
    themes().clear();
    global().role.themeids.clear();
    // All of this is stored before the lobby is entered. Both version keys are written even when
    // empty, so no case inherits a value.
    for (const Case& c : cases) {
        themes().push_back(c.record);
        if (c.owned) global().role.themeids.push_back(c.record.themeID);
        global().useroption->editTheme({userdata_option::ThemeEdit(c.record.themeID, c.downloaded ? 1 : 0)});
        userdata_util::save_str(setting_key::themeVersionNew(c.record.themeID), c.versionNew);
        userdata_util::save_str(setting_key::themeVersion(c.record.themeID), c.version);
    }
    // Must exist before the first tap, since it is what catches the downloads the tiles start.
    testing_support::FakeDownloads downloads;
    auto s = enter();
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& tile = *s->tileById(c.record.themeID);
        EXPECT_EQ(shown(tile.Image_lock), c.lock);
        EXPECT_EQ(shown(tile.Image_down), c.down);
        EXPECT_EQ(shown(tile.Button_update), c.update);
        EXPECT_EQ(shown(tile.Image_lockkey), c.key);
        EXPECT_EQ(shown(tile.Image_unlockme), c.key);
        EXPECT_EQ(shown(tile.Image_comesoon), c.comesoon);
        EXPECT_FALSE(shown(tile.Image_jackpot));
        EXPECT_FALSE(shown(tile.Text_prizes));
        EXPECT_FALSE(shown(tile.Image_downbg));
        // Playable tiles (2001 to 2004 and 2007) leave here and are tapped in the second loop.
        // What remains either slides its flag or ignores the tap.
        if (!c.lock && !c.key && c.record.opening == 1) continue;
        if (c.record.unlock_lv > 3) {
            EXPECT_EQ(tile.Text_lv->getString(), std::to_string(c.record.unlock_lv));
        }

        const std::size_t sent = network->sent.size(), requests = downloads.made.size();
        // A copy of the flag's resting place, taken before the tap, to compare with after 0.35 s
        // of sliding.
        const engine::Vec2 flagAt = tile.Image_lv->getPosition();
        tapTile(*s, c.record.themeID);
        run(0.35);
        // Exactly one new message, of type 31 and with this tile's id; another message would not
        // count as entering.
        const bool entered = network->sent.size() == sent + 1 && network->sent.back().value("msgid", 0) == 31 &&
                             network->sent.back().value("themeid", 0) == c.record.themeID;
        EXPECT_EQ(entered, c.tap == Tap::Enters);
        EXPECT_EQ(downloads.made.size() > requests, c.tap == Tap::Downloads);
        EXPECT_EQ(tile.Image_lv->getPositionX() > flagAt.x, c.tap == Tap::Slides);
        run(2.5);  // any slide is back
    }
    // The taps that were checked above, for the tiles the loop skipped:
    for (int id : {2001, 2002, 2003, 2004, 2007}) {
        SCOPED_TRACE(id);
        const std::size_t sent = network->sent.size(), requests = downloads.made.size();
        auto& tile = *s->tileById(id);
        tapTile(*s, id);
        // Still the state from the table after the tap: a download that has only started records
        // nothing. So 2001, 2004 and 2007 send one message each, and 2002 and 2003 make one
        // downloader each.
        const bool downloaded = global().useroption->getOneThemeStateByID(id) == 1;
        EXPECT_EQ(network->sent.size(), sent + (downloaded ? 1 : 0));
        EXPECT_EQ(downloads.made.size(), requests + (downloaded ? 0 : 1));
        if (!downloaded) {
            ASSERT_TRUE(downloads.last());
            EXPECT_EQ(downloads.last()->requests.at(0).version, "1.0.0");
            // The download picture gives way to the background of the ring as soon as the download
            // starts.
            EXPECT_TRUE(shown(tile.Image_downbg));
            EXPECT_FALSE(shown(tile.Image_down));
        }
    }
}

// Pins the limit between tap and drag from both sides. Scrolling and tapping do not exclude each
// other: at 16 the row moves with the finger and the machine is still entered.
TEST_F(LobbyScreenTest, SixteenPixelsIsATapAndSeventeenScrollsAndEntersNothing) {
    themes() = {row(1001), row(1002), row(1003), row(1004), row(1005)};
    auto s = enter();
    ASSERT_TRUE(s);
    for (float distance : {16.0f, 17.0f}) {
        SCOPED_TRACE(distance);
        // Starts away from the left end, so a drag to the right has room to move the row; at 0 the
        // row would already be at its edge.
        s->list()->setInnerContainerPosition({-300, 0});
        run(0.5);
        const engine::Vec2 from = centre(s->tileById(1001)->Button_theme) + engine::Vec2{200, 0};
        const std::size_t sent = network->sent.size();
        const float before = s->list()->getInnerContainerPosition().x;
        auto& touches = director().eventDispatcher();
        touches.touchBegan(0, from);
        // The distance is covered in two moves, and the tap is judged by how far the finger got
        // from its starting point, not by the size of a single step.
        touches.touchMoved(0, from + engine::Vec2{distance / 2, 0});
        touches.touchMoved(0, from + engine::Vec2{distance, 0});
        touches.touchEnded(0, from + engine::Vec2{distance, 0});
        // The limit itself still counts as a tap: 16 adds one message, 17 adds none.
        EXPECT_EQ(network->sent.size(), sent + (distance <= MainUIWnd::kTapDistance ? 1 : 0));
        EXPECT_GT(s->list()->getInnerContainerPosition().x, before);  // the row followed the finger
    }
    // A long drag from a tile scrolls the row.
    s->list()->setInnerContainerPosition({0, 0});
    const engine::Vec2 from = centre(s->tileById(1002)->Button_theme);
    auto& touches = director().eventDispatcher();
    touches.touchBegan(1, from);
    // Ten moves of 40 make 400 to the left. The check asks for more than 300, which leaves room
    // for the start of the drag and for movement after release.
    for (int i = 1; i <= 10; ++i) touches.touchMoved(1, from - engine::Vec2{40.0f * i, 0});
    touches.touchEnded(1, from - engine::Vec2{400, 0});
    EXPECT_LT(s->list()->getInnerContainerPosition().x, -300);
}

TEST_F(LobbyScreenTest, ALockedTileSlidesItsFlagOnceUntilItIsBack) {
    themes() = {row(1001), row(1003, 9)};
    auto s = enter();
    auto& tile = *s->tileById(1003);
    const float rest = tile.Image_lv->getPositionX();
    const float width = tile.Image_lv->getContentSize().width;
    tapTile(*s, 1003);
    // The slide handle is set while the flag is on its way and empty once it is back; that is what
    // keeps a second tap from starting another slide.
    EXPECT_TRUE(tile.slide);
    run(0.5);
    // Fully out means moved by exactly the flag's own width from its rest position.
    EXPECT_NEAR(tile.Image_lv->getPositionX(), rest + width, 0.5);
    tapTile(*s, 1003);  // 0.5 s in: the running slide goes on unchanged
    // 1.5 s after the first tap the flag is still out at the same place. A second slide started
    // from there would have carried it one more width away.
    run(1.0);
    EXPECT_NEAR(tile.Image_lv->getPositionX(), rest + width, 0.5);
    run(1.2);  // 2.7 s: back, and the flag is free again
    EXPECT_NEAR(tile.Image_lv->getPositionX(), rest, 0.5);
    EXPECT_FALSE(tile.slide);
    // With the handle empty again, a tap starts a new slide from the old rest position.
    tapTile(*s, 1003);
    run(0.4);
    EXPECT_NEAR(tile.Image_lv->getPositionX(), rest + width, 0.5);
    EXPECT_EQ(sentCount(31), 0);
}

// ---- arrival ----

TEST_F(LobbyScreenTest, AFirstLoginShowsZeroOpensTheBonusAndIgnoresTheArrivalRequest) {
    // A reference to the window's factory slot, so the assignment below swaps the real bonus
    // window for a bare one that counts how often it is opened.
    auto& bonus = lobbyWindowFactories().plain[std::string(WND_NAME::FIRSTBONUS_WND)];
    int bonusOpens = 0;
    bonus = [&] {
        ++bonusOpens;
        return engine::Node::create<BaseWnd>();
    };
    // True means that the bonus is still due. Together with level 1, no experience and empty
    // tables this is a brand-new player.
    userdata_util::save_bool(setting_key::FIRST_BONUS, true);
    global().role.lv = 1;
    global().role.exp = int64::i64(0);
    game->tables = GameData();
    userdata_util::save_str(setting_key::themeVersionNew(1002), "1.0.0");
    testing_support::FakeDownloads downloads;
    SceneParams params;
    // The arrival asks for a machine that could be downloaded, so the empty download list below
    // shows that the request was ignored and not merely impossible.
    params.themeid = 1002;
    auto s = enter(params);
    ASSERT_TRUE(s);
    EXPECT_EQ(bonusOpens, 1);
    // Read with a default of true, so a key that was never written would fail here as well.
    EXPECT_FALSE(userdata_util::get_bool(setting_key::FIRST_BONUS, true));
    // The bar shows 0 although the player owns coins; the second half shows the 5,000 with the
    // same role.
    EXPECT_EQ(controller->topBar()->Text_goldenNum->getString(), "0");
    EXPECT_EQ(controller->topBar()->process, 0);
    EXPECT_TRUE(downloads.made.empty());
    EXPECT_EQ(sentCount(31), 0);
    EXPECT_EQ(sentCount(61), 0);
    EXPECT_TRUE(logged("friendMgr:send_query_friend_c2s"));
    EXPECT_EQ(scenes.calls.back(), "notifyMgr:start_receiv_notify");

    // The same player once the flag is stored: the normal road with a level bar of 0.
    popwnd().hide(WND_NAME::FIRSTBONUS_WND);
    network->sent.clear();
    // The same request again, now with the flag cleared: the bonus count stays at 1 and the
    // download of 1002 starts.
    s = enter(params);
    EXPECT_EQ(bonusOpens, 1);
    EXPECT_EQ(controller->topBar()->Text_goldenNum->getString(), "5,000");
    EXPECT_EQ(s->computeExp(), 0u);
    EXPECT_EQ(downloads.made.size(), 1u);
}

// An arrival can carry several wishes, or a role record in place of a request. Each case states
// the one effect expected, and the other counts must stay at zero.
TEST_F(LobbyScreenTest, ArrivalRequestsAreHandledFirstMatchFirst) {
    testing_support::TestFeature windows;
    windows.add(WND_NAME::RACELOBBYWND, WND_LAYER);
    struct Case {
        const char* what;
        SceneData data;
        int enters, lottery;
        bool cardQuery, tournament;
    };
    SceneParams card, machine, noTile, tournament, downloadedMachine;
    // This request names both the album and a downloaded machine. The card query goes out and no
    // enter request does, which proves that the album is looked at first.
    card.enterCard = true;
    card.themeid = 1001;
    downloadedMachine.themeid = 1001;
    noTile.themeid = 4242;
    tournament.enterTournament = true;
    const Case cases[] = {
        {"card album first", card, 0, 0, true, false},
        {"a downloaded machine is entered at once", downloadedMachine, 1, 0, false, false},
        {"no tile of that id", noTile, 0, 0, false, false},
        {"the tournament lobby", tournament, 0, 0, false, true},
        {"the role record", json{{"lv", 3}}, 0, 1, false, false},
        {"no data", SceneData{}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        network->sent.clear();
        logLines.clear();
        // The window's counter runs on through the cases, so each case compares with the value
        // before its own arrival.
        const int tournamentOpens = windows[WND_NAME::RACELOBBYWND].opens;
        enter(c.data);
        EXPECT_EQ(sentCount(31), c.enters);
        EXPECT_EQ(sentCount(61), c.lottery);
        EXPECT_EQ(sentCount(40), c.cardQuery ? 1 : 0);  // the album's card query
        EXPECT_EQ(windows[WND_NAME::RACELOBBYWND].opens - tournamentOpens, c.tournament ? 1 : 0);
        // Closed again so that no case starts with the tournament lobby left open by the one
        // before.
        popwnd().hide(WND_NAME::RACELOBBYWND);
    }
}

// The stored flag for the first visit of the day lets the sale open once. Entering the lobby does
// not use it up; the first refresh does.
TEST_F(LobbyScreenTest, TheDaysFirstRefreshStoresTheSaleTimeThenOpensTheSaleOnce) {
    testing_support::TestFeature windows;
    int storedAtOpen = 0;
    // Reads the stored time at the moment the window opens. Checking it after the refresh would
    // not show whether it was saved before or after the opening.
    windows.add(WND_NAME::SHOP_SALE_WND, MSG_LAYER).duringOpen = [&](const WndArgs&) {
        storedAtOpen = userdata_util::get_int(setting_key::SHOP_SALE, 0);
    };
    userdata_util::save_bool(setting_key::DailyFirstIn, true);
    // A starting value other than 1800 and other than the read default of 0, so the 1800 seen
    // later must come from the refresh.
    userdata_util::save_int(setting_key::SHOP_SALE, -1);
    auto s = enter();
    EXPECT_EQ(windows[WND_NAME::SHOP_SALE_WND].opens, 0);  // the first bonus or the wheel refreshes
    network->sent.clear();
    s->refresh();
    EXPECT_EQ(windows[WND_NAME::SHOP_SALE_WND].opens, 1);
    EXPECT_EQ(storedAtOpen, 1800);
    EXPECT_FALSE(userdata_util::get_bool(setting_key::DailyFirstIn, true));
    EXPECT_FALSE(controller->topBar()->getBuyCoinsVisible());
    EXPECT_EQ(sentCount(61), 1);
    popwnd().hide(WND_NAME::SHOP_SALE_WND);
    s->refresh();
    EXPECT_EQ(windows[WND_NAME::SHOP_SALE_WND].opens, 1);
    // Each refresh sends message 61, with or without the sale; the list was not cleared in
    // between, so the count is now 2.
    EXPECT_EQ(sentCount(61), 2);
}

}  // namespace
