#pragma once
// The maintenance notice's packet class: registers the two pushes that open the notice. It sends
// nothing.
#include "app/world/manager/LifeToken.h"

class MaintainManager;

class MaintainPacket {
public:
    explicit MaintainPacket(MaintainManager& manager);

private:
    LifeToken life_;
};
