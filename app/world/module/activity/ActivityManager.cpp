/*
 * Registers the four bonus windows with the window manager, passes a window's play to the packet
 * and routes the answer back. A play starts in a window, goes through send_play_lottery_c2s and
 * leaves its game id in m_pendingGame once it is queued. A readable success is routed by the game
 * id in the message, while a failure or an unreadable answer goes by m_pendingGame alone. That
 * field is cleared by the matching answer, by a refusal, and by closing the window that owns the
 * play. Opening a window also starts the job that feeds onUpdate.
 */
#include "app/world/module/activity/ActivityManager.h"

#include <utility>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/ActivityDailyWnd.h"
#include "app/world/module/activity/ActivityIntroWnd.h"
#include "app/world/module/activity/ActivityShareWnd.h"
#include "app/world/module/activity/ActivityTreasureWnd.h"
#include "app/world/module/activity/bonus_rules.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"

namespace {

// Builds a window; one whose tables fail their checks (built() false) opens nothing.
template <class W, class... Args>
std::shared_ptr<W> buildChecked(Args&&... args) {
    auto wnd = engine::Node::create<W>(std::forward<Args>(args)...);
    return wnd->built() ? wnd : nullptr;
}

void refreshLobby() {
    callMgr(global().uicenterMgr, "uicenterMgr:refresh", [](UICenterManagerInterface& lobby) { lobby.refresh(); });
}

// The popup's prize: a whole number of 0 or more.
std::optional<std::int64_t> prizeArg(const WndArgs& args) {
    if (args.empty() || !args[0].has_value()) return std::nullopt;
    // The pointer form of any_cast returns null on another type instead of throwing, so only an
    // exact int64 or int passes: int 5 gives 5, while -1, a double or a string gives no prize.
    if (const auto* v = std::any_cast<std::int64_t>(&args[0])) return *v >= 0 ? std::optional(*v) : std::nullopt;
    if (const auto* v = std::any_cast<int>(&args[0])) return *v >= 0 ? std::optional<std::int64_t>(*v) : std::nullopt;
    return std::nullopt;
}

}  // namespace

ActivityManager::ActivityManager() {
    m_packet = std::make_unique<ActivityPacket>(*this, life_.watch());
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::ACTIVITY_DAILY_WND, life_,
                     {[this](const WndArgs& a) { return _openActivityWnd(a); },
                      [this](const WndArgs& a) { _closeActivityWnd(a); }});
        w.registFunc(WND_NAME::ACTIVITY_TREASURE_WND, life_,
                     {[this](const WndArgs& a) { return _openTreasureWnd(a); },
                      [this](const WndArgs& a) { _closeTreasureWnd(a); }});
        w.registFunc(
            WND_NAME::ACTIVITY_INTRO_WND, life_,
            {[this](const WndArgs& a) { return _openIntroWnd(a); }, [this](const WndArgs& a) { _closeIntroWnd(a); }});
        w.registFunc(
            WND_NAME::ACTIVITY_SHARE_WND, life_,
            {[this](const WndArgs& a) { return _openShareWnd(a); }, [this](const WndArgs& a) { _closeShareWnd(a); }});
    });
}

ActivityManager::~ActivityManager() = default;

// ---- the bonus message ----

bool ActivityManager::send_play_lottery_c2s(nlohmann::json record) {
    // Read before the record is moved away below. A missing or non-integer id does not stop the
    // send, but a later refusal then has no window to reach.
    const auto gameid = record.find("gameid");
    const std::optional<int> game =
        gameid != record.end() && gameid->is_number_integer() ? std::optional(gameid->get<int>()) : std::nullopt;
    if (!m_packet->send_play_lottery_c2s(std::move(record), true, global().NetworkDefine.PATH_GAME)) {
        engine::logWarning("activity: the play of game " + (game ? std::to_string(*game) : std::string("?")) +
                           " was not queued");
        return false;
    }
    // Set only once the send is queued; a dropped send returns above and leaves an earlier play's
    // id as it was.
    m_pendingGame = game;
    return true;
}

void ActivityManager::refusePending(const std::string& why) {
    // Emptied before the window is told, so one play is refused at most once. With no pending id
    // neither comparison below matches and the reason is only logged.
    const std::optional<int> game = std::exchange(m_pendingGame, std::nullopt);
    engine::logWarning("activity: " + why + (game ? "; the play of game " + std::to_string(*game) + " ends" : ""));
    if (game == bonus_rules::kWheelGameId) {
        if (auto wheel = m_dailyWnd.get()) wheel->onRefused();
    } else if (game == bonus_rules::kTreasureGameId) {
        if (auto machine = m_treasureWnd.get()) machine->onRefused();
    }
}

void ActivityManager::recv_play_lottery_success_s2c(const nlohmann::json& msg) {
    std::string problem;
    const std::optional<nlohmann::json> result = bonus_rules::decodeResult(msg, &problem);
    if (!result) {
        refusePending("play_lottery_success_s2c: " + problem);
        return;
    }
    // Read without a check, so it relies on decodeResult passing only records with an integer id.
    const int gameid = (*result)["gameid"].get<int>();
    // An answer for another game leaves the pending id in place: with 1002 pending, a result for
    // 1001 does not clear it.
    if (m_pendingGame == gameid) m_pendingGame.reset();
    if (gameid == bonus_rules::kWheelGameId) {
        if (auto wheel = m_dailyWnd.get()) return wheel->onSuccess(*result);
    } else if (gameid == bonus_rules::kTreasureGameId) {
        if (auto machine = m_treasureWnd.get()) return machine->onSuccess(*result);
    }
    engine::logInfo("activity: play_lottery_success_s2c for game " + std::to_string(gameid) +
                    " reaches no open window; dropped");
}

void ActivityManager::recv_play_lottery_failed_s2c(const nlohmann::json& msg) {
    // The replace handler swaps invalid UTF-8 for a replacement character, where the default
    // handler would throw while the log line is built.
    refusePending("play_lottery_failed_s2c: " + msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// ---- the per-frame job ----

void ActivityManager::startJob() {
    if (m_job.started()) return;
    m_job.start(life_.guard([this](float duration, std::int64_t now) { onUpdate(duration, now); }), 0, true);
    callMgr(global().schedulerMgr, "schedulerMgr:start", [](SchedulerManager& s) { s.start(); });
}

void ActivityManager::onUpdate(float, std::int64_t now) {
    // Each branch returns, so a result popup lying over the open machine gets no tick; there the
    // popup's own delayed action closes it.
    if (auto wheel = m_dailyWnd.get()) return wheel->updateFrame(now);
    if (auto machine = m_treasureWnd.get()) return machine->updateFrame(now);
    if (auto popup = m_shareWnd.get()) popup->updateFrame(now);
}

// ---- windows ----

template <class W, class Make>
std::shared_ptr<W> ActivityManager::openTicked(KeptWnd<W>& slot, std::string_view name, Make&& make) {
    auto wnd = slot.open(MSG_LAYER, name, std::forward<Make>(make));
    if (wnd) startJob();
    return wnd;
}

std::shared_ptr<BaseWnd> ActivityManager::_openActivityWnd(const WndArgs&) {
    return openTicked(m_dailyWnd, WND_NAME::ACTIVITY_DAILY_WND, [] { return buildChecked<ActivityDailyWnd>(); });
}

void ActivityManager::_closeActivityWnd(const WndArgs&) {
    // A repeated close stops here, so the refreshes below run once per closed window.
    if (!m_dailyWnd.exists()) return;
    m_dailyWnd.close();
    // With the id cleared, a refusal arriving later is only logged, unless another play has been
    // queued since.
    if (m_pendingGame == bonus_rules::kWheelGameId) m_pendingGame.reset();
    refreshLobby();
    callMgr(global().gameMgr, "gameMgr:refresh", [](GameManagerInterface& game) { game.refresh(); });
}

std::shared_ptr<BaseWnd> ActivityManager::_openTreasureWnd(const WndArgs&) {
    return openTicked(m_treasureWnd, WND_NAME::ACTIVITY_TREASURE_WND,
                      [] { return buildChecked<ActivityTreasureWnd>(); });
}

void ActivityManager::_closeTreasureWnd(const WndArgs&) {
    if (!m_treasureWnd.exists()) return;
    m_treasureWnd.close();
    if (m_pendingGame == bonus_rules::kTreasureGameId) m_pendingGame.reset();
    refreshLobby();
}

std::shared_ptr<BaseWnd> ActivityManager::_openIntroWnd(const WndArgs&) {
    return openTicked(m_introWnd, WND_NAME::ACTIVITY_INTRO_WND,
                      [] { return engine::Node::create<ActivityIntroWnd>(); });
}

void ActivityManager::_closeIntroWnd(const WndArgs&) { m_introWnd.close(); }

std::shared_ptr<BaseWnd> ActivityManager::_openShareWnd(const WndArgs& args) {
    const std::optional<std::int64_t> prize = prizeArg(args);
    // A kept popup needs no argument, since its make function is not run; the prize is required
    // only to build a new one, which keeps the dereference below valid.
    if (!prize && !m_shareWnd.exists()) {
        engine::logWarning("activity: the result popup needs the prize, a whole number of 0 or more");
        return nullptr;
    }
    return openTicked(m_shareWnd, WND_NAME::ACTIVITY_SHARE_WND,
                      [&] { return engine::Node::create<ActivityShareWnd>(*prize); });
}

void ActivityManager::_closeShareWnd(const WndArgs&) { m_shareWnd.close(); }
