/*
 * Reports store purchases to the game server, applies its replies, and opens and closes the shop's
 * windows. A report enters m_reports once the packet has queued its message, and a reply takes the
 * front entry, so the two sides are matched by order alone. A success reply changes the player's
 * gold in the global record, a failure reply opens a dialog, and both end by running the report's
 * verdict function. The sale window is also tied to a scheduler job, which starts when it opens
 * and stops when it closes.
 */
#include "app/world/module/shop/ShopManager.h"

#include <utility>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/shop/GoldenEggWnd.h"
#include "app/world/module/shop/ShopSaleWnd.h"
#include "app/world/module/shop/ShopWnd.h"
#include "engine/base/log.h"

namespace {

constexpr double kSaleJobIntervalMs = 1000;

std::string recordField(const std::string& purchaseData, const char* key) {
    // Parsed without exceptions, so malformed text gives a discarded value and the result is
    // empty.
    const nlohmann::json record = nlohmann::json::parse(purchaseData, nullptr, false);
    if (!record.is_object()) return {};
    auto it = record.find(key);
    // Only text counts: a record with "orderId": 7 gives an empty string.
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ShopManager::ShopManager() : ShopManager(ShopWndData()) {}

ShopManager::ShopManager(ShopWndData data) : m_data(std::move(data)) {
    // The packet keeps only a weak pointer to lifeToken_, so its reply handlers do nothing once
    // this manager is destroyed.
    m_packet = std::make_unique<ShopPacket>(*this, lifeToken_);
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::SHOP_WND, {[this](const WndArgs& args) { return _openShopWnd(args); },
                                          [this](const WndArgs& args) { _closeShopWnd(args); }});
        w.registFunc(WND_NAME::SHOP_SALE_WND, {[this](const WndArgs& args) { return _openShopSaleWnd(args); },
                                               [this](const WndArgs& args) { _closeShopSaleWnd(args); }});
        w.registFunc(WND_NAME::GOLDEN_EGG_WND, {[this](const WndArgs& args) { return _openGoldenEggWnd(args); },
                                                [this](const WndArgs& args) { _closeGoldenEggWnd(args); }});
    });
}

// Defined here, where the window classes that the header only declares are complete.
ShopManager::~ShopManager() = default;

// ---- purchase report ----

std::string ShopManager::orderIdOf(const std::string& purchaseData) { return recordField(purchaseData, "orderId"); }

std::string ShopManager::productIdOf(const std::string& purchaseData) { return recordField(purchaseData, "productId"); }

bool ShopManager::send_play_store_buy_c2s(int goodsid, const std::string& purchaseData,
                                          const std::optional<std::string>& signature, VerdictFunc verdict) {
    nlohmann::json msg = {{"goodsid", goodsid}, {"purchaseData", purchaseData}};
    // Without a signature the field is left out altogether, not sent as null or empty text.
    if (signature) msg["signature"] = *signature;
    // The ids are read now because the reply handlers take them from the report and not from the
    // reply.
    Report report{orderIdOf(purchaseData), productIdOf(purchaseData), std::move(verdict)};
    if (!m_packet->send_play_store_buy_c2s(std::move(msg), true, global().NetworkDefine.PATH_GAME)) {
        engine::logWarning("shop: the report of order " + report.orderId + " was not queued");
        return false;
    }
    engine::logInfo("shop: reported goods " + std::to_string(goodsid) + ", product " + report.productId + ", order " +
                    report.orderId);
    // Only a queued message gets an entry. One for a dropped message would take the next reply and
    // shift each later verdict to the wrong order.
    m_reports.push_back(std::move(report));
    return true;
}

ShopManager::Report ShopManager::takeOldestReport(std::string_view reply) {
    if (m_reports.empty()) {
        engine::logWarning("shop: " + std::string(reply) + " answers no waiting report");
        // The empty report has no ids and no verdict function, so the callers carry on without a
        // special case: the message is still applied, and no verdict runs.
        return {};
    }
    Report oldest = std::move(m_reports.front());
    m_reports.pop_front();
    return oldest;
}

void ShopManager::recv_play_store_buy_success_s2c(const nlohmann::json& msg) {
    Report report = takeOldestReport("play_store_buy_success_s2c");
    m_orderId = report.orderId;
    // Remains empty when the field is missing and when it cannot be read. In both cases no coins
    // are added and the verdict is AlreadyCredited.
    std::optional<int64::Int64> gold;
    if (auto it = msg.find("gold"); it != msg.end()) {
        if (it->is_string()) gold = int64::i64_hexStringToi64(it->get<std::string>());
        if (!gold) engine::logError("shop: play_store_buy_success_s2c carries an unreadable gold; nothing is added");
    }
    engine::logInfo("shop: play_store_buy_success_s2c for product " + report.productId + ", order " + report.orderId +
                    (gold ? ", gold " + int64::i64_toString10(*gold) : ", no gold"));
    // Stored before the list below is rebuilt, so the rebuild runs with the setting already in
    // place.
    userdata_util::save_int(setting_key::buy_time, 1);
    if (gold) global().role.gold = int64::i64_add(global().role.gold, *gold);
    if (auto shop = m_shopWnd.get()) shop->_initShopList();  // now with the later percents
    // Runs last, so the verdict function sees the new balance and the latest order id.
    if (report.verdict) report.verdict(gold ? PurchaseVerdict::Credited : PurchaseVerdict::AlreadyCredited);
}

void ShopManager::recv_play_store_buy_failed_s2c(const nlohmann::json& msg) {
    Report report = takeOldestReport("play_store_buy_failed_s2c");
    m_orderId = report.orderId;
    // The reason is only logged; neither the dialog nor the verdict carries it.
    auto reason = msg.find("reasonid");
    engine::logWarning("shop: play_store_buy_failed_s2c for product " + report.productId + ", order " + report.orderId +
                       ", reasonid " + (reason != msg.end() ? reason->dump() : std::string("none")));
    // Title, tip and button texts are blank and the handlers do no more than log, so the player's
    // choice in this dialog has no effect on the purchase.
    DialogParams params;
    params.lBStr = params.rBStr = params.mBStr = "";
    params.strTitle = "";
    params.strTipCon = "";
    params.isshowtoptip = false;
    params.isshowclosebtn = true;
    params.type = DT_noClose_RL;
    params.yesFun.fun = [](const std::any&) { engine::logInfo("confirm"); };
    params.noFun.fun = [](const std::any&) {};
    params.subFun.fun = [](const std::any&) {};
    params.clsFun.fun = [](const std::any&) {};
    // If no report was waiting, m_orderId is empty and the text ends after the colon.
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog",
            [&](DialogManager& dialogs) { dialogs.CreatDialog(params, "YOUR ORDER ID IS :\n" + m_orderId); });
    if (report.verdict) report.verdict(PurchaseVerdict::Refused);
}

// ---- windows ----

std::shared_ptr<BaseWnd> ShopManager::_openShopWnd(const WndArgs& args) {
    if (auto held = m_shopWnd.get()) return held;  // it keeps its first callback
    auto wnd = m_shopWnd.open(MSG_LAYER, WND_NAME::SHOP_WND, [] { return engine::Node::create<ShopWnd>(); });
    if (!wnd) return nullptr;
    // The callback is the optional first argument; without it shopCallback is left untouched.
    if (const auto* callback = wndArg<std::function<void()>>(args, 0, WND_NAME::SHOP_WND))
        wnd->shopCallback = *callback;
    return wnd;
}

void ShopManager::_closeShopWnd(const WndArgs&) {
    auto wnd = m_shopWnd.get();
    if (!wnd) return;
    // Runs before the close, so shopWnd() still returns this window inside the callback. The local
    // pointer and the copied function keep both alive during the call.
    if (auto callback = wnd->shopCallback) callback();
    m_shopWnd.close();
}

std::shared_ptr<BaseWnd> ShopManager::_openShopSaleWnd(const WndArgs&) {
    auto wnd =
        m_shopSaleWnd.open(MSG_LAYER, WND_NAME::SHOP_SALE_WND, [] { return engine::Node::create<ShopSaleWnd>(); });
    // Called on each open, also when the window is already held; startSaleJob itself prevents a
    // second job.
    startSaleJob();
    return wnd;
}

void ShopManager::_closeShopSaleWnd(const WndArgs&) {
    m_shopSaleWnd.close();
    stopSaleJob();
}

std::shared_ptr<BaseWnd> ShopManager::_openGoldenEggWnd(const WndArgs&) {
    return m_goldenEggWnd.open(MSG_LAYER, WND_NAME::GOLDEN_EGG_WND,
                               [] { return engine::Node::create<GoldenEggWnd>(); });
}

void ShopManager::_closeGoldenEggWnd(const WndArgs&) { m_goldenEggWnd.close(); }

// One job while the offer is open: it only drives the open window's countdown.
void ShopManager::startSaleJob() {
    // A nonzero handle means the job is already registered; another one would update the countdown
    // twice per interval and lose the first handle.
    if (m_saleHandler != 0) return;
    callMgr(global().schedulerMgr, "schedulerMgr:register", [this](SchedulerManager& scheduler) {
        // The job holds a weak pointer, so it does not prolong the token's life, and a tick after
        // destruction is ignored.
        std::weak_ptr<int> alive = lifeToken_;
        m_saleHandler = scheduler.register_(
            [this, alive](float, std::int64_t nowMs) {
                if (!alive.expired()) onSaleTick(nowMs);
            },
            kSaleJobIntervalMs, true);
        scheduler.start();
    });
}

void ShopManager::stopSaleJob() {
    if (m_saleHandler == 0) return;
    callMgr(global().schedulerMgr, "schedulerMgr:unregister",
            [this](SchedulerManager& scheduler) { scheduler.unregister(m_saleHandler); });
    // Reset outside the call, so the next open can register a job even if no scheduler was there
    // to unregister this one.
    m_saleHandler = 0;
}

void ShopManager::onSaleTick(std::int64_t nowMs) {
    // A tick that finds no open window does nothing.
    if (auto sale = m_shopSaleWnd.get()) sale->updateFrame(nowMs);
}
