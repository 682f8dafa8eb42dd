/*
 * Builds the confirmation and wires its two buttons. Signing out works through the settings store
 * alone: the keys are rewritten, and windows built after the restart read the account from there.
 */
#include "app/world/module/main_ui/SignOutWnd.h"

#include "app/GameStart.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/userdata_util.h"

namespace {
// Cleared in this order after "isSignOut" is set.
constexpr std::string_view kSocialKeys[] = {setting_key::fbusername, setting_key::fbphoto, setting_key::fbexpires,
                                            setting_key::fbid};
}  // namespace

SighOutWnd::SighOutWnd() : LobbyPopup(WND_NAME::SIGNOUT_WND) {}

void SighOutWnd::init() {
    const bool built = buildPopup(kLayout);
    addTouchEvent();
    if (!built) return;
    onRelease("Button_cancel", [this] { onCancel(); });
    onRelease("Button_signout", [this] { onSignOut(); });
}

void SighOutWnd::onCancel() { onCloseWnd(); }

void SighOutWnd::onSignOut() {
    userdata_util::save_bool(setting_key::isSignOut, true);
    for (std::string_view key : kSocialKeys) userdata_util::save_str(key, "");
    // Comes last, because the keys must be rewritten before the restarted client reads them.
    GameStart::restart();
}
