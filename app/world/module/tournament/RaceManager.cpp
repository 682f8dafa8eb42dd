/*
 * Ties the tournament windows to the popup manager and the server replies to the windows. The
 * constructor registers the reply handlers and an open and close function for each window name, so
 * windows are normally opened and hidden by name and end up in the functions here. Opening the
 * lobby or the win popup starts the shared tick job, which onUpdate passes on to one of them. A
 * successful list reply goes to the open lobby, while the other replies are only logged.
 */
#include "app/world/module/tournament/RaceManager.h"

#include <utility>

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkDefine.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/tournament/RaceLobbyWnd.h"
#include "app/world/module/tournament/RaceMoreWnd.h"
#include "app/world/module/tournament/RaceWinWnd.h"
#include "engine/base/log.h"

namespace {

void refreshLobby() {
    callMgr(global().uicenterMgr, "uicenterMgr:refresh", [](UICenterManagerInterface& lobby) { lobby.refresh(); });
}

// The replace handler swaps invalid UTF-8 for the replacement character; with the default handler,
// dump would throw on such a reply and logging it would break the handler.
std::string dumped(const nlohmann::json& msg) {
    return msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

RaceManager::RaceManager() {
    m_packet = std::make_unique<RacePacket>(*this, life_.watch());
    // The registered functions capture this, so life_ goes along with each registration to tie it
    // to the manager's life.
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::RACELOBBYWND, life_,
                     {[this](const WndArgs& a) { return _openRaceLobbyWnd(a); },
                      [this](const WndArgs& a) { _closeRaceLobbyWnd(a); }});
        w.registFunc(
            WND_NAME::RACEWINWND, life_,
            {[this](const WndArgs& a) { return _openRaceWinWnd(a); }, [this](const WndArgs& a) { _closeRaceWinWnd(a); }});
        w.registFunc(WND_NAME::RACEMOREWND, life_,
                     {[this](const WndArgs& a) { return _openRaceMoreWnd(a); },
                      [this](const WndArgs& a) { _closeRaceMoreWnd(a); }});
    });
}

RaceManager::~RaceManager() = default;

// ---- windows ----

void RaceManager::startJob() {
    // Both windows call this on every open, so the check keeps a second job from starting: opening
    // the win popup after the lobby finds the job running and returns.
    if (job_.started()) return;
    job_.start(life_.guard([this](float duration, std::int64_t now) { onUpdate(duration, now); }), kJobMs, true);
    callMgr(global().schedulerMgr, "schedulerMgr:start", [](SchedulerManager& s) { s.start(); });
}

std::shared_ptr<BaseWnd> RaceManager::_openRaceLobbyWnd(const WndArgs&) {
    auto wnd = lobby_.open(WND_LAYER, WND_NAME::RACELOBBYWND, [] { return engine::Node::create<RaceLobbyWnd>(); });
    if (wnd) startJob();
    return wnd;
}

void RaceManager::_closeRaceLobbyWnd(const WndArgs&) {
    lobby_.close();
    refreshLobby();
}

std::shared_ptr<BaseWnd> RaceManager::_openRaceWinWnd(const WndArgs&) {
    auto wnd = win_.open(MSG_LAYER, WND_NAME::RACEWINWND, [] { return engine::Node::create<RaceWinWnd>(); });
    if (wnd) startJob();
    return wnd;
}

void RaceManager::_closeRaceWinWnd(const WndArgs&) {
    win_.close();
    refreshLobby();
}

// The details popup has no tick, so no job is started for it.
std::shared_ptr<BaseWnd> RaceManager::_openRaceMoreWnd(const WndArgs& args) {
    float bottom = 0;
    if (!args.empty()) {
        // The pointer form of any_cast gives null on a type mismatch, so at most one of the three
        // casts applies. An int 120 becomes 120.0f; any other type, such as a string, leaves the
        // height at 0.
        if (const auto* v = std::any_cast<double>(&args[0])) bottom = static_cast<float>(*v);
        if (const auto* v = std::any_cast<float>(&args[0])) bottom = *v;
        if (const auto* v = std::any_cast<int>(&args[0])) bottom = static_cast<float>(*v);
    }
    return more_.open(WND_LAYER, WND_NAME::RACEMOREWND, [bottom] { return engine::Node::create<RaceMoreWnd>(bottom); });
}

void RaceManager::_closeRaceMoreWnd(const WndArgs&) { more_.close(); }

void RaceManager::closeRaceLobby() {
    // Goes through the window's own close rather than lobby_.close(), because that also leaves
    // tournament mode and brings the bottom bar back.
    if (auto wnd = lobby_.get()) wnd->onCloseWnd();
}

void RaceManager::onUpdate(float, std::int64_t now) {
    // While a lobby is kept, the win popup gets no ticks, so its display time does not add up
    // until the lobby is gone.
    if (auto lobby = lobby_.get()) return lobby->updateFrame(now);
    if (auto win = win_.get()) win->updateFrame(now);
}

// ---- messages ----

bool RaceManager::send_query_tournament_info_c2s() {
    const bool queued =
        m_packet->send_query_tournament_info_c2s(nlohmann::json::object(), true, global().NetworkDefine.PATH_GAME);
    if (!queued) engine::logWarning("tournament: the tournament-list request was not queued");
    return queued;
}

void RaceManager::recv_query_tournament_info_success_s2c(const nlohmann::json& msg) {
    engine::logInfo("tournament: query_tournament_info_success_s2c " + dumped(msg));
    auto lobby = lobby_.get();
    if (!lobby) {
        engine::logInfo("tournament: no tournament lobby is open; the list is dropped");
        return;
    }
    // A reply without the key, or one that is not an object, passes a null list, which the lobby
    // logs and ignores, keeping the races it shows.
    const auto it = msg.find("tournamentinfos");
    lobby->raceLobbyReload(it == msg.end() ? nlohmann::json() : *it);
}

void RaceManager::recv_query_tournament_info_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("tournament: query_tournament_info_failed_s2c " + dumped(msg));
}

void RaceManager::recv_notify_tournament_info_s2c(const nlohmann::json& msg) {
    engine::logInfo("tournament: notify_tournament_info_s2c " + dumped(msg));
}

void RaceManager::recv_notify_tournament_prize_info_s2c(const nlohmann::json& msg) {
    engine::logInfo("tournament: notify_tournament_prize_info_s2c " + dumped(msg));
}

void RaceManager::recv_query_tournament_prize_info_success_s2c(const nlohmann::json& msg) {
    engine::logInfo("tournament: query_tournament_prize_info_success_s2c " + dumped(msg));
}

void RaceManager::recv_query_tournament_prize_info_failed_s2c(const nlohmann::json& msg) {
    engine::logWarning("tournament: query_tournament_prize_info_failed_s2c " + dumped(msg));
}
