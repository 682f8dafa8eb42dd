/*
 * Shows and removes waiting spinners for the TCP transport, remembering each under a key made of
 * kind and name. The map holds handles only, so a spinner destroyed elsewhere can be shown anew.
 */
#include "app/world/manager/GlobalTcpServices.h"

#include "app/Global.h"
#include "app/world/module/dialog/DialogManager.h"
#include "engine/base/log.h"

namespace {

// Kind 2 with name "a" gives "2:a"; the number ends at the first colon, so different pairs never
// share a key.
std::string spinnerKey(int kind, const std::string& name) { return std::to_string(kind) + ":" + name; }

}  // namespace

void GlobalTcpServices::showLoading(int kind, const std::string& name) {
    const std::string key = spinnerKey(kind, name);
    auto shown = spinners_.find(key);
    if (shown != spinners_.end() && engine::nodeExists(shown->second)) return;
    engine::NodePtr spinner = callMgr(
        global().dialogMgr, "dialogMgr:CreatNetWaitingDialog",
        [](DialogManager& d) { return d.CreatNetWaitingDialog(); }, engine::NodePtr());
    if (spinner)
        spinners_[key] = spinner;
    else
        spinners_.erase(key);
}

void GlobalTcpServices::hideLoading(int kind, const std::string& name) {
    auto shown = spinners_.find(spinnerKey(kind, name));
    if (shown == spinners_.end()) return;
    engine::NodePtr spinner = shown->second.lock();
    // The entry goes even when the node has already gone, so no stale handle stays.
    spinners_.erase(shown);
    if (!spinner) return;
    spinner->removeFromParent();
    callMgr(global().dialogMgr, "dialogMgr:clear", [](DialogManager& d) { d.clear(); });
}

void GlobalTcpServices::startAuthLogin() { engine::logInfo("connected; the game signs in over HTTP"); }

void GlobalTcpServices::onNetWorkReConnect() { engine::logInfo("the connection is back"); }

// The id is 0 when no run is current.
nlohmann::json GlobalTcpServices::playerId() { return Global::hasCurrent() ? global().role.id : 0; }
