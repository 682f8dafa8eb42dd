#include "app/world/module/entergame/EntryArt.h"

#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"

namespace entry_art {

engine::NodePtr placeOnScreen(engine::Node& window, const engine::NodePtr& csb) {
    auto& director = engine::Director::instance();
    const engine::Size win = director.getWinSize();
    const engine::Size size = csb->getContentSize();
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(win.width / 2, win.height / 2);
    window.addChild(csb, 0);

    // The screen's left edge inside the layout, which is centred on the screen.
    const float leftEdge = (size.width - win.width) / 2;
    if (auto nodeBg = csb->getChildByName("Node_bg")) {
        auto bg = engine::NineSliceSprite::createWithSpriteFrameName("login_bg.png");
        bg->setPreferredSize(win);
        bg->setAnchorPoint({0, 0.5f});
        bg->setPosition(leftEdge, win.height / 2);
        nodeBg->addChild(bg);
    }
    auto bottom = csb->getChildByName("Node_bottom");
    if (bottom) {
        auto strip = bottom->getChildByName("Image_bgbottom");
        if (strip && strip->getContentSize().width > 0) bottom->setScale(win.width / strip->getContentSize().width);
        bottom->setPosition(leftEdge, 0);
    }
    // Both side pieces stay at the visible screen's edges when it is narrower than the layout.
    const float inward = (size.width - director.getVisibleSize().width) / 2;
    if (auto left = csb->getChildByName("Node_left")) left->setPositionX(left->getPositionX() + inward);
    if (auto right = csb->getChildByName("Node_right")) right->setPositionX(right->getPositionX() - inward);
    return bottom;
}

}  // namespace entry_art
