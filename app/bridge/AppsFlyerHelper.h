#pragma once
// The Android helper class "com/morvel/lib/AppsFlyerHelper": install-attribution reports. Nothing in
// the client calls it.
#include <string>

namespace bridge::android_bridge {

class AppsFlyerHelper {
public:
    static constexpr const char* kClass = "com/morvel/lib/AppsFlyerHelper";

    [[nodiscard]] static bool logEvent(const std::string& eventName);
    [[nodiscard]] static bool logPurchase(const std::string& price, const std::string& currency,
                                          const std::string& sku);
};

}  // namespace bridge::android_bridge
