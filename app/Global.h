#pragma once
// The registry of one run of the client: the single instance of every manager, the player record,
// the option store, the run's configuration and a few process-wide flags. No manager holds another;
// every call from one manager to another goes through a field of the current registry.
//
// A run owns its registry. A soft restart discards the whole registry at a frame boundary and builds
// a new one, so nothing may keep a manager (or a reference to the registry) across frames.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/AppConfig.h"
#include "app/Role.h"
#include "app/network/NetworkDefine.h"
#include "app/network/SessionData.h"

// Managers and modules created by the start-up. The ones not yet part of this client are named by
// the interface holding what other code calls on them, or only declared; their fields stay empty.
class userdata_option;
class UIManager;
class PathManager;
class SceneManager;
class LanguageManager;
class LanTool;
class NetworkManagerInterface;
class SchedulerManager;
class PopWindowManager;
class EffectManagerInterface;
class ServerDateTimeManagerInterface;
class EnterGameManagerInterface;
class UICenterManagerInterface;
class LoginManagerInterface;
class GameManagerInterface;
class ServerListManager;
class LoadingManager;
class DialogManager;
class ShopManager;
class ActivityManager;
class PreLoadManager;
class ChargeManagerInterface;
class CollectCardManagerInterface;
class FriendManagerInterface;
class NotifyManagerInterface;
class RaceManagerInterface;

// Run states.
enum class GLOBAL_GAME_STATE { GAMING = 1, UPDATE = 2, ERROR = 3 };

class Global {
public:
    Global();
    ~Global();
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // ---- the current run ----
    // The registry of the current run; an empty one is made when none exists yet.
    static Global& current();
    static bool hasCurrent();
    // Makes a fresh registry the current one and gives it; the previous one is destroyed first.
    static Global& beginRun();
    // Takes the current registry away (nothing is current afterwards) and gives it to the caller,
    // who decides when it is destroyed.
    static std::unique_ptr<Global> endRun();

    // Counts the runs of this process: 1 for the first, one more for every soft restart.
    std::uint64_t runNumber() const { return runNumber_; }

    // ---- configuration of this run (evaluated again at every start) ----
    ConfigTable config;

    // ---- fields in the order of creation ----
    std::shared_ptr<userdata_option> useroption;
    std::shared_ptr<UIManager> uiManager;
    std::shared_ptr<PathManager> pathMgr;
    std::shared_ptr<SceneManager> sceneMgr;
    std::shared_ptr<LanguageManager> lanMgr;
    std::shared_ptr<LanTool> lan_tool;
    // The time functions are the stateless module time_util: the start-up has nothing to create.
    std::shared_ptr<NetworkManagerInterface> networkMgr;
    std::shared_ptr<SchedulerManager> schedulerMgr;
    std::shared_ptr<PopWindowManager> popwndMgr;
    std::shared_ptr<EffectManagerInterface> effectMgr;
    std::shared_ptr<ServerDateTimeManagerInterface> servertimeMgr;
    std::shared_ptr<EnterGameManagerInterface> entergameMgr;
    std::shared_ptr<UICenterManagerInterface> uicenterMgr;
    std::shared_ptr<LoginManagerInterface> loginMgr;
    std::shared_ptr<GameManagerInterface> gameMgr;
    std::shared_ptr<ServerListManager> serverListMgr;
    std::shared_ptr<LoadingManager> loadingMgr;
    std::shared_ptr<DialogManager> dialogMgr;
    std::shared_ptr<ShopManager> shopMgr;
    std::shared_ptr<ActivityManager> activityMgr;
    std::shared_ptr<PreLoadManager> preloadMgr;
    std::shared_ptr<ChargeManagerInterface> chargeMgr;
    std::shared_ptr<CollectCardManagerInterface> cardMgr;
    std::shared_ptr<FriendManagerInterface> friendMgr;
    std::shared_ptr<NotifyManagerInterface> notifyMgr;
    std::shared_ptr<RaceManagerInterface> raceMgr;

    // ---- the run's records: made anew with every start, so a soft restart clears them ----
    SessionRecord SessionData;         // the signed-in device's session (see SessionData.h)
    NetworkDefineTable NetworkDefine;  // the game server's endpoints, settled by NetworkConfig::init()

    // ---- the player and the flags ----
    Role role;
    std::optional<GLOBAL_GAME_STATE> gameState;  // absent until the managers exist
    int SALE_TIME = 1800;                        // seconds of the sale offer countdown
    bool FIRST_DAILY = true;                     // the top bar may still open the daily wheel by itself
    int NUMBER_DIGITS = 0;                       // decimal places of amount texts
    // Test switch: plain port-80 endpoints on a test host, a fixed device id, the store's test product.
    // Not the configuration's debug level.
    bool DEBUG_ = false;
    bool SERVER_TEST = false;  // the hot update reads the test version server

    // Ends the application.
    void exit();

private:
    std::uint64_t runNumber_ = 0;
};

// The current run's registry.
inline Global& global() { return Global::current(); }

// Writes the one debug-log line of a call skipped because its registry field is empty.
void logSkippedManagerCall(std::string_view call);

// Calls `op` on the manager held in a registry field. An empty field (a manager this client does not
// have yet) skips the call with one debug-log line; a call that gives a value gives `fallback` then.
// `call` names the field and the operation, as in "uicenterMgr:initUI".
template <class Manager, class Op>
void callMgr(const std::shared_ptr<Manager>& manager, std::string_view call, Op&& op) {
    if (!manager) {
        logSkippedManagerCall(call);
        return;
    }
    std::invoke(std::forward<Op>(op), *manager);
}

template <class Manager, class Op, class Fallback>
std::invoke_result_t<Op, Manager&> callMgr(const std::shared_ptr<Manager>& manager, std::string_view call, Op&& op,
                                           Fallback&& fallback) {
    if (!manager) {
        logSkippedManagerCall(call);
        return std::forward<Fallback>(fallback);
    }
    return std::invoke(std::forward<Op>(op), *manager);
}
