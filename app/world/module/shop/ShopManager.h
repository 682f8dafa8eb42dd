#pragma once
// The shop manager (Global::shopMgr): the store catalogue and its lookups, the shop's three windows,
// the sale offer's one-second job, and the report of a store purchase to the game server with the
// server's verdict on it.
//
// Reports and verdicts: every report the network manager queued waits in a list (order id, product
// id, verdict function). The game server answers reports in the order they were sent, so each reply
// 59 (credited) or 60 (refused) settles the oldest waiting report: a 59 adds the coins it carries to
// the player record and stores "buy_time" = 1, a 60 shows the report's order id in a dialog; then the
// report's verdict function runs (the purchase driver consumes the purchase and answers its caller).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/module/shop/ShopPacket.h"
#include "app/world/module/shop/ShopWndData.h"

class BaseWnd;
class ShopWnd;
class ShopSaleWnd;
class GoldenEggWnd;

// The game server's word on one reported purchase.
enum class PurchaseVerdict {
    Credited,         // 59 with coins
    AlreadyCredited,  // 59 without coins: the order had been credited before
    Refused,          // 60
};

class ShopManager : public BaseManager {
public:
    using VerdictFunc = std::function<void(PurchaseVerdict)>;

    // Reads the catalogue, registers the six reply handlers and the three windows.
    ShopManager();
    // Tests: the same with a catalogue of their own.
    explicit ShopManager(ShopWndData data);
    ~ShopManager() override;

    // ---- catalogue ----
    std::vector<ShopItem> getShopCoinsData() const { return m_data.getShopCoinsData(); }
    std::vector<ShopItem> getShopPropData() const { return m_data.getShopPropData(); }
    std::optional<double> getPerByItemID(std::optional<int> goodsid) const { return m_data.getPerByItemID(goodsid); }
    std::optional<std::string> getSkuByGoodsid(int goodsid) const { return m_data.getSkuByGoodsid(goodsid); }
    std::optional<std::string> getSkuByGoodsid(std::string_view goodsid) const {
        return m_data.getSkuByGoodsid(goodsid);
    }
    double getBetByLevel() const { return m_data.getBetByLevel(); }
    std::optional<ShopItem> getInfobyCent(int cent) const { return m_data.getInfobyCent(cent); }
    const ShopWndData& data() const { return m_data; }

    // ---- purchase report ----
    // Sends message 58 (locked, game endpoint) with the goods id, the store's record and its
    // signature (absent: no `signature` field). True when it was queued: then `verdict`, if given,
    // runs once at the server's answer. False when it was dropped: nothing waits for an answer.
    bool send_play_store_buy_c2s(int goodsid, const std::string& purchaseData,
                                 const std::optional<std::string>& signature, VerdictFunc verdict = {});
    void recv_play_store_buy_success_s2c(const nlohmann::json& msg);
    void recv_play_store_buy_failed_s2c(const nlohmann::json& msg);
    // The App Store report and the store query are never sent; their replies are ignored.
    void send_query_store_c2s() {}
    void send_app_store_buy_c2s() {}
    void recv_query_store_success_s2c(const nlohmann::json&) {}
    void recv_query_store_failed_s2c(const nlohmann::json&) {}
    void recv_app_store_buy_success_s2c(const nlohmann::json&) {}
    void recv_app_store_buy_failed_s2c(const nlohmann::json&) {}
    // The order id named by the latest verdict ("" before any, or for a record without one).
    const std::string& lastOrderId() const { return m_orderId; }
    // Reports waiting for the server's answer.
    std::size_t waitingReports() const { return m_reports.size(); }

    // The "orderId" and "productId" of a store purchase record; empty when it is not JSON or lacks them.
    static std::string orderIdOf(const std::string& purchaseData);
    static std::string productIdOf(const std::string& purchaseData);

    // ---- windows ----
    // Each is created on MSG_LAYER unless one is held; the held one is returned. The shop keeps the
    // callback of its first open (a function without arguments, optional), called when it closes.
    std::shared_ptr<BaseWnd> _openShopWnd(const WndArgs& args);
    void _closeShopWnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openShopSaleWnd(const WndArgs& args);
    void _closeShopSaleWnd(const WndArgs& args);
    std::shared_ptr<BaseWnd> _openGoldenEggWnd(const WndArgs& args);
    void _closeGoldenEggWnd(const WndArgs& args);
    // The sale job's handle while the sale offer is open, else 0.
    int saleJob() const { return m_saleHandler; }
    // The windows while they are open.
    std::shared_ptr<ShopWnd> shopWnd() { return m_shopWnd.get(); }
    std::shared_ptr<ShopSaleWnd> shopSaleWnd() { return m_shopSaleWnd.get(); }
    std::shared_ptr<GoldenEggWnd> goldenEggWnd() { return m_goldenEggWnd.get(); }

private:
    struct Report {
        std::string orderId;
        std::string productId;
        VerdictFunc verdict;
    };
    // The oldest waiting report, taken off the list; an empty one when none waits.
    Report takeOldestReport(std::string_view reply);
    void startSaleJob();
    void stopSaleJob();
    void onSaleTick(std::int64_t nowMs);

    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
    ShopWndData m_data;
    std::unique_ptr<ShopPacket> m_packet;
    KeptWnd<ShopWnd> m_shopWnd;
    KeptWnd<ShopSaleWnd> m_shopSaleWnd;
    KeptWnd<GoldenEggWnd> m_goldenEggWnd;
    int m_saleHandler = 0;
    std::deque<Report> m_reports;
    std::string m_orderId;
};
