#include "app/world/module/friend/GiftsWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"

void GiftsWnd::init() {}

void GiftsWnd::query_collect_back(const nlohmann::json&) {}

void GiftsWnd::collect_success() {}

void GiftsWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::GIFTS_WND); });
}
