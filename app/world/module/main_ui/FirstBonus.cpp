#include "app/world/module/main_ui/FirstBonus.h"

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/world/module/login/LoginManagerInterface.h"
#include "engine/render/sprite_frame.h"

namespace {
constexpr const char* kNumberSheet = "ui/csdResources/number/number.plist";
}

FirstBonus::FirstBonus() : LobbyPopup(WND_NAME::FIRSTBONUS_WND) {}

void FirstBonus::init() {
    PlayMusic(FIRST_BONUS_SOUND);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kNumberSheet);
    const bool built = buildPopup(kLayout);
    addTouchEvent();  // swallows every touch; only the buttons act
    if (!built) return;
    if (auto coins = control("Node_coins")) num_node_util::addNumToNode(kBonusCoins, *coins, kDigitPrefix, 1.0f, true);
    onRelease("Button_collect", [this] { onCollect(); });
    onRelease("Button_facebook", [this] { onFacebook(); });
}

void FirstBonus::onCollect() {
    onCloseWnd();
    PlayMusic(COL_COINS_SOUND);
}

void FirstBonus::onFacebook() {
    onCloseWnd();
    callMgr(global().loginMgr, "loginMgr:startBindPlat", [](LoginManagerInterface& l) { l.startBindPlat(); });
    PlayMusic();
}
