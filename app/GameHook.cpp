#include "app/GameHook.h"

#include <memory>

#include "app/Global.h"
#include "app/network/NetworkManager.h"
#include "app/utils/lan_tool.h"
#include "app/utils/time_util.h"
#include "app/utils/userdata_option.h"
#include "app/world/manager/GlobalNetworkServices.h"
#include "app/world/manager/LanguageManager.h"
#include "app/world/manager/PathManager.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/manager/SchedulerManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/activity/ActivityManager.h"
#include "app/world/module/CollectCard/CollectCardManager.h"
#include "app/world/module/charge/ChargeManager.h"
#include "app/world/module/dialog/DialogManager.h"
#include "app/world/module/effect/EffectManager.h"
#include "app/world/module/entergame/EnterGameManager.h"
#include "app/world/module/friend/FriendManager.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/loading/LoadingManager.h"
#include "app/world/module/loading/PreLoadManager.h"
#include "app/world/module/login/LoginManager.h"
#include "app/world/module/main_ui/SmallLobbyWindows.h"
#include "app/world/module/main_ui/UICenterManager.h"
#include "app/world/module/notify/NotifyManager.h"
#include "app/world/module/serverdatetime/ServerDateTimeManager.h"
#include "app/world/module/serverlist/ServerListManager.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/module/tournament/RaceManager.h"
#include "engine/base/log.h"

namespace GameHook {
namespace {

using Create = void (*)(Global&);

// The time texts' day text and the like, through the current run's text lookup.
std::string keyedText(std::string_view key) {
    if (!Global::hasCurrent()) return std::string(key);
    return callMgr(
        global().lan_tool, "lan_tool:getStr", [&](LanTool& tool) { return tool.getStr(key); }, std::string(key));
}

struct Slot {
    std::string_view field;
    Create create;  // null: the manager is not part of this client yet
};

// The fixed order. Each manager may use, while it is built, the ones above it: the language manager
// reads the settings, the text lookup asks the language manager for its code, the window manager
// builds titles through the text lookup, the packet classes register with the network manager, the
// effect manager registers a job with the scheduler, and every window is registered with the window
// manager.
constexpr Slot kCreationOrder[] = {
    {"uiManager", [](Global& g) { g.uiManager = std::make_shared<UIManager>(); }},
    {"pathMgr", [](Global& g) { g.pathMgr = std::make_shared<PathManager>(); }},
    {"sceneMgr", [](Global& g) { g.sceneMgr = std::make_shared<SceneManager>(); }},
    {"lanMgr", [](Global& g) { g.lanMgr = std::make_shared<LanguageManager>(); }},
    {"lan_tool",
     [](Global& g) {
         g.lan_tool = std::make_shared<LanTool>();
         time_util::setTextLookup(keyedText);
     }},
    {"timeUtil", [](Global&) {}},  // a stateless function module: nothing to build
    {"networkMgr",
     [](Global& g) { g.networkMgr = std::make_shared<NetworkManager>(std::make_shared<GlobalNetworkServices>()); }},
    {"schedulerMgr", [](Global& g) { g.schedulerMgr = std::make_shared<SchedulerManager>(); }},
    {"popwndMgr", [](Global& g) { g.popwndMgr = std::make_shared<PopWindowManager>(); }},
    {"effectMgr", [](Global& g) { g.effectMgr = std::make_shared<EffectManager>(); }},
    {"servertimeMgr", [](Global& g) { g.servertimeMgr = std::make_shared<ServerDateTimeManager>(); }},
    {"entergameMgr", [](Global& g) { g.entergameMgr = std::make_shared<EnterGameManager>(); }},
    {"uicenterMgr", [](Global& g) { g.uicenterMgr = std::make_shared<UICenterManager>(); }},
    {"loginMgr", [](Global& g) { g.loginMgr = std::make_shared<LoginManager>(); }},
    {"gameMgr", [](Global& g) { g.gameMgr = std::make_shared<GameManager>(); }},
    {"serverListMgr", [](Global& g) { g.serverListMgr = std::make_shared<ServerListManager>(); }},
    {"loadingMgr", [](Global& g) { g.loadingMgr = std::make_shared<LoadingManager>(); }},
    {"dialogMgr", [](Global& g) { g.dialogMgr = std::make_shared<DialogManager>(); }},
    {"shopMgr", [](Global& g) { g.shopMgr = std::make_shared<ShopManager>(); }},
    {"activityMgr", [](Global& g) { g.activityMgr = std::make_shared<ActivityManager>(); }},
    {"preloadMgr", [](Global& g) { g.preloadMgr = std::make_shared<PreLoadManager>(); }},
    {"chargeMgr", [](Global& g) { g.chargeMgr = std::make_shared<ChargeManager>(); }},
    {"cardMgr", [](Global& g) { g.cardMgr = std::make_shared<CollectCardManager>(); }},
    {"friendMgr", [](Global& g) { g.friendMgr = std::make_shared<FriendManager>(); }},
    {"notifyMgr", [](Global& g) { g.notifyMgr = std::make_shared<NotifyManager>(); }},
    {"raceMgr", [](Global& g) { g.raceMgr = std::make_shared<RaceManager>(); }},
};

}  // namespace

void on_startup() {
    Global& g = global();
    g.useroption = std::make_shared<userdata_option>();
    installSmallLobbyWindows();  // before the lobby controller registers its window table
    for (const Slot& slot : kCreationOrder) {
        if (slot.create)
            slot.create(g);
        else
            engine::logDebug("start-up: no " + std::string(slot.field) + " in this client");
    }
    // No job runs before this point, so none runs while the managers are being built.
    g.schedulerMgr->start();
}

void doClean() {
    Global& g = global();
    callMgr(g.schedulerMgr, "schedulerMgr:doClean", [](SchedulerManager& s) { s.doClean(); });
    callMgr(g.effectMgr, "effectMgr:doClean", [](EffectManagerInterface& e) { e.doClean(); });
}

std::vector<ManagerSlot> creationOrder() {
    std::vector<ManagerSlot> order;
    for (const Slot& slot : kCreationOrder) order.push_back({slot.field, slot.create != nullptr});
    return order;
}

}  // namespace GameHook
