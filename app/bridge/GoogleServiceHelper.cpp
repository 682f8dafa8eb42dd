/*
 * Wraps the billing helpers of two stores in static functions: Google Play with positional
 * arguments and a type descriptor, the App Store with named arguments. Calls go through `java` or
 * `objc`, which log a failure and return the whole result, so that queries can read its value
 * while the other operations keep only `ok`. The functions hold no state, so starting billing
 * before registering goods and buying is up to the caller.
 */
#include "app/bridge/GoogleServiceHelper.h"

#include <utility>

namespace bridge {
namespace {

// The debug flag handed to billing's start; the phone side decides what it means.
constexpr int kBillingDebugFlag = 1;

BridgeResult java(const char* method, const BridgeArgs& args, const char* signature) {
    BridgeResult result = staticBridge().callJava(GoogleServiceHelper::kClass, method, args, signature);
    if (!result.ok) logCallError(GoogleServiceHelper::kClass, method, result.error);
    return result;
}

BridgeResult objc(const char* method, std::optional<NamedArgs> args) {
    BridgeResult result = staticBridge().callObjC(IapHelper::kClass, method, args);
    if (!result.ok) logCallError(IapHelper::kClass, method, result.error);
    return result;
}

BridgeCallback guarded(BridgeCallback callback) { return guardedCallback(std::move(callback), "store callback"); }

// Gives "" both when the call fails and when its result holds no text, so a caller cannot tell the
// two apart.
std::string priceText(const char* method, const std::string& sku) {
    const BridgeResult result = java(method, {sku}, "(Ljava/lang/String;)Ljava/lang/String;");
    return result.ok ? textResult(result).value_or("") : "";
}

}  // namespace

// ---- Google Play ----

bool GoogleServiceHelper::iap_init(BridgeCallback callback, const std::string& publicKey) {
    // Both ints in the descriptor look alike: the first is the callback, the last the debug flag.
    // Swapping them would still match it.
    return java("init_iap", {guarded(std::move(callback)), publicKey, kBillingDebugFlag}, "(ILjava/lang/String;I)V").ok;
}

bool GoogleServiceHelper::goods_init(const std::string& goods, BridgeCallback callback) {
    return java("init_goods", {goods, guarded(std::move(callback))}, "(Ljava/lang/String;I)V").ok;
}

bool GoogleServiceHelper::buy(const std::string& sku, BridgeCallback callback, const std::string& payload) {
    // The Java order is product, payload, callback, unlike this function's own parameters. Product
    // and payload are both strings, so the descriptor would not reveal a swap.
    return java("buy", {sku, payload, guarded(std::move(callback))}, "(Ljava/lang/String;Ljava/lang/String;I)V").ok;
}

bool GoogleServiceHelper::consume(const std::string& sku, BridgeCallback callback) {
    // The callback comes last, as in `goods_init`, whereas `iap_init` passes it first.
    return java("consume", {sku, guarded(std::move(callback))}, "(Ljava/lang/String;I)V").ok;
}

std::string GoogleServiceHelper::get_price(const std::string& sku) { return priceText("getPrice", sku); }

std::string GoogleServiceHelper::get_price_detail(const std::string& sku) { return priceText("getPriceDetail", sku); }

bool GoogleServiceHelper::login(BridgeCallback callback) {
    return java("login", {guarded(std::move(callback))}, "(I)V").ok;
}

bool GoogleServiceHelper::logout() { return java("logout", {}, "()V").ok; }

bool GoogleServiceHelper::restart() { return java("restart", {}, "()V").ok; }

// ---- App Store ----

bool IapHelper::iap_init(BridgeCallback callback) {
    return objc("startup", NamedArgs{{"callback", guarded(std::move(callback))}}).ok;
}

bool IapHelper::isAvailable() {
    const BridgeResult result = objc("IsProductAvailable", std::nullopt);
    // A call that succeeds without returning a value counts as not available.
    if (!result.ok || !result.value) return false;
    // The flag may arrive as a number or as text. 1 and "true" give true; 0, "YES" and a value of
    // another type give false, as the text match is exact.
    if (const auto* flag = std::get_if<int>(&*result.value)) return *flag != 0;
    if (const auto* text = std::get_if<std::string>(&*result.value)) return *text == "1" || *text == "true";
    return false;
}

bool IapHelper::goods_init(const std::string& list, BridgeCallback callback) {
    return objc("requestProductData", NamedArgs{{"list", list}, {"callback", guarded(std::move(callback))}}).ok;
}

bool IapHelper::buy(const std::string& id, BridgeCallback callback) {
    // Takes no payload, unlike the Google Play purchase, so nothing of the caller's travels with
    // the request.
    return objc("buyRequest", NamedArgs{{"id", id}, {"callback", guarded(std::move(callback))}}).ok;
}

bool IapHelper::restart() { return objc("restart", std::nullopt).ok; }

}  // namespace bridge
