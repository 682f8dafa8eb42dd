#pragma once
// The phone stores' helper classes: Google Play billing through the Java class
// "com/morvel/lib/GoogleServiceHelper" and App Store purchases through the Objective-C class
// "IAPHelper". Every operation returns false when the bridge call fails (logged with the common
// "call ... error:" line); no callback follows then. The price queries give "" then.
//
// Answers: `iap_init` "1" when billing is ready; `buy` and the purchase callback of `goods_init` "0"
// (failure or cancellation) or the purchase record (JSON text) and its signature joined by "@@@";
// `consume` any text. The App Store's `buy` answers "0" or the order id and the receipt joined by
// "@@@".
#include <string>

#include "app/bridge/StaticBridge.h"

namespace bridge {

class GoogleServiceHelper {
public:
    static constexpr const char* kClass = "com/morvel/lib/GoogleServiceHelper";

    // Starts billing with the store's public key (Base64 X.509 SubjectPublicKeyInfo).
    static bool iap_init(BridgeCallback callback, const std::string& publicKey);
    // Registers the product ids (joined by "###"); `callback` receives every purchase delivered
    // outside a `buy` of this run, such as one not consumed before.
    static bool goods_init(const std::string& goods, BridgeCallback callback);
    static bool buy(const std::string& sku, BridgeCallback callback, const std::string& payload);
    static bool consume(const std::string& sku, BridgeCallback callback);
    static std::string get_price(const std::string& sku);
    static std::string get_price_detail(const std::string& sku);
    static bool login(BridgeCallback callback);
    static bool logout();
    static bool restart();
};

class IapHelper {
public:
    static constexpr const char* kClass = "IAPHelper";

    static bool iap_init(BridgeCallback callback);
    // Whether the App Store can sell; false when the call fails.
    static bool isAvailable();
    // The product ids joined by "###"; the callback receives "id###price" entries joined by "@@@".
    static bool goods_init(const std::string& list, BridgeCallback callback);
    static bool buy(const std::string& id, BridgeCallback callback);
    static bool restart();
};

}  // namespace bridge
