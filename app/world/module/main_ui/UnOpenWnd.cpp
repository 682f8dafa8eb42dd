/*
 * Plays its sound, builds the popup and closes it on touch; the listener locks its handle first,
 * so a vanished window is skipped.
 */
#include "app/world/module/main_ui/UnOpenWnd.h"

#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"

UnOpenWnd::UnOpenWnd() : LobbyPopup(WND_NAME::UNOPENED_WND) {}

void UnOpenWnd::init() {
    PlayMusic(UNOPEN_SOUND);
    buildPopup(kLayout);
    engine::NodeHandle self = handle();
    addTouchEvent([self](const engine::Touch&) {
        if (auto wnd = std::static_pointer_cast<UnOpenWnd>(self.lock())) wnd->onCloseWnd();
    });
}
