#pragma once
// The sign-out confirmation over the settings window. Cancel closes it; sign-out clears the social
// account from the settings store (marking the player signed out, so the next entry does not sign in
// with that account by itself) and restarts the client softly. Only its buttons act.
#include <string_view>

#include "app/world/module/main_ui/LobbyPopup.h"

class SighOutWnd : public LobbyPopup {
public:
    static constexpr const char* kLayout = "ui/common/setting_signout.csb";

    SighOutWnd();
    void init() override;

    void onCancel();
    // "isSignOut" = true, then the empty text under each social key, each write flushed; then the
    // soft restart.
    void onSignOut();
};
