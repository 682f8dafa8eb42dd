/*
 * Forwards the transport's requests to managers looked up in the registry at call time, so a
 * request reaches whichever managers are registered then. The soft restart goes straight to
 * GameStart instead of through a manager.
 */
#include "app/world/manager/GlobalNetworkServices.h"

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/login/LoginManagerInterface.h"

engine::NodePtr GlobalNetworkServices::showWaitingSpinner() {
    // The last argument is the result when there is no dialog manager, so the caller gets a null
    // node then.
    return callMgr(
        global().dialogMgr, "dialogMgr:CreatNetWaitingDialog",
        [](DialogManager& d) { return d.CreatNetWaitingDialog(); }, engine::NodePtr());
}

void GlobalNetworkServices::clearDialogs() {
    callMgr(global().dialogMgr, "dialogMgr:clear", [](DialogManager& d) { d.clear(); });
}

void GlobalNetworkServices::showRetryDialog(std::function<void()> yes) {
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog",
            [&](DialogManager& d) { d.CreatDialog(blankDialog(std::move(yes), nullptr)); });
}

void GlobalNetworkServices::showAlreadyLoggedDialog(std::function<void()> yes, std::function<void()> no) {
    callMgr(global().dialogMgr, "dialogMgr:CreatAlreadyLogged",
            [&](DialogManager& d) { d.CreatAlreadyLogged(blankDialog(std::move(yes), std::move(no))); });
}

void GlobalNetworkServices::enterEntryScene() {
    callMgr(global().sceneMgr, "sceneMgr:enterGame", [](auto& s) { s.enterGame(); });
}

void GlobalNetworkServices::restart() { GameStart::restart(); }

void GlobalNetworkServices::firstLogin(std::function<void()> callback) {
    callMgr(global().loginMgr, "loginMgr:firstLogin", [&](auto& l) { l.firstLogin(std::move(callback)); });
}
