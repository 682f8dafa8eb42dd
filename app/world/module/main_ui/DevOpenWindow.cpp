#include "app/world/module/main_ui/DevOpenWindow.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "engine/base/log.h"

namespace dev_open_window {

std::string configured() { return Global::hasCurrent() ? global().config.getString("dev_open_window") : std::string(); }

void openConfigured() {
    const std::string name = configured();
    if (name.empty()) return;
    engine::logInfo("dev_open_window: opening " + name);
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) {
        if (name == WND_NAME::RACELOBBYWND) {
            w.open(WND_NAME::RACELOBBYWND);
            w.hide(WND_NAME::MAIN_BOTTOM_WND);
            return;
        }
        w.open(name);
    });
}

}  // namespace dev_open_window
