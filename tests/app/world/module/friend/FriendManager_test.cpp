// The friend manager on a running lobby scene with a recording network: every request's id, name,
// lock and fields; every reply reaching its screen or dropped; the two windows' slots; and the social
// invitation on each platform through the scripted bridge.
#include "app/world/module/friend/FriendManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/friend/FriendInviteWnd.h"
#include "app/world/module/friend/GiftsWnd.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"
#include "engine/platform/device.h"
#include "support/recording_bridge.h"

namespace {

using nlohmann::json;
using testing_support::RecordingBridge;

// A bottom bar that records what reaches it.
class RecordingBottom : public LobbyBottomBar {
public:
    // The update reply carries no list for the bar, so a counter is enough for it. The rank lists
    // are kept whole and in order of arrival, so a test can compare the entries the bar was handed
    // and tell a second call from the first.
    void updateFrame(std::int64_t) override {}
    void onLotterySuccess(const json&) override {}
    void modifyFriendsSuccess() override { ++friendsUpdates; }
    void modifyRankSuccess(const json& list) override { ranks.push_back(list); }
    int friendsUpdates = 0;
    std::vector<json> ranks;
};

// The lobby controller as the friend manager sees it: its data and, while held, its bottom bar.
class FriendsLobby : public UICenterManagerInterface {
public:
    void setData(SceneData) override {}
    void initUI() override {}
    void doClean() override {}
    // Clearing withData makes this return null, which is how a test plays a reply that comes in
    // while no lobby data exists. The object itself stays alive, so the flag can be flipped at any
    // point.
    MainUIData* m_data() override { return withData ? &data : nullptr; }
    // bar stays null until openBar() fills it, so each test starts in the state where replies for
    // the bottom bar have nowhere to go.
    std::shared_ptr<LobbyBottomBar> m_mainUIBottom() const override { return bar; }
    MainUIData data;
    bool withData = true;
    std::shared_ptr<RecordingBottom> bar;
};

class FriendManagerTest : public testing_support::WindowsTest {
protected:
    // The order matters: the base fixture and the lobby scene come up first, then the network and
    // the lobby controller go into global(), and the manager is made last. The tests find the
    // reply handlers in this network without any further setup call.
    void SetUp() override {
        WindowsTest::SetUp();
        runLobby();
        network = std::make_shared<testing_support::FakeNetwork>();
        global().networkMgr = network;
        lobby = std::make_shared<FriendsLobby>();
        global().uicenterMgr = lobby;
        manager = std::make_shared<FriendManager>();
        global().friendMgr = manager;
        // This stored social id is what the gift requests below are expected to carry as userid
        // when the caller gives none.
        userdata_util::save_str(setting_key::fbid, "fb-me");
    }
    // The device is a single shared instance and the invitation tests rename its platform. Setting
    // it back here keeps an "android" or "ios" from leaking into the next test.
    void TearDown() override {
        engine::Device::instance().setPlatformName("linux");
        WindowsTest::TearDown();
    }
    // The bar is both held by the lobby controller, where the manager looks it up, and added to
    // the main UI layer as a node of the running scene.
    void openBar() {
        lobby->bar = engine::Node::create<RecordingBottom>();
        layer(MAINUI_LAYER)->addChild(lobby->bar);
    }
    // Moves the test clock and the main loop by the same step, so anything timed by either one
    // agrees. With the default of 100 ms, frames(5) is half a second.
    void frames(int count, int ms = 100) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMillis(ms);
            director().mainLoop(static_cast<float>(ms) / 1000.0f);
        }
    }
    // Opens through popwnd() as the game does, so the window's registration is exercised too, and
    // returns what the manager holds afterwards, which is null if nothing was opened. The mode is
    // wrapped as a std::string because std::any keeps the exact type: a bare literal would arrive
    // as a const char*.
    std::shared_ptr<FriendInviteWnd> openPicker(bool gifts) {
        if (gifts)
            popwnd().open(WND_NAME::FRIEND_INVITE_WND, {std::string("gifts")});
        else
            popwnd().open(WND_NAME::FRIEND_INVITE_WND);
        return manager->inviteWnd();
    }
    std::shared_ptr<GiftsWnd> openInbox() {
        popwnd().open(WND_NAME::GIFTS_WND);
        return manager->giftsWnd();
    }

    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<FriendsLobby> lobby;
    std::shared_ptr<FriendManager> manager;
};

// ---- requests ----

TEST_F(FriendManagerTest, EveryRequestGoesOutLockedOnTheGameEndpointWithItsIdNameAndListsAsArrays) {
    struct Case {
        std::function<void(FriendManager&)> send;
        int msgid;
        const char* msgname;
        json fields;  // what the message must carry besides msgid and msgname
    };
    const json page = {{"start", 11}, {"offset", 10}, {"opentype", 5012}};
    // Each case pairs a call with the complete message it must produce. The four rank requests
    // share one page value, which must go out unchanged, and their lambdas capture it by
    // reference, so page has to outlive this list.
    const std::vector<Case> cases = {
        {[](FriendManager& m) { m.send_query_friend_c2s(json::object()); },
         68,
         "query_friend_c2s",
         {{"opentype", 5012}}},
        {[](FriendManager& m) {
             // The caller's opentype does not survive: 1 goes in and 5012 goes out, the same as
             // when the field is missing.
             m.send_query_friend_c2s({{"opentype", 1}});
         },
         68,
         "query_friend_c2s",
         {{"opentype", 5012}}},
        {[](FriendManager& m) {
             // A list the caller leaves out is still sent, as an empty array: del_friendids is not
             // given here but is expected as [].
             m.send_update_friend_c2s({{"add_friendids", {"a"}}, {"opentype", 5012}});
         },
         71,
         "update_friend_c2s",
         {{"add_friendids", {"a"}}, {"del_friendids", json::array()}, {"opentype", 5012}}},
        {[](FriendManager& m) {
             // An empty object and a null both have to become [], so the message holds arrays
             // whatever kind of empty value the caller had.
             m.send_update_friend_c2s({{"add_friendids", json::object()}, {"del_friendids", nullptr}});
         },
         71,
         "update_friend_c2s",
         {{"add_friendids", json::array()}, {"del_friendids", json::array()}, {"opentype", 5012}}},
        {[&](FriendManager& m) { m.send_query_friend_level_rank_c2s(page); }, 74, "query_friend_level_rank_c2s", page},
        {[&](FriendManager& m) { m.send_query_friend_top_win_rank_c2s(page); }, 77, "query_friend_top_win_rank_c2s",
         page},
        {[&](FriendManager& m) { m.send_query_friend_blance_rank_c2s(page); }, 80, "query_friend_blance_rank_c2s",
         page},
        {[&](FriendManager& m) { m.send_query_vip_rank_c2s(page); }, 83, "query_vip_rank_c2s", page},
        {[](FriendManager& m) { m.send_query_collect_info_c2s(json::object()); }, 86, "query_collect_info_c2s",
         json::object()},
        {[](FriendManager& m) {
             m.send_query_send_friends_c2s({{"opentype", 5012}, {"sendtype", 1}});
         },
         89,
         "query_send_friends_c2s",
         {{"opentype", 5012}, {"sendtype", 1}}},
        {[](FriendManager& m) {
             // Two repairs in one message: the empty object in friendids turns into [], and the
             // missing userid is filled with the stored "fb-me".
             m.send_send_friend_gift_c2s({{"friendids", json::object()}, {"sendtype", 1}});
         },
         92,
         "send_friend_gift_c2s",
         {{"friendids", json::array()}, {"sendtype", 1}, {"userid", "fb-me"}}},
        {[](FriendManager& m) {
             // A userid that is present but empty is left as it is. The stored id fills in for a
             // missing field, not for an empty one, so a check for emptiness in the manager would
             // break this case.
             m.send_send_friend_gift_c2s({{"friendids", {"200001", "200002"}}, {"sendtype", 1}, {"userid", ""}});
         },
         92,
         "send_friend_gift_c2s",
         {{"friendids", {"200001", "200002"}}, {"sendtype", 1}, {"userid", ""}}},
        // collectid goes back as it came, number or text.
        {[](FriendManager& m) {
             m.send_collect_friend_gift_c2s({{"collecttype", 3}, {"collectids", {7, "g-8"}}, {"userid", "fb-me"}});
         },
         95,
         "collect_friend_gift_c2s",
         {{"collecttype", 3}, {"collectids", {7, "g-8"}}, {"userid", "fb-me"}}},
        {[](FriendManager& m) {
             m.send_collect_friend_gift_c2s({{"collecttype", 1}, {"collectids", nullptr}});
         },
         95,
         "collect_friend_gift_c2s",
         {{"collecttype", 1}, {"collectids", json::array()}, {"userid", "fb-me"}}},
        {[](FriendManager& m) { m.send_share_friend_c2s(json::object()); }, 98, "share_friend_c2s", json::object()},
    };
    for (const Case& c : cases) {
        // Clearing first makes the size check below mean exactly one message per call, and keeps
        // last() from returning the previous case's request.
        network->sent.clear();
        c.send(*manager);
        ASSERT_EQ(network->sent.size(), 1u) << c.msgname;
        const auto& sent = network->last();
        // The whole message is compared, not just the listed fields, so a stray extra field fails
        // the case just as a missing one does.
        json expected = c.fields;
        expected["msgid"] = c.msgid;
        expected["msgname"] = c.msgname;
        EXPECT_EQ(sent.msg, expected) << c.msgname;
        EXPECT_TRUE(sent.lock) << c.msgname;
        // An assertion rather than an expectation, because the next line dereferences the
        // endpoint.
        ASSERT_TRUE(sent.endpoint) << c.msgname;
        EXPECT_EQ(sent.endpoint->path, global().NetworkDefine.PATH_GAME.path) << c.msgname;
        EXPECT_EQ(sent.msg.dump().find("null"), std::string::npos) << c.msgname;
    }

    // Outside GAMING the network drops it: logged, nothing else.
    network->queues = false;
    manager->send_query_friend_c2s(json::object());
    EXPECT_TRUE(logged("query_friend_c2s was not queued"));
}

// ---- replies ----

TEST_F(FriendManagerTest, TheTwentyTwoRepliesAreRegisteredUnderTheirNames) {
    for (const char* name : {"query_friend_success_s2c",
                             "query_friend_failed_s2c",
                             "update_friend_success_s2c",
                             "update_friend_failed_s2c",
                             "query_friend_level_rank_success_s2c",
                             "query_friend_level_rank_failed_s2c",
                             "query_friend_top_win_rank_success_s2c",
                             "query_friend_top_win_rank_failed_s2c",
                             "query_friend_blance_rank_success_s2c",
                             "query_friend_blance_rank_failed_s2c",
                             "query_vip_rank_success_s2c",
                             "query_vip_rank_failed_s2c",
                             "query_collect_info_success_s2c",
                             "query_collect_info_failed_s2c",
                             "query_send_friends_success_s2c",
                             "query_send_friends_failed_s2c",
                             "send_friend_gift_success_s2c",
                             "send_friend_gift_failed_s2c",
                             "collect_friend_gift_success_s2c",
                             "collect_friend_gift_failed_s2c",
                             "share_friend_success_s2c",
                             "share_friend_failed_s2c"})
        EXPECT_EQ(network->handlers.count(name), 1u) << name;
    // Together with the loop this pins the set exactly: 22 names found and 22 handlers in total
    // leave no room for an extra registration. A new reply has to be added to the list and to this
    // number.
    EXPECT_EQ(network->handlers.size(), 22u);
}

TEST_F(FriendManagerTest, TheServerFriendListReplacesTheLobbyDataAndAnAbsentListEmptiesIt) {
    struct Case {
        json fields;
        std::vector<std::string> friends;
    };
    const std::vector<Case> cases = {
        {{{"friendids", {"200001", "200002"}}}, {"200001", "200002"}},
        {json::object(), {}},
        {{{"friendids", {"200003", 4, nullptr}}}, {"200003"}},  // the ids that are not texts are skipped
        {{{"friendids", "200001"}}, {}},                        // not a list: empty
    };
    for (const Case& c : cases) {
        // The old entry is put back before each reply. Without it the cases that expect an empty
        // list would pass even if the manager had left the data alone.
        lobby->data.m_ServerFriends = {"old"};
        network->reply("query_friend_success_s2c", c.fields);
        EXPECT_EQ(lobby->data.m_ServerFriends, c.friends) << c.fields.dump();
    }
    lobby->withData = false;
    network->reply("query_friend_success_s2c", {{"friendids", {"x"}}});
    EXPECT_TRUE(logged("query_friend_success_s2c arrived with no lobby data open; dropped"));
}

TEST_F(FriendManagerTest, TheUpdateAndTheRankRepliesReachTheBottomBarOnlyWhileItIsOpen) {
    struct Rank {
        const char* reply;
        const char* list;
    };
    const Rank ranks[] = {{"query_friend_level_rank_success_s2c", "friend_lv_ranks"},
                          {"query_friend_top_win_rank_success_s2c", "friend_top_win_ranks"},
                          {"query_friend_blance_rank_success_s2c", "friend_blance_ranks"},
                          {"query_vip_rank_success_s2c", "vip_ranks"}};
    // The explicit json::array keeps this a list holding one record.
    const json entries = json::array({{{"userid", "200001"}, {"name", "Ada"}, {"lv", 5}}});

    // The bar closed (in a machine): nothing reaches it, and nothing breaks.
    network->reply("update_friend_success_s2c");
    for (const Rank& r : ranks) network->reply(r.reply, {{r.list, entries}});
    EXPECT_TRUE(logged("update_friend_success_s2c arrived with no bottom bar open; dropped"));

    openBar();
    network->reply("update_friend_success_s2c");
    // One, not two: the update that came before the bar opened was dropped, not kept for later
    // delivery.
    EXPECT_EQ(lobby->bar->friendsUpdates, 1);
    for (const Rank& r : ranks) {
        // Each rank reply is sent twice, with and without its list, so two entries are expected
        // and the bar must be emptied between the four replies.
        lobby->bar->ranks.clear();
        network->reply(r.reply, {{r.list, entries}});
        network->reply(r.reply);  // an absent list arrives as []
        ASSERT_EQ(lobby->bar->ranks.size(), 2u) << r.reply;
        EXPECT_EQ(lobby->bar->ranks[0], entries) << r.reply;
        EXPECT_EQ(lobby->bar->ranks[1], json::array()) << r.reply;
    }
}

// Both windows and the bar are open and the friend list is filled beforehand, so a failure reply
// that wrongly closed a window, touched the bar or cleared the data would show in the checks at
// the end.
TEST_F(FriendManagerTest, FailureRepliesAreLoggedAndChangeNothing) {
    openBar();
    auto picker = openPicker(true);
    auto inbox = openInbox();
    ASSERT_TRUE(picker && inbox);
    lobby->data.m_ServerFriends = {"kept"};
    for (const char* name :
         {"query_friend_failed_s2c", "update_friend_failed_s2c", "query_friend_level_rank_failed_s2c",
          "query_friend_top_win_rank_failed_s2c", "query_friend_blance_rank_failed_s2c", "query_vip_rank_failed_s2c",
          "query_collect_info_failed_s2c", "query_send_friends_failed_s2c", "send_friend_gift_failed_s2c",
          "collect_friend_gift_failed_s2c", "share_friend_failed_s2c"}) {
        network->reply(name, {{"reasonid", 4}});
        EXPECT_TRUE(logged(std::string("friends: ") + name)) << name;
    }
    network->reply("share_friend_success_s2c", {{"note", "late"}});
    EXPECT_TRUE(logged("share_friend_success_s2c answers a request this client never sends"));
    EXPECT_EQ(lobby->data.m_ServerFriends, std::vector<std::string>{"kept"});
    EXPECT_EQ(lobby->bar->friendsUpdates, 0);
    EXPECT_TRUE(lobby->bar->ranks.empty());
    // A refused gift leaves the picker open, a refused collection the inbox.
    EXPECT_EQ(manager->inviteWnd(), picker);
    EXPECT_EQ(manager->giftsWnd(), inbox);
}

TEST_F(FriendManagerTest, WindowRepliesReachTheHeldWindowAndAreDroppedOnceItIsGone) {
    struct Case {
        const char* reply;
        const char* screen;
    };
    // No window has been opened yet in this test, so each reply must be dropped with a log line
    // naming the screen it was meant for.
    for (const Case& c :
         {Case{"query_collect_info_success_s2c", "gifts inbox"}, Case{"collect_friend_gift_success_s2c", "gifts inbox"},
          Case{"query_send_friends_success_s2c", "friend picker"},
          Case{"send_friend_gift_success_s2c", "friend picker"}}) {
        network->reply(c.reply);
        EXPECT_TRUE(logged(std::string(c.reply) + " arrived with no " + c.screen + " open; dropped")) << c.reply;
    }
    // 93 closes the open picker.
    ASSERT_TRUE(openPicker(true));
    network->reply("send_friend_gift_success_s2c");
    EXPECT_FALSE(manager->inviteWnd());
    EXPECT_FALSE(popwnd().isOpen(WND_NAME::FRIEND_INVITE_WND));

    // A window destroyed with its scene is no longer held: its reply is dropped.
    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    // The window leaves the tree without passing through popwnd().hide(), so the manager gets no
    // close call. The test's own pointer must be released as well, or the window would still be
    // alive when the reply comes.
    inbox->removeFromParent();
    inbox.reset();
    // The loop above already logged this same line for the same reply. Without clearing, the check
    // below would pass on the old entry.
    logLines.clear();
    network->reply("query_collect_info_success_s2c", {{"collectinfos", json::array()}});
    EXPECT_TRUE(logged("query_collect_info_success_s2c arrived with no gifts inbox open; dropped"));
}

TEST_F(FriendManagerTest, TheInboxAndThePickerGetTheirListsWithoutTheEntriesTheyCannotDrawOrSendBack) {
    const json good = {{"collectid", "g-1"}, {"userid", "200001"}, {"name", "Ada"},
                       {"status", 0},        {"flag", 0},          {"iteminfo", {{"itemcount", 5000}}}};
    // Returns a copy of the good gift with one key removed, so each bad entry differs from a valid
    // one in a single respect.
    auto without = [&](const char* key) {
        json g = good;
        g.erase(key);
        return g;
    };
    json noCount = good;
    noCount["iteminfo"] = json::object();
    struct Case {
        json fields;
        int rows;
    };
    // In the first case the first and last of eight entries survive, giving 2 rows. Both carry
    // collectid "g-1", so equal gifts are not merged. The last case passes an object where a list
    // belongs, which counts as no gifts.
    const std::vector<Case> inboxCases = {
        {{{"collectinfos",
           {good, without("collectid"), without("userid"), without("name"), without("status"), noCount, "text", good}}},
         2},
        {json::object(), 0},
        {{{"collectinfos", {{"not", "a list"}}}}, 0},
    };
    for (const Case& c : inboxCases) {
        auto inbox = openInbox();
        ASSERT_TRUE(inbox);
        network->reply("query_collect_info_success_s2c", c.fields);
        EXPECT_EQ(inbox->rowCount(), c.rows) << c.fields.dump();
        popwnd().hide(WND_NAME::GIFTS_WND);
    }

    // 96 redraws the rows of the pending collection.
    auto inbox = openInbox();
    network->reply("query_collect_info_success_s2c", {{"collectinfos", {good}}});
    // The collection must be started before its reply: the reply brings no ids here, so the window
    // can only redraw the gifts it noted as pending.
    inbox->collectAll();
    EXPECT_EQ(network->last().msg["collectids"], json::array({"g-1"}));
    EXPECT_FALSE(inbox->rowOf(1)->findChildRecursive("Text_collected")->isVisible());
    network->reply("collect_friend_gift_success_s2c");
    EXPECT_TRUE(inbox->rowOf(1)->findChildRecursive("Text_collected")->isVisible());

    auto picker = openPicker(true);
    ASSERT_TRUE(picker);
    // Of five entries the second lacks a name, the third lacks a userid and the fourth has a
    // number for one, which leaves Ada and Chloe. The later reply without a list then empties the
    // picker instead of keeping those two.
    network->reply("query_send_friends_success_s2c", {{"friendinfos",
                                                       {{{"userid", "200001"}, {"name", "Ada"}},
                                                        {{"userid", "200002"}},
                                                        {{"name", "Nobody"}},
                                                        {{"userid", 3}, {"name", "Three"}},
                                                        {{"userid", "200003"}, {"name", "Chloe"}}}}});
    EXPECT_EQ(picker->shownNames(), (std::vector<std::string>{"Ada", "Chloe"}));
    network->reply("query_send_friends_success_s2c");
    EXPECT_TRUE(picker->shownNames().empty());
}

// ---- windows ----

TEST_F(FriendManagerTest, EachWindowIsBuiltOnceOnTheMessageLayerAndItsCloseDestroysIt) {
    auto picker = openPicker(true);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->giftMode());
    EXPECT_EQ(picker->getParent(), layer(MSG_LAYER).get());
    EXPECT_EQ(manager->_openInviteWnd({}), picker);  // held: not built again, mode kept
    popwnd().hide(WND_NAME::FRIEND_INVITE_WND);
    EXPECT_FALSE(manager->inviteWnd());
    EXPECT_FALSE(picker->getParent());

    // An empty value, another text and a number all have to give the plain invitation mode without
    // failing on the type. The window is closed in each round, since a held one would be returned
    // again with its old mode.
    for (const std::any& other : {std::any(), std::any(std::string("invite")), std::any(42)}) {
        manager->_openInviteWnd({other});
        ASSERT_TRUE(manager->inviteWnd());
        EXPECT_FALSE(manager->inviteWnd()->giftMode());
        manager->_closeInviteWnd({});
    }

    auto inbox = openInbox();
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->getParent(), layer(MSG_LAYER).get());
    EXPECT_EQ(manager->_openGiftsWnd({}), inbox);
    popwnd().hide(WND_NAME::GIFTS_WND);
    EXPECT_FALSE(manager->giftsWnd());
}

// ---- the social invitation ----

TEST_F(FriendManagerTest, AnInvitationTakesEachPlatformsBridgeAndNothingOnTheDesktop) {
    struct Case {
        const char* platform;
        const char* kind;  // "" for no call
        const char* method;
    };
    const Case cases[] = {{"android", "java", "sendEmailsToUser"},
                          {"ios", "objc", "inviteFriend"},
                          {"mac", "objc", "inviteFriend"},
                          {"linux", "", ""},
                          {"windows", "", ""}};
    for (const Case& c : cases) {
        // Installed inside the loop so that the call count belongs to one platform alone.
        testing_support::InstalledBridge bridge;
        engine::Device::instance().setPlatformName(c.platform);
        manager->invite_friends("tok1,tok2");
        if (std::string(c.kind).empty()) {
            EXPECT_TRUE(bridge->calls.empty()) << c.platform;
            continue;
        }
        ASSERT_EQ(bridge->calls.size(), 1u) << c.platform;
        const auto& call = bridge->calls[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.cls, std::string(c.kind) == "java" ? "com/morvel/lib/FacebookHelper" : "FacebookHelper");
        EXPECT_EQ(call.method, c.method);
        if (call.kind == "java") {
            // In JNI notation this is an int and a String with no return value: the int stands for
            // the callback and the string carries the recipients.
            EXPECT_EQ(call.signature, "(ILjava/lang/String;)V");
            EXPECT_EQ(call.argList(), (std::vector<std::string>{"callback", "text:tok1,tok2"}));
        } else {
            // The Objective-C side takes its arguments by name, so they are compared as a map and
            // their order does not matter.
            EXPECT_EQ(call.namedList(),
                      (std::map<std::string, std::string>{{"callback", "callback"}, {"userid", "text:tok1,tok2"}}));
        }
    }
}

TEST_F(FriendManagerTest, TheBridgesAnswerReachesTheOpenPickerLaterOrIsDropped) {
    testing_support::InstalledBridge bridge;
    engine::Device::instance().setPlatformName("android");

    // From the inbox or the lobby: the empty text, and the answer finds no picker.
    bridge->script("sendEmailsToUser", RecordingBridge::answerWith("1"));
    manager->invite_friends("");
    EXPECT_EQ(bridge->calls.back().argList(), (std::vector<std::string>{"callback", "text:"}));
    // The scripted answer is delivered while the main loop runs, not inside invite_friends(), so a
    // few frames must pass before the log is checked.
    frames(2);
    EXPECT_TRUE(logged("the invitation's answer \"1\" came with no picker open; dropped"));

    // The picker's invitation: its answer, "0" or not, arrives a second later and closes it.
    for (const char* answer : {"0", "sent"}) {
        // The picker has to be opened anew in each round because the previous answer closed it.
        ASSERT_TRUE(openPicker(false));
        bridge->script("sendEmailsToUser", RecordingBridge::answerWith(answer, 1.0f));
        manager->invite_friends("tok1");
        // Five frames of 100 ms reach 0.5 s, short of the 1.0 s delay, so the picker must still be
        // there. The seven that follow bring the total to 1.2 s, past the delay.
        frames(5);
        EXPECT_TRUE(manager->inviteWnd()) << answer << ": not before the delay";
        frames(7);
        EXPECT_FALSE(manager->inviteWnd()) << answer;
    }

    // A failed bridge call or a silent phone side: no answer, the picker stays open.
    ASSERT_TRUE(openPicker(false));
    // Two outcomes for the two invitations below, one each. The 20 frames after them make 2 s,
    // twice the delay used above, so a late answer would have closed the picker by then.
    bridge->script("sendEmailsToUser", RecordingBridge::failure());
    bridge->script("sendEmailsToUser", RecordingBridge::silence());
    manager->invite_friends("tok1");
    manager->invite_friends("tok1");
    frames(20);
    EXPECT_TRUE(manager->inviteWnd());
    EXPECT_TRUE(logged("call com/morvel/lib/FacebookHelper sendEmailsToUser error:"));
}

}  // namespace
