// The shop's windows in the running client, bought through the desktop store stand-in and credited by
// the stand-in game server in-process: the top bar opens them, the server credits the row's shown
// total, the client's balance equals the server's ledger, and the status points are added once.
#ifdef LUMATIDE_TEST_IN_PROCESS_GAME_SERVER

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/bridge/DesktopStore.h"
#include "app/define/layer_define.h"
#include "app/utils/int64.h"
#include "app/world/module/main_ui/TopWnd.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/module/shop/ShopSaleWnd.h"
#include "app/world/module/shop/ShopWnd.h"
#include "app/world/support/server_road_fixture.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "support/store_keys.h"

namespace {

struct ShopSuite {
    static constexpr const char* kName = "shop";
    static void configure(game_server::ServerOptions& options) {
        options.store.publicKey = testing_support::storeTestKeys().publicKey;
    }
};

class ShopRoadTest : public testing_support::ServerRoadTest<ShopSuite> {
protected:
    void TearDown() override {
        ServerRoadTest::TearDown();
        bridge::setStaticBridge(nullptr);
    }
    // Starts the client with the desktop store stand-in, signs in as a guest and enters the lobby.
    void enterLobby() {
        const auto& keys = testing_support::storeTestKeys();
        launch({"deployment.desktop_store=true", "deployment.desktop_store_key_file=\"" + keys.keyFile + "\"",
                "deployment.store_public_key=\"" + keys.publicKey + "\""});
        ASSERT_TRUE(stepUntil([&] { return choiceOffered(); }));
        tapOn(login()->loginWnd()->laterBtn);
        ASSERT_TRUE(stepUntil([&] { return inLobby(); }));
        director().applyPendingScene();
        settleLobby();  // the lobby's first requests settle
        // A new player's daily wheel is ready and the top bar opens it over the lobby; its close refreshes
        // the lobby, whose first refresh of the day opens the sale offer. Neither is under test here.
        global().popwndMgr->hide(WND_NAME::ACTIVITY_DAILY_WND);
        global().popwndMgr->hide(WND_NAME::SHOP_SALE_WND);
        stepUntil([] { return false; }, 3);  // the refresh's readiness query is answered
        ASSERT_TRUE(topBar());
    }
    std::shared_ptr<TopWnd> topBar() {
        auto lobby = std::dynamic_pointer_cast<UICenterManager>(global().uicenterMgr);
        return lobby ? lobby->topBar() : nullptr;
    }
    ShopManager& shop() { return *global().shopMgr; }
    nlohmann::json ledger() {
        return server->control({{"command", "ledger"}, {"deviceid", engine::Device::instance().getDeviceId()}});
    }
    std::vector<std::int64_t> purchaseCredits() {
        std::vector<std::int64_t> out;
        const nlohmann::json book = ledger();
        for (const auto& e : book["entries"])
            if (e["cause"] == "purchase") out.push_back(e["amount"].get<std::int64_t>());
        return out;
    }
    std::uint64_t clientGold() { return static_cast<std::uint64_t>(int64::i64_toInt(global().role.gold)); }
    static std::string text(const engine::NodePtr& root, std::string_view name) {
        auto label = std::dynamic_pointer_cast<engine::ui::Text>(root->findChildRecursive(name));
        return label ? label->getString() : "";
    }
    // Opens the shop with the top bar's buy-coins button.
    std::shared_ptr<ShopWnd> openShop() {
        // While a sale runs its deal button covers the right half of the buy-coins button: tap the left.
        const engine::Rect box = topBar()->control("Button_smallBC")->getWorldBoundingBox();
        director().eventDispatcher().tap({box.minX() + box.size.width * 0.2f, box.midY()});
        return shop().shopWnd();
    }
    void tapBuy(const std::shared_ptr<ShopWnd>& wnd) { tapOn(wnd->csb->findChildRecursive("Button_buyCoins")); }
};

TEST_F(ShopRoadTest, ABuyFromTheShopIsCreditedWithTheRowsTotalAndItsPointsOnce) {
    enterLobby();
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    ASSERT_EQ(wnd->curSelectBuyItem, 4);
    const auto row = wnd->BuyItemTab.at(4);
    EXPECT_EQ(text(row, "Text_money"), "$19.99USD");
    const auto shownTotal = static_cast<std::int64_t>(std::floor(std::stod(text(row, "Text_total_coins"))));
    const int points = global().role.vipexp;

    tapBuy(wnd);
    ASSERT_TRUE(stepUntil([&] { return !purchaseCredits().empty() && global().role.vipexp != points; }));
    EXPECT_EQ(purchaseCredits(), std::vector<std::int64_t>{shownTotal});
    EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>());
    EXPECT_EQ(text(wnd->BuyItemTab.at(4), "Text_percent"), "20%") << "the rows are rebuilt with time2";
    EXPECT_EQ(wnd->curSelectBuyItem, 4);
    stepUntil([] { return false; }, 3);
    EXPECT_EQ(global().role.vipexp, points + 200) << "the points are added once";
    EXPECT_TRUE(bridge::installedDesktopStore()->owned().empty());
}

TEST_F(ShopRoadTest, ARefusedPurchaseAddsNothingAndAClosedWindowStillGetsItsPoints) {
    enterLobby();
    auto wnd = openShop();
    ASSERT_TRUE(wnd);
    const int points = global().role.vipexp;
    const std::uint64_t gold = clientGold();
    bridge::installedDesktopStore()->script({bridge::DesktopStore::Step::Cancel, 0});
    tapBuy(wnd);
    stepUntil([] { return false; }, 4);
    EXPECT_TRUE(purchaseCredits().empty());
    EXPECT_EQ(global().role.vipexp, points);
    EXPECT_EQ(clientGold(), gold);

    tapBuy(wnd);
    tapOn(wnd->csb->findChildRecursive("Button_close"));  // before the store has answered
    EXPECT_FALSE(shop().shopWnd());
    ASSERT_TRUE(stepUntil([&] { return global().role.vipexp != points; }));
    EXPECT_EQ(global().role.vipexp, points + 200);
    EXPECT_EQ(purchaseCredits(), std::vector<std::int64_t>{448000});  // 320,000 with the first-time 40 %
    EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>());
}

TEST_F(ShopRoadTest, TheDealButtonOpensTheSaleOfferWhichCountsWithTheTopBarAndSellsTheNinetyNineCentItem) {
    enterLobby();
    // Once no sale runs, the big buy-coins button covers the deal button's left part.
    const engine::Rect deal = topBar()->control("Button_deal")->getWorldBoundingBox();
    director().eventDispatcher().tap({deal.maxX() - 30, deal.midY()});
    auto sale = shop().shopSaleWnd();
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->getParent()->getTag(), MSG_LAYER);
    EXPECT_EQ(sale->csb->findChildRecursive("Node_coins")->getChildren().size(), 7u) << "150,000";
    step();
    // The day's first lobby refresh started the offer at 00:30:00 a few seconds ago.
    auto secondsShown = [&] {
        const std::string t = text(sale->csb, "Text_timer");
        return t.size() == 8 ? std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2))
                             : -1;
    };
    const int first = secondsShown();
    EXPECT_GT(first, 1790);
    EXPECT_LE(first, 1800);
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_EQ(topBar()->sale_time, sale->sale_time) << "the two countdowns move in step";
    }
    EXPECT_EQ(secondsShown(), first - 3);

    const int points = global().role.vipexp;
    tapOn(sale->csb->findChildRecursive("Button_buy"));
    ASSERT_TRUE(stepUntil([&] { return global().role.vipexp != points; }));
    EXPECT_EQ(global().role.vipexp, points + 10);
    EXPECT_EQ(purchaseCredits(), std::vector<std::int64_t>{150000});
    EXPECT_EQ(clientGold(), ledger()["balance"].get<std::uint64_t>());
    EXPECT_EQ(shop().shopSaleWnd(), sale) << "the offer stays open";
    director().eventDispatcher().tap({5, 5});
    EXPECT_FALSE(shop().shopSaleWnd()) << "a touch outside closes it";
}

}  // namespace

#endif
