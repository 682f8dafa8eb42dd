#include "app/bridge/GameCenterHelper.h"

#include <string>
#include <utility>

#include "engine/base/log.h"

namespace bridge::ios_bridge {
namespace {

bool call(const char* method, const std::optional<NamedArgs>& args) {
    const BridgeResult result = staticBridge().callObjC(GameCenterHelper::kClass, method, args);
    if (!result.ok) logCallError(GameCenterHelper::kClass, method, result.error);
    return result.ok;
}

}  // namespace

bool GameCenterHelper::login(BridgeCallback callback) {
    return call("login", NamedArgs{{"callback", guardedCallback(std::move(callback), "GameCenterHelper answer")}});
}

bool GameCenterHelper::logout() { return true; }

bool GameCenterHelper::restart() { return call("restart", std::nullopt); }

void GameCenterHelper::test_login() {
    // The answer may carry a credential: only its outcome is written down. A refused call is logged
    // by the bridge.
    static_cast<void>(login([](const std::string& answer) {
        engine::logInfo(std::string("GameCenterHelper test_login answer: ") + (answer == "0" ? "failed" : "signed in"));
    }));
    static_cast<void>(logout());
}

}  // namespace bridge::ios_bridge
