#pragma once
// What the lobby controller expects of the lobby windows it drives, and the factories that make the
// lobby's windows. Each window comes with its own feature, which installs its factory; until then the
// window's open logs that it is missing and opens nothing, and the lobby has no lobby screen.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/scenes/SceneParams.h"
#include "app/world/base/BaseWnd.h"

// The lobby screen with the machine list.
class LobbyScreen : public BaseWnd {
public:
    virtual void updateFrame(std::int64_t now) = 0;
    virtual void refresh() = 0;
};

// The unlock popup; `callback` runs when it closes.
class UnlockPopup : public BaseWnd {
public:
    virtual void updateFrame(std::int64_t now) = 0;
    // The machine the unlock check found, the second open argument; the popup shows it when the
    // theme table has it.
    virtual void showTheme(int /*themeID*/) {}
    std::function<void()> unlockCallback;
};

// The bottom bar.
class LobbyBottomBar : public BaseWnd {
public:
    virtual void updateFrame(std::int64_t now) = 0;
    // The bonus-readiness reply (62), whole.
    virtual void onLotterySuccess(const nlohmann::json& reply) = 0;
    // The friends update (72) and a rank list (75, 78, 81, 84) arrived.
    virtual void modifyFriendsSuccess() = 0;
    virtual void modifyRankSuccess(const nlohmann::json& list) = 0;
};

struct LobbyWindowFactories {
    std::function<std::shared_ptr<LobbyScreen>(const SceneData& data)> lobbyScreen;
    std::function<std::shared_ptr<LobbyBottomBar>()> bottomBar;
    std::function<std::shared_ptr<UnlockPopup>()> unlockPopup;
    // The small lobby windows without arguments, by window name (tutorial, coming soon, settings,
    // sign-out, first-login bonus, status window, up-down).
    std::map<std::string, std::function<std::shared_ptr<BaseWnd>()>, std::less<>> plain;
};

// The process's factories; a feature sets its entry once, before the lobby opens windows.
LobbyWindowFactories& lobbyWindowFactories();
