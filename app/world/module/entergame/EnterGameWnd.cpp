/*
 * Shows the entry artwork with its two skeletons. The order in init matters: the sheet holds
 * pictures the layout needs, and runCircle hangs the login skeleton on the FX_Login node that
 * initUI has looked up.
 */
#include "app/world/module/entergame/EnterGameWnd.h"

#include "app/world/module/entergame/EntryArt.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"

void EnterGameWnd::init() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(entry_art::kSheet, entry_art::kSheetTexture);
    initUI();
    runCircle();
}

void EnterGameWnd::initUI() {
    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    // FX_Login then stays null and the login skeleton is left out. The loading skeleton still
    // appears, because it is added to the window itself.
    if (!layout) return;  // logged by the loader
    loginCsb = layout.root;
    Node_bottom = entry_art::placeOnScreen(*this, loginCsb);
    if (Node_bottom) FX_Login = Node_bottom->getChildByName("FX_Login");
}

void EnterGameWnd::runCircle() {
    const engine::Size win = engine::Director::instance().getWinSize();
    if (FX_Login) {
        loginAnim = engine::SkeletonAnimation::create(kSkeleton, kAtlas);
        loginAnim->setPosition(0, -200);
        FX_Login->addChild(loginAnim);
        loginAnim->setAnimation(0, "login", true);
    }
    loadingAnim = engine::SkeletonAnimation::create(kSkeleton, kAtlas);
    loadingAnim->setPosition(win.width / 2, win.height / 2);
    addChild(loadingAnim);
    loadingAnim->setAnimation(0, "login_loading", true);
}

void EnterGameWnd::stopCircle() {
    // Makes a second call harmless, and one before runCircle too.
    if (!loadingAnim) return;
    loadingAnim->removeFromParent();
    loadingAnim.reset();
}

void EnterGameWnd::setText(const std::string& text) { engine::logDebug("EnterGameWnd: " + text); }

void EnterGameWnd::setLoadingPercent(double percent) {
    // The cast cuts the fraction off, so 99.9 is logged as 99%.
    engine::logDebug("EnterGameWnd: " + std::to_string(static_cast<int>(percent)) + "%");
}
