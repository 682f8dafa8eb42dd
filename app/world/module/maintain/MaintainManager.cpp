#include "app/world/module/maintain/MaintainManager.h"

#include "app/Global.h"
#include "app/define/layer_define.h"
#include "app/define/wnd_define.h"
#include "app/network/NetworkManagerInterface.h"
#include "app/utils/quickLog.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/maintain/MaintainWnd.h"
#include "engine/base/log.h"

namespace {

void openNotice() {
    callMgr(global().popwndMgr, "popwndMgr:open", [](PopWindowManager& w) { w.open(WND_NAME::MAINTAIN_WND); });
}

}  // namespace

MaintainPacket::MaintainPacket(MaintainManager& manager) {
    callMgr(global().networkMgr, "networkMgr:AddHandler", [&](NetworkManagerInterface& network) {
        network.AddHandler("server_maintain_s2c",
                           life_.guard([&manager](const nlohmann::json& msg) { manager.recv_server_maintain_s2c(msg); }));
        network.AddHandler("server_version_s2c",
                           life_.guard([&manager](const nlohmann::json& msg) { manager.recv_server_version_s2c(msg); }));
    });
}

MaintainManager::MaintainManager() : m_packet(*this) {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        w.registFunc(WND_NAME::MAINTAIN_WND, {[this](const WndArgs& args) { return _openMaintainWnd(args); },
                                              [this](const WndArgs& args) { _closeMaintainWnd(args); }});
    });
}

MaintainManager::~MaintainManager() = default;

std::shared_ptr<BaseWnd> MaintainManager::_openMaintainWnd(const WndArgs&) {
    if (auto open = m_maintainwnd.get()) return open;
    auto layer = UIManager::getCurSceneLayer(WND_LAYER);
    if (!layer) {
        engine::logWarning("MaintainManager: the current scene has no window layer");
        return nullptr;
    }
    auto wnd = engine::Node::create<MaintainWnd>();
    layer->addChild(wnd);
    m_maintainwnd.keep(wnd);
    return wnd;
}

void MaintainManager::_closeMaintainWnd(const WndArgs&) {
    if (auto wnd = m_maintainwnd.get()) wnd->toDestory();
    m_maintainwnd.forget();
}

void MaintainManager::recv_server_maintain_s2c(const nlohmann::json&) { openNotice(); }

void MaintainManager::recv_server_version_s2c(const nlohmann::json& msg) {
    quickLog::dump(quickLog::here(), "server_version_s2c", msg);
    openNotice();
}
