/*
 * Opens the maintenance notice when either of two server pushes arrives. The handler registered
 * with the network manager calls the matching recv method, which asks the popup manager to open
 * the window by name. The popup manager then uses the open function registered in the constructor.
 * Neither payload changes what is shown; the version push is also dumped to the log.
 */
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
        // The handler holds a bare reference to the manager, so it is tied to the packet's life
        // token, which ends with the packet inside that manager.
        network.AddHandler("server_maintain_s2c", life_.guard([&manager](const nlohmann::json& msg) {
            manager.recv_server_maintain_s2c(msg);
        }));
        network.AddHandler("server_version_s2c", life_.guard([&manager](const nlohmann::json& msg) {
            manager.recv_server_version_s2c(msg);
        }));
    });
}

MaintainManager::MaintainManager() : m_packet(*this) {
    callMgr(global().popwndMgr, "popwndMgr:registFunc", [this](PopWindowManager& w) {
        // Both functions capture this, so the registration carries life_.
        w.registFunc(WND_NAME::MAINTAIN_WND, life_,
                     {[this](const WndArgs& args) { return _openMaintainWnd(args); },
                      [this](const WndArgs& args) { _closeMaintainWnd(args); }});
    });
}

MaintainManager::~MaintainManager() = default;

std::shared_ptr<BaseWnd> MaintainManager::_openMaintainWnd(const WndArgs&) {
    return m_maintainwnd.open(WND_LAYER, WND_NAME::MAINTAIN_WND, [] { return engine::Node::create<MaintainWnd>(); });
}

void MaintainManager::_closeMaintainWnd(const WndArgs&) { m_maintainwnd.close(); }

void MaintainManager::recv_server_maintain_s2c(const nlohmann::json&) { openNotice(); }

void MaintainManager::recv_server_version_s2c(const nlohmann::json& msg) {
    quickLog::dump(quickLog::here(), "server_version_s2c", msg);
    openNotice();
}
