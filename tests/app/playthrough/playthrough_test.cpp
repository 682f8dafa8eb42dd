// The whole game played through, station by station, as a person plays it: the real client
// in-process against the stand-in game and download servers as programs, the store stand-in on,
// the game stand-in scripted to fixed outcomes. Each station ends with a screenshot
// (build/screenshots/playthrough/NN-name.png), checks of what the player sees, and the balance
// against the stand-in's ledger.
#include "support/playthrough_fixture.h"

#if defined(LUMATIDE_GAME_SERVER_PROGRAM) && defined(LUMATIDE_DOWNLOAD_SERVER_PROGRAM) && \
    defined(LUMATIDE_DOWNLOAD_PACK_PROGRAM)

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/CollectCard/CollectCardManager.h"
#include "app/world/module/CollectCard/CollectFinishWnd.h"
#include "app/world/module/game/GameWnd.h"
#include "app/utils/string_util.h"
#include "engine/platform/device.h"
#include "engine/ui/alert_overlay.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

// The first visible cover of the album's grid that a touch opens: tagged with its set's id.
engine::NodePtr firstCover(const engine::NodePtr& node) {
    if (!node || !node->isVisible()) return nullptr;
    for (const auto& child : node->getChildren()) {
        auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(child);
        if (image && image->isVisible() && image->getTag() > 0 && image->getChildByName("badge")) return child;
        if (auto found = firstCover(child)) return found;
    }
    return nullptr;
}

using nlohmann::json;

using PlayThrough = playthrough::PlaythroughTest;

TEST_F(PlayThrough, TheWholeGameFromEntryToExit) {
    // 1. Entry and the update check: the download server has nothing newer, so the login window opens.
    launch();
    ASSERT_TRUE(untilReal([&] { return find("Button_later") && find("Button_facebook"); }, 250));
    screenshot("01-entry");
    EXPECT_TRUE(inScene("LoginScene") || find("Button_later"));
    // The player owns nine cards of set 1001 from the start, so the lobby's card query lists them;
    // station 5 spins the tenth.
    {
        std::vector<int> nine;
        for (int i = 1; i <= 9; ++i) nine.push_back(100100 + i);
        ASSERT_TRUE(gameServer
                        ->control({{"command", "role"},
                                   {"deviceid", engine::Device::instance().getDeviceId()},
                                   {"cards", nine}})
                        .value("ok", false));
    }

    // 2. Social login: the desktop identity is bound, the client restarts and enters the lobby.
    const std::uint64_t firstRun = global().runNumber();
    ASSERT_TRUE(touch("Button_facebook"));
    ASSERT_TRUE(untilReal([&] { return global().runNumber() != firstRun && inScene("MainScene"); }, 250));
    const auto names = requestNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_bind_c2s"), names.end());
    frames(30);
    screenshot("02-signed-in");
    expectBalanceIsTheLedgers("after the sign-in");

    // 3. The lobby: the day's sale offer (its deal button's right part, which the buy-coins button
    // leaves free), closed by a touch outside; then the daily wheel, segment 7, Collect.
    ASSERT_TRUE(until([&] { return find("Button_deal") != nullptr; }, 300));
    gameServer->control({{"command", "lottery"},
                         {"deviceid", engine::Device::instance().getDeviceId()},
                         {"nextGroupId", 7}});
    frames(60);
    // The lobby's arrival sends locked requests (friends, the wheel, the album) one after another;
    // their waiting cover takes every touch until the last reply is in.
    ASSERT_TRUE(settle());
    if (!global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) {
        // The lobby's first requests (the friend list, the bonus readiness) hold the waiting cover,
        // which takes every touch, until they are answered.
        ASSERT_TRUE(settle());
        const engine::Rect deal = find("Button_deal")->getWorldBoundingBox();
        touchAt(deal.maxX() - 30, deal.midY());
    }
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND); }, 60));
    frames(15);
    screenshot("03-lobby-sale");
    touchAt(5, 5);
    frames(5);
    EXPECT_FALSE(global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) << "a touch outside closes it";
    if (!global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_DAILY_WND)) {
        ASSERT_TRUE(until([&] { return find("Button_dial") != nullptr; }, 300)) << "the wheel is ready";
        ASSERT_TRUE(touch("Button_dial"));
    }
    ASSERT_TRUE(until([&] { return find("Button_spin") != nullptr; }, 60));
    const std::uint64_t beforeWheel = clientGold();
    ASSERT_TRUE(touch("Button_spin"));
    ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 1500));
    screenshot("03-wheel");
    ASSERT_TRUE(touch("Button_collect"));
    frames(30);
    ASSERT_EQ(credits("daily-wheel").size(), 1u);
    EXPECT_EQ(clientGold(), beforeWheel + static_cast<std::uint64_t>(credits("daily-wheel")[0]));
    screenshot("03-lobby");
    expectBalanceIsTheLedgers("in the lobby");

    // 4. A machine downloaded (the ring over its tile) and entered through the loading screen.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(touch("Button_theme", 1002));
    frames(2);
    screenshot("04-download");
    // The package comes down under the ring; once the tile shows it downloaded, a touch enters.
    ASSERT_TRUE(untilReal([&] { return !tileShowsDownload(1002); }));
    frames(5);
    ASSERT_TRUE(touch("Button_theme", 1002));
    const bool entered = untilReal([&] { return inScene("GameScene") && machine(); });
    if (!entered) screenshot("04-failed");
    ASSERT_TRUE(entered);
    screenshot("04-machine");
    expectBalanceIsTheLedgers("in the machine");

    // 5. A payline win: five of the first symbol on the middle row.
    queueResult(1002, {{"symbols",
                        {2002, 2003, 2004, 2005, 2006, 2001, 2001, 2001, 2001, 2001, 2007, 2008, 2009, 2002, 2003}}});
    spinOnce();
    EXPECT_FALSE(credits("spin-win").empty());
    frames(120);
    EXPECT_EQ(textOf("Text_goldenNum"), string_util::i64ToStr(global().role.gold)) << "the top bar has counted up";
    screenshot("05-win");
    expectBalanceIsTheLedgers("after the win");
    // 5b. A free-spin run: three scatters win five free spins, which the machine plays by itself on
    // reels with no win; the run's end popup shows its total and its button closes it. The free
    // spins take no bet: the ledger has one spin debit more, not six.
    {
        const std::vector<int> quiet = {2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009,
                                        2002, 2003, 2004, 2005, 2006, 2007, 2008};
        std::vector<int> scatters = quiet;
        scatters[0] = scatters[7] = scatters[14] = 2011;
        queueResult(1002, {{"symbols", scatters}});
        for (int i = 0; i < 5; ++i) queueResult(1002, {{"symbols", quiet}});
    }
    const auto debits = [&] {
        std::size_t n = 0;
        for (const auto& entry : ledger().value("entries", json::array()))
            n += entry.value("cause", "") == "spin-bet";
        return n;
    };
    const std::size_t debitsBefore = debits();
    spinOnce();
    ASSERT_TRUE(machine());
    EXPECT_GT(machine()->freeCounts, 0) << "three scatters win free spins";
    frames(30);
    screenshot("05b-free-spins-won");
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::FREE_SPIN_WND); }, 9000))
        << "the run plays itself to its end popup";
    frames(30);
    screenshot("05b-free-spins-end");
    ASSERT_TRUE(touch("Button_back"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::FREE_SPIN_WND) && machineQuiet(); }, 600));
    EXPECT_EQ(machine()->freeCounts, 0);
    EXPECT_EQ(debits(), debitsBefore + 1) << "free spins take no bet";
    expectBalanceIsTheLedgers("after the free spins");

    // 5c. A spin whose card completes a set: the card fans out, a touch closes the fan, the machine
    // claims the set and the set-complete popup shows the stand-in's award; collecting it credits
    // the award once.
    queueResult(1002, {{"symbols", {2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2002, 2003, 2004, 2005, 2006,
                                    2007, 2008}},
                       {"cardids", {100110}}});
    ASSERT_TRUE(until([&] { return machineQuiet() && find("Button_Spin"); }, 3000));
    ASSERT_TRUE(touch("Button_Spin"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::CARDWIN_WND); }, 3000))
        << "the won card fans out";
    frames(35);  // the fan's fade-in; before its end a touch does not close it
    ASSERT_TRUE(find("Node_card"));
    EXPECT_EQ(find("Node_card")->getChildren().size(), 1u) << "one card in the fan";
    EXPECT_EQ(textOf("Text_CarName"), "Ocean Tide 10");
    screenshot("05c-card-fan");
    touchAt(5, 5);
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::COLLECTFINISH_WND); }, 300))
        << "the completed set's popup opens";
    frames(35);
    screenshot("05c-set-complete");
    ASSERT_EQ(credits("card-set").size(), 1u) << "the stand-in paid the set";
    const std::int64_t award = credits("card-set")[0];
    {
        auto popup = dynamic_cast<CollectCardManager&>(*global().cardMgr).collectFinishWnd();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->gold, award) << "the popup shows the award";
    }
    const std::uint64_t beforeCollect = clientGold();
    ASSERT_TRUE(touch("Button_collect"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::COLLECTFINISH_WND) && machineQuiet(); },
                      600));
    frames(60);
    EXPECT_EQ(clientGold(), beforeCollect + static_cast<std::uint64_t>(award)) << "credited once, as it closes";
    EXPECT_EQ(credits("card-set").size(), 1u);
    screenshot("05c-set-paid");
    expectBalanceIsTheLedgers("after the card set");

    // The treasure chest is due now: the lobby's arrival reads it (station 8).
    ASSERT_EQ(gameServer->control({{"command", "lottery"},
                                   {"deviceid", engine::Device::instance().getDeviceId()},
                                   {"collectIn", 0}})
                  .value("ok", false),
              true);
    // Leave: the lobby button, the leave popup's yes, the loading screen, the lobby.
    ASSERT_TRUE(touch("Button_lobby"));
    frames(15);
    ASSERT_TRUE(touch("Button_yes"));
    ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }));
    frames(30);
    screenshot("05-back-in-lobby");
    expectBalanceIsTheLedgers("back in the lobby");

    // 6. Machine 1001's bonus game, pending on the server: the machine asks for it on entry; the
    // start popup, a fish, two catches, a chest, and the end popup's total of 10 x 2 x 35 reaches
    // the balance as the ledger's one bonus credit; then back to the lobby.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(gameServer
                    ->control({{"command", "machine"},
                               {"themeid", 1001},
                               {"deviceid", engine::Device::instance().getDeviceId()},
                               {"bonus", {{"bet", 10}, {"times", 2}, {"turns", {{15, 20}}}}}})
                    .value("ok", false));
    if (tileShowsDownload(1001)) {  // the first touch fetches its package
        ASSERT_TRUE(touch("Button_theme", 1001));
        ASSERT_TRUE(untilReal([&] { return !tileShowsDownload(1001); }));
        frames(5);
    }
    ASSERT_TRUE(touch("Button_theme", 1001));
    ASSERT_TRUE(untilReal([&] { return inScene("GameScene") && machine(); })) << "machine 1001 opens";
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::MINIGAME_START_WND); }, 900))
        << "the pending bonus game starts";
    frames(15);
    screenshot("06-bonus-start");
    ASSERT_TRUE(touch("Button_start"));
    ASSERT_TRUE(until([&] { return find("Image_fish_2") != nullptr; }, 300));
    ASSERT_TRUE(touch("Image_fish_2"));
    ASSERT_TRUE(settle());
    frames(500);
    screenshot("06-bonus-catch");
    // The fish hops about: a touch on it while it swims makes a catch, and the catches left count down.
    for (int k = 0; k < 2; ++k) {
        const std::string left = textOf("Text_counts");
        bool caught = false;
        for (int attempt = 0; attempt < 60 && !caught; ++attempt) {
            if (engine::NodePtr fish = find("Panel_sprite")) touchNode(fish);
            caught = until([&] { return textOf("Text_counts") != left; }, 30);
        }
        ASSERT_TRUE(caught) << "catch " << k + 1;
        ASSERT_TRUE(settle());
    }
    ASSERT_TRUE(until([&] { return find("Image_result_4") != nullptr; }, 600)) << "the chests are offered";
    ASSERT_TRUE(touch("Image_result_4"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::MINIGAME_END_WND); }, 3000))
        << "the end popup opens";
    frames(15);
    EXPECT_EQ(textOf("Text_detail"), "10×2×35=700");
    screenshot("06-bonus-end");
    const std::uint64_t beforeBonus = clientGold();
    ASSERT_TRUE(touch("Button_back"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::MINIGAME_END_WND); }, 300));
    EXPECT_EQ(clientGold(), beforeBonus + 700);
    EXPECT_EQ(credits("bonus-win"), std::vector<std::int64_t>{700});
    expectBalanceIsTheLedgers("after the bonus game");
    ASSERT_TRUE(until([&] { return machineQuiet(); }, 600));
    ASSERT_TRUE(touch("Button_lobby"));
    frames(15);
    ASSERT_TRUE(touch("Button_yes"));
    ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }));
    frames(30);
    expectBalanceIsTheLedgers("back from machine 1001");

    // 7. The shop: the buy-coins button's left part (a running sale's deal button covers its right),
    // Buy on the selected row, the desktop store stand-in approves, the server's 59 credits the row's
    // total once; closing the shop may bring the sale offer, closed by a touch outside.
    ASSERT_TRUE(settle());
    frames(30);
    const std::uint64_t beforeBuy = clientGold();
    {
        const engine::Rect buy = find("Button_smallBC")->getWorldBoundingBox();
        touchAt(buy.minX() + buy.size.width * 0.2f, buy.midY());
    }
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::SHOP_WND); }, 300)) << "the shop opens";
    ASSERT_TRUE(settle());
    frames(30);
    screenshot("07-shop");
    ASSERT_TRUE(touch("Button_buyCoins"));
    ASSERT_TRUE(untilReal([&] { return !credits("purchase").empty() && networkQuiet(); }))
        << "the store stand-in approves and the server credits the purchase";
    frames(30);
    screenshot("07-bought");
    ASSERT_EQ(credits("purchase").size(), 1u);
    EXPECT_EQ(clientGold(), beforeBuy + static_cast<std::uint64_t>(credits("purchase")[0]));
    {
        const auto sent = requestNames();
        EXPECT_NE(std::find(sent.begin(), sent.end(), "play_store_buy_c2s"), sent.end());
    }
    expectBalanceIsTheLedgers("after the purchase");
    ASSERT_TRUE(touch("Button_close"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::SHOP_WND); }, 300));
    frames(15);
    if (global().popwndMgr->isTrueOpen(WND_NAME::SHOP_SALE_WND)) {
        ASSERT_TRUE(closeByTouchOutside(WND_NAME::SHOP_SALE_WND, 60));
    }
    frames(15);
    screenshot("07-lobby");
    expectBalanceIsTheLedgers("after the shop");

    // 8. The treasure: the ready chest on the bottom bar opens its window (with its help the first
    // time, closed by a touch), Push turns the reels to the server's number, the prize popup shows
    // and closes both; the ledger's one treasure credit is the client's.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(until([&] { return find("Node_collect") != nullptr; }, 300)) << "the chest is ready";
    const std::uint64_t beforeChest = clientGold();
    ASSERT_TRUE(touch("Panel_Collect"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_TREASURE_WND); }, 300))
        << "the treasure window opens";
    frames(10);
    if (global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_INTRO_WND)) {
        ASSERT_TRUE(closeByTouchOutside(WND_NAME::ACTIVITY_INTRO_WND, 60));
    }
    frames(15);
    screenshot("08-treasure");
    ASSERT_TRUE(touch("Button_push"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_SHARE_WND); }, 900))
        << "the prize popup opens";
    frames(15);
    screenshot("08-treasure-prize");
    ASSERT_EQ(credits("treasure").size(), 1u);
    EXPECT_EQ(clientGold(), beforeChest + static_cast<std::uint64_t>(credits("treasure")[0]));
    expectBalanceIsTheLedgers("after the treasure");
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::ACTIVITY_TREASURE_WND); }, 900))
        << "the popup closes itself and the treasure window";
    frames(15);
    screenshot("08-lobby");

    // 10. The album: a set's cover opens its page, a card its detail; back to the album, then out.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(touch("Button_selecCard"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::CARD_WND); }, 300)) << "the album opens";
    frames(30);
    screenshot("10-album");
    engine::NodePtr cover = firstCover(find("ScrollView_cardTheme"));
    ASSERT_TRUE(cover) << "the album shows an open set";
    touchNode(cover);
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::CARDGROUP_WND); }, 300));
    frames(30);
    screenshot("10-set-page");
    engine::NodePtr card = find("Image_iconbg");
    if (!card) card = find("Image_IconUn");
    ASSERT_TRUE(card) << "the set page shows its cards";
    touchNode(card);
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::CARDINFO_WND); }, 300));
    frames(30);
    screenshot("10-card-detail");
    ASSERT_TRUE(closeByTouchOutside(WND_NAME::CARDINFO_WND, 300))
        << "a touch outside closes the detail";
    ASSERT_TRUE(touch("Button_return"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::CARD_WND); }, 300)) << "back to the album";
    frames(15);
    ASSERT_TRUE(touch("Button_close"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::CARD_WND); }, 300));
    frames(30);
    expectBalanceIsTheLedgers("after the album");

    // 11. The cup: the coming-soon notice, closed by a touch.
    ASSERT_TRUE(settle());
    frames(60);
    ASSERT_TRUE(touch("Button_cup"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::UNOPENED_WND); }, 300));
    frames(30);
    screenshot("11-coming-soon");
    ASSERT_TRUE(closeByTouchOutside(WND_NAME::UNOPENED_WND, 300));
    expectBalanceIsTheLedgers("after the cup");

    // 9. Friends, after the stations that compare balances at once: a collected gift reaches the
    // ledger at once and the client's balance only with the next sign-in (station 12 checks it).
    // The gift button opens the inbox window; its gifts tab collects one; the send-coins tab's
    // button opens the picker of today's gift targets: a search narrows it, a cell selects, Send
    // gifts and the success reply (93) closes it.
    ASSERT_TRUE(settle());
    const std::string device = engine::Device::instance().getDeviceId();
    const json book = gameServer->control(
        {{"command", "friends"},
         {"deviceid", device},
         {"friendids", {"fb-ann", "fb-bob", "fb-cid"}},
         {"players", {{{"userid", "fb-ann"}, {"name", "Ann"}},
                      {{"userid", "fb-bob"}, {"name", "Bob"}},
                      {{"userid", "fb-cid"}, {"name", "Cid"}}}},
         {"gifts", {{{"userid", "fb-ann"}, {"name", "Ann"}, {"itemcount", 500}}}}});
    ASSERT_EQ(book.value("ok", false), true) << book.dump();
    frames(30);
    const std::uint64_t beforeGift = clientGold();
    const std::uint64_t ledgerBeforeGift = ledgerBalance();
    ASSERT_TRUE(touch("Button_Gift"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::GIFTS_WND); }, 300)) << "the inbox opens";
    ASSERT_TRUE(settle());
    ASSERT_TRUE(touch("Button_tab_2"));
    ASSERT_TRUE(until([&] { return find("Button_collect") != nullptr; }, 60)) << "the inbox lists Ann's gift";
    frames(15);
    screenshot("09-inbox");
    ASSERT_TRUE(touch("Button_collect"));
    ASSERT_TRUE(settle());
    frames(15);
    screenshot("09-collected");
    ASSERT_EQ(credits("friend-gift"), std::vector<std::int64_t>{500}) << "the ledger credits the gift once";
    EXPECT_EQ(ledgerBalance(), ledgerBeforeGift + 500);
    EXPECT_EQ(clientGold(), beforeGift) << "the client counts the gift at the next sign-in";
    ASSERT_TRUE(touch("Button_tab_1"));
    frames(5);
    ASSERT_TRUE(touch("Button_coins"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::FRIEND_INVITE_WND); }, 300))
        << "the picker opens";
    ASSERT_TRUE(settle());
    frames(15);
    ASSERT_TRUE(until([&] { return find("Panel_click") != nullptr; }, 60)) << "the picker lists the gift targets";
    screenshot("09-picker");
    engine::NodePtr field;
    if (auto holder = find("Image_search"))
        for (const auto& child : holder->getChildren())
            if (std::dynamic_pointer_cast<engine::ui::TextField>(child)) field = child;
    ASSERT_TRUE(field) << "the picker has its search field";
    touchNode(field);
    auto& events = director().eventDispatcher();
    events.textInput("Bo");
    events.keyPressed(engine::KeyCode::Enter);
    events.keyReleased(engine::KeyCode::Enter);
    frames(5);
    EXPECT_EQ(textOf("Text_username"), "Bob") << "the search leaves Bob alone";
    ASSERT_TRUE(touch("Panel_click"));
    frames(5);
    screenshot("09-picker-search");
    const std::size_t sentBefore = requestNames().size();
    ASSERT_TRUE(touch("Button_send"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::FRIEND_INVITE_WND); }, 300))
        << "the success reply closes the picker";
    const auto sent = gameServer->requests();
    ASSERT_GT(sent.size(), sentBefore);
    json gift;
    for (std::size_t i = sentBefore; i < sent.size(); ++i)
        if (sent[i].value("msgname", "") == "send_friend_gift_c2s") gift = sent[i].value("message", json());
    EXPECT_EQ(gift.value("friendids", json()), json({"fb-bob"})) << gift.dump();
    frames(15);
    screenshot("09-gift-sent");
    ASSERT_TRUE(closeByTouchOutside(WND_NAME::GIFTS_WND, 300))
        << "a touch outside closes the inbox";
    EXPECT_EQ(clientGold(), beforeGift);
    EXPECT_EQ(ledgerBalance(), ledgerBeforeGift + 500) << "a sent gift costs the sender nothing";

    // 12. Settings, sign out; the next start reads dev_open_window, signs in and opens the
    // tournament lobby, whose lobby button closes it.
    ASSERT_TRUE(settle());
    frames(60);
    ASSERT_TRUE(touch("Button_option"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::SETTINGS_WND); }, 300));
    frames(30);
    screenshot("12-settings");
    ASSERT_TRUE(touch("Button_signout"));
    ASSERT_TRUE(until([&] { return global().popwndMgr->isTrueOpen(WND_NAME::SIGNOUT_WND); }, 300));
    frames(30);
    screenshot("12-sign-out");
    ASSERT_TRUE(touch("Button_signout"));
    ASSERT_TRUE(untilReal([&] { return find("Button_facebook") && find("Button_later"); }, 250)) << "signed out";
    screenshot("12-signed-out");
    relaunch({"deployment.dev_open_window=\"RaceLobbyWnd\""});
    ASSERT_TRUE(untilReal([&] { return find("Button_facebook") != nullptr; }, 250));
    ASSERT_TRUE(touch("Button_facebook"));
    const bool race = untilReal([&] { return global().popwndMgr->isTrueOpen(WND_NAME::RACELOBBYWND); }, 250);
    if (!race) screenshot("12-failed");
    ASSERT_TRUE(race) << "the tournament lobby opens";
    ASSERT_TRUE(settle());
    frames(30);
    screenshot("12-tournament-lobby");
    ASSERT_TRUE(touch("Button_lobby"));
    ASSERT_TRUE(until([&] { return !global().popwndMgr->isTrueOpen(WND_NAME::RACELOBBYWND); }, 300));
    ASSERT_TRUE(settle());
    frames(30);
    screenshot("12-lobby");
    expectBalanceIsTheLedgers("after signing in again");

    // 13. The Back key's exit confirmation, which only Android has: a new start as the
    // phone would make it (the phone grants the runtime permissions), the lobby, Back; the alert's
    // "No" keeps the game, a second Back asks again and "Yes" ends it: the frame loop stops, and on
    // Android the process is left to the platform.
    relaunchAs("android", "1");
    ASSERT_TRUE(untilReal([&] { return inScene("MainScene") || find("Button_facebook"); }, 100, 30));
    if (!inScene("MainScene")) {
        ASSERT_TRUE(touch("Button_facebook"));
        ASSERT_TRUE(untilReal([&] { return inScene("MainScene"); }, 100, 30)) << "the lobby opens on the phone";
    }
    ASSERT_TRUE(settle());
    frames(30);  // the lobby installs its Back-key handling half a second after it opens
    pressBack();
    ASSERT_TRUE(until([&] { return find(engine::ui::kAlertNoButton) != nullptr; }, 30)) << "Back asks first";
    EXPECT_EQ(textOf("Text_alert_title"), "Exit Lumatide");
    EXPECT_EQ(textOf("Text_alert_message"), "Are you sure you want to exit the application?");
    frames(5);
    screenshot("13-exit-confirmation");
    ASSERT_TRUE(touch(engine::ui::kAlertNoButton));
    frames(5);
    EXPECT_FALSE(find(engine::ui::kAlertNoButton)) << "No closes the alert";
    EXPECT_FALSE(director().isEnded()) << "No keeps the game";
    EXPECT_TRUE(inScene("MainScene"));
    pressBack();
    ASSERT_TRUE(until([&] { return find(engine::ui::kAlertYesButton) != nullptr; }, 30)) << "every Back asks";
    expectBalanceIsTheLedgers("before leaving");
    ASSERT_TRUE(touch(engine::ui::kAlertYesButton));
    EXPECT_TRUE(director().isEnded()) << "the frame loop stops";
    EXPECT_FALSE(GameStart::exitRequested()) << "on Android the process is left to the platform";
}

}  // namespace

#endif
