#include "app/world/module/shop/ShopManager.h"

#include <utility>

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/utils/int64.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "engine/base/log.h"

namespace {

constexpr double kSaleJobIntervalMs = 1000;

std::string recordField(const std::string& purchaseData, const char* key) {
    const nlohmann::json record = nlohmann::json::parse(purchaseData, nullptr, false);
    if (!record.is_object()) return {};
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A close function's work: destroys the held window, if any, and forgets it.
void destroyKept(KeptWnd<BaseWnd>& slot) {
    auto wnd = slot.get();
    if (!wnd) return;
    wnd->toDestory();
    slot.forget();
}

}  // namespace

ShopManager::ShopManager() {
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

ShopManager::~ShopManager() = default;

// ---- purchase report ----

std::string ShopManager::orderIdOf(const std::string& purchaseData) { return recordField(purchaseData, "orderId"); }

std::string ShopManager::productIdOf(const std::string& purchaseData) { return recordField(purchaseData, "productId"); }

bool ShopManager::send_play_store_buy_c2s(int goodsid, const std::string& purchaseData,
                                          const std::optional<std::string>& signature, VerdictFunc verdict) {
    nlohmann::json msg = {{"goodsid", goodsid}, {"purchaseData", purchaseData}};
    if (signature) msg["signature"] = *signature;
    Report report{orderIdOf(purchaseData), productIdOf(purchaseData), std::move(verdict)};
    if (!m_packet->send_play_store_buy_c2s(std::move(msg), true, global().NetworkDefine.PATH_GAME)) {
        engine::logWarning("shop: the report of order " + report.orderId + " was not queued");
        return false;
    }
    engine::logInfo("shop: reported goods " + std::to_string(goodsid) + ", product " + report.productId + ", order " +
                    report.orderId);
    m_reports.push_back(std::move(report));
    return true;
}

ShopManager::Report ShopManager::takeOldestReport(std::string_view reply) {
    if (m_reports.empty()) {
        engine::logWarning("shop: " + std::string(reply) + " answers no waiting report");
        return {};
    }
    Report oldest = std::move(m_reports.front());
    m_reports.pop_front();
    return oldest;
}

void ShopManager::recv_play_store_buy_success_s2c(const nlohmann::json& msg) {
    Report report = takeOldestReport("play_store_buy_success_s2c");
    m_orderId = report.orderId;
    std::optional<int64::Int64> gold;
    if (auto it = msg.find("gold"); it != msg.end()) {
        if (it->is_string()) gold = int64::i64_hexStringToi64(it->get<std::string>());
        if (!gold) engine::logError("shop: play_store_buy_success_s2c carries an unreadable gold; nothing is added");
    }
    engine::logInfo("shop: play_store_buy_success_s2c for product " + report.productId + ", order " + report.orderId +
                    (gold ? ", gold " + int64::i64_toString10(*gold) : ", no gold"));
    userdata_util::save_int(setting_key::buy_time, 1);
    if (gold) global().role.gold = int64::i64_add(global().role.gold, *gold);
    // The shop window's coin rows are rebuilt here once the window is part of the client.
    if (report.verdict) report.verdict(gold ? PurchaseVerdict::Credited : PurchaseVerdict::AlreadyCredited);
}

void ShopManager::recv_play_store_buy_failed_s2c(const nlohmann::json& msg) {
    Report report = takeOldestReport("play_store_buy_failed_s2c");
    m_orderId = report.orderId;
    auto reason = msg.find("reasonid");
    engine::logWarning("shop: play_store_buy_failed_s2c for product " + report.productId + ", order " + report.orderId +
                       ", reasonid " + (reason != msg.end() ? reason->dump() : std::string("none")));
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
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog",
            [&](DialogManager& dialogs) { dialogs.CreatDialog(params, "YOUR ORDER ID IS :\n" + m_orderId); });
    if (report.verdict) report.verdict(PurchaseVerdict::Refused);
}

// ---- windows ----
// The three windows are built by their own windows' code; until it is part of the client an open
// request is logged and opens nothing.

std::shared_ptr<BaseWnd> ShopManager::_openShopWnd(const WndArgs&) {
    if (auto held = m_shopWnd.get()) return held;
    engine::logInfo("shop: the shop window is not part of this client yet");
    return nullptr;
}

void ShopManager::_closeShopWnd(const WndArgs&) { destroyKept(m_shopWnd); }

std::shared_ptr<BaseWnd> ShopManager::_openShopSaleWnd(const WndArgs&) {
    auto held = m_shopSaleWnd.get();
    if (!held) engine::logInfo("shop: the sale offer window is not part of this client yet");
    startSaleJob();
    return held;
}

void ShopManager::_closeShopSaleWnd(const WndArgs&) { destroyKept(m_shopSaleWnd); }

std::shared_ptr<BaseWnd> ShopManager::_openGoldenEggWnd(const WndArgs&) {
    if (auto held = m_goldenEggWnd.get()) return held;
    engine::logInfo("shop: the golden egg window is not part of this client yet");
    return nullptr;
}

void ShopManager::_closeGoldenEggWnd(const WndArgs&) { destroyKept(m_goldenEggWnd); }

// One job for the run: a soft restart empties the scheduler and makes a new manager.
void ShopManager::startSaleJob() {
    if (m_saleHandler != 0) return;
    callMgr(global().schedulerMgr, "schedulerMgr:register", [this](SchedulerManager& scheduler) {
        std::weak_ptr<int> alive = lifeToken_;
        m_saleHandler = scheduler.register_(
            [this, alive](float, std::int64_t nowMs) {
                if (!alive.expired()) onSaleTick(nowMs);
            },
            kSaleJobIntervalMs, true);
        scheduler.start();
    });
}

// The sale offer's countdown is driven from here once its window is part of the client.
void ShopManager::onSaleTick(std::int64_t) {}
