/*
 * Runs one store purchase at a time from request to result, and passes on purchases the store
 * delivers unasked. On the Google road an answer goes through googleplay_charge_callback to
 * report, the server's verdict to settle, and from there to buy_finish; App Store answers go
 * straight to buy_finish. m_lock marks a purchase in flight, m_reported that its store answer is
 * in, and m_purchase numbers it so that late verdicts and timers can tell it from a newer one.
 * init has to succeed before buy accepts anything. Bridge callbacks hold a weak reference to
 * lifeToken_ and do nothing once the adapter is gone.
 */
#include "app/world/module/charge/ChargeHelper.h"

#include <algorithm>
#include <utility>

#include "app/Global.h"
#include "app/bridge/DesktopStore.h"
#include "app/bridge/GoogleServiceHelper.h"
#include "app/define/userdata_define.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"

namespace {

constexpr const char* kSplit = "@@@";

// Empty pieces are kept and there is at least one piece, so callers may read piece 0: "a@@@b"
// gives a and b, an empty text gives one empty piece. The separator must not be empty, or the
// search would never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return pieces;
        start = at + separator.size();
    }
}

// The registry's shop manager, or null (logged) when this run has none.
ShopManager* shop() {
    if (!global().shopMgr) logSkippedManagerCall("shopMgr");
    return global().shopMgr.get();
}

// A package's status points: its price in cents divided by 10, rounded up.
int statusPoints(int goodsid) {
    const ShopItem* item = shop() ? shop()->data().itemByGoodsid(goodsid) : nullptr;
    // Adding 9 before the integer division rounds up: 499 and 500 cents give 50 points, 501 gives
    // 51. An unknown item or a price of 0 gives none.
    return item && item->cent > 0 ? (item->cent + 9) / 10 : 0;
}

}  // namespace

ChargeHelper::ChargeHelper() {
    bridge::useDesktopStore(global().config);
    // The road is chosen once, and init and buy both branch on it. On other platforms it stays
    // None, so init does nothing and buy refuses.
    const std::string& platform = engine::Device::instance().getPlatformName();
    if (platform == "android" || global().config.getBool("desktop_store", false))
        m_road = Road::GooglePlay;
    else if (platform == "ios")
        m_road = Road::AppStore;
}

// Removes the pending job from the scheduler. A purchase still in flight gets no answer here; its
// result function is dropped.
ChargeHelper::~ChargeHelper() { stopTimeout(); }

// ---- start ----

void ChargeHelper::init() {
    if (m_road == Road::GooglePlay) {
        initGooglePlay();
    } else if (m_road == Road::AppStore) {
        std::weak_ptr<int> alive = lifeToken_;
        bridge::IapHelper::iap_init([this, alive](const std::string& text) {
            if (!alive.expired()) appstore_charge_callback(text);
        });
        m_initSuccess = bridge::IapHelper::isAvailable();
    }
}

void ChargeHelper::initGooglePlay() {
    std::weak_ptr<int> alive = lifeToken_;
    bridge::GoogleServiceHelper::iap_init(
        [this, alive](const std::string& answer) {
            if (alive.expired()) return;
            engine::logInfo("iap_init callback :" + answer);
            // Readiness follows the latest answer: anything but "1" makes buy refuse, and only a
            // ready store is given the product ids.
            m_initSuccess = answer == "1";
            if (m_initSuccess) registerGoods();
        },
        global().config.getString("store_public_key"));
}

// Every product id of the catalogue, once each, in catalogue order: the store delivers any of them
// that is still unconsumed through the purchase callback.
void ChargeHelper::registerGoods() {
    std::vector<std::string> ids;
    if (ShopManager* s = shop()) {
        for (const ShopItem& item : s->data().shopConfigData())
            if (!item.play_id.empty() && std::find(ids.begin(), ids.end(), item.play_id) == ids.end())
                ids.push_back(item.play_id);
    }
    std::string goods;
    for (const std::string& id : ids) goods += (goods.empty() ? "" : "###") + id;
    engine::logInfo("_init_goods_googleplay :" + goods);
    std::weak_ptr<int> alive = lifeToken_;
    // Two ids go out as "a###b". A purchase delivered here while none is in flight is handled as a
    // redelivery.
    bridge::GoogleServiceHelper::goods_init(goods, [this, alive](const std::string& text) {
        if (!alive.expired()) googleplay_charge_callback(text);
    });
}

// ---- purchase ----

void ChargeHelper::buy(int goods, ResultFunc callback, const std::string& payload) {
    if (!m_initSuccess || m_lock) {
        engine::logInfo(std::string("ChargeHelper: purchase refused, ") +
                        (m_lock ? "one is in flight" : "store not ready"));
        // The refused caller is answered directly, since buy_finish would free the lock and answer
        // the purchase in flight instead.
        if (callback) callback(false);
        return;
    }
    m_lock = true;
    m_callback = std::move(callback);
    m_reported = false;
    ++m_purchase;
    if (m_road == Road::GooglePlay)
        buyGooglePlay(goods);
    else if (m_road == Road::AppStore)
        buyAppStore(goods, payload);
    else
        buy_finish(false);
}

void ChargeHelper::buyGooglePlay(int goods) {
    goodsid = goods;
    std::optional<std::string> product = shop() ? shop()->getSkuByGoodsid(goods) : std::nullopt;
    if (!product || product->empty()) {
        engine::logWarning("shopitem id  not exist-----------");
        buy_finish(false);
        return;
    }
    // Set before the store is asked, because the answer is matched against sku. With DEBUG_ the
    // test product is bought, yet the report still names the goods id kept above.
    sku = global().DEBUG_ ? std::string(kTestProduct) : *product;
    std::weak_ptr<int> alive = lifeToken_;
    const bool asked = bridge::GoogleServiceHelper::buy(
        sku,
        [this, alive](const std::string& text) {
            if (!alive.expired()) googleplay_charge_callback(text);
        },
        "");
    if (!asked) {
        buy_finish(false);
        return;
    }
    startTimeout();
}

void ChargeHelper::buy_finish(bool result) {
    stopTimeout();
    m_lock = false;
    m_reported = false;
    sku.clear();
    // The state is reset and the function moved out before the call, so a callback that starts the
    // next purchase does not have its new lock or callback wiped.
    ResultFunc callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback) callback(result);
}

// ---- Google Play answers ----

void ChargeHelper::googleplay_charge_callback(const std::string& text) {
    const bool awaitingStore = m_lock && !m_reported && m_road == Road::GooglePlay;
    if (text == "0") {
        engine::logInfo("googleplay_charge_callback 0");
        if (awaitingStore)
            buy_finish(false);
        else
            engine::logInfo("ChargeHelper: a failure answer with no purchase waiting for the store is ignored");
        return;
    }
    const std::vector<std::string> pieces = split(text, kSplit);
    const std::string& record = pieces[0];
    std::optional<std::string> signature;
    // Everything after the first separator is the signature, even if it holds the separator again;
    // 3 is the length of kSplit. Without a separator it stays unset, which differs from an empty
    // signature.
    if (pieces.size() > 1) signature = text.substr(record.size() + 3);
    // An answer after the time-out finds the lock free and counts as a redelivery, as does one for
    // a different product while the lock is held.
    const bool inFlight = awaitingStore && !sku.empty() && ShopManager::productIdOf(record) == sku;
    engine::logInfo(std::string("googleplay_charge_callback: ") +
                    (inFlight ? "the purchase in flight" : "a redelivery"));
    report(record, signature, inFlight);
}

void ChargeHelper::report(const std::string& record, const std::optional<std::string>& signature, bool inFlight) {
    const std::string product = ShopManager::productIdOf(record);
    int goods = 0;
    if (inFlight) {
        goods = goodsid;
        // Set before sending, so a second answer for the same product is taken as a redelivery.
        // The time-out covers only the wait for the store, so it ends here.
        m_reported = true;
        stopTimeout();
    } else if (const ShopItem* item = shop() ? shop()->data().itemBySku(product) : nullptr) {
        goods = item->goodsid;
    } else {
        engine::logWarning("ChargeHelper: no catalogue item sells product " + product + "; reported as goods 0");
    }
    engine::logInfo("ChargeHelper: goods " + std::to_string(goods) + ", product " + product + ", order " +
                    ShopManager::orderIdOf(record));
    // The number travels with the report; a redelivery carries none, which is how settle tells the
    // two apart.
    const std::optional<std::uint64_t> purchase = inFlight ? std::optional(m_purchase) : std::nullopt;
    std::weak_ptr<int> alive = lifeToken_;
    const bool queued =
        shop() && shop()->send_play_store_buy_c2s(goods, record, signature,
                                                  [this, alive, product, goods, purchase](PurchaseVerdict v) {
                                                      if (!alive.expired()) settle(v, product, goods, purchase);
                                                  });
    if (queued) return;
    engine::logWarning("ChargeHelper: the report was not sent; the store keeps the purchase for the next start");
    if (inFlight) buy_finish(false);
}

void ChargeHelper::settle(PurchaseVerdict verdict, const std::string& product, int goods,
                          std::optional<std::uint64_t> purchase) {
    std::weak_ptr<int> alive = lifeToken_;
    auto answer = [this, alive, verdict, goods, purchase] {
        if (alive.expired()) return;
        if (purchase) {
            // A verdict other than Refused counts as success. The lock and number tests drop an
            // answer whose purchase has already ended or been followed by another.
            if (m_lock && m_purchase == *purchase) buy_finish(verdict != PurchaseVerdict::Refused);
        } else if (verdict == PurchaseVerdict::Credited) {
            const int points = statusPoints(goods);
            if (points > 0)
                callMgr(global().uicenterMgr, "uicenterMgr:modifyVip",
                        [points](UICenterManagerInterface& lobby) { lobby.modifyVip(points); });
        }
    };
    // Consuming comes first on each verdict, Refused included, and the text of its answer is
    // logged without changing the result.
    const bool asked = bridge::GoogleServiceHelper::consume(product, [answer](const std::string& text) {
        engine::logInfo("ChargeHelper:consume " + text);
        answer();
    });
    if (!asked) answer();
}

// ---- time-out ----

void ChargeHelper::startTimeout() {
    stopTimeout();
    const int seconds = global().config.getInt("store_timeout_s", kDefaultTimeoutSeconds);
    const std::uint64_t purchase = m_purchase;
    std::weak_ptr<int> alive = lifeToken_;
    if (!global().schedulerMgr) {
        logSkippedManagerCall("schedulerMgr:register");
        return;
    }
    // Kept so that stopTimeout addresses the scheduler that issued the id, even if the registry
    // later holds another.
    m_timeoutScheduler = global().schedulerMgr;
    m_timeoutJob = global().schedulerMgr->register_(
        [this, alive, purchase, seconds](float, std::int64_t) {
            if (alive.expired()) return;
            // The job removes itself before the checks, so it also goes away when it has nothing
            // to do. It gives up only a purchase that is still locked, unreported and of the
            // number captured when the timer started.
            stopTimeout();
            if (!m_lock || m_reported || m_purchase != purchase) return;
            engine::logWarning("ChargeHelper: the store did not answer within " + std::to_string(seconds) +
                               " s; the purchase is given up, a later answer counts as a redelivery");
            buy_finish(false);
        },
        seconds * 1000.0, true);
}

void ChargeHelper::stopTimeout() {
    // An id of 0 means no job, so repeated calls do nothing; when the scheduler is gone, only the
    // id is reset.
    if (m_timeoutJob == 0) return;
    if (auto scheduler = m_timeoutScheduler.lock()) scheduler->unregister(m_timeoutJob);
    m_timeoutJob = 0;
}

// ---- App Store ----

void ChargeHelper::buyAppStore(int goods, const std::string& payload) {
    m_payload = payload;
    // The payload is kept in memory and in the user data before the store is asked; both failure
    // exits below clear it again.
    userdata_util::save_str(USERDATA_KEY_STR_IOS_CHARGE_STATE, payload);
    std::optional<std::string> product = shop() ? shop()->getSkuByGoodsid(goods) : std::nullopt;
    if (!product || product->empty()) {
        engine::logWarning("shopitem id  not exist-----------");
        clear_payload();
        buy_finish(false);
        return;
    }
    std::weak_ptr<int> alive = lifeToken_;
    const bool asked = bridge::IapHelper::buy(*product, [this, alive](const std::string& text) {
        if (!alive.expired()) appstore_charge_callback(text);
    });
    if (!asked) {
        clear_payload();
        buy_finish(false);
        return;
    }
    startTimeout();
}

// The order service that checks App Store receipts is not part of this client: a purchase that the
// App Store completed ends here with false, its payload cleared.
void ChargeHelper::appstore_charge_callback(const std::string& text) {
    if (!m_lock) {
        engine::logInfo("ChargeHelper: an App Store answer with no purchase in flight is ignored");
        return;
    }
    if (text == "0")
        engine::logInfo("appstore_charge_callback 0");
    else if (m_payload.empty())
        engine::logWarning("ChargeHelper: the App Store purchase has no payload; the road cannot go on");
    else
        engine::logWarning("ChargeHelper: the App Store order service is not part of this client");
    // Cleared before buy_finish, whose callback may start a new purchase with its own payload;
    // clearing afterwards would erase that one.
    clear_payload();
    buy_finish(false);
}

void ChargeHelper::appstore_goodsprice_callback(const std::string& text) {
    // Entries have the form "id###price", joined by "@@@". One that does not split into exactly
    // two pieces is skipped, a repeated id takes the later price, and prices from earlier calls
    // stay.
    for (const std::string& entry : split(text, kSplit)) {
        const std::vector<std::string> pair = split(entry, "###");
        if (pair.size() == 2) m_appstore_price[pair[0]] = pair[1];
    }
}

std::string ChargeHelper::pack_payload(const std::string& serverid, const std::string& account,
                                       const std::string& roleid, const std::string& chargeid) {
    // The parts are joined unescaped, so unpack_payload returns these four only when none of them
    // contains "@".
    return serverid + "@" + account + "@" + roleid + "@" + chargeid;
}

// An empty payload gives a list of one empty string, not an empty list.
std::vector<std::string> ChargeHelper::unpack_payload(const std::string& payload) { return split(payload, "@"); }

void ChargeHelper::clear_payload() {
    m_payload.clear();
    userdata_util::save_str(USERDATA_KEY_STR_IOS_CHARGE_STATE, "");
}
