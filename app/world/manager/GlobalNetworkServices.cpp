#include "app/world/manager/GlobalNetworkServices.h"

#include "app/GameStart.h"
#include "app/Global.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/login/LoginManagerInterface.h"

namespace {

// The record every transport dialog is built from: empty texts, type 0, the two buttons' callbacks.
DialogParams dialogParams(std::function<void()> yes, std::function<void()> no) {
    DialogParams params;
    params.lBStr = params.rBStr = params.mBStr = params.strTitle = params.strTipCon = std::string();
    params.isshowtoptip = false;
    params.isshowclosebtn = true;
    params.type = DT_noClose_RL;
    params.yesFun.fun = [yes = std::move(yes)](const std::any&) {
        if (yes) yes();
    };
    params.noFun.fun = [no = std::move(no)](const std::any&) {
        if (no) no();
    };
    params.subFun.fun = [](const std::any&) {};
    params.clsFun.fun = [](const std::any&) {};
    return params;
}

}  // namespace

engine::NodePtr GlobalNetworkServices::showWaitingSpinner() {
    return callMgr(global().dialogMgr, "dialogMgr:CreatNetWaitingDialog",
                   [](DialogManager& d) { return d.CreatNetWaitingDialog(); }, engine::NodePtr());
}

void GlobalNetworkServices::clearDialogs() {
    callMgr(global().dialogMgr, "dialogMgr:clear", [](DialogManager& d) { d.clear(); });
}

void GlobalNetworkServices::showRetryDialog(std::function<void()> yes) {
    callMgr(global().dialogMgr, "dialogMgr:CreatDialog",
            [&](DialogManager& d) { d.CreatDialog(dialogParams(std::move(yes), nullptr)); });
}

void GlobalNetworkServices::showAlreadyLoggedDialog(std::function<void()> yes, std::function<void()> no) {
    callMgr(global().dialogMgr, "dialogMgr:CreatAlreadyLogged",
            [&](DialogManager& d) { d.CreatAlreadyLogged(dialogParams(std::move(yes), std::move(no))); });
}

void GlobalNetworkServices::enterEntryScene() {
    callMgr(global().sceneMgr, "sceneMgr:enterGame", [](auto& s) { s.enterGame(); });
}

void GlobalNetworkServices::restart() { GameStart::restart(); }

void GlobalNetworkServices::firstLogin(std::function<void()> callback) {
    callMgr(global().loginMgr, "loginMgr:firstLogin",
            [&](auto& l) { l.firstLogin(std::move(callback)); });
}
