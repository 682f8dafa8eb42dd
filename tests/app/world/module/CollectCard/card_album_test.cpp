// The album, the set page and the card detail: the album's grid and badges, tap versus drag on a
// cover, the set page's award, tiles and arrows (also over sets of unequal size), and the card
// detail's number, arrows and closing tap.
#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/world/module/CollectCard/CollectCardGroupWnd.h"
#include "app/world/module/CollectCard/CollectCardHistoryWnd.h"
#include "app/world/module/CollectCard/CollectCardInfoWnd.h"
#include "app/world/module/CollectCard/CollectCardPrizesWnd.h"
#include "app/world/module/CollectCard/CollectCardManager.h"
#include "app/world/module/CollectCard/CollectCardRuleWnd.h"
#include "app/world/module/CollectCard/CollectCardWnd.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using nlohmann::json;
using testing_support::SceneCalls;

// Counts refresh() calls instead of running the base's refresh, so a test can check how often the
// lobby is refreshed. SetUp installs it as uicenterMgr, and the count starts at 0 for each test
// because the fixture is built anew.
class RefreshCounter : public testing_support::FakeUICenter {
public:
    using FakeUICenter::FakeUICenter;
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// `n` sets of `size` cards each (sets of `sizes` when given), the first `open` of them open.
json groups(int n, int open) {
    // Ids run from 1001, so groups(4, 3) gives 1001 to 1004 with only 1004 closed. The second set
    // is the one with gold 0, which lets a test see the award text change on a step. The picture
    // number starts over after 12.
    json rows = json::array();
    for (int i = 1; i <= n; ++i)
        rows.push_back({{"groupID", 1000 + i}, {"isOpen", i <= open ? 1 : 0}, {"limit", 10},
                        {"pic", "CardTheme_" + std::to_string((i - 1) % 12 + 1) + ".png"},
                        {"card_bg", "CardTheme_bg_1.png"}, {"card_icon", "CardTheme_icon_1.png"},
                        {"gold", i == 2 ? 0 : 50}});
    return rows;
}
// Card ids are set * 100 + k, so the first set begins at 100101 and the third ends at 100310 when
// it has ten cards. With `quality` left at 0 the sets alternate between 3 and 2, so neighbouring
// sets differ in star count; another value applies to every card.
json cardRows(const std::vector<int>& sizes, int quality = 0) {
    json rows = json::array();
    for (std::size_t s = 0; s < sizes.size(); ++s)
        for (int k = 1; k <= sizes[s]; ++k) {
            const int set = 1001 + static_cast<int>(s);
            // The picture number is padded to two digits, so k = 5 gives card_100105.png and k =
            // 10 gives card_100110.png. The 1001 in it is fixed, so cards with the same place in
            // different sets share a picture.
            rows.push_back({{"cardID", set * 100 + k}, {"groupID", set}, {"name", "Card " + std::to_string(k)},
                            {"pic_icon", "card_1001" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".png"},
                            {"quality", quality ? quality : 3 - static_cast<int>(s % 2)}, {"desc", ""}});
        }
    return rows;
}

// Fixture for the window tests. It puts a counting lobby and a fake network into the globals but
// no card manager, so each test must call use() or useShipped() before it opens a window or
// queries cards.
class AlbumTest : public testing_support::WindowsTest {
protected:
    // The base set-up comes first, and both replacements are in the globals before runLobby(), so
    // the lobby already runs against them.
    void SetUp() override {
        WindowsTest::SetUp();
        lobby = std::make_shared<RefreshCounter>(scenes);
        global().uicenterMgr = lobby;
        network = std::make_shared<testing_support::FakeNetwork>();
        global().networkMgr = network;
        runLobby();
    }
    // Makes a manager from data built by the test. The fixture and the globals share the one
    // object, so a change made through `cards` is what the windows read.
    void use(CollectCardData data) {
        cards = std::make_shared<CollectCardManager>(std::move(data));
        global().cardMgr = cards;
    }
    // Uses the data a default-constructed manager brings along. The tests that call this count on
    // twelve sets, with 1001 first and ten cards in each set they look at.
    void useShipped() {
        cards = std::make_shared<CollectCardManager>();
        global().cardMgr = cards;
    }
    // Finds an open window by type among the direct children of a layer. The last match wins, and
    // the result is null when there is none, which is how the tests check that a window has
    // closed. The rules, history and prizes windows need WND_LAYER_DOWN passed in, as the default
    // layer does not hold them.
    template <class W>
    std::shared_ptr<W> top(int tagLayer = MSG_LAYER) {
        std::shared_ptr<W> found;
        for (const auto& child : layer(tagLayer)->getChildren())
            if (auto w = std::dynamic_pointer_cast<W>(child)) found = w;
        return found;
    }
    std::shared_ptr<CollectCardWnd> album() { return top<CollectCardWnd>(); }
    std::shared_ptr<CollectCardGroupWnd> page() { return top<CollectCardGroupWnd>(); }
    std::shared_ptr<CollectCardInfoWnd> detail() { return top<CollectCardInfoWnd>(); }
    static std::string text(const engine::NodePtr& root, const char* name) {
        auto t = card_ui::control<engine::ui::Text>(root, name);
        return t ? t->getString() : "<none>";
    }
    // A control that does not exist counts as not visible, so a false result does not tell hidden
    // from absent.
    static bool visible(const engine::NodePtr& root, const char* name) {
        auto n = card_ui::control(root, name);
        return n && n->isVisible();
    }
    // A touch on a node: down, a move `dx` px to the right (when not 0), up there.
    void touch(const engine::NodePtr& node, float dx) {
        // The centre is worked out once, before the press, because a cover grows while it is
        // pressed. The later events are then offset from the same point, and `dx` is the exact
        // distance dragged.
        const engine::Vec2 at = node->convertToWorldSpace(
            {node->getContentSize().width / 2, node->getContentSize().height / 2});
        auto& events = director().eventDispatcher();
        events.touchBegan(1, at);
        // A plain tap sends no move event at all, since even a 1 px move changes the state of a
        // pressed cover.
        if (dx != 0) events.touchMoved(1, {at.x + dx, at.y});
        events.touchEnded(1, {at.x + dx, at.y});
    }
    void release(const engine::NodePtr& node) { touch(node, 0); }

    std::shared_ptr<RefreshCounter> lobby;
    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<CollectCardManager> cards;
};

// Checks the album's layout arithmetic without opening a window. The expected heights follow rows
// * (h + 40) + 60 with the view height as the lower limit: 4 sets make 2 rows, so 2 * 560 + 60 =
// 1180, which counts in a view of 1000 but gives way to 1200 in the taller one.
TEST(AlbumGeometry, RowsContentHeightAndPlaces) {
    struct Case {
        int sets;
        float viewHeight;
        int rows;
        float content;
    };
    const float h = 520;
    for (const Case& c : {Case{0, 1200, 0, 1200}, Case{1, 1200, 1, 1200}, Case{3, 1200, 1, 1200},
                          Case{4, 1200, 2, 1200}, Case{4, 1000, 2, 1180}, Case{12, 1200, 4, 2300}}) {
        const auto g = CollectCardWnd::geometry(c.sets, h, c.viewHeight);
        EXPECT_EQ(g.rows, c.rows) << c.sets;
        EXPECT_FLOAT_EQ(g.contentHeight, c.content) << c.sets << " sets in a view of " << c.viewHeight;
        // Rows are numbered from 1 and y grows upwards, so row 1 has the greatest y. For 12 sets
        // it lies at 2300 - 520 - 30 = 1750. With no sets there is no row to place, hence the
        // guard.
        if (c.rows > 0) { EXPECT_FLOAT_EQ(g.rowY(1, h), c.content - h - 30); }
        if (c.rows > 1) { EXPECT_FLOAT_EQ(g.rowY(1, h) - g.rowY(2, h), h + 40); }
    }
    EXPECT_FLOAT_EQ(CollectCardWnd::Geometry::coverX(1, 520), 620);
    // The pitch of 720 is the cover's 520 plus a gap of 200.
    EXPECT_FLOAT_EQ(CollectCardWnd::Geometry::coverX(2, 520) - CollectCardWnd::Geometry::coverX(1, 520), 720);
}

// The test never opens the album itself: the query is sent with true, and the reply that follows
// brings the window up with the counts already applied.
TEST_F(AlbumTest, TheCardQueryReplyOpensTheAlbumWithItsBadges) {
    useShipped();
    cards->send_query_card_info_c2s(true);
    json list = json::array();
    // Three cards go to set 1002 and ten to set 1003, while 1001 gets none. The badges therefore
    // cover an empty, a partly filled and a complete set.
    for (int k = 1; k <= 3; ++k) list.push_back({{"cardid", 100200 + k}, {"count", 1}, {"groupid", 1002}});
    for (int k = 1; k <= 10; ++k) list.push_back({{"cardid", 100300 + k}, {"count", 1}, {"groupid", 1003}});
    network->reply("query_card_info_success_s2c", {{"cardinfos", list}});
    auto wnd = album();
    ASSERT_TRUE(wnd);
    ASSERT_EQ(wnd->covers().size(), 12u);
    std::vector<std::string> badges;
    for (const auto& cover : wnd->covers()) badges.push_back(text(cover, "Text_num"));
    const auto& sets = cards->m_data().m_configGroupInfo();
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i]["isOpen"] != 1) { EXPECT_EQ(badges[i], "<none>") << "a closed set has no badge"; }
    EXPECT_EQ(badges[0], "0/10");
    EXPECT_EQ(badges[1], "3/10");
    EXPECT_EQ(badges[2], "10/10");
    // Three per row, the rows h + 40 apart.
    EXPECT_EQ(wnd->covers()[0]->getParent(), wnd->covers()[2]->getParent());
    // Covers 2 and 3 lie on either side of a row break, so they must have different parents, while
    // covers 0 and 2 share one.
    EXPECT_NE(wnd->covers()[2]->getParent(), wnd->covers()[3]->getParent());
    EXPECT_FLOAT_EQ(wnd->covers()[0]->getParent()->getPositionY() - wnd->covers()[3]->getParent()->getPositionY(),
                    wnd->covers()[0]->getContentSize().height + 40);
    EXPECT_FALSE(visible(wnd->topBar(), "Button_return"));
    EXPECT_FALSE(visible(wnd->topBar(), "Image_help1"));
}

TEST_F(AlbumTest, ATapOpensTheSetPageADragOrAClosedSetNothing) {
    use(CollectCardData(groups(4, 3), cardRows({10, 10, 10, 10}), json::array()));
    popwnd().open(WND_NAME::CARD_WND);
    auto wnd = album();
    ASSERT_TRUE(wnd);
    const auto cover = wnd->covers()[1];
    const engine::Vec2 at = cover->convertToWorldSpace({260, 260});
    // The events are sent one by one here, not through touch(), because the scale has to be read
    // between the press and the move.
    director().eventDispatcher().touchBegan(1, at);
    EXPECT_FLOAT_EQ(cover->getScaleX(), 1.1f);
    director().eventDispatcher().touchMoved(1, {at.x + 1, at.y});
    EXPECT_FLOAT_EQ(cover->getScaleX(), 1.0f) << "any move restores it";
    // Cancelling ends this touch without a tap, so no page is open when the drag below is checked.
    director().eventDispatcher().touchCancelled(1, {at.x + 1, at.y});

    // The limit is tried from both sides, the drag first: a page opened by an earlier tap would
    // make the two checks for no page fail.
    touch(cover, 11);
    EXPECT_FALSE(page()) << "11 px is a drag";
    touch(wnd->covers()[3], 0);
    EXPECT_FALSE(page()) << "a closed set opens nothing";
    touch(cover, 10);
    ASSERT_TRUE(page()) << "10 px is still a tap";
    EXPECT_EQ(page()->groupID, 1002);
    EXPECT_TRUE(album()) << "the album stays beneath";
}

TEST_F(AlbumTest, ReturnKeepsTheScrollAndCloseRefreshesTheLobby) {
    useShipped();
    popwnd().open(WND_NAME::CARD_WND);
    auto wnd = album();
    ASSERT_TRUE(wnd && wnd->scrollView());
    wnd->scrollView()->jumpToBottom();
    const engine::Vec2 scrolled = wnd->scrollView()->getInnerContainerPosition();
    popwnd().open(WND_NAME::CARDGROUP_WND, {1001});
    ASSERT_TRUE(page());
    release(card_ui::control(page()->topBar, "Button_return"));
    EXPECT_FALSE(page());
    // Comparing the pointers shows that the window was kept and not built again, which is why its
    // scroll position can survive the visit to the set page.
    ASSERT_EQ(album(), wnd) << "the same album, raised";
    EXPECT_EQ(wnd->scrollView()->getInnerContainerPosition().y, scrolled.y);
    release(card_ui::control(wnd->topBar(), "Button_close"));
    EXPECT_FALSE(album());
    // Exactly one refresh also means that starting the lobby, opening the album and returning from
    // the set page caused none.
    EXPECT_EQ(lobby->refreshes, 1);
}

TEST_F(AlbumTest, TheSetPageShowsTheAwardAndFillsItsTiles) {
    useShipped();
    // Each entry is card id, count, set id. Card 100102 with 3 copies must show "+2", as the badge
    // counts the copies beyond the first; a single copy shows no badge.
    cards->m_data().updateAllCardsInfo({{100101, 1, 1001}, {100102, 3, 1001}});
    popwnd().open(WND_NAME::CARDGROUP_WND, {1001});
    auto wnd = page();
    ASSERT_TRUE(wnd);
    // The award is the set's gold times the shop's multiplier, or times 1 without a shop manager.
    // The multiplier is asked for here because it depends on the running state; the two lines
    // below check the product with fixed numbers, 50 * 2000 = 100000.
    EXPECT_EQ(text(wnd->csb, "Text_coins"),
              CollectCardGroupWnd::awardText(100000, global().shopMgr ? global().shopMgr->getBetByLevel() : 1));
    EXPECT_EQ(CollectCardGroupWnd::awardText(50, 2000), "100000 Coins!");
    EXPECT_EQ(CollectCardGroupWnd::awardText(0, 2000), "0 Coins!");
    ASSERT_EQ(wnd->tiles.size(), 10u);
    struct Row {
        int tile;
        bool owned;
        bool badge;
        const char* add;
    };
    for (const Row& r : {Row{0, true, false, ""}, Row{1, true, true, "+2"}, Row{2, false, false, ""}}) {
        const auto& tile = wnd->tiles[static_cast<std::size_t>(r.tile)];
        EXPECT_EQ(visible(tile, "Image_iconbg"), r.owned) << r.tile;
        EXPECT_EQ(visible(tile, "Image_IconUn"), !r.owned) << r.tile;
        EXPECT_EQ(visible(tile, "Image_quality"), r.owned) << r.tile;
        EXPECT_EQ(visible(tile, "Image_UngetK"), !r.owned) << r.tile;
        EXPECT_EQ(visible(tile, "Text_add"), r.badge) << r.tile;
        if (r.badge) { EXPECT_EQ(text(tile, "Text_add"), r.add); }
        // An unowned tile has one child under Node_gray and an owned tile none.
        EXPECT_EQ(card_ui::control(tile, "Node_gray")->getChildren().size(), r.owned ? 0u : 1u) << r.tile;
    }
    // Two rows of five, the second 40 px lower than directly below the first.
    const auto row1 = wnd->tiles[0]->getParent(), row2 = wnd->tiles[5]->getParent();
    EXPECT_NE(row1, row2);
    EXPECT_FLOAT_EQ(row1->getPositionY() - row2->getPositionY(), wnd->tiles[0]->getContentSize().height + 40);

    // An unowned tile still opens the detail.
    release(card_ui::control(wnd->tiles[2], "Image_IconUn"));
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->CarID, 100103);
}

// Steps through the sets in one window, whose tiles are used again for each set. What the last set
// left in a tile, such as stars, a badge or a gray child, must be gone after the redraw.
TEST_F(AlbumTest, StepsRedrawWithoutAccumulatingAndKeepTheArrowsInRange) {
    use(CollectCardData(groups(3, 3), cardRows({10, 10, 10}), json::array()));
    // Both owned cards are second in their set, so tile 1 goes from three copies and 3 stars to
    // one copy and 2 stars. Stars merely added would make 5.
    cards->m_data().updateAllCardsInfo({{100102, 3, 1001}, {100202, 1, 1002}});
    popwnd().open(WND_NAME::CARDGROUP_WND, {1001});
    auto wnd = page();
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(visible(wnd->csb, "Button_ArrowL"));
    EXPECT_TRUE(visible(wnd->csb, "Button_ArrowR"));
    release(card_ui::control(wnd->csb, "Button_ArrowR"));
    EXPECT_EQ(wnd->groupID, 1002);
    // Zero gold gives "0 Coins!" with any multiplier, so the first two characters are enough.
    EXPECT_EQ(text(wnd->csb, "Text_coins").substr(0, 2), "0 ") << "set 1002 has gold 0";
    EXPECT_TRUE(visible(wnd->csb, "Button_ArrowL"));
    EXPECT_EQ(card_ui::control(wnd->tiles[1], "Node_star")->getChildren().size(), 2u) << "3 stars became 2";
    EXPECT_FALSE(visible(wnd->tiles[1], "Text_add")) << "+2 became a single copy";
    wnd->step(+1);
    // The first step reaches 1003, the last set, and this one must leave the page there.
    wnd->step(+1);
    EXPECT_EQ(wnd->groupID, 1003);
    EXPECT_FALSE(visible(wnd->csb, "Button_ArrowR"));
    wnd->step(-1);
    EXPECT_TRUE(visible(wnd->csb, "Button_ArrowR"));
    EXPECT_EQ(card_ui::control(wnd->tiles[0], "Node_star")->getChildren().size(), 2u);
    EXPECT_EQ(card_ui::control(wnd->tiles[0], "Node_gray")->getChildren().size(), 1u);
}

// Three sets exist but only 1001 is open. The arrows go by the open sets, so neither has anywhere
// to lead.
TEST_F(AlbumTest, ASingleOpenSetHidesBothArrows) {
    use(CollectCardData(groups(3, 1), cardRows({10, 10, 10}), json::array()));
    popwnd().open(WND_NAME::CARDGROUP_WND, {1001});
    ASSERT_TRUE(page());
    EXPECT_FALSE(visible(page()->csb, "Button_ArrowL"));
    EXPECT_FALSE(visible(page()->csb, "Button_ArrowR"));
}

TEST_F(AlbumTest, SetsOfUnequalSizeShowExactlyTheirOwnCards) {
    use(CollectCardData(groups(3, 3), cardRows({10, 8, 10}), json::array()));
    // Opening on the small set matters: only eight tiles are needed at first, so the step to 1003
    // has to add two, and the step back has to hide them.
    popwnd().open(WND_NAME::CARDGROUP_WND, {1002});
    auto wnd = page();
    ASSERT_TRUE(wnd);
    // A tile's tag is its card id. Hidden tiles stay in the list, so its length does not tell how
    // many cards are shown.
    auto shown = [&] {
        std::vector<int> ids;
        for (const auto& t : wnd->tiles)
            if (t->isVisible()) ids.push_back(t->getTag());
        return ids;
    };
    EXPECT_EQ(shown().size(), 8u);
    wnd->step(+1);
    ASSERT_EQ(shown().size(), 10u) << "the missing tiles are built";
    EXPECT_EQ(shown().back(), 100310);
    wnd->step(-1);
    EXPECT_EQ(shown().size(), 8u) << "the extra tiles are hidden";
    EXPECT_EQ(shown().back(), 100208);
}

TEST_F(AlbumTest, TheCardDetailNumbersStepsAndCloses) {
    useShipped();
    cards->m_data().updateAllCardsInfo({{100305, 3, 1003}});
    popwnd().open(WND_NAME::CARDGROUP_WND, {1003});
    popwnd().open(WND_NAME::CARDINFO_WND, {100305});
    auto wnd = detail();
    ASSERT_TRUE(wnd);
    // Card 100305 is shown as 205, which equals 100305 - 100100.
    EXPECT_EQ(text(wnd->csb, "Text_ID"), "#205");
    EXPECT_TRUE(visible(wnd->csb, "Image_quality")) << "owned";
    EXPECT_TRUE(visible(wnd->csb, "Button_LefeArrow"));
    EXPECT_TRUE(visible(wnd->csb, "Button_rightArrow"));
    // Kept to compare with after a step away and back to the same card, when the count must be
    // unchanged.
    const std::size_t stars = card_ui::control(wnd->csb, "Node_star")->getChildren().size();
    release(card_ui::control(wnd->csb, "Button_rightArrow"));
    ASSERT_TRUE(detail()) << "the arrows do not close it";
    EXPECT_EQ(wnd->CardCurIndex, 100306);
    EXPECT_FALSE(visible(wnd->csb, "Image_quality")) << "not owned";
    // `sp` is set while an unowned card is shown and empty again once the owned card is back.
    EXPECT_TRUE(wnd->sp);
    wnd->step(-1);
    EXPECT_EQ(card_ui::control(wnd->csb, "Node_star")->getChildren().size(), stars) << "stars never accumulate";
    EXPECT_FALSE(wnd->sp);
    // Twelve steps are more than the set needs in either direction, so the detail has to stop at
    // 100310 and 100301 and not run on into a neighbouring set.
    for (int i = 0; i < 12; ++i) wnd->step(+1);
    EXPECT_EQ(wnd->CardCurIndex, 100310);
    EXPECT_FALSE(visible(wnd->csb, "Button_rightArrow"));
    for (int i = 0; i < 12; ++i) wnd->step(-1);
    EXPECT_EQ(wnd->CardCurIndex, 100301);
    EXPECT_FALSE(visible(wnd->csb, "Button_LefeArrow"));
    EXPECT_TRUE(visible(wnd->csb, "Button_rightArrow"));
    tapAt(10, 10);
    EXPECT_FALSE(detail());
    EXPECT_TRUE(page()) << "the set page is seen again";
}

// The first and last cards of set 1001 each lack one arrow from the moment the window opens,
// without any step. The window is hidden in between so that each opening starts afresh.
TEST_F(AlbumTest, TheCardDetailOpensWithArrowsByTheCardsPlace) {
    useShipped();
    popwnd().open(WND_NAME::CARDINFO_WND, {100101});
    ASSERT_TRUE(detail());
    EXPECT_FALSE(visible(detail()->csb, "Button_LefeArrow"));
    EXPECT_TRUE(visible(detail()->csb, "Button_rightArrow"));
    popwnd().hide(WND_NAME::CARDINFO_WND);
    popwnd().open(WND_NAME::CARDINFO_WND, {100110});
    ASSERT_TRUE(detail());
    EXPECT_TRUE(visible(detail()->csb, "Button_LefeArrow"));
    EXPECT_FALSE(visible(detail()->csb, "Button_rightArrow"));
    popwnd().hide(WND_NAME::CARDINFO_WND);
    popwnd().open(WND_NAME::CARDINFO_WND, {999});
    EXPECT_FALSE(detail()) << "an unknown card opens nothing";
}

TEST_F(AlbumTest, TheRulesPagerTurnsItsSevenPages) {
    useShipped();
    // Collects the ids of the visible pages, so a comparison with a one-element vector also fails
    // when two pages show at once.
    auto shownPages = [](const CollectCardRuleWnd& w) {
        std::vector<int> ids;
        for (const auto& p : CollectCardRuleWnd::m_CardRuleInfo)
            if (visible(w.csb, p.nodeName)) ids.push_back(p.id);
        return ids;
    };
    // With "expirty" set to true the pager opens on its last page, 7, where there is no way
    // further right.
    popwnd().open(WND_NAME::CARDRULE_WND, {json{{"expirty", true}}});
    auto rules = top<CollectCardRuleWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(rules);
    EXPECT_EQ(shownPages(*rules), std::vector<int>{7});
    EXPECT_TRUE(visible(rules->csb, "Button_LeftArrow"));
    EXPECT_FALSE(visible(rules->csb, "Button_RightArrow"));
    release(card_ui::control(rules->csb, "Button_LeftArrow"));
    EXPECT_EQ(shownPages(*rules), std::vector<int>{6});
    EXPECT_TRUE(visible(rules->csb, "Button_RightArrow"));
    // This open passes no arguments, which would give page 1 in a new window. While the rules are
    // already open, it leaves both the window and its page alone.
    popwnd().open(WND_NAME::CARDRULE_WND);
    EXPECT_EQ(top<CollectCardRuleWnd>(WND_LAYER_DOWN), rules) << "a second open keeps the page";
    EXPECT_EQ(rules->page(), 6);
    release(card_ui::control(rules->topBar, "Button_rules"));
    release(card_ui::control(rules->topBar, "Button_why"));
    EXPECT_TRUE(top<CollectCardRuleWnd>(WND_LAYER_DOWN)) << "neither closes it";
    popwnd().hide(WND_NAME::CARDRULE_WND);

    // Only a boolean true selects page 7. No arguments, an object without the key, false and the
    // number 1 all give page 1.
    for (const WndArgs& args : {WndArgs{}, WndArgs{json::object()}, WndArgs{json{{"expirty", false}}},
                                WndArgs{json{{"expirty", 1}}}}) {
        popwnd().open(WND_NAME::CARDRULE_WND, args);
        rules = top<CollectCardRuleWnd>(WND_LAYER_DOWN);
        ASSERT_TRUE(rules);
        EXPECT_EQ(shownPages(*rules), std::vector<int>{1});
        EXPECT_FALSE(visible(rules->csb, "Button_LeftArrow"));
        // Six turns lead from page 1 to page 7; the seventh, below, must change nothing.
        for (int i = 0; i < 6; ++i) rules->turnRight();
        EXPECT_EQ(shownPages(*rules), std::vector<int>{7});
        EXPECT_FALSE(visible(rules->csb, "Button_RightArrow"));
        rules->turnRight();
        EXPECT_EQ(rules->page(), 7) << "no wrap";
        popwnd().hide(WND_NAME::CARDRULE_WND);
    }
}

// The help panel moves from posOr down to posFi. Reversing it halfway must carry on from its
// present position and not jump to an end point.
TEST_F(AlbumTest, TheHelpMenuCollapsesFromWhereThePanelIs) {
    useShipped();
    popwnd().open(WND_NAME::CARDRULE_WND);
    auto rules = top<CollectCardRuleWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(rules && rules->help.second);
    auto& help = rules->help;
    help.moveDown();
    director().stepFrames(15);
    // Taken after 15 frames, while the panel is still strictly between its two ends, as the
    // reversal can only be tested in mid-movement.
    const float midway = help.second->getPositionY();
    EXPECT_LT(midway, help.posOr.y);
    EXPECT_GT(midway, help.posFi.y);
    help.moveUp();
    director().stepFrames(15);
    EXPECT_LT(help.second->getPositionY(), midway) << "the collapse first goes on down to posFi";
    // 120 more frames are enough for the rest of the way down and the whole way back, so the panel
    // must stand exactly at posOr.
    director().stepFrames(120);
    EXPECT_FLOAT_EQ(help.second->getPositionY(), help.posOr.y);
    EXPECT_TRUE(help.first->isVisible());
}

TEST_F(AlbumTest, TheHistoryShowsNineRowsDatedAtOpening) {
    useShipped();
    // A zero offset makes the local day change at a multiple of 86400 s. The time set next is 1 s
    // short of 20454 * 86400 = 1767225600 s, so advancing by 2 s crosses midnight.
    clock.setUtcOffset(0);
    clock.setMillis(1767225599000);  // the last second of a day
    popwnd().open(WND_NAME::CARDHISTORY_WND);
    auto history = top<CollectCardHistoryWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(history && history->list);
    const std::string opened = CollectCardHistoryWnd::today();
    ASSERT_EQ(history->rows.size(), 9u);
    // 1880 is nine rows of 200 with eight gaps of 10. The first row is at 1680 and the last at 0,
    // which makes a pitch of 210.
    EXPECT_FLOAT_EQ(history->list->getInnerContainerSize().height, 1880);
    EXPECT_FLOAT_EQ(history->rows[0]->getPositionY(), 1880 - 200);
    EXPECT_FLOAT_EQ(history->rows[8]->getPositionY(), 0);
    clock.advanceMillis(2000);
    EXPECT_NE(CollectCardHistoryWnd::today(), opened) << "midnight has passed";
    EXPECT_EQ(text(history->rows[8], "Text_date"), opened) << "the rows keep the date of the opening";
    EXPECT_EQ(opened.size(), 8u);
    EXPECT_FALSE(visible(history->topBar, "Button_close"));
    popwnd().hide(WND_NAME::CARDHISTORY_WND);
    popwnd().open(WND_NAME::CARDHISTORY_WND);
    // Hiding and opening again builds the rows with the new date, so the old one is not carried
    // over.
    EXPECT_EQ(text(top<CollectCardHistoryWnd>(WND_LAYER_DOWN)->rows[0], "Text_date"), CollectCardHistoryWnd::today());
}

TEST_F(AlbumTest, ThePrizesTabsRowsHelpAndReturn) {
    useShipped();
    popwnd().open(WND_NAME::CARDPRIZES_WND, {json::object()});
    auto prizes = top<CollectCardPrizesWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(prizes);
    const char* elements[] = {"Image_apBg", "Image_apBgSelect", "Image_spbg", "Image_spbgSelect", "Node_album",
                              "Node_setPrizes"};
    // Takes six visibility flags in the order of `elements`, then whether the album tab's button
    // accepts touches, so a whole tab state is compared at once.
    auto state = [&] {
        std::vector<bool> s;
        for (const char* e : elements) s.push_back(visible(prizes->csb, e));
        s.push_back(card_ui::control(prizes->csb, "Button_albumprize")->isTouchEnabled());
        return s;
    };
    const auto opening = state();
    // On the album tab its selected picture and content show, the other tab has its plain picture,
    // and the album button is disabled because that tab is already chosen.
    EXPECT_EQ(opening, (std::vector<bool>{false, true, true, false, true, false, false}));
    EXPECT_FALSE(card_ui::control(prizes->csb, "Node_rewards")->getChildren().empty()) << "the album amount";
    prizes->selectTab(false);
    EXPECT_NE(state(), opening);
    prizes->selectTab(true);
    EXPECT_EQ(state(), opening);
    ASSERT_EQ(prizes->rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // The amounts grow with the row: the first shows 100 and 1000, the sixth 600 and 6000.
        EXPECT_EQ(text(prizes->rows[i], "Text_nor"), std::to_string(100 * (i + 1)));
        EXPECT_EQ(text(prizes->rows[i], "Text_max"), std::to_string(1000 * (i + 1)));
        if (i > 0) {
            EXPECT_GT(prizes->rows[i - 1]->getPositionY(), prizes->rows[i]->getPositionY()) << "top to bottom";
        }
    }
    EXPECT_FLOAT_EQ(prizes->rows[5]->getPositionY(), 0);
}

TEST_F(AlbumTest, ThePrizesHelpOpensTheExpiryPageAndReturnGoesBack) {
    useShipped();
    popwnd().open(WND_NAME::CARDPRIZES_WND, {json::object()});
    release(card_ui::control(top<CollectCardPrizesWnd>(WND_LAYER_DOWN)->csb, "Help"));
    EXPECT_FALSE(top<CollectCardPrizesWnd>(WND_LAYER_DOWN));
    auto rules = top<CollectCardRuleWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->page(), 7);

    // From the rules window to the prizes and back: the rules open again on page 1.
    popwnd().open(WND_NAME::CARDPRIZES_WND, {json::object()});
    // The rules window still stands on page 7 and an open window keeps its page, so it is hidden
    // first. The return button then has to open a new one.
    popwnd().hide(WND_NAME::CARDRULE_WND);
    auto prizes = top<CollectCardPrizesWnd>(WND_LAYER_DOWN);
    ASSERT_TRUE(prizes);
    release(card_ui::control(prizes->topBar, "Button_return"));
    EXPECT_FALSE(top<CollectCardPrizesWnd>(WND_LAYER_DOWN));
    ASSERT_TRUE(top<CollectCardRuleWnd>(WND_LAYER_DOWN));
    EXPECT_EQ(top<CollectCardRuleWnd>(WND_LAYER_DOWN)->page(), 1);
}

}  // namespace
