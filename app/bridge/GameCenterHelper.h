#pragma once
// The iOS helper class "GameCenterHelper". Nothing in the client calls it.
#include "app/bridge/StaticBridge.h"

namespace bridge::ios_bridge {

class GameCenterHelper {
public:
    static constexpr const char* kClass = "GameCenterHelper";

    [[nodiscard]] static bool login(BridgeCallback callback);
    // Does nothing.
    [[nodiscard]] static bool logout();
    [[nodiscard]] static bool restart();
    // A login whose answer is logged, then a logout.
    static void test_login();
};

}  // namespace bridge::ios_bridge
