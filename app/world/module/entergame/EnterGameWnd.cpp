#include "app/world/module/entergame/EnterGameWnd.h"

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/layout_loader.h"

void EnterGameWnd::init() {
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet, kSheetTexture);
    initUI();
    runCircle();
}

void EnterGameWnd::initUI() {
    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) return;  // logged by the loader
    loginCsb = layout.root;
    auto& director = engine::Director::instance();
    const engine::Size win = director.getWinSize();
    const engine::Size size = loginCsb->getContentSize();
    loginCsb->setAnchorPoint({0.5f, 0.5f});
    loginCsb->setPosition(win.width / 2, win.height / 2);
    addChild(loginCsb, 0);

    // The window's left edge inside the layout, which is centred on the screen.
    const float leftEdge = (size.width - win.width) / 2;
    if (auto nodeBg = loginCsb->getChildByName("Node_bg")) {
        auto bg = engine::NineSliceSprite::createWithSpriteFrameName("login_bg.png");
        bg->setPreferredSize(win);
        bg->setAnchorPoint({0, 0.5f});
        bg->setPosition(leftEdge, win.height / 2);
        nodeBg->addChild(bg);
    }
    Node_bottom = loginCsb->getChildByName("Node_bottom");
    if (Node_bottom) {
        auto strip = Node_bottom->getChildByName("Image_bgbottom");
        if (strip && strip->getContentSize().width > 0) Node_bottom->setScale(win.width / strip->getContentSize().width);
        Node_bottom->setPosition(leftEdge, 0);
        FX_Login = Node_bottom->getChildByName("FX_Login");
    }
    // Both side pieces stay at the visible screen's edges when it is narrower than the layout.
    const float inward = (size.width - director.getVisibleSize().width) / 2;
    if (auto left = loginCsb->getChildByName("Node_left")) left->setPositionX(left->getPositionX() + inward);
    if (auto right = loginCsb->getChildByName("Node_right")) right->setPositionX(right->getPositionX() - inward);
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
    if (!loadingAnim) return;
    loadingAnim->removeFromParent();
    loadingAnim.reset();
}

void EnterGameWnd::setText(const std::string& text) { engine::logDebug("EnterGameWnd: " + text); }

void EnterGameWnd::setLoadingPercent(double percent) {
    engine::logDebug("EnterGameWnd: " + std::to_string(static_cast<int>(percent)) + "%");
}
