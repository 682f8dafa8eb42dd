// The friend picker over a recording friend manager: the grid of two columns, select all, the search
// and its clear button, sending in gift and invite mode, cell taps and drags, the replies that close it.
// A screenshot of the picker in the middle of a search.
#include "app/world/module/friend/FriendInviteWnd.h"

#include "app/world/module/friend/friend_windows_fixture.h"
#include "engine/ui/scroll_view.h"

namespace {

using nlohmann::json;

// Feeds the picker by calling its reply methods directly and reads what it sends from the
// recording manager in friends, so no server is involved.
class FriendInviteWndTest : public friend_window_support::FriendWindowsTest {
protected:
    static json targets(const std::vector<std::string>& names) {
        json list = json::array();
        // The id is made from the name, "u-Anna" for "Anna", so a test can tell from a sent id
        // which cell it came from.
        for (const auto& name : names) list.push_back({{"userid", "u-" + name}, {"name", name}});
        return list;
    }
    // Opens the picker in gift mode and delivers the reply at once, so the grid is already filled
    // when the test gets it. The checks are EXPECTs because ASSERT returns without a value and
    // cannot stand in a function that returns the picker.
    std::shared_ptr<FriendInviteWnd> giftPicker(const std::vector<std::string>& names) {
        signedIn();
        auto wnd = openPicker(true);
        EXPECT_TRUE(wnd);
        if (wnd) wnd->query_friends_back(targets(names));
        return wnd;
    }
    // Types the text into the search field as a player does, then ends the editing.
    static void typeSearch(FriendInviteWnd& wnd, const std::string& text) {
        auto field = wnd.searchField();
        ASSERT_TRUE(field);
        field->attachWithIME();
        // The text is added to what the field already holds, so a test that wants a new search
        // calls clearSearch() first. The search itself runs at detachWithIME().
        field->insertText(text);
        field->detachWithIME();
    }
    static std::vector<bool> selection(const FriendInviteWnd& wnd) {
        std::vector<bool> out;
        // A missing check box counts as not selected. The list starts at index 0 while cells are
        // numbered from 1, so cell 2 is the second value.
        for (const auto& box : wnd.checkBoxes()) out.push_back(box && box->isSelected());
        return out;
    }
    static engine::NodePtr cell(const FriendInviteWnd& wnd, int number) { return wnd.cellOf(number); }
    // The cells drawn in the grid.
    static std::size_t visibleCells(const FriendInviteWnd& wnd) {
        std::size_t n = 0;
        for (const auto& child : wnd.grid()->getInnerContainer().getChildren()) n += child->isVisible() ? 1 : 0;
        return n;
    }
    json gifts() const { return friends->sent("send_friend_gift_c2s"); }
};

TEST_F(FriendInviteWndTest, GiftModeAsksForTheTargetsAndWaitsForTheReply) {
    signedIn();
    auto wnd = openPicker(true);
    ASSERT_TRUE(wnd);
    ASSERT_EQ(friends->sent("query_send_friends_c2s").size(), 1u);
    // Compares the whole request, so a field added or left out fails as well as a wrong value.
    EXPECT_EQ(friends->sent("query_send_friends_c2s")[0], (json{{"opentype", 5012}, {"sendtype", 1}}));
    // Opening the picker just sends the request; rows appear when query_friends_back() brings the
    // list.
    EXPECT_EQ(wnd->rowCount(), 0);
    EXPECT_EQ(visibleCells(*wnd), 0u);
    // The field from the layout stays hidden and the picker's own search field is shown instead.
    EXPECT_FALSE(shown(wnd->layout(), "TextField_search"));
    EXPECT_TRUE(wnd->searchField()->isVisible());
    EXPECT_EQ(wnd->searchField()->getPlaceHolder(), "Search friends");
    EXPECT_EQ(wnd->searchField()->getReturnType(), engine::ui::ReturnKeyType::Send);
}

TEST_F(FriendInviteWndTest, FiveEntriesMakeThreeRowsTheLastHoldingOnlyItsLeftCell) {
    auto wnd = giftPicker({"A1", "A2", "A3", "A4", "A5"});
    // Two cells to a row, rounded up: five entries need three rows, and the place of cell 6 stays
    // empty.
    ASSERT_EQ(wnd->rowCount(), 3);
    ASSERT_EQ(visibleCells(*wnd), 5u);
    EXPECT_EQ(wnd->checkBoxes().size(), 5u);
    EXPECT_EQ(text(cell(*wnd, 5), "Text_username"), "A5");
    EXPECT_FALSE(cell(*wnd, 6));
    const float w = cell(*wnd, 1)->getContentSize().width, h = cell(*wnd, 1)->getContentSize().height;
    // Odd numbers stand in the left column at x 0, even ones in the right column, one cell width
    // further.
    for (int number : {1, 3, 5}) EXPECT_EQ(cell(*wnd, number)->getPosition().x, 0) << number;
    for (int number : {2, 4}) EXPECT_EQ(cell(*wnd, number)->getPosition().x, w) << number;
    // Row 1 at the top of the view: three rows fit, so they hang from its top edge.
    const float view = wnd->grid()->getContentSize().height;
    // Positions count from the bottom, so row r sits at the view height less r cell heights; for
    // cell 5 in row 3 that is three.
    EXPECT_EQ(cell(*wnd, 1)->getPosition().y, view - h);
    EXPECT_EQ(cell(*wnd, 2)->getPosition().y, view - h);
    EXPECT_EQ(cell(*wnd, 5)->getPosition().y, view - 3 * h);
    EXPECT_EQ(cell(*wnd, 5)->getTag(), 5);
}

TEST_F(FriendInviteWndTest, AGridTallerThanTheViewGrowsTheInnerArea) {
    std::vector<std::string> names;
    for (int i = 1; i <= 21; ++i) names.push_back("F" + std::to_string(i));
    auto wnd = giftPicker(names);
    const float h = cell(*wnd, 1)->getContentSize().height;
    // 21 names make 11 rows, more than the view holds. The inner area grows to 11 cell heights,
    // with row 1 at 10 heights and row 11 at 0.
    ASSERT_EQ(wnd->rowCount(), 11);
    EXPECT_EQ(wnd->grid()->getInnerContainerSize().height, 11 * h);
    EXPECT_EQ(cell(*wnd, 1)->getPosition().y, 10 * h);
    EXPECT_EQ(cell(*wnd, 21)->getPosition().y, 0);
    // The grid opens on row 1.
    const engine::Rect view = wnd->grid()->getWorldBoundingBox();
    // Compares the top edges in world coordinates, as the cell's own position says nothing about
    // how far the grid is scrolled. Half a unit allows for rounding.
    EXPECT_NEAR(cell(*wnd, 1)->getWorldBoundingBox().maxY(), view.maxY(), 0.5f);
}

TEST_F(FriendInviteWndTest, SearchKeepsTheNamesHoldingTheTypedBytes) {
    // The dot, bracket and percent sign would have a meaning in a pattern, so these names show
    // that the text is compared literally. The two spellings of Zoë differ in their bytes, so a
    // search for one leaves out the other.
    const std::vector<std::string> names = {"Anna", "Dan", "Hank", "a.b", "x(y", "50% off", "Zoë", "ZOË", "an"};
    struct Case {
        std::string typed;
        std::vector<std::string> kept;
    } cases[] = {
        {"an", {"Dan", "Hank", "an"}},  // case-sensitive: not Anna
        {".", {"a.b"}},
        {"(", {"x(y"}},
        {"%", {"50% off"}},
        {"ë", {"Zoë"}},
        {"Zo", {"Zoë"}},
        {"nobody", {}},
    };
    auto wnd = giftPicker(names);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Brings back the full list and empties the field; otherwise the next text would be added
        // to the last one, as in "an.".
        wnd->clearSearch();
        typeSearch(*wnd, c.typed);
        EXPECT_EQ(wnd->shownNames(), c.kept);
        EXPECT_EQ(wnd->checkBoxes().size(), c.kept.size());
        // Half the count rounded up: three names make two rows, one makes one and none makes none.
        EXPECT_EQ(wnd->rowCount(), static_cast<int>((c.kept.size() + 1) / 2));
        EXPECT_EQ(visibleCells(*wnd), c.kept.size());
        for (std::size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_EQ(text(cell(*wnd, static_cast<int>(k) + 1), "Text_username"), c.kept[k]);
    }
}

TEST_F(FriendInviteWndTest, SearchRunsWhenEditingEndsAndAnEmptyTextChangesNothing) {
    auto wnd = giftPicker({"Anna", "Dan", "Hank"});
    auto field = wnd->searchField();
    // Done step by step instead of through typeSearch(), to look at the list between typing and
    // the end of editing.
    field->attachWithIME();
    field->insertText("Da");
    EXPECT_EQ(wnd->shownNames().size(), 3u) << "typing alone does not search";
    field->detachWithIME();
    EXPECT_EQ(wnd->shownNames(), std::vector<std::string>{"Dan"});
    shoot("FriendInviteWnd_search");

    // Adds nothing to the field, so ending the editing searches for "Da" once more.
    typeSearch(*wnd, "");
    EXPECT_EQ(wnd->shownNames(), std::vector<std::string>{"Dan"}) << "the field's text is still Da";
    // An empty text passed straight to search() is ignored and the filtered list stays; it takes
    // clearSearch() or the clear button to get the full list back.
    wnd->search("");
    EXPECT_EQ(wnd->shownNames(), std::vector<std::string>{"Dan"});

    // The clear button acts at the start of its touch.
    auto clear = control(wnd->layout(), "Button_search_close");
    const engine::Rect box = clear->getWorldBoundingBox();
    // The checks stand between the start and the end of the touch, so a button that acts on
    // release would fail them. The touch is ended afterwards so that it does not stay open in the
    // dispatcher.
    director().eventDispatcher().touchBegan(0, {box.midX(), box.midY()});
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(wnd->shownNames().size(), 3u);
    director().eventDispatcher().touchEnded(0, {box.midX(), box.midY()});
}

TEST_F(FriendInviteWndTest, SelectAllBeforeTheReplySelectsEveryCellAndTogglingACellLeavesIt) {
    signedIn();
    auto wnd = openPicker(true);
    // There are no cells yet, so the choice has to be remembered by the box and applied when the
    // reply builds them.
    tapControl(wnd->layout(), "CheckBox_all");
    auto all = control<engine::ui::CheckBox>(wnd->layout(), "CheckBox_all");
    ASSERT_TRUE(all->isSelected());
    wnd->query_friends_back(targets({"Anna", "Dan", "Hank"}));
    EXPECT_EQ(selection(*wnd), (std::vector<bool>{true, true, true}));

    // Switching one cell off does not switch select all off, so that box can be on while a cell is
    // not selected.
    tap(control(cell(*wnd, 2), "Panel_click"));
    EXPECT_EQ(selection(*wnd), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(all->isSelected());
    // A search rebuilds the grid: the cells start as select all says.
    typeSearch(*wnd, "n");
    EXPECT_EQ(selection(*wnd), (std::vector<bool>{true, true, true}));

    tapControl(wnd->layout(), "CheckBox_all");
    EXPECT_EQ(selection(*wnd), (std::vector<bool>{false, false, false}));
}

TEST_F(FriendInviteWndTest, ACellTogglesOnATapAndNotOnADrag) {
    std::vector<std::string> names;
    // 30 names make 15 rows, which do not fit the view, so the grid can scroll under the finger.
    for (int i = 1; i <= 30; ++i) names.push_back("F" + std::to_string(i));
    auto wnd = giftPicker(names);
    auto area = control(cell(*wnd, 7), "Panel_click");  // row 4, in view before and after the drag
    const engine::Rect box = area->getWorldBoundingBox();
    const engine::Vec2 at{box.midX(), box.midY()};
    auto& touches = director().eventDispatcher();
    const float before = wnd->grid()->getInnerContainerPosition().y;
    // The finger moves 60 units before it lifts, so the grid takes the touch as a drag and the
    // cell it began on must not toggle.
    touches.touchBegan(0, at);
    touches.touchMoved(0, {at.x, at.y + 20});
    touches.touchMoved(0, {at.x, at.y + 60});
    touches.touchEnded(0, {at.x, at.y + 60});
    EXPECT_FALSE(wnd->checkBoxes()[6]->isSelected());
    EXPECT_NE(wnd->grid()->getInnerContainerPosition().y, before) << "the grid scrolled";

    frames(120);  // the glide after the release
    // The drag moved the cell, so the grid goes back to the top and the box is read again; the old
    // position could hit another cell.
    wnd->grid()->jumpToTop();
    const engine::Rect moved = area->getWorldBoundingBox();
    tapAt(moved.midX(), moved.midY());
    // Cell 7 is index 6 in the list of check boxes.
    EXPECT_TRUE(wnd->checkBoxes()[6]->isSelected());
}

TEST_F(FriendInviteWndTest, GiftModeSendsTheSelectedTargetsOrAnEmptyList) {
    auto wnd = giftPicker({"Anna", "Dan", "Hank"});
    // With nothing selected gift mode still sends a request, with an empty list of ids, while
    // invite mode sends nothing.
    tapControl(wnd->layout(), "Button_send");
    ASSERT_EQ(gifts().size(), 1u);
    EXPECT_EQ(gifts()[0], (json{{"friendids", json::array()}, {"sendtype", 1}, {"userid", kSocialId}}));
    EXPECT_TRUE(friends->picker.get()) << "the picker waits for reply 93";

    // Tapped as 3 and then 1 but sent as Anna, Hank: the ids follow the order of the list, not
    // that of the taps.
    tap(control(cell(*wnd, 3), "Panel_click"));
    tap(control(cell(*wnd, 1), "Panel_click"));
    wnd->send();
    EXPECT_EQ(gifts()[1]["friendids"], json::array({"u-Anna", "u-Hank"}));

    // A search that matches nothing leaves nothing to send.
    typeSearch(*wnd, "zz");
    wnd->send();
    EXPECT_EQ(gifts()[2]["friendids"], json::array());

    // The picker stays open over the three sends and closes when the success reply arrives.
    wnd->send_gift_success();
    EXPECT_FALSE(friends->picker.get());
}

TEST_F(FriendInviteWndTest, GiftModeWithoutASocialIdSendsAnEmptyUserId) {
    // Signed in without a social id: the field is still sent, as an empty text, and not left out
    // of the request.
    signedIn(false);
    auto wnd = openPicker(true);
    wnd->query_friends_back(json::array());
    wnd->send();
    ASSERT_EQ(gifts().size(), 1u);
    EXPECT_EQ(gifts()[0]["userid"], "");
}

TEST_F(FriendInviteWndTest, InviteModeListsTheStoredFriendsAndJoinsTheTokensWithCommas) {
    // The second entry has no name and is skipped, so three cells remain and Hank is cell 3. The
    // log counts the entries from 1.
    storeInvitable(json::array({invitable("tok-a", "Anna"), {{"id", "no name"}}, invitable("tok-d", "Dan"),
                                invitable("tok-h", "Hank")}));
    auto wnd = openPicker(false);
    ASSERT_TRUE(wnd);
    EXPECT_FALSE(wnd->giftMode());
    // Invite mode takes its list from the stored setting, so opening it sends no request.
    EXPECT_TRUE(friends->requests.empty());
    EXPECT_EQ(wnd->shownNames(), (std::vector<std::string>{"Anna", "Dan", "Hank"}));
    EXPECT_TRUE(logged("skipped entry 2 of the invitable friends"));

    wnd->send();
    EXPECT_TRUE(friends->invites.empty()) << "nothing selected: nothing happens";
    tap(control(cell(*wnd, 3), "Panel_click"));
    // Sending leaves the picker open and the selection in place, so after the tap on cell 1 the
    // second send holds both tokens, joined in list order.
    wnd->send();
    tap(control(cell(*wnd, 1), "Panel_click"));
    wnd->send();
    EXPECT_EQ(friends->invites, (std::vector<std::string>{"tok-h", "tok-a,tok-h"}));

    // The search works over the stored friends too.
    typeSearch(*wnd, "an");
    EXPECT_EQ(wnd->shownNames(), (std::vector<std::string>{"Dan", "Hank"}));
    wnd->clearSearch();
    EXPECT_EQ(wnd->shownNames().size(), 3u);

    // The answer "0" stands for a failed invitation; the picker closes all the same, as it does
    // after a success.
    wnd->invite_friends_callback("0");
    EXPECT_TRUE(logged("the invitation failed"));
    EXPECT_FALSE(friends->picker.get());
}

TEST_F(FriendInviteWndTest, BadRepliesAndSettingsShowAnEmptyGrid) {
    // The stored text cannot be parsed, so the picker opens with an empty grid and a log line
    // instead of failing.
    userdata_util::save_str(setting_key::INVITE_FRIENDS, "not json");
    auto invite = openPicker(false);
    EXPECT_EQ(invite->rowCount(), 0);
    EXPECT_TRUE(logged("not a JSON list"));
    tapControl(invite->layout(), "Button_close");
    EXPECT_FALSE(friends->picker.get());

    auto gift = giftPicker({});
    // The first entry has a number where the id should be a text and is dropped; the valid one
    // beside it is still shown.
    gift->query_friends_back(json::array({{{"userid", 7}, {"name", "Num"}}, {{"userid", "u"}, {"name", "Ok"}}}));
    EXPECT_EQ(gift->shownNames(), std::vector<std::string>{"Ok"});
    // An object in place of a list empties the grid, so the entry from the reply before does not
    // stay on show.
    gift->query_friends_back(json::object());
    EXPECT_EQ(gift->rowCount(), 0);
    EXPECT_EQ(visibleCells(*gift), 0u);
    // An answer other than "0", here "done", is logged as sent and closes the picker.
    gift->invite_friends_callback("done");
    EXPECT_TRUE(logged("the invitation was sent"));
    EXPECT_FALSE(friends->picker.get());
}

}  // namespace
