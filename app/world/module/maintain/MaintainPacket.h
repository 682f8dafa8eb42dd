#pragma once
// The maintenance notice's packet class: registers the two pushes that open the notice. It sends
// nothing.
#include <memory>

class MaintainManager;

class MaintainPacket {
public:
    explicit MaintainPacket(MaintainManager& manager);

private:
    std::shared_ptr<int> lifeToken_ = std::make_shared<int>(0);
};
