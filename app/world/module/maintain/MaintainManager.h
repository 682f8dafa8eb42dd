#pragma once
// The maintenance notice: a full-screen window that opens when the game server pushes
// "server_maintain_s2c" or "server_version_s2c". The start-up does not create this manager.
#include <memory>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseManager.h"
#include "app/world/base/KeptWnd.h"
#include "app/world/base/WndArgs.h"
#include "app/world/manager/LifeToken.h"
#include "app/world/module/maintain/MaintainPacket.h"

class BaseWnd;
class MaintainWnd;

class MaintainManager : public BaseManager {
public:
    // Builds the packet (which registers the two pushes) and registers WND_NAME::MAINTAIN_WND.
    MaintainManager();
    ~MaintainManager() override;

    // The window's open function: builds the window unless one is open, on the current scene's WND_LAYER.
    std::shared_ptr<BaseWnd> _openMaintainWnd(const WndArgs& args);
    // The close function: destroys the open window and forgets it.
    void _closeMaintainWnd(const WndArgs& args);

    void recv_server_maintain_s2c(const nlohmann::json& msg);
    void recv_server_version_s2c(const nlohmann::json& msg);

    std::shared_ptr<MaintainWnd> window() { return m_maintainwnd.get(); }

private:
    KeptWnd<MaintainWnd> m_maintainwnd;
    MaintainPacket m_packet;
    LifeToken life_;
};
