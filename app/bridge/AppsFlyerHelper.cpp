/*
 * Reports events and purchases to a Java helper class through the installed static bridge.
 */
#include "app/bridge/AppsFlyerHelper.h"

#include "app/bridge/StaticBridge.h"

namespace bridge::android_bridge {
namespace {

// Logs a failed call with its method name. The result tells only whether the call went through, as
// the Java methods return nothing.
bool call(const char* method, const BridgeArgs& args, const char* signature) {
    const BridgeResult result = staticBridge().callJava(AppsFlyerHelper::kClass, method, args, signature);
    if (!result.ok) logCallError(AppsFlyerHelper::kClass, method, result.error);
    return result.ok;
}

}  // namespace

bool AppsFlyerHelper::logEvent(const std::string& eventName) {
    return call("logEvent", {eventName}, "(Ljava/lang/String;)V");
}

bool AppsFlyerHelper::logPurchase(const std::string& price, const std::string& currency, const std::string& sku) {
    // The signature needs one String entry for each argument, here three.
    return call("logPurchase", {price, currency, sku}, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
}

}  // namespace bridge::android_bridge
