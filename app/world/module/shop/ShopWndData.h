#pragma once
// The store catalogue: the items on sale, the extra-bonus percents of the coin items and the coin
// multiplier of each level range, read once from the files shipped with the client. A file that is
// missing or not a JSON list gives an empty table with a log line; a row without a usable goods id
// (or level range) is skipped with a log line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct ShopItem {
    int goodsid = 0;
    int type = 0;
    int cent = 0;     // price in US cents
    double gold = 0;  // base coins, before the bet of the level and the tier's multiplier
    std::string play_id;
    std::string iap_id;
    std::string special_illustration;  // "Best Value", "Most Popular" or anything else (no badge)
    double time = 0;                   // a booster's days
};

struct ShopExtraBonus {
    int id = 0;        // goods id of a coin item
    double time1 = 0;  // percent before the first credited purchase on this device
    double time2 = 0;  // percent afterwards
};

struct ShopLevelBet {
    int level_min = 0;
    int level_max = 0;
    double bet = 1;
};

class ShopWndData {
public:
    static constexpr const char* kStoreFile = "data/game_store.json";
    static constexpr const char* kExtraBonusFile = "data/game_store_extra_bonus.json";
    static constexpr const char* kLevelBetFile = "data/game_store_bet_level.json";

    // Reads the three files through the client's search paths.
    ShopWndData();
    // Tests: the three decoded documents.
    ShopWndData(const nlohmann::json& store, const nlohmann::json& extraBonus, const nlohmann::json& levelBet);

    // The coin items (type 1), in catalogue order.
    std::vector<ShopItem> getShopCoinsData() const;
    // The items whose type is neither 1 nor 6, in catalogue order.
    std::vector<ShopItem> getShopPropData() const;
    // `time1` of the coin item's bonus record while "buy_time" is 0 (or unset), else `time2`; nothing
    // when no record has the goods id.
    std::optional<double> getPerByItemID(std::optional<int> goodsid) const;
    // The item's product id in the store of the running platform: `iap_id` on iOS, `play_id` elsewhere.
    std::optional<std::string> getSkuByGoodsid(int goodsid) const;
    // A goods id given as text counts by its number; a text that is no number finds nothing.
    std::optional<std::string> getSkuByGoodsid(std::string_view goodsid) const;
    // `bet` of the first level row holding the player's level; 1 when none does.
    double getBetByLevel() const;
    double getBetByLevel(int level) const;
    // The first item priced `cent`; nothing when none is (the shop windows read that as "0").
    std::optional<ShopItem> getInfobyCent(int cent) const;

    // The first item with the goods id, and the first whose product id (either store's) is `sku`.
    const ShopItem* itemByGoodsid(int goodsid) const;
    const ShopItem* itemBySku(std::string_view sku) const;

    const std::vector<ShopItem>& shopConfigData() const { return shopConfigData_; }
    const std::vector<ShopExtraBonus>& shopExtraBounsConfigData() const { return shopExtraBounsConfigData_; }
    const std::vector<ShopLevelBet>& shopLevbetConfigData() const { return shopLevbetConfigData_; }

private:
    std::vector<ShopItem> shopConfigData_;
    std::vector<ShopExtraBonus> shopExtraBounsConfigData_;
    std::vector<ShopLevelBet> shopLevbetConfigData_;
};

// A goods id as a number: an integer, or a text holding one. Nothing for anything else.
std::optional<int> goodsidNumber(const nlohmann::json& value);
