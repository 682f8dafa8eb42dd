// Store purchases (game endpoint): the report of a Google Play purchase, checked and credited once.
#include <cmath>
#include <memory>

#include "game_server/lib/handlers/handlers.h"
#include "game_server/lib/message_catalogue.h"
#include "game_server/lib/wire_amount.h"

namespace game_server {
namespace {

// Reason ids of play_store_buy_failed_s2c.
constexpr int kBadSignature = 1;
constexpr int kBadRecord = 2;
constexpr int kUnknownGoods = 3;
constexpr int kWrongProduct = 4;
constexpr int kNoAccount = 5;
constexpr int kCreditRefused = 6;

constexpr const char* kTestProduct = "android.test.purchased";
// From this tier on, points are still added but the tier no longer rises.
constexpr int kTopTier = 8;

nlohmann::json refused(int reason) { return makeMessage("play_store_buy_failed_s2c", {{"reasonid", reason}}); }

// ⌊gold × bet × tier multiplier × (100 + p) ÷ 100⌋, rounded to 6 decimals before the floor so that
// a product such as 27499.9999999 counts as 27500.
std::int64_t purchaseCoins(double gold, double bet, double multiplier, double percent) {
  // A pack of 1000 gold at bet 2, multiplier 1.1 and 25 percent gives 1000 x 2 x 1.1 x 125 / 100 =
  // 2750 coins.
  const double exact = gold * bet * multiplier * (100 + percent) / 100;
  return static_cast<std::int64_t>(std::floor(std::round(exact * 1e6) / 1e6));
}

// The client's status-point rule: the points of the purchase, and the tier rises by at most one.
void addStatusPoints(Role& role, int cent, const StoreBook& book) {
  // One point for every started 10 cents: 499 and 500 cents both give 50 points, 501 gives 51.
  role.vipexp += (cent + 9) / 10;
  if (role.vip >= kTopTier) {
    return;
  }
  const auto threshold = book.tierThreshold(role.vip);
  // Points are not spent when the tier rises. A purchase that passes two thresholds lifts the tier
  // once, and the next purchase tests the following threshold.
  if (threshold && role.vipexp >= *threshold) {
    ++role.vip;
  }
}

// Goes from proof to payment: signature, record, goods, product, then whether the order was
// already credited. Only after that does it move gold, mark the order and add status points.
std::vector<nlohmann::json> playStoreBuy(HandlerContext& context, StoreBook& book) {
  Archive* archive = context.session ? context.accounts.findDeviceArchive(context.session->deviceId) : nullptr;
  if (!archive) {
    return {refused(kNoAccount)};
  }
  const auto& message = context.message;
  const auto data = message.value("purchaseData", nlohmann::json());
  const auto signature = message.value("signature", nlohmann::json());
  if (!data.is_string() || !signature.is_string() ||
      !book.verify(data.get<std::string>(), signature.get<std::string>())) {
    return {refused(kBadSignature)};
  }
  // Text that is not JSON gives a discarded value instead of an exception; it is no object, so it
  // ends in kBadRecord.
  const auto record = nlohmann::json::parse(data.get<std::string>(), nullptr, false);
  const auto orderId = record.is_object() ? record.value("orderId", nlohmann::json()) : nlohmann::json();
  const auto productId = record.is_object() ? record.value("productId", nlohmann::json()) : nlohmann::json();
  if (!orderId.is_string() || orderId.get<std::string>().empty() || !productId.is_string()) {
    return {refused(kBadRecord)};
  }
  const auto goodsid = message.value("goodsid", nlohmann::json());
  const StoreBook::Item* item = goodsid.is_number_integer() ? book.item(goodsid.get<int>()) : nullptr;
  if (!item) {
    return {refused(kUnknownGoods)};
  }
  const std::string& product = productId.get_ref<const std::string&>();
  // The goods id comes from the message and the product id from the signed record. They must
  // match, or a cheap purchase could be reported as dear goods; the test product passes only in
  // debug mode.
  if (product != item->playId && !(book.debug() && product == kTestProduct)) {
    return {refused(kWrongProduct)};
  }
  // Reporting a credited order again is answered with success but without a gold field, and
  // nothing is credited a second time.
  if (context.accounts.orderCredited(orderId.get<std::string>())) {
    return {makeMessage("play_store_buy_success_s2c")};
  }
  Role& role = archive->role;
  // The purchase counter is read before it is raised below, so 0 marks the first purchase; goods
  // without a bonus count as 0 percent.
  const double percent = book.bonusPercent(item->goodsid, role.creditedPurchases == 0).value_or(0);
  const std::int64_t coins =
      purchaseCoins(item->gold, book.betOfLevel(role.lv), book.storeMultiplier(role.vip), percent);
  // A refused credit returns before the order is marked, so the same report can be sent again.
  if (coins > 0 && !context.accounts.changeGold(*archive, coins, context.goldCause("purchase"))) {
    return {refused(kCreditRefused)};
  }
  context.accounts.markOrderCredited(orderId.get<std::string>());
  ++role.creditedPurchases;
  addStatusPoints(role, item->cent, book);
  return {makeMessage("play_store_buy_success_s2c",
                      {{"gold", amountToWire(static_cast<std::uint64_t>(std::max<std::int64_t>(coins, 0)))}})};
}

}  // namespace

void registerStoreHandlers(HandlerTable& table, const StoreOptions& options) {
  // One book serves every request; the handler's copy of the pointer keeps it alive.
  auto book = std::make_shared<StoreBook>(options);
  table.add("play_store_buy_c2s", Endpoint::Game,
            [book](HandlerContext& context) { return playStoreBuy(context, *book); });
}

}  // namespace game_server
