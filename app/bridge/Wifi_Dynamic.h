#pragma once
// The Android Wi-Fi helper ("com/morvel/lib/WifiHelper"). Nothing in the client calls it.
namespace bridge::android_bridge {

class Wifi_Dynamic {
public:
    static constexpr const char* kClass = "com/morvel/lib/WifiHelper";

    // Asks the helper for the Wi-Fi state; its answer is only logged. False when the call fails.
    [[nodiscard]] static bool getWifiInfo();
};

}  // namespace bridge::android_bridge
