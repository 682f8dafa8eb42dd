// The card road of a running client against the stand-in game server, in-process: a spin's scripted
// cards fan out, the tenth card of a set is claimed (43), the stand-in pays it (44) through its
// ledger, the set-complete popup shows it and its close credits it once, so the client's balance
// equals the ledger's. A small opener in the lobby scene plays the machine window's part.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkManager.h"
#include "app/scenes/LoadingScene.h"
#include "app/scenes/MainScene.h"
#include "app/utils/int64.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CardWinWnd.h"
#include "app/world/module/CollectCard/CollectCardManager.h"
#include "app/world/module/CollectCard/CollectFinishWnd.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/support/card_opener.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/platform/device.h"

namespace {

using nlohmann::json;

struct CardSuite {
    static constexpr const char* kName = "cards";
};

class CardRoadTest : public testing_support::ServerRoadTest<CardSuite> {
protected:
    void enterLobby() {
        enterLobbyAsGuest();
        if (HasFatalFailure()) return;
        opener = engine::Node::create<testing_support::CardOpener>();
        UIManager::getCurSceneLayer(MAINUI_LAYER)->addChild(opener);
        global().networkMgr->AddHandler("user_theme_spin_success_s2c",
                                        [o = std::weak_ptr<testing_support::CardOpener>(opener)](const json& reply) {
                                            if (auto opener = o.lock()) opener->onSpin(reply);
                                        });
    }
    CollectCardManager& cards() { return dynamic_cast<CollectCardManager&>(*global().cardMgr); }
    std::string device() { return engine::Device::instance().getDeviceId(); }
    std::uint64_t clientGold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
    std::uint64_t serverGold() { return ledger()["balance"].get<std::uint64_t>(); }

    // The player owns nine cards of set 1001; the next spin of machine 1001 awards the tenth.
    void nineOwnedAndTheTenthScripted() {
        std::vector<int> nine;
        for (int i = 1; i <= 9; ++i) nine.push_back(100100 + i);
        ASSERT_TRUE(server->control({{"command", "role"}, {"deviceid", device()}, {"cards", nine}}).value("ok", false));
        ASSERT_TRUE(server
                        ->control({{"command", "machine"},
                                   {"themeid", 1001},
                                   {"results", {{{"symbols", std::vector<int>(15, 1001)}, {"cardids", {100110}}}}}})
                        .value("ok", false));
        cards().send_query_card_info_c2s(false);
        ASSERT_TRUE(stepUntil([&] { return cards().m_data().getGroupCardCount(1001) == 9; }));
    }
    // A paid spin; the machine window's own accounting of the spin is not under test here, so the
    // balance is taken from the ledger once the reply is in.
    void spin() {
        const std::size_t before = opener->spins.size();
        dynamic_cast<GameManager&>(*global().gameMgr)
            .send_user_theme_spin_c2s({{"themeid", 1001},
                                       {"gold", int64::i64_toString(int64::i64(900))},
                                       {"lines", 9},
                                       {"bet", 100},
                                       {"isfree", 0}});
        ASSERT_TRUE(stepUntil([&] { return opener->spins.size() > before; }));
        global().role.gold = int64::i64_ax(0, static_cast<std::uint32_t>(serverGold()));
    }
    // One set reward in the ledger, and the client's balance equal to the server's.
    void expectCreditedOnce(std::uint64_t before) {
        const json book = ledger();
        int sets = 0;
        for (const auto& entry : book["entries"]) sets += entry["cause"] == "card-set" ? 1 : 0;
        EXPECT_EQ(sets, 1);
        EXPECT_EQ(serverGold(), before + 100000);
        EXPECT_EQ(clientGold(), serverGold());
    }

    std::shared_ptr<testing_support::CardOpener> opener;
};

TEST_F(CardRoadTest, TheTenthCardFansOutIsClaimedAndCreditedOnceAsTheLedgerSays) {
    enterLobby();
    nineOwnedAndTheTenthScripted();
    spin();
    ASSERT_TRUE(cards().cardWinWnd());
    ASSERT_EQ(cards().cardWinWnd()->cards.size(), 1u);
    EXPECT_TRUE(cards().cardWinWnd()->cards[0]->findChildRecursive("Image_new")->isVisible());
    EXPECT_EQ(cards().cardWinWnd()->groupid, 1001);
    const std::uint64_t before = clientGold();
    ASSERT_TRUE(stepUntil([&] { return cards().collectFinishWnd() != nullptr; }));
    EXPECT_EQ(cards().collectFinishWnd()->gold, 100000);
    EXPECT_EQ(clientGold(), before) << "credited when the popup closes";
    ASSERT_TRUE(stepUntil([&] { return opener->credits == 1; }));
    expectCreditedOnce(before);

    // The same set again is refused: nothing is shown or paid.
    opener->claim(1001);
    ASSERT_TRUE(stepUntil([&] { return opener->replies.size() == 2; }));
    EXPECT_EQ(opener->replies[1]["msgname"], "collect_card_group_reward_failed_s2c");
    step();
    EXPECT_FALSE(cards().collectFinishWnd());
    expectCreditedOnce(before);

    // The stand-in now lists the tenth card.
    cards().send_query_card_info_c2s(false);
    ASSERT_TRUE(stepUntil([&] { return cards().waitingQueries() == 0; }));
    EXPECT_EQ(cards().m_data().getGroupCardCount(1001), 10);
}

TEST_F(CardRoadTest, AWithheldRewardResentIsCreditedOnce) {
    enterLobby();
    nineOwnedAndTheTenthScripted();
    spin();
    const std::uint64_t before = clientGold();
    misbehave({{"kind", "ack"}, {"ack", "none"}, {"msgname", "collect_card_group_reward_c2s"}});
    ASSERT_TRUE(stepUntil([&] { return transport()->statu() == STATU::WAIT; }, 40));
    EXPECT_FALSE(cards().collectFinishWnd());
    std::dynamic_pointer_cast<NetworkManager>(global().networkMgr)->reTrySend();
    ASSERT_TRUE(stepUntil([&] { return opener->credits == 1; }));
    expectCreditedOnce(before);
    EXPECT_EQ(opener->replies.size(), 1u);
    const auto requests = server->control({{"command", "records"}})["requests"];
    EXPECT_TRUE(requests.back()["replayed"].get<bool>()) << "the repost ran no handler";
}

TEST_F(CardRoadTest, CheckItOutGoesToTheLobbyAndTheRewardArrivingMeanwhileIsCreditedOnce) {
    enterLobby();
    nineOwnedAndTheTenthScripted();
    spin();
    const std::uint64_t before = clientGold();
    auto win = cards().cardWinWnd();
    ASSERT_TRUE(win);
    tapOn(win->csb->findChildRecursive("Button_checkitout"));
    EXPECT_FALSE(cards().cardWinWnd());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadingScene>(global().sceneMgr->curScene()));
    // The reply comes during the loading scene, whose end then takes the popup with it.
    ASSERT_TRUE(stepUntil([&] { return clientGold() != before; }));
    EXPECT_EQ(clientGold(), before + 100000) << "credited by the card manager at once";
    auto credited = std::find_if(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.find("credited by the card manager") != std::string::npos;
    });
    EXPECT_NE(credited, logLines.end());
    ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
    step(), step(), step();
    EXPECT_EQ(opener->credits, 0);
    expectCreditedOnce(before);
}

TEST_F(CardRoadTest, AHostileRewardIsARefusalAndPaysNothing) {
    enterLobby();
    nineOwnedAndTheTenthScripted();
    misbehave(
        {{"kind", "replace"},
         {"msgname", "collect_card_group_reward_c2s"},
         {"messages", {{{"msgid", 44}, {"msgname", "collect_card_group_reward_success_s2c"}, {"gold", -100000}}}}});
    spin();
    const std::uint64_t before = clientGold();
    ASSERT_TRUE(stepUntil([&] { return opener->replies.size() == 1; }));
    EXPECT_FALSE(opener->replies[0].contains("gold")) << "handed over as a refusal";
    step();
    EXPECT_FALSE(cards().collectFinishWnd());
    EXPECT_EQ(clientGold(), before);
    EXPECT_EQ(clientGold(), serverGold()) << "the replaced answer changed nothing on the server";
}

}  // namespace

#endif
