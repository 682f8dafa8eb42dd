/*
 * Builds a popup window from optional layers and gives it the shared opening, closing, title and
 * touch behaviour. `ctor` does the real set-up after construction, and setName then ties the
 * window to its title and to the name used for hiding it. Closing by the button or by a tap goes
 * through the popup manager, while toDestory takes the window out of the scene. Parts that were
 * not requested or not found stay null, so later methods test them first.
 */
#include "app/world/base/BaseWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/common_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "engine/actions/ease_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

BaseWnd::BaseWnd() {
    // A window scales and fades around its anchor without moving, as a layer does.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0, 0});
}

void BaseWnd::PlayMusic(const std::optional<std::string>& sound) {
    // A setting never saved counts as sound on.
    const bool soundOn = userdata_util::get_bool(setting_key::Sounds_ON_OFF, true);
    common_util::appPlaySound(sound.value_or(CLICK_SOUND), false, soundOn);
}

// Clears the state first, since the parts below are optional and a skipped one must read as null.
// The touch blocker, frame and content layout are all added at order 0, in that sequence, and the
// dim layer goes to -1 behind them.
void BaseWnd::ctor(const std::string& filePath, bool needprevent, bool needBg, std::optional<bool> needclosebtn,
                   bool needblack) {
    csb.reset();
    bg_csb.reset();
    wnd_bgSp.reset();
    toptitleNode.reset();
    closeBtn.reset();
    titleLb.reset();
    wnd_name.clear();
    m_prevnetnode.reset();
    listenner.reset();
    bg_layer.reset();
    m_needBg = needBg;
    // Creates the empty list that addToucher and removeToucher require; before this they only log
    // a warning.
    touchers.emplace();

    if (needprevent) _addPreventNode();
    if (needBg) _initBG(needclosebtn.value_or(true));
    if (!filePath.empty()) _initCSB(filePath);
    if (needblack) _initBlackBG();
    addTouchEvent();
}

void BaseWnd::addTouchEvent(TouchEndCallback callback) {
    auto listener = engine::TouchListener::create();
    // Claiming and swallowing each touch keeps it from listeners further down, even when no
    // callback was given.
    listener->swallowTouches = true;
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    listener->onTouchMoved = [](const engine::Touch&) {};
    listener->onTouchEnded = [callback = std::move(callback)](const engine::Touch& touch) {
        if (callback) callback(touch);
    };
    engine::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, this);
    // Kept so that toDestory can unregister it.
    listenner = listener;
}

void BaseWnd::_initBG(bool needclosebtn) {
    auto layout = engine::ui::LayoutLoader::instance().load(kFrameLayout);
    // A missing frame is not fatal: the window goes on without background, title or close button.
    if (!layout) {
        engine::logWarning("BaseWnd: the frame layout " + std::string(kFrameLayout) + " is missing");
        return;
    }
    bg_csb = layout.root;
    wnd_bgSp = bg_csb->getChildByName("Bg");
    toptitleNode = bg_csb->getChildByName("TopNode");
    closeBtn = std::dynamic_pointer_cast<engine::ui::Button>(bg_csb->getChildByPath("TopNode/CloseBtn"));
    titleLb = std::dynamic_pointer_cast<engine::ui::Text>(bg_csb->getChildByPath("TopNode/TopBg/TopLb"));

    const engine::Size screen = engine::Director::instance().getVisibleSize();
    if (closeBtn) {
        // The button belongs to the window's own tree, so its handler holds a handle it must lock
        // rather than a strong reference, which would keep the window alive in a cycle.
        engine::NodeHandle self = handle();
        closeBtn->addClickEventListener([self](engine::ui::Widget&) {
            if (auto wnd = std::static_pointer_cast<BaseWnd>(self.lock())) wnd->overrideClose();
        });
        // The button is hidden rather than removed, so it can be shown later with its handler in
        // place.
        closeBtn->setVisible(needclosebtn);
    }
    if (wnd_bgSp) {
        wnd_bgSp->setAnchorPoint({0.5f, 0.5f});
        wnd_bgSp->setPosition(screen.width / 2, screen.height / 2);
        // Stretches the background to the full screen height and keeps its own width.
        wnd_bgSp->setContentSize({wnd_bgSp->getContentSize().width, screen.height});
    }
    if (toptitleNode) toptitleNode->setPosition(screen.width / 2, screen.height);
    addChild(bg_csb, 0);
}

// The content layout is animated when there is one, so the frame and dim layer stay still;
// otherwise the whole window moves.
engine::Node& BaseWnd::effectTarget() { return csb ? *csb : static_cast<engine::Node&>(*this); }

void BaseWnd::playOpenEffect() {
    engine::Node& target = effectTarget();
    target.setAnchorPoint({0.5f, 0.5f});
    // The small, transparent start state is set before the action runs, so the window does not
    // flash at full size.
    target.setScale(kEffectSmallScale);
    target.setOpacity(0);
    target.runAction(engine::Spawn::create({
        engine::EaseSineIn::create(engine::ScaleTo::create(kEffectSeconds, 1.0f)),
        engine::FadeIn::create(kEffectSeconds),
    }));
}

void BaseWnd::playHideEffect(std::function<void()> callfunc) {
    engine::Node& target = effectTarget();
    target.setAnchorPoint({0.5f, 0.5f});
    // Starts from the full state, even if an opening effect had not finished setting it.
    target.setScale(1.0f);
    target.setOpacity(255);
    auto both = engine::Spawn::create({
        engine::EaseSineIn::create(engine::ScaleTo::create(kEffectSeconds, kEffectSmallScale)),
        engine::FadeOut::create(kEffectSeconds),
    });
    // The callback is sequenced after the joint scale and fade, so it can remove the window
    // without cutting the effect short.
    target.runAction(engine::Sequence::create({both, engine::CallFunc::create([callfunc = std::move(callfunc)] {
                                                   if (callfunc) callfunc();
                                               })}));
}

void BaseWnd::setTitleLb(const std::string& text) {
    if (titleLb) titleLb->setString(text);
}

void BaseWnd::_initCSB(const std::string& filePath) {
    auto layout = engine::ui::LayoutLoader::instance().load(filePath);
    if (!layout) return;  // the loader has logged it
    csb = layout.root;
    addChild(csb, 0);
}

void BaseWnd::_initBlackBG() {
    bg_layer = engine::ColorLayer::create({0, 0, 0, kDimAlpha});
    bg_layer->setAnchorPoint({0, 0});
    bg_layer->setPosition(0, 0);
    addChild(bg_layer, -1);
}

void BaseWnd::_addPreventNode() {
    m_prevnetnode = engine::Node::create();
    m_prevnetnode->setContentSize(engine::Director::instance().getVisibleSize());
    m_prevnetnode->setAnchorPoint({0, 0});
    m_prevnetnode->setPosition(0, 0);
    engine::NodeHandle self = handle();
    // Goes through overrideTouchPrevent so that a derived window can change the reaction; once the
    // window is gone the touch is still answered with true.
    m_prevnetnode->setOwnTouchHandler([self](engine::TouchPhase phase, const engine::Touch&) {
        auto wnd = std::static_pointer_cast<BaseWnd>(self.lock());
        return wnd ? wnd->overrideTouchPrevent(phase) : true;
    });
    m_prevnetnode->setTouchEnabled(true);
    addChild(m_prevnetnode, 0);
}

void BaseWnd::toDestory() {
    // Without this reference, removeFromParent could destroy the object while its own method is
    // still running.
    auto keepAlive = self();  // the parent may hold the last reference
    if (listenner) {
        engine::Director::instance().eventDispatcher().removeListener(listenner.get());
        listenner.reset();
    }
    removeFromParent();
}

void BaseWnd::resetCCBScale() {
    // Restores only scale and position; the anchor and opacity set by the effects stay as they
    // are.
    if (!csb) return;
    csb->setScale(1.0f);
    csb->setPosition(0, 0);
}

std::optional<engine::Rect> BaseWnd::getGuideRect(const std::string&) { return std::nullopt; }

void BaseWnd::addToucher(const engine::NodePtr& toucher) {
    if (!touchers) {
        engine::logWarning("BaseWnd:addToucher: " + wnd_name + " has no list of touch receivers");
        return;
    }
    touchers->push_back(toucher);
}

void BaseWnd::removeToucher(const engine::NodePtr& toucher) {
    if (!touchers) {
        engine::logWarning("BaseWnd:removeToucher: " + wnd_name + " has no list of touch receivers");
        return;
    }
    // Dropping expired handles in the same pass keeps nodes destroyed without a removeToucher call
    // from piling up.
    std::erase_if(*touchers, [&](const engine::NodeHandle& h) { return h.expired() || h.lock() == toucher; });
}

// The title needs the label that `ctor` creates, and `ctor` also clears the name, so this must be
// called after it.
void BaseWnd::setName(const std::string& name) {
    wnd_name = name;
    engine::Node::setName(name);
    // Windows without the frame have no title to fill, and a name may be set before any Global
    // exists.
    if (!m_needBg || !Global::hasCurrent()) return;
    const auto& popwnd = global().popwndMgr;
    if (!popwnd) return;
    if (auto title = popwnd->wndTitle(name)) setTitleLb(*title);
}

void BaseWnd::overrideClose() {
    engine::logInfo("BaseWnd:overrideClose " + wnd_name);
    const auto& popwnd = global().popwndMgr;
    if (!popwnd) return;
    const WndNameList& group = POPWND_DEFINE_NEED_CLEAR_MAINUI_BOTTOM_SELECT_WNDS;
    // Closing one member of this group closes all of it: in a group of A, B and C, closing B hides
    // A and C, then B itself below.
    if (group.contains(wnd_name))
        for (std::size_t i = 0; i < group.count; ++i)
            if (group.names[i] != wnd_name) popwnd->hide(group.names[i]);
    popwnd->hide(wnd_name);
}

bool BaseWnd::overrideTouchPrevent(engine::TouchPhase phase) {
    // Only the end of a touch closes the window, and only for frameless windows on the
    // click-to-close list; the result is true either way.
    if (phase == engine::TouchPhase::Ended && !m_needBg && POPWND_DEFINE_NEED_CLICK_CLOSE_WNDS.contains(wnd_name)) {
        if (const auto& popwnd = global().popwndMgr) popwnd->hide(wnd_name);
    }
    return true;
}

bool BaseWnd::onTouch(engine::TouchPhase, float, float) { return true; }
