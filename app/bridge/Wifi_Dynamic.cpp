#include "app/bridge/Wifi_Dynamic.h"

#include <string>

#include "app/bridge/StaticBridge.h"
#include "engine/base/log.h"

namespace bridge::android_bridge {

bool Wifi_Dynamic::getWifiInfo() {
    auto answer = [](const std::string& text) { engine::logInfo("Wi-Fi helper answered: " + text); };
    const BridgeResult result =
        staticBridge().callJava(kClass, "wifiHelper", {guardedCallback(answer, "Wi-Fi answer")}, "(I)V");
    if (!result.ok) logCallError(kClass, "wifiHelper", result.error);
    return result.ok;
}

}  // namespace bridge::android_bridge
