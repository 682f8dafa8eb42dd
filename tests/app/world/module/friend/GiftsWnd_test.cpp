// The gifts inbox over a recording friend manager: the opening state with and without a social
// account, the rows of received gifts and invitable friends with their status and flag rules before
// and after a collection, collect all, no thanks, refused replies, the tabs and the touch outside.
// Screenshots of the inbox with rows and of the connect panel.
#include "app/world/module/friend/GiftsWnd.h"

#include <filesystem>
#include <set>

#include "app/world/module/friend/friend_windows_fixture.h"
#include "engine/base/md5.h"
#include "engine/ui/scroll_view.h"

namespace {

using nlohmann::json;

const char* const kGiftControls[] = {"Button_collect", "Button_collectback", "Button_back", "Text_collected",
                                     "Text_gifted"};

// An image view draws its picture through a child of its own.
constexpr std::size_t kImageViewOwnChildren = 1;

class GiftsWndTest : public friend_window_support::FriendWindowsTest {
protected:
    // The inbox opened signed in, with the received list answered and the invitable friends stored.
    std::shared_ptr<GiftsWnd> inbox(const json& received, const json& invitables = json::array()) {
        signedIn();
        storeInvitable(invitables);
        auto wnd = openGifts();
        EXPECT_TRUE(wnd);
        if (wnd) wnd->query_collect_back(received);
        return wnd;
    }
    // Which of the five gift controls of a row are shown.
    static std::set<std::string> giftLook(const engine::NodePtr& row) {
        std::set<std::string> visible;
        for (const char* name : kGiftControls)
            if (shown(row, name)) visible.insert(name);
        return visible;
    }
    json collects() const { return friends->sent("collect_friend_gift_c2s"); }
};

TEST_F(GiftsWndTest, SignedInOpensOnTheFirstTabAndAsksForTheGiftsOnce) {
    auto wnd = inbox(json::array());
    ASSERT_TRUE(wnd);
    auto csb = wnd->layout();
    EXPECT_TRUE(shown(csb, "Node_1"));
    EXPECT_FALSE(shown(csb, "Node_2"));
    EXPECT_FALSE(shown(csb, "Node_vanto"));
    EXPECT_FALSE(shown(csb, "Node_connect"));
    EXPECT_TRUE(control<engine::ui::Button>(csb, "Button_tab_1")->isBright());
    EXPECT_FALSE(control<engine::ui::Button>(csb, "Button_tab_2")->isBright());
    EXPECT_FALSE(control<engine::ui::Button>(csb, "Button_tab_3")->isBright());
    ASSERT_EQ(friends->sent("query_collect_info_c2s").size(), 1u);
    EXPECT_EQ(friends->sent("query_collect_info_c2s")[0], json::object());
    // Nothing received and nobody to invite: the gifts tab holds its empty state.
    EXPECT_FALSE(shown(csb, "Node_gifts"));
    EXPECT_TRUE(shown(csb, "Node_no_gifts"));
    EXPECT_EQ(wnd->rowCount(), 0);
}

TEST_F(GiftsWndTest, WithoutASocialIdEveryTabShowsTheConnectPanelAndNothingIsSent) {
    signedIn(false);
    auto wnd = openGifts();
    ASSERT_TRUE(wnd);
    auto csb = wnd->layout();
    for (const char* tab : {"Button_tab_2", "Button_tab_3", "Button_tab_1"}) {
        tapControl(csb, tab);
        EXPECT_TRUE(shown(csb, "Node_connect")) << tab;
        for (const char* panel : {"Node_1", "Node_2", "Node_vanto"}) EXPECT_FALSE(shown(csb, panel)) << tab;
        EXPECT_TRUE(control<engine::ui::Button>(csb, tab)->isBright()) << tab;
    }
    tapControl(csb, "Button_connect");
    EXPECT_EQ(login->binds, 1);
    EXPECT_TRUE(friends->requests.empty());
    shoot("GiftsWnd_connect");
}

TEST_F(GiftsWndTest, TabsShowTheirPanelAndTheEmptyStateLeadsBackToTheFirstTab) {
    auto wnd = inbox(json::array());
    auto csb = wnd->layout();
    tapControl(csb, "Button_tab_2");
    EXPECT_TRUE(shown(csb, "Node_2"));
    EXPECT_FALSE(shown(csb, "Node_1"));
    EXPECT_TRUE(control<engine::ui::Button>(csb, "Button_tab_2")->isBright());
    EXPECT_FALSE(control<engine::ui::Button>(csb, "Button_tab_1")->isBright());
    tapControl(csb, "Button_invite_friends");
    EXPECT_EQ(friends->invites, std::vector<std::string>{""});
    tapControl(csb, "Button_send_gifts");
    EXPECT_TRUE(shown(csb, "Node_1"));
    EXPECT_FALSE(shown(csb, "Node_2"));
    tapControl(csb, "Button_tab_3");
    EXPECT_TRUE(shown(csb, "Node_vanto"));
    EXPECT_FALSE(shown(csb, "Node_1"));
}

TEST_F(GiftsWndTest, SendCoinsOpensThePickerInGiftMode) {
    auto wnd = inbox(json::array());
    tapControl(wnd->layout(), "Button_coins");
    auto picker = friends->picker.get();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->giftMode());
    EXPECT_EQ(friends->sent("query_send_friends_c2s").size(), 1u);
}

TEST_F(GiftsWndTest, ReceivedGiftsComeFirstThenTheInvitableFriends) {
    // Ann's photo is stored (under the digest of her user id); nobody else's is.
    std::filesystem::create_directories(writable / "userPhoto");
    std::filesystem::copy_file(std::string(LUMATIDE_TEST_GENERATED_ASSET_DIR) + "/ui/friends/friend_sample.png",
                               writable / "userPhoto" / (engine::md5("u-Ann") + ".png"));
    auto wnd = inbox(json::array({gift(11, "Ann", 0), gift("b-12", "Bob", 1)}),
                     json::array({invitable("tok-1", "Cid")}));
    auto csb = wnd->layout();
    tapControl(csb, "Button_tab_2");
    EXPECT_EQ(control(wnd->rowOf(1), "Image_photo")->getChildrenCount(), 1u + kImageViewOwnChildren);
    EXPECT_EQ(control(wnd->rowOf(2), "Image_photo")->getChildrenCount(), kImageViewOwnChildren);
    EXPECT_EQ(control(wnd->rowOf(3), "Image_photo")->getChildrenCount(), kImageViewOwnChildren);
    EXPECT_TRUE(shown(csb, "Node_gifts"));
    EXPECT_FALSE(shown(csb, "Node_no_gifts"));
    ASSERT_EQ(wnd->rowCount(), 3);
    EXPECT_EQ(text(wnd->rowOf(1), "Text_name"), "Ann");
    EXPECT_EQ(text(wnd->rowOf(1), "Text_sent"), "Sent you 5000 Coins");  // no thousands separator
    EXPECT_FALSE(shown(wnd->rowOf(1), "Button_invite"));
    EXPECT_FALSE(shown(wnd->rowOf(1), "Text_invited"));
    EXPECT_EQ(text(wnd->rowOf(2), "Text_name"), "Bob");
    auto friendRow = wnd->rowOf(3);
    EXPECT_EQ(text(friendRow, "Text_name"), "Cid");
    EXPECT_FALSE(shown(friendRow, "Text_sent"));
    EXPECT_TRUE(giftLook(friendRow).empty());
    for (const char* name : {"Button_invite", "Button_no_thanks", "Text_invited"}) EXPECT_TRUE(shown(friendRow, name));
    // Row 1 at the top, the rows following downwards.
    auto y = [&](int i) { return wnd->rowOf(i)->getWorldBoundingBox().midY(); };
    EXPECT_GT(y(1), y(2));
    EXPECT_GT(y(2), y(3));
    tapControl(friendRow, "Button_invite");
    EXPECT_EQ(friends->invites, std::vector<std::string>{""});
    shoot("GiftsWnd_rows");
}

// The status and flag rules: the row as built, the action a player takes, the request it sends and the
// row once reply 96 arrives.
TEST_F(GiftsWndTest, StatusAndFlagRulesBeforeAndAfterTheCollection) {
    using Look = std::set<std::string>;
    struct Case {
        int status, flag;
        Look before;
        const char* action;  // a row button, or "collect all"
        int collecttype;
        std::size_t collected;  // gifts in the request
        Look after;
    } cases[] = {
        {0, 0, {"Button_collect", "Button_collectback"}, "Button_collect", 1, 1, {"Button_back", "Text_collected"}},
        {2, 0, {"Button_collect", "Button_collectback"}, "Button_collectback", 3, 1, {"Text_collected", "Text_gifted"}},
        {0, 1, {"Button_collect"}, "Button_collect", 1, 1, {"Text_collected"}},
        {2, 1, {"Button_collect"}, "collect all", 1, 1, {"Text_collected"}},
        {1, 0, {"Button_back", "Text_collected"}, "Button_back", 2, 1, {"Text_collected", "Text_gifted"}},
        {3, 0, {"Button_back", "Text_collected"}, "collect all", 1, 0, {"Button_back", "Text_collected"}},
        {1, 1, {"Text_collected"}, "collect all", 1, 0, {"Text_collected"}},
        // Any other status leaves the five controls as the layout draws them.
        {7, 0, {"Button_collect", "Button_collectback", "Button_back", "Text_collected", "Text_gifted"}, "collect all",
         1, 0, {"Button_collect", "Button_collectback", "Button_back", "Text_collected", "Text_gifted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", flag " + std::to_string(c.flag) + ", " + c.action);
        popwnd().hide(WND_NAME::GIFTS_WND);
        friends->requests.clear();
        auto wnd = inbox(json::array({gift(40, "Ann", c.status, c.flag)}));
        ASSERT_TRUE(wnd);
        auto row = wnd->rowOf(1);
        EXPECT_EQ(giftLook(row), c.before);
        // The collect button sits where the collected text sits for a gift that cannot be sent back, else
        // where the send-back button sits.
        const char* place = c.flag == 1 ? "Text_collected" : "Button_back";
        EXPECT_EQ(control(row, "Button_collect")->getPosition(), control(row, place)->getPosition());

        tapControl(wnd->layout(), "Button_tab_2");
        if (std::string(c.action) == "collect all")
            tapControl(wnd->layout(), "Button_collect_all");
        else
            tapControl(row, c.action);
        ASSERT_EQ(collects().size(), 1u);
        const json request = collects()[0];
        EXPECT_EQ(request["collecttype"], c.collecttype);
        EXPECT_EQ(request["userid"], kSocialId);
        ASSERT_TRUE(request["collectids"].is_array());
        EXPECT_EQ(request["collectids"].size(), c.collected);
        EXPECT_EQ(giftLook(row), c.before) << "the row changes only when the reply arrives";

        wnd->collect_success();
        EXPECT_EQ(giftLook(row), c.after);
        EXPECT_FALSE(shown(row, "Button_invite"));
        EXPECT_FALSE(shown(row, "Button_no_thanks"));
        EXPECT_EQ(control(row, "Button_collect")->getPosition(), control(row, place)->getPosition());
    }
}

TEST_F(GiftsWndTest, CollectAllSendsTheDueGiftsInOrderWithTheirIdsAsReceived) {
    auto wnd = inbox(json::array({gift(1, "Ann", 0), gift(2, "Bob", 1), gift("x-3", "Cid", 2), gift(4.5, "Dee", 3)}));
    wnd->collectAll();
    ASSERT_EQ(collects().size(), 1u);
    EXPECT_EQ(collects()[0]["collectids"], json::array({1, "x-3"}));
    EXPECT_EQ(collects()[0]["collecttype"], 1);
    wnd->collect_success();
    EXPECT_EQ(giftLook(wnd->rowOf(1)), (std::set<std::string>{"Button_back", "Text_collected"}));
    EXPECT_EQ(giftLook(wnd->rowOf(3)), (std::set<std::string>{"Button_back", "Text_collected"}));
    // Everything is collected now: a second collect all sends an empty list, and its reply changes nothing.
    wnd->collectAll();
    ASSERT_EQ(collects().size(), 2u);
    EXPECT_EQ(collects()[1]["collectids"], json::array());
    wnd->collect_success();
    EXPECT_EQ(giftLook(wnd->rowOf(2)), (std::set<std::string>{"Button_back", "Text_collected"}));
}

TEST_F(GiftsWndTest, ARefusedCollectionLeavesTheRowsAndTheGiftMarkedCollected) {
    auto wnd = inbox(json::array({gift(1, "Ann", 0), gift(2, "Bob", 0)}));
    tapControl(wnd->layout(), "Button_tab_2");
    tapControl(wnd->rowOf(1), "Button_collect");
    // Reply 97 is only logged by the manager: the window hears nothing.
    EXPECT_EQ(giftLook(wnd->rowOf(1)), (std::set<std::string>{"Button_collect", "Button_collectback"}));
    wnd->collectAll();
    ASSERT_EQ(collects().size(), 2u);
    EXPECT_EQ(collects()[1]["collectids"], json::array({2})) << "a new pending list without the refused gift";
    wnd->collect_success();
    EXPECT_EQ(giftLook(wnd->rowOf(1)), (std::set<std::string>{"Button_collect", "Button_collectback"}));
    EXPECT_EQ(giftLook(wnd->rowOf(2)), (std::set<std::string>{"Button_back", "Text_collected"}));
}

TEST_F(GiftsWndTest, NoThanksOnTheLastRowLeavesAnEmptyStoredList) {
    auto wnd = inbox(json::array(), json::array({invitable("tok-1", "Cid")}));
    ASSERT_EQ(wnd->rowCount(), 1);
    tapControl(wnd->layout(), "Button_tab_2");
    tapControl(wnd->rowOf(1), "Button_no_thanks");
    EXPECT_EQ(wnd->rowCount(), 0);
    EXPECT_EQ(userdata_util::get_str(setting_key::INVITE_FRIENDS, "absent"), "[]");
    // The empty state does not come back until the inbox opens again.
    EXPECT_TRUE(shown(wnd->layout(), "Node_gifts"));
    EXPECT_FALSE(shown(wnd->layout(), "Node_no_gifts"));
}

TEST_F(GiftsWndTest, NoThanksRebuildsTheRowsAndKeepsWhatItCouldNotRead) {
    const json unreadable = {{"name", "no id"}};
    auto wnd = inbox(json::array({gift(1, "Ann", 0)}),
                     json::array({invitable("t1", "Cid"), unreadable, invitable("t2", "Dee")}));
    ASSERT_EQ(wnd->rowCount(), 3);  // the unreadable friend is skipped
    EXPECT_TRUE(logged("skipped entry 2 of the invitable friends"));
    tapControl(wnd->layout(), "Button_tab_2");
    tapControl(wnd->rowOf(1), "Button_collectback");
    wnd->collect_success();
    ASSERT_EQ(giftLook(wnd->rowOf(1)), (std::set<std::string>{"Text_collected", "Text_gifted"}));
    tapControl(wnd->rowOf(2), "Button_no_thanks");
    ASSERT_EQ(wnd->rowCount(), 2);
    EXPECT_EQ(text(wnd->rowOf(2), "Text_name"), "Dee");
    EXPECT_EQ(storedInvitable(), json::array({unreadable, invitable("t2", "Dee")}));
    // Built again, a gift sent back in this window shows as collected.
    EXPECT_EQ(giftLook(wnd->rowOf(1)), (std::set<std::string>{"Button_back", "Text_collected"}));
}

TEST_F(GiftsWndTest, BadEntriesAreLoggedAndSkipped) {
    json noCount = gift(5, "Eve", 0);
    noCount["iteminfo"] = json::object();
    json noId = gift(6, "Fay", 0);
    noId.erase("collectid");
    json textStatus = gift(7, "Gus", 0);
    textStatus["status"] = "0";
    auto wnd = inbox(json::array({noCount, gift(8, "Hal", 0), noId, textStatus, "not a record"}));
    ASSERT_EQ(wnd->rowCount(), 1);
    EXPECT_EQ(text(wnd->rowOf(1), "Text_name"), "Hal");
    EXPECT_TRUE(logged("skipped entry 1 of the received gifts"));
    EXPECT_TRUE(logged("skipped entry 5 of the received gifts"));

    // Stored invitable friends that are not a JSON list read as none.
    popwnd().hide(WND_NAME::GIFTS_WND);
    userdata_util::save_str(setting_key::INVITE_FRIENDS, "{\"id\": \"x\"");
    auto again = openGifts();
    again->query_collect_back(json::array());
    EXPECT_EQ(again->rowCount(), 0);
    EXPECT_TRUE(shown(again->layout(), "Node_no_gifts"));
    EXPECT_TRUE(logged("not a JSON list"));
}

TEST_F(GiftsWndTest, ATouchEndingOutsideTheWindowAreaClosesIt) {
    auto wnd = inbox(json::array());
    const engine::Rect area = wnd->windowArea();
    const engine::Rect image = control(wnd->layout(), "Image_1")->getWorldBoundingBox();
    EXPECT_NEAR(area.minX(), image.minX(), 0.5f);
    EXPECT_NEAR(area.maxY(), image.maxY(), 0.5f);
    tapAt(area.minX() + 5, area.minY() + 5);
    EXPECT_TRUE(friends->gifts.get()) << "inside: stays open";
    tapAt(area.minX() - 5, area.midY());
    EXPECT_FALSE(friends->gifts.get());
}

}  // namespace
