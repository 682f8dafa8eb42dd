#include "app/bridge/StaticBridge.h"

#include <utility>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"

namespace bridge {
namespace {

// The desktop has no native helper classes: every call fails and no callback follows.
class NoNativeBridge final : public StaticBridge {
public:
    BridgeResult callJava(const std::string&, const std::string&, const BridgeArgs&, const std::string&) override {
        return {false, kError, std::nullopt};
    }
    BridgeResult callObjC(const std::string&, const std::string&, const std::optional<NamedArgs>&) override {
        return {false, kError, std::nullopt};
    }

private:
    static constexpr const char* kError = "no native bridge in this build";
};

// The function-local static is built on first use, so a bridge is there even for a call made
// during static initialisation.
std::shared_ptr<StaticBridge>& installed() {
    static std::shared_ptr<StaticBridge> bridge = std::make_shared<NoNativeBridge>();
    return bridge;
}

}  // namespace

// The reference does not keep the bridge alive: after a swap it is valid only while someone still
// holds the shared pointer.
StaticBridge& staticBridge() { return *installed(); }

std::shared_ptr<StaticBridge> installedStaticBridge() { return installed(); }

std::shared_ptr<StaticBridge> setStaticBridge(std::shared_ptr<StaticBridge> bridge) {
    auto previous = std::move(installed());
    // The slot was emptied by the move above, so it must be refilled on both paths; a null
    // argument gets a fresh refusing bridge, which keeps staticBridge() from dereferencing null.
    installed() = bridge ? std::move(bridge) : std::make_shared<NoNativeBridge>();
    return previous;
}

BridgeCallback guardedCallback(BridgeCallback callback, const char* where) {
    // The callback is moved into the wrapper, but `where` is kept as a bare pointer, so its text
    // must live as long as the wrapper; a string literal does. An empty callback gives a wrapper
    // that ignores its answer.
    return [callback = std::move(callback), where](const std::string& answer) {
        if (!callback) return;
        engine::guardCall(where, [&] { callback(answer); });
    };
}

void logCallError(const std::string& className, const std::string& method, const std::string& error) {
    engine::logError("call " + className + " " + method + " error:" + error);
}

std::optional<std::string> textResult(const BridgeResult& result) {
    if (!result.value) return std::nullopt;
    // get_if gives null for another type, so a result holding the int 5 yields nothing here and is
    // not turned into "5".
    if (const auto* text = std::get_if<std::string>(&*result.value)) return *text;
    return std::nullopt;
}

std::optional<int> intResult(const BridgeResult& result) {
    if (!result.value) return std::nullopt;
    if (const auto* number = std::get_if<int>(&*result.value)) return *number;
    return std::nullopt;
}

}  // namespace bridge
