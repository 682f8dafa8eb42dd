/*
 * Decodes three JSON lists into typed tables once, at construction, and answers lookups by
 * scanning them in file order. Loading is tolerant: a bad file gives an empty table, a row without
 * its ids is dropped, and other unusable fields take a default. The tables do not change
 * afterwards, which is what lets two lookups return pointers into them. Where several rows match,
 * the first one wins, so the order of rows in the files matters.
 */
#include "app/world/module/shop/ShopWndData.h"

#include <charconv>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/module/shop/shop_define.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "engine/platform/file_utils.h"

namespace {

using json_table::textField;

nlohmann::json readList(const char* file) {
    const std::string text = engine::FileUtils::instance().getStringFromFile(file);
    // The false argument turns parse exceptions off: bad text, including the empty text, yields a
    // discarded value that fails the list test below.
    nlohmann::json rows = nlohmann::json::parse(text, nullptr, false);
    if (!rows.is_array()) {
        engine::logError(std::string("shop: ") + file + " is missing or not a JSON list; its table stays empty");
        return nlohmann::json::array();
    }
    return rows;
}

// Takes JSON numbers only. A figure written in quotes gives the fallback, unlike in integer, which
// accepts both forms.
double number(const nlohmann::json& row, const char* key, double fallback = 0) {
    auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<double>() : fallback;
}

// A missing key and an unusable value look the same to callers: ids then reject the row, while
// other fields fall back to a default.
std::optional<int> integer(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() ? goodsidNumber(*it) : std::nullopt;
}

template <class Row, class Decode>
std::vector<Row> decodeRows(const nlohmann::json& rows, const char* file, Decode decode) {
    std::vector<Row> out;
    // Matters for documents handed straight to the second constructor; readList has already
    // replaced a bad file with an empty list, so a failure is logged once.
    if (!rows.is_array()) {
        engine::logError(std::string("shop: ") + file + " is not a JSON list; its table stays empty");
        return out;
    }
    for (const auto& row : rows) {
        std::optional<Row> decoded = row.is_object() ? decode(row) : std::nullopt;
        if (decoded)
            out.push_back(std::move(*decoded));
        else
            engine::logWarning(std::string("shop: a row of ") + file + " has no usable id and is skipped");
    }
    return out;
}

std::optional<ShopItem> decodeItem(const nlohmann::json& row) {
    const auto goodsid = integer(row, "goodsid");
    // The goods id is the one field an item cannot do without. A row lacking a type gets 0, which
    // is not the coin type, so it is listed among the boosters.
    if (!goodsid) return std::nullopt;
    ShopItem item;
    item.goodsid = *goodsid;
    item.type = integer(row, "type").value_or(0);
    item.cent = integer(row, "cent").value_or(0);
    item.gold = number(row, "gold");
    item.play_id = textField(row, "play_id");
    item.iap_id = textField(row, "iap_id");
    item.special_illustration = textField(row, "special_illustration");
    item.time = number(row, "time");
    return item;
}

std::optional<ShopExtraBonus> decodeBonus(const nlohmann::json& row) {
    const auto id = integer(row, "id");
    if (!id) return std::nullopt;
    return ShopExtraBonus{*id, number(row, "time1"), number(row, "time2")};
}

std::optional<ShopLevelBet> decodeLevelBet(const nlohmann::json& row) {
    const auto low = integer(row, "level_min");
    const auto high = integer(row, "level_max");
    if (!low || !high) return std::nullopt;
    // A missing bet becomes 1 and not 0, since it multiplies the coins and 0 would wipe out the
    // amount.
    return ShopLevelBet{*low, *high, number(row, "bet", 1)};
}

}  // namespace

std::optional<int> goodsidNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == static_cast<double>(static_cast<int>(d))) return static_cast<int>(d);
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    int n = 0;
    // from_chars stops at the first character that does not fit, so the end is compared too: "12"
    // gives 12, while "12a", " 12" and "+12" give nothing.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return n;
}

// Hands the files to the other constructor, so shipped data and given documents go through the
// same decoding.
ShopWndData::ShopWndData() : ShopWndData(readList(kStoreFile), readList(kExtraBonusFile), readList(kLevelBetFile)) {}

ShopWndData::ShopWndData(const nlohmann::json& store, const nlohmann::json& extraBonus, const nlohmann::json& levelBet)
    : shopConfigData_(decodeRows<ShopItem>(store, kStoreFile, decodeItem)),
      shopExtraBounsConfigData_(decodeRows<ShopExtraBonus>(extraBonus, kExtraBonusFile, decodeBonus)),
      shopLevbetConfigData_(decodeRows<ShopLevelBet>(levelBet, kLevelBetFile, decodeLevelBet)) {}

std::vector<ShopItem> ShopWndData::getShopCoinsData() const {
    std::vector<ShopItem> out;
    for (const auto& item : shopConfigData_)
        if (item.type == shoopItemType::shoopItemType_coins) out.push_back(item);
    return out;
}

std::vector<ShopItem> ShopWndData::getShopPropData() const {
    std::vector<ShopItem> out;
    // Two types are left out, coins and prop5. The order kept here decides which items ShopWnd
    // pairs up in a booster cell.
    for (const auto& item : shopConfigData_)
        if (item.type != shoopItemType::shoopItemType_coins && item.type != shoopItemType::shoopItemType_prop5)
            out.push_back(item);
    return out;
}

std::optional<double> ShopWndData::getPerByItemID(std::optional<int> goodsid) const {
    if (!goodsid) return std::nullopt;
    // The setting is read at each call, so rows built after it changes show time2 without the
    // catalogue being reloaded.
    const bool bought = userdata_util::get_int(setting_key::buy_time, 0) != 0;
    for (const auto& bonus : shopExtraBounsConfigData_)
        if (bonus.id == *goodsid) return bought ? bonus.time2 : bonus.time1;
    return std::nullopt;
}

std::optional<std::string> ShopWndData::getSkuByGoodsid(int goodsid) const {
    const ShopItem* item = itemByGoodsid(goodsid);
    if (!item) return std::nullopt;
    return engine::Device::instance().getPlatformName() == "ios" ? item->iap_id : item->play_id;
}

std::optional<std::string> ShopWndData::getSkuByGoodsid(std::string_view goodsid) const {
    // The text is wrapped as a JSON string to go through the same conversion as ids in the files.
    const auto number = goodsidNumber(std::string(goodsid));
    return number ? getSkuByGoodsid(*number) : std::nullopt;
}

double ShopWndData::getBetByLevel() const { return getBetByLevel(global().role.lv); }

double ShopWndData::getBetByLevel(int level) const {
    for (const auto& row : shopLevbetConfigData_)
        if (row.level_min <= level && row.level_max >= level) return row.bet;
    return 1;
}

std::optional<ShopItem> ShopWndData::getInfobyCent(int cent) const {
    // Looks through items of every type, so a booster listed before a coin package of the same
    // price would be returned instead.
    for (const auto& item : shopConfigData_)
        if (item.cent == cent) return item;
    return std::nullopt;
}

// The pointer refers into this object's table: it must not be deleted or used after the object is
// gone.
const ShopItem* ShopWndData::itemByGoodsid(int goodsid) const {
    for (const auto& item : shopConfigData_)
        if (item.goodsid == goodsid) return &item;
    return nullptr;
}

const ShopItem* ShopWndData::itemBySku(std::string_view sku) const {
    // An empty sku would otherwise match the first item that has no product id for one of the
    // stores.
    if (sku.empty()) return nullptr;
    for (const auto& item : shopConfigData_)
        if (item.play_id == sku || item.iap_id == sku) return &item;
    return nullptr;
}
