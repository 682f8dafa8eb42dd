/*
 * Turns each notification or push request into one static Java call on the installed bridge. A
 * local wrapper logs a refused call and still hands the result back, so the public methods only
 * have to reduce it to a bool or a text. The test push also reads its key from the global
 * configuration and stops before the bridge when that key is empty.
 */
#include "app/bridge/PushHelper.h"

#include "app/Global.h"
#include "app/bridge/StaticBridge.h"
#include "engine/base/log.h"

namespace bridge::android_bridge {
namespace {

constexpr const char* kFailed = "--";

BridgeResult call(const char* method, const BridgeArgs& args, const char* signature) {
    BridgeResult result = staticBridge().callJava(PushHelper::kClass, method, args, signature);
    if (!result.ok) logCallError(PushHelper::kClass, method, result.error);
    return result;
}

std::string apiKey() {
    // hasCurrent() is asked first, so global() is not reached without a current Global. No Global,
    // no setting and an empty setting all end as the same empty key.
    if (!Global::hasCurrent() || !global().config.has(PushHelper::kApiKeySetting)) return {};
    return global().config.getString(PushHelper::kApiKeySetting);
}

}  // namespace

bool PushHelper::add_local(int id, const std::string& content, int time, int type) {
    // The signature must follow the argument list in order: int, text, int, int, then V for no
    // result.
    return call("add_local", {id, content, time, type}, "(ILjava/lang/String;II)V").ok;
}

bool PushHelper::clear_local(int id) { return call("clear_local", {id}, "(I)V").ok; }

bool PushHelper::clear_all_local() { return call("clear_all_local", {}, "()V").ok; }

std::string PushHelper::get_token() {
    const BridgeResult result = call("get_token", {}, "()Ljava/lang/String;");
    return result.ok ? textResult(result).value_or(kFailed) : kFailed;
}

std::string PushHelper::test_gcm(const std::string& message, int type) {
    const std::string key = apiKey();
    if (key.empty()) {
        engine::logWarning(std::string("PushHelper test_gcm: the push service's API key (") + kApiKeySetting +
                           ") is not configured; nothing sent");
        return kFailed;
    }
    const BridgeResult result = call("test_gcm", {key, message, type}, "(Ljava/lang/String;Ljava/lang/String;I)V");
    // A call that succeeds without a text gives "" here, while get_token gives "--" in that case.
    return result.ok ? textResult(result).value_or("") : kFailed;
}

}  // namespace bridge::android_bridge
