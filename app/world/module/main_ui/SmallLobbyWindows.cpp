/*
 * Fills the lobby controller's plain factory table with one creator function per window name, so
 * that a window can be made from its name alone.
 */
#include "app/world/module/main_ui/SmallLobbyWindows.h"

#include "app/define/wnd_define.h"
#include "app/world/module/main_ui/FirstBonus.h"
#include "app/world/module/main_ui/LobbyWindows.h"
#include "app/world/module/main_ui/RewardsWnd.h"
#include "app/world/module/main_ui/SettingsWnd.h"
#include "app/world/module/main_ui/SignOutWnd.h"
#include "app/world/module/main_ui/UnOpenWnd.h"

namespace {
// Each instance has the same signature and returns the new window as its BaseWnd, so one table
// type holds them all.
template <class W>
std::shared_ptr<BaseWnd> make() {
    return engine::Node::create<W>();
}
}  // namespace

void installSmallLobbyWindows() {
    // Bound by reference, since the entries must land in the shared table and not in a copy.
    auto& plain = lobbyWindowFactories().plain;
    plain[std::string(WND_NAME::TUTORIAL_WND)] = make<TutorialWnd>;
    plain[std::string(WND_NAME::UNOPENED_WND)] = make<UnOpenWnd>;
    plain[std::string(WND_NAME::SETTINGS_WND)] = make<SettingsWnd>;
    plain[std::string(WND_NAME::SIGNOUT_WND)] = make<SighOutWnd>;
    plain[std::string(WND_NAME::FIRSTBONUS_WND)] = make<FirstBonus>;
    plain[std::string(WND_NAME::REWARDS_WND)] = make<RewardsWnd>;
    plain[std::string(WND_NAME::UPDOWN_WND)] = make<UpDownWnd>;
}
