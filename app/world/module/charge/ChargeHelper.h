#pragma once
// The store adapter of the purchase driver: it starts the phone's billing, sells one catalogue item
// at a time through the store bridge and has the game server credit what the store sold.
//
// Roads: Google Play on "android" and on the desktop with the desktop store stand-in on; the App
// Store on "ios"; elsewhere the store never becomes ready and every purchase fails at once.
//
// A Google Play purchase: `buy` takes the lock and asks the store for the item's product id; the
// store's answer (record and signature) is reported to the game server (message 58). Only the
// server's verdict settles it: at 59 or 60 the purchase is consumed in the store, and at the consume
// answer (at once when the consume call fails) the caller's result function gets true (59) or false
// (60) and the lock is freed. A report that could not be queued, or a run that ends first, leaves the
// purchase unconsumed: the store delivers it again at the next start and it is reported then.
//
// The lock is also freed, with false, when the store answers "0", when the item has no product id,
// when a bridge call fails, and when the store has not answered within `deployment.store_timeout_s`
// seconds (default 120).
//
// A store answer is the purchase in flight only while the lock is held, nothing has been reported for
// it yet and its "productId" is the one asked for; any other answer is a redelivery: it is reported
// with the goods id of its product id (0 when the catalogue has none), consumed on the verdict, calls
// no result function, and adds its item's status points once when the server credits coins for it.
//
// Records, tokens and signatures never reach the log: only goods ids, product ids and order ids.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/world/module/shop/ShopManager.h"

class SchedulerManager;

class ChargeHelper {
public:
    using ResultFunc = std::function<void(bool)>;
    enum class Road { None, GooglePlay, AppStore };

    static constexpr const char* kTestProduct = "android.test.purchased";
    static constexpr int kDefaultTimeoutSeconds = 120;

    // Picks the road from the platform and the configuration (installing the desktop store stand-in
    // when it is configured).
    ChargeHelper();
    ~ChargeHelper();
    ChargeHelper(const ChargeHelper&) = delete;
    ChargeHelper& operator=(const ChargeHelper&) = delete;

    // Starts billing; a later call starts it again and leaves a purchase in flight alone.
    void init();
    bool is_ok() const { return m_initSuccess; }
    bool is_lock() const { return m_lock; }
    Road road() const { return m_road; }
    // Sells the item; `callback` gets the result once (see above). False at once when the store is not
    // ready or a purchase is in flight (which goes on).
    void buy(int goodsid, ResultFunc callback, const std::string& payload);
    // Frees the lock and answers the purchase in flight, if any, with `result`.
    void buy_finish(bool result);

    // ---- bridge answers ----
    void googleplay_charge_callback(const std::string& text);
    void appstore_charge_callback(const std::string& text);
    void appstore_goodsprice_callback(const std::string& text);

    // ---- App Store payload ----
    static std::string pack_payload(const std::string& serverid, const std::string& account, const std::string& roleid,
                                    const std::string& chargeid);
    static std::vector<std::string> unpack_payload(const std::string& payload);
    void clear_payload();
    const std::map<std::string, std::string>& appstorePrices() const { return m_appstore_price; }

private:
    void initGooglePlay();
    void registerGoods();
    void buyGooglePlay(int goodsid);
    void buyAppStore(int goodsid, const std::string& payload);
    // Reports a store answer; `inFlight` says whether it settles the purchase in flight.
    void report(const std::string& record, const std::optional<std::string>& signature, bool inFlight);
    // The server's verdict on a report: consume, then answer.
    void settle(PurchaseVerdict verdict, const std::string& sku, int goodsid, std::optional<std::uint64_t> purchase);
    void startTimeout();
    void stopTimeout();

    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
    Road m_road = Road::None;
    bool m_initSuccess = false;
    bool m_lock = false;
    ResultFunc m_callback;
    int goodsid = 0;
    std::string sku;
    std::string m_payload;
    std::map<std::string, std::string> m_appstore_price;
    std::uint64_t m_purchase = 0;  // numbers the purchases of this adapter
    bool m_reported = false;       // the purchase in flight has been reported
    int m_timeoutJob = 0;
    std::weak_ptr<SchedulerManager> m_timeoutScheduler;  // the run's scheduler that holds the job
};
