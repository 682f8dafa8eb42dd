// The store catalogue's lookups, the shipped catalogue, the shop's windows and its sale job.
#include "app/world/module/shop/ShopManager.h"

#include <gtest/gtest.h>

#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/shop/ShopSaleWnd.h"
#include "app/world/support/windows_fixture.h"

namespace {

// Tests lookups on catalogue tables built in place, without a lobby or windows. The global run
// starts after the base set-up, and the tests then change its role and the stored settings.
class CatalogueTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Global::beginRun();
    }
};

// The id is taken as JSON so that a row can carry it as a number or as a string; both forms occur
// in catalogues and must match the same lookups.
nlohmann::json item(nlohmann::json goodsid, int type, int cent) {
    return {{"goodsid", goodsid}, {"type", type}, {"cent", cent}, {"gold", 1000}, {"play_id", "p"}, {"iap_id", "i"}};
}

TEST_F(CatalogueTest, LookupsFollowTheFirstMatchingRowAndTheDeviceFirstPurchaseSetting) {
    nlohmann::json store =
        nlohmann::json::array({item(1, 1, 199), item("3", 2, 999), item(5, 6, 999), item(7, 1, 499)});
    store[1]["play_id"] = "coins_3";
    store[1]["iap_id"] = "ios_coins_3";
    // Both records stand for item 1, once as a number and once as a string. The first match wins,
    // so 99 must not be returned.
    const nlohmann::json bonus =
        nlohmann::json::array({{{"id", 1}, {"time1", 10}, {"time2", 5}}, {{"id", "1"}, {"time1", 99}}});
    // The bands overlap from 5 to 10, which makes the row order matter.
    const nlohmann::json bets = nlohmann::json::array(
        {{{"level_min", 1}, {"level_max", 10}, {"bet", 1}}, {{"level_min", 5}, {"level_max", 30}, {"bet", 2}}});
    const ShopWndData data(store, bonus, bets);

    struct Level {
        int lv;
        double bet;
    };
    // Level 7 lies in both bands and takes the first one's bet, 1. Level 11 lies only in the
    // second and gets 2. Levels 31 and 5000 lie in none and fall back to 1.
    for (const Level& c : {Level{1, 1}, Level{7, 1}, Level{11, 2}, Level{31, 1}, Level{5000, 1}})
        EXPECT_EQ(data.getBetByLevel(c.lv), c.bet) << "level " << c.lv;
    global().role.lv = 12;
    EXPECT_EQ(data.getBetByLevel(), 2) << "the player's level";

    EXPECT_EQ(data.getPerByItemID(1), 10) << "no buy_time: time1";
    // A stored 0 counts the same as an absent setting: the first purchase is still to come, so
    // time1 applies. From 1 on the test expects time2.
    userdata_util::save_int(setting_key::buy_time, 0);
    EXPECT_EQ(data.getPerByItemID(1), 10);
    userdata_util::save_int(setting_key::buy_time, 1);
    EXPECT_EQ(data.getPerByItemID(1), 5);
    // A missing record gives an empty optional, not 0, so callers can tell it from a bonus of zero
    // percent.
    EXPECT_FALSE(data.getPerByItemID(7)) << "no bonus record";
    EXPECT_FALSE(data.getPerByItemID(std::nullopt));

    EXPECT_EQ(data.getSkuByGoodsid("3"), "coins_3");
    EXPECT_EQ(data.getSkuByGoodsid(3), "coins_3");
    EXPECT_FALSE(data.getSkuByGoodsid("three"));
    EXPECT_FALSE(data.getSkuByGoodsid(4));
    // The platform name chooses the column: iap_id on ios, play_id on linux. The device object is
    // shared, so the name is put back straight after the check.
    engine::Device::instance().setPlatformName("ios");
    EXPECT_EQ(data.getSkuByGoodsid(3), "ios_coins_3");
    engine::Device::instance().setPlatformName("linux");

    ASSERT_TRUE(data.getInfobyCent(999));
    EXPECT_EQ(data.getInfobyCent(999)->goodsid, 3) << "the first of two in catalogue order";
    EXPECT_FALSE(data.getInfobyCent(12345));

    auto ids = [](const std::vector<ShopItem>& items) {
        std::vector<int> out;
        for (const auto& i : items) out.push_back(i.goodsid);
        return out;
    };
    EXPECT_EQ(ids(data.getShopCoinsData()), (std::vector<int>{1, 7}));
    EXPECT_EQ(ids(data.getShopPropData()), (std::vector<int>{3})) << "type 6 is in neither list";
}

TEST_F(CatalogueTest, ABadFileGivesAnEmptyTableAndBadRowsAreSkipped) {
    // The store is an object instead of a list, the bonus rows are one without an id and a bare
    // number, and the bet band has neither level_max nor bet. The tables end up empty and the bet
    // falls back to 1.
    const ShopWndData data(nlohmann::json::object(), nlohmann::json::array({{{"time1", 3}}, 7}),
                           nlohmann::json::array({{{"level_min", 1}}}));
    EXPECT_TRUE(data.shopConfigData().empty());
    EXPECT_TRUE(data.shopExtraBounsConfigData().empty());
    EXPECT_TRUE(data.shopLevbetConfigData().empty());
    EXPECT_EQ(data.getBetByLevel(3), 1);
    EXPECT_TRUE(logged("not a JSON list"));
    EXPECT_TRUE(logged("no usable id"));
}

class ShopManagerTest : public testing_support::WindowsTest {
protected:
    ShopManager& shop() { return *global().shopMgr; }
};

TEST_F(ShopManagerTest, TheShippedCatalogueHoldsWhatTheWindowsNeed) {
    const auto coins = shop().getShopCoinsData();
    ASSERT_EQ(coins.size(), 6u);
    EXPECT_EQ(coins[0].cent, 199);
    EXPECT_EQ(coins[0].gold, 25000);
    EXPECT_EQ(coins[3].special_illustration, "Most Popular");
    EXPECT_EQ(coins[5].special_illustration, "Best Value");
    EXPECT_EQ(shop().getShopPropData().size(), 8u);
    // Without a bonus record a coin row would show 0%, so the shipped files must pair each coin
    // item with one.
    for (const auto& c : coins) EXPECT_TRUE(shop().getPerByItemID(c.goodsid)) << c.goodsid;
    // The sale offer depends on these two prices: it sells the 99-cent item and draws the coin
    // amount of the 999-cent one.
    ASSERT_TRUE(shop().getInfobyCent(99));
    EXPECT_EQ(shop().getInfobyCent(99)->goodsid, 15);
    EXPECT_EQ(shop().getInfobyCent(999)->gold, 150000);
    EXPECT_EQ(shop().getSkuByGoodsid(15), "coins_15");
    global().role.lv = 101;
    EXPECT_EQ(shop().getBetByLevel(), 20);
}

TEST_F(ShopManagerTest, OpeningTheSaleOfferTwiceMakesOneWindowAndRegistersOneJobThatEndsWithIt) {
    runLobby();
    auto& scheduler = *global().schedulerMgr;
    // Other jobs may already be registered, so the test compares against this count instead of
    // expecting a fixed number.
    const std::size_t jobs = scheduler.jobCount();
    popwnd().open(WND_NAME::SHOP_SALE_WND);
    // Runs one frame of zero length, so the loop turns once while no time passes for the
    // one-second job.
    director().mainLoop(0.0f);
    const int job = shop().saleJob();
    EXPECT_NE(job, 0);
    auto first = shop().shopSaleWnd();
    ASSERT_TRUE(first);
    popwnd().open(WND_NAME::SHOP_SALE_WND);
    director().mainLoop(0.0f);
    // The same job id and a count of just one more show that the second open neither replaced the
    // job nor added another.
    EXPECT_EQ(shop().saleJob(), job);
    EXPECT_EQ(scheduler.jobCount(), jobs + 1);
    EXPECT_EQ(shop().shopSaleWnd(), first);
    EXPECT_TRUE(popwnd().isOpen(WND_NAME::SHOP_SALE_WND));
    popwnd().hide(WND_NAME::SHOP_SALE_WND);
    EXPECT_FALSE(shop().shopSaleWnd());
    // The shared pointer in first keeps the object alive after the hide, so its missing parent can
    // still be checked.
    EXPECT_FALSE(first->getParent()) << "closing destroys the window";
    EXPECT_EQ(shop().saleJob(), 0);
    EXPECT_EQ(scheduler.jobCount(), jobs) << "the job goes with the window";
    popwnd().open(WND_NAME::SHOP_SALE_WND);
    director().mainLoop(0.0f);
    EXPECT_NE(shop().saleJob(), 0) << "a new offer ticks again";
}

}  // namespace
