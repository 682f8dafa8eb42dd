// The card manager's messages, the card-win popup's fan, new cards and completed sets, the popups'
// stay timer and taps, and the set rewards' claims, each credited once whichever road it takes. A
// small opener plays the machine window's part: it claims the set the card-win popup reports, opens
// the set-complete popup on the reply and adds the coins when that popup closes.
#include "app/world/module/CollectCard/CollectCardManager.h"

#include <gtest/gtest.h>

#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/CollectCard/CardWinWnd.h"
#include "app/world/module/CollectCard/CollectFinishWnd.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/support/card_opener.h"
#include "app/world/support/fake_network.h"
#include "app/world/support/windows_fixture.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using nlohmann::json;

// Set `set`'s first `count` cards, owned once each.
std::vector<CardInfo> setCards(int set, int count, int from = 1) {
    // The start can be moved to leave out the first cards: setCards(1009, 9, 2) gives 100902 to
    // 100910, a set that lacks only 100901.
    std::vector<CardInfo> cards;
    for (int i = from; i < from + count; ++i) cards.push_back({set * 100 + i, 1, set});
    return cards;
}

// Runs the card manager in a lobby scene against a fake network, which records what is sent and
// lets a test play the server's replies. The opener stands in a layer of that scene and collects
// the results and replies it is handed. Shared pointers to the manager, network and opener are
// kept here, so an owner that goes away has to be released by the fixture as well.
class CardsTest : public testing_support::WindowsTest {
protected:
    // The network and the card manager are in place before the lobby runs. The opener comes last,
    // because its layer belongs to the scene that runLobby brings up.
    void SetUp() override {
        WindowsTest::SetUp();
        network = std::make_shared<testing_support::FakeNetwork>();
        global().networkMgr = network;
        cards = std::make_shared<CollectCardManager>();
        global().cardMgr = cards;
        runLobby();
        opener = engine::Node::create<testing_support::CardOpener>();
        layer(MAINUI_LAYER)->addChild(opener);
    }

    // Passes the opener's result function, the won cards and the opener's handle, by which the
    // manager can tell whether the owner still exists. The returned pointer keeps the window alive
    // after it closes, so a test can still read it.
    std::shared_ptr<CardWinWnd> openCardWin(std::vector<int> ids) {
        popwnd().open(WND_NAME::CARDWIN_WND, {opener->resultFunc(), std::move(ids), opener->handle()});
        return cards->cardWinWnd();
    }
    // Replaces the owned list; nothing from an earlier call is kept.
    void own(std::vector<CardInfo> list) { cards->m_data().updateAllCardsInfo(std::move(list)); }
    void own(std::initializer_list<std::vector<CardInfo>> lists) {
        std::vector<CardInfo> all;
        for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
        own(all);
    }
    // One second passes and a frame runs: the popups' job ticks.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.advanceMillis(1000);
            director().mainLoop(1.0f);
        }
    }
    // The fade-in ends without the job ticking.
    void finishFade() { director().stepFrames(70); }
    // Whole amounts up to 2^53 are exact in a double, so the tests may compare with ==.
    double gold() const { return int64::i64_toInt(global().role.gold); }
    // The reply names no set. The manager can match it only by order: the oldest waiting claim
    // gets the next reply.
    void reward(long long coins) { network->reply("collect_card_group_reward_success_s2c", {{"gold", coins}}); }
    // Empty while no such popup is open, so it serves both to reach the popup and to see that it
    // has closed.
    std::shared_ptr<CollectFinishWnd> finish() { return cards->collectFinishWnd(); }
    // Gives 0 when the row has no set id.
    static int rowId(const CollectFinishWnd& w) { return w.row.value("groupID", 0); }

    std::shared_ptr<testing_support::FakeNetwork> network;
    std::shared_ptr<CollectCardManager> cards;
    std::shared_ptr<testing_support::CardOpener> opener;
};

TEST_F(CardsTest, EachCardQueryReplyFollowsTheAlbumFlagOfItsOwnQuery) {
    feature.add(WND_NAME::CARD_WND, MSG_LAYER);  // the album's stand-in, counting its opens
    auto& album = feature[WND_NAME::CARD_WND];
    own(setCards(1001, 2));

    cards->send_query_card_info_c2s(true);
    network->reply("query_card_info_success_s2c");
    EXPECT_EQ(album.opens, 0) << "no card list: nothing changes, no album";
    EXPECT_EQ(cards->m_data().getAllCardsInfo().size(), 2u);

    // An empty list is a valid answer and replaces the two owned cards, while the reply without a
    // list above left them alone.
    cards->send_query_card_info_c2s(true);
    network->reply("query_card_info_success_s2c", {{"cardinfos", json::array()}});
    EXPECT_EQ(album.opens, 1) << "an empty list still opens the album";
    EXPECT_TRUE(cards->m_data().getAllCardsInfo().empty());
    popwnd().hide(WND_NAME::CARD_WND);

    // An album query, then the bottom bar's refill query, then both replies: the album opens once.
    cards->send_query_card_info_c2s(true);
    // The flags wait in the order of their queries. With a single shared flag this second query
    // would overwrite the first one's wish to open the album.
    cards->send_query_card_info_c2s(false);
    const json list = {{"cardinfos", {{{"cardid", 100101}, {"count", 2}, {"groupid", 1001}}, {{"cardid", "x"}}}}};
    network->reply("query_card_info_success_s2c", list);
    EXPECT_EQ(album.opens, 2);
    popwnd().hide(WND_NAME::CARD_WND);
    network->reply("query_card_info_success_s2c", list);
    EXPECT_EQ(album.opens, 2);
    EXPECT_EQ(cards->m_data().getCardCount(100101), 2) << "the unreadable record is left out";
    EXPECT_EQ(cards->m_data().getAllCardsInfo().size(), 1u);

    // A refused query takes its flag with it; a dropped one leaves none behind.
    cards->send_query_card_info_c2s(true);
    network->reply("query_card_info_failed_s2c");
    // From here the network does not take the message, so no reply will come for it. A flag left
    // waiting would be used up by some later reply and open the album out of turn.
    network->queues = false;
    cards->send_query_card_info_c2s(true);
    EXPECT_EQ(cards->waitingQueries(), 0u);
    // This reply has no waiting query, so it has no flag and opens nothing.
    network->reply("query_card_info_success_s2c", list);
    EXPECT_EQ(album.opens, 2);
    // Six queries were made, but the dropped one is not recorded as sent.
    EXPECT_EQ(network->sentNames(), std::vector<std::string>(5, "query_card_info_c2s"));
    EXPECT_EQ(network->last().msg["msgid"], 40);
}

TEST_F(CardsTest, TheFanSpreadsTheCardsAroundTheCentre) {
    struct Case {
        int n;
        std::vector<float> x, rotation;
    };
    // Neighbours are 350 apart and turned by 10, centred on zero: card i of n stands at 350 * (i -
    // (n + 1) / 2). For the first of four that is 350 * -1.5 = -525, with a rotation of -15. An
    // even count has no card in the middle.
    const Case cases[] = {
        {1, {0}, {0}},
        {2, {-175, 175}, {-5, 5}},
        {4, {-525, -175, 175, 525}, {-15, -5, 5, 15}},
        {5, {-700, -350, 0, 350, 700}, {-20, -10, 0, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        own(std::vector<CardInfo>{});
        std::vector<int> ids;
        for (int i = 1; i <= c.n; ++i) ids.push_back(100100 + i);
        auto wnd = openCardWin(ids);
        ASSERT_TRUE(wnd);
        ASSERT_EQ(wnd->cards.size(), static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) {
            EXPECT_FLOAT_EQ(wnd->cards[i]->getPositionX(), c.x[i]);
            EXPECT_FLOAT_EQ(wnd->cards[i]->getRotation(), c.rotation[i]);
            EXPECT_FLOAT_EQ(wnd->cards[i]->getScale(), 0.8f);
            // fanPlace counts cards from 1, the window's list from 0.
            const auto place = CardWinWnd::fanPlace(i + 1, c.n);
            EXPECT_FLOAT_EQ(place.x, c.x[i]);
        }
        popwnd().hide(WND_NAME::CARDWIN_WND);
    }
}

TEST_F(CardsTest, NewCardsAreMarkedAndAppendedOnceAndOwnedOnesStayAsTheyWere) {
    // Before the first query every card is new.
    auto first = openCardWin({100305});
    ASSERT_EQ(first->cards.size(), 1u);
    EXPECT_TRUE(first->cards[0]->findChildRecursive("Image_new")->isVisible());
    EXPECT_EQ(cards->m_data().getCardCount(100305), 1);
    popwnd().hide(WND_NAME::CARDWIN_WND);

    own(std::vector<CardInfo>{{100101, 3, 1001}});
    // The first 100102 is new and is added at once, so the second finds it owned and gets no mark,
    // yet is still shown. 100101 was owned before, and 999901 has no row in the table.
    auto wnd = openCardWin({100102, 100102, 100101, 999901});
    ASSERT_EQ(wnd->cards.size(), 3u) << "the card the table lacks is left out";
    std::vector<bool> marked;
    for (const auto& card : wnd->cards) marked.push_back(card->findChildRecursive("Image_new")->isVisible());
    EXPECT_EQ(marked, (std::vector<bool>{true, false, false}));
    const auto owned = cards->m_data().getAllCardsInfo();
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0].count, 3) << "an owned card's count is not raised";
    EXPECT_EQ(owned[1].cardid, 100102);
    EXPECT_EQ(owned[1].count, 1);
    // The unknown card is kept out of the owned list as well as out of the fan.
    EXPECT_EQ(cards->m_data().getCardCount(999901), 0);
    EXPECT_EQ(
        std::dynamic_pointer_cast<engine::ui::Text>(wnd->cards[0]->findChildRecursive("Text_CarName"))->getString(),
        "Ocean Tide 2");
    EXPECT_EQ(wnd->cards[0]->findChildRecursive("Node_star")->getChildrenCount(), 1u) << "quality 1";
}

TEST_F(CardsTest, TheFirstSetTheSpinCompletesIsReportedAndClaimed) {
    struct Case {
        const char* what;
        std::vector<CardInfo> owned;
        std::vector<int> won;
        std::optional<int> set;
    };
    auto join = [](std::vector<CardInfo> a, const std::vector<CardInfo>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The reported set must be completed by this spin. With both sets finished, 1001 wins although
    // 100210 was won first. A set that was full before does not count again, even when one of its
    // cards is won. Set 1009 is closed but is reported all the same. A spin without cards still
    // opens a popup and reports no set.
    const Case cases[] = {
        {"the tenth card", setCards(1001, 9), {100110}, 1001},
        {"two sets: the first in table order", join(setCards(1002, 9), setCards(1001, 9)), {100210, 100110}, 1001},
        {"a set complete before the spin", setCards(1001, 10), {100101, 100201}, std::nullopt},
        {"a closed set", setCards(1009, 9, 2), {100901}, 1009},
        {"no cards", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own(c.owned);
        // Results and sent messages of the former case are dropped, so the counts below belong to
        // this one.
        opener->results.clear();
        network->sent.clear();
        auto wnd = openCardWin(c.won);
        ASSERT_TRUE(wnd);
        EXPECT_EQ(wnd->groupid, c.set);
        // Closing is what hands the result over; the opener then sends the claim for the reported
        // set.
        wnd->onCloseWnd();
        EXPECT_FALSE(cards->cardWinWnd());
        ASSERT_EQ(opener->results.size(), 1u);
        // The pointer form of any_cast gives null instead of throwing when no int was handed over,
        // which is how "no set" arrives.
        const int* reported = std::any_cast<int>(&opener->results[0].second);
        EXPECT_EQ(reported ? std::optional(*reported) : std::nullopt, c.set);
        if (c.set) {
            ASSERT_EQ(network->sentNames(), std::vector<std::string>{"collect_card_group_reward_c2s"});
            EXPECT_EQ(network->last().msg["groupid"], *c.set);
            EXPECT_EQ(network->last().msg["msgid"], 43);
            // Settles the claim, so it does not wait on into the next case.
            network->reply("collect_card_group_reward_failed_s2c");
        } else {
            EXPECT_TRUE(network->sent.empty());
        }
    }
}

TEST_F(CardsTest, PopupsStayThreeSecondsAndTakeTapsOnlyAfterTheirFadeIn) {
    auto wnd = openCardWin({100101});
    const int job = cards->jobHandle();
    EXPECT_NE(job, 0);
    tick(4);  // the first tick counts nothing: 0, 1, 2, 3 seconds
    EXPECT_TRUE(cards->cardWinWnd());
    // Exactly three seconds is not yet past the limit, so the popup stays; the next tick brings it
    // to 4 and closes it.
    EXPECT_DOUBLE_EQ(wnd->start_time, 3.0);
    tick();
    EXPECT_FALSE(cards->cardWinWnd()) << "closed at the first tick past three seconds";
    // More ticks after the close must not hand the result over again.
    tick(3);
    EXPECT_EQ(opener->results.size(), 1u) << "closed once";

    // A new popup is served by the job that is already running, and it has its own fade-in to wait
    // for.
    wnd = openCardWin({100102});
    EXPECT_EQ(cards->jobHandle(), job) << "one job for the run";
    tapAt(10, 10);
    EXPECT_TRUE(cards->cardWinWnd()) << "a tap during the fade-in does nothing";
    finishFade();
    EXPECT_TRUE(wnd->isActionFinished);
    tapAt(10, 10);
    EXPECT_FALSE(cards->cardWinWnd());
    // No popup is left to take this tap, so the results stay at two, one for each popup.
    tapAt(10, 10);
    EXPECT_EQ(opener->results.size(), 2u);
}

TEST_F(CardsTest, ATapClosesTheFanThatNothingButTheScreenHolds) {
    // As on screen: no one keeps the fan but the window stack, so the tap's close ends its life (a
    // use after free under the sanitizer when the close touches the window after hiding it).
    std::weak_ptr<CardWinWnd> wnd = openCardWin({100110});
    finishFade();
    tapAt(10, 10);
    EXPECT_TRUE(wnd.expired()) << "the fan is gone";
    ASSERT_EQ(opener->results.size(), 1u) << "its result handed over once";
}

TEST_F(CardsTest, TwoOutstandingClaimsShowTwoPopupsInTurnAndCreditTwice) {
    const double start = gold();
    // Both claims are sent before a reply arrives. The first reply, 100000, belongs to 1001 and
    // the second, 200000, to 1005.
    opener->claim(1001);
    opener->claim(1005);
    EXPECT_EQ(cards->waitingClaims(), 2u);
    reward(100000);
    reward(200000);
    ASSERT_TRUE(finish());
    EXPECT_EQ(rowId(*finish()), 1001);
    EXPECT_EQ(finish()->gold, 100000);
    EXPECT_EQ(cards->waitingRewards(), 1u) << "the second waits for the first popup to close";
    finishFade();
    tapAt(10, 10);
    // The opener adds the coins when the popup closes. The second reward has arrived but is not
    // credited yet.
    EXPECT_EQ(gold(), start + 100000);
    // The waiting reward is opened by the job at its next tick, not by the close itself.
    tick();
    ASSERT_TRUE(finish());
    EXPECT_EQ(rowId(*finish()), 1005);
    EXPECT_EQ(finish()->gold, 200000);
    tick(5);  // closes by its stay timer
    EXPECT_FALSE(finish());
    // 100000 and 200000, each added once, although one popup was closed by a tap and the other by
    // its timer.
    EXPECT_EQ(gold(), start + 300000);
    EXPECT_EQ(opener->replies.size(), 2u);
}

TEST_F(CardsTest, ARefusalBetweenTwoRewardsKeepsTheClaimsInOrder) {
    const double start = gold();
    opener->claim(1001);
    opener->claim(1002);
    opener->claim(1003);
    reward(100000);
    // The refusal uses up the claim for 1002. If that claim stayed in the queue, the 300000 that
    // follows would be shown for 1002 instead of 1003.
    network->reply("collect_card_group_reward_failed_s2c", {{"reasonid", 403}});
    reward(300000);
    ASSERT_TRUE(finish());
    EXPECT_EQ(rowId(*finish()), 1001);
    finish()->onCloseWnd();
    tick();
    ASSERT_TRUE(finish());
    EXPECT_EQ(rowId(*finish()), 1003);
    EXPECT_EQ(finish()->gold, 300000);
    finish()->onCloseWnd();
    EXPECT_EQ(gold(), start + 400000);
    ASSERT_EQ(opener->replies.size(), 3u);
    // The owner hears of the refusal too, in its turn, as a reply without gold.
    EXPECT_FALSE(opener->replies[1].contains("gold"));
    EXPECT_EQ(cards->waitingClaims(), 0u);
}

TEST_F(CardsTest, ARewardWithoutAUsableAmountIsARefusal) {
    // A negative number, a fraction, a text and 2^63, which is one more than a signed 64-bit
    // integer can hold. The null stands for a reply with no gold field at all.
    const json amounts[] = {-5, 1.5, "100", json(9223372036854775808ULL), json()};
    const double start = gold();
    for (const json& amount : amounts) {
        SCOPED_TRACE(amount.dump());
        opener->replies.clear();
        opener->claim(1001);
        json reply = json::object();
        if (!amount.is_null()) reply["gold"] = amount;
        network->reply("collect_card_group_reward_success_s2c", reply);
        // The owner still gets an answer, so it does not wait for good; the bad amount is left out
        // of it.
        ASSERT_EQ(opener->replies.size(), 1u);
        EXPECT_FALSE(opener->replies[0].contains("gold"));
        EXPECT_FALSE(finish());
    }
    // The largest signed 64-bit value is still accepted, and so is a float that holds a whole
    // number.
    EXPECT_EQ(CollectCardManager::rewardGold({{"gold", 9223372036854775807LL}}), 9223372036854775807LL);
    EXPECT_EQ(CollectCardManager::rewardGold({{"gold", 2e6}}), 2000000);
    reward(5000);  // no claim waits for it: nothing is credited
    EXPECT_FALSE(finish());
    EXPECT_EQ(gold(), start);
}

TEST_F(CardsTest, AnOwnerGoneBeforeTheReplyLeavesTheCreditToTheManager) {
    const double start = gold();
    opener->claim(1005);
    // The scene and the fixture each hold the opener, so both have to let go before it is
    // destroyed.
    opener->removeFromParent();
    opener.reset();
    reward(200000);
    EXPECT_EQ(gold(), start + 200000) << "credited at once";
    EXPECT_EQ(scenes.calls.back(), "gameMgr:refresh") << "the top bar shows it";
    ASSERT_TRUE(finish());
    // The coins are already credited, so a result function here could lead to a second credit when
    // the popup closes.
    EXPECT_FALSE(finish()->callback) << "shown without a result function";
    EXPECT_EQ(rowId(*finish()), 1005);
    tick(5);
    EXPECT_FALSE(finish());
    EXPECT_EQ(gold(), start + 200000);
}

TEST_F(CardsTest, AnOwnerGoneBeforeThePopupClosesIsCreditedOnceByTheManager) {
    const double start = gold();
    opener->claim(1001);
    reward(100000);
    ASSERT_TRUE(finish());
    // Here the owner was still there when the reply came, so the credit was left to the popup's
    // close. By then the owner is gone and the manager has to step in.
    opener->removeFromParent();
    opener.reset();
    finish()->onCloseWnd();
    EXPECT_EQ(gold(), start + 100000);
    // Further ticks must not credit the same reward again.
    tick(5);
    EXPECT_EQ(gold(), start + 100000);
}

TEST_F(CardsTest, APopupWhoseSceneIsReplacedHandsItsRewardOverOnce) {
    const double start = gold();
    opener->claim(1001);
    reward(100000);
    ASSERT_TRUE(finish());
    SceneParams toLobby;
    toLobby.wnd_name = std::string(WND_NAME::GAME_WND);
    // Only asks for the change of scene; applyPendingScene then swaps it and takes the old scene's
    // windows away.
    sceneMgr().enterLoadingScene(toLobby);
    director().applyPendingScene();
    EXPECT_FALSE(finish());
    EXPECT_EQ(gold(), start + 100000) << "the opener is in the scene that went: the manager credits";
    // The fixture still holds the opener, so the object exists, but it is no longer in the running
    // scene and must not be handed the result.
    EXPECT_TRUE(opener->results.empty());
    tick(3);
    EXPECT_EQ(gold(), start + 100000);
}

TEST_F(CardsTest, ACardWinClosedAfterItsMachineStillClaimsTheSet) {
    own(setCards(1001, 9));
    const double start = gold();
    auto wnd = openCardWin({100110});
    opener->removeFromParent();
    opener.reset();
    // The owner was named when the popup opened and is gone now, so the manager sends the claim
    // itself and later credits the reward.
    wnd->onCloseWnd();
    ASSERT_EQ(network->sentNames(), std::vector<std::string>{"collect_card_group_reward_c2s"});
    reward(100000);
    EXPECT_EQ(gold(), start + 100000);
    EXPECT_TRUE(finish());
}

TEST_F(CardsTest, APopupOpenedWithoutAnOwnerAlwaysHandsItsResultBack) {
    std::vector<std::string> results;
    // A missing window name is recorded as an empty text, which would show in the comparison
    // below.
    const WndResultFunc record = [&results](std::optional<std::string_view> name, const std::any&) {
        results.emplace_back(name.value_or(""));
    };
    own(setCards(1001, 9));
    // No owner handle is passed, which is not the same as an owner that has gone: the result
    // function is called and the manager does not claim the completed set.
    popwnd().open(WND_NAME::CARDWIN_WND, {record, std::vector<int>{100110}});
    cards->cardWinWnd()->onCloseWnd();
    popwnd().open(WND_NAME::COLLECTFINISH_WND, {record, std::int64_t{100000}, json::object()});
    finish()->onCloseWnd();
    EXPECT_EQ(results, (std::vector<std::string>{"CardWinWnd", "CollectFinishWnd"}));
    EXPECT_TRUE(network->sent.empty()) << "the set is the opener's to claim";
}

TEST_F(CardsTest, TheShareTextsComeFromTheShareRows) {
    const json share = json::array({{{"id", 6}, {"desc", "Cards %s!"}}, {{"id", 7}, {"desc", "Done %s %d%% %s"}}});
    auto lobbyData = std::make_shared<MainUIData>(json::array(), share, json::array(), json::array());
    // Replaces only the lobby's data, so the popups read the share rows given above. The raw
    // pointer it returns is valid as long as the shared one lives.
    struct Lobby : testing_support::FakeUICenter {
        using FakeUICenter::FakeUICenter;
        MainUIData* m_data() override { return data.get(); }
        std::shared_ptr<MainUIData> data;
    };
    auto lobby = std::make_shared<Lobby>(scenes);
    lobby->data = lobbyData;
    global().uicenterMgr = lobby;
    // The popup sets its check box from this value when it opens, so it has to be saved first.
    userdata_util::save_bool(setting_key::IS_SHARE, false);

    auto win = openCardWin({100101});
    EXPECT_EQ(win->sharemsg, "Cards %s!") << "row 6 as it stands";
    EXPECT_FALSE(
        std::dynamic_pointer_cast<engine::ui::CheckBox>(win->csb->findChildRecursive("CheckBox_share"))->isSelected());
    popwnd().hide(WND_NAME::CARDWIN_WND);
    popwnd().open(WND_NAME::COLLECTFINISH_WND,
                  {WndResultFunc(), std::int64_t{2113135}, *cards->m_data().getGroupInfoByGroupID(1001)});
    ASSERT_TRUE(finish());
    // Only the %s marks are replaced, the first by the set's name and the second by nothing, which
    // leaves the space at the end. %d and %% stay as they are written.
    EXPECT_EQ(finish()->sharemsg, "Done Ocean Tide %d%% ") << "filled, never formatted";
    // The amount in digit sprites: seven digits, two separators and the coin.
    EXPECT_EQ(finish()->csb->findChildRecursive("Node_coins")->getChildrenCount(), 10u);
}

}  // namespace
