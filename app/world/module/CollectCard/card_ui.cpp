/*
 * Places the shared layouts, fills their controls and runs the help menu for the card windows. A
 * window loads its bar, then passes it with its own HelpMenu to wireAlbumMenu, which connects the
 * buttons and has attach record the positions that later slides move between. Controls are looked
 * up by name, and the setters here pass over a node that is missing or of another type.
 */
#include "app/world/module/CollectCard/card_ui.h"

#include "app/Global.h"
#include "app/world/base/BaseWnd.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace card_ui {

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

void setText(const engine::NodePtr& root, std::string_view name, const std::string& text) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setString(text);
}

void useCardFont(const engine::NodePtr& root, std::string_view name) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setFontName(kFont);
}

void showFrame(const engine::NodePtr& node, const std::string& frame) {
    auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node);
    if (!image) return;
    image->setVisible(true);
    if (!frame.empty()) image->loadTexture(frame);
}

engine::NodePtr loadCentred(BaseWnd& wnd, const std::string& layout, int z) {
    auto loaded = engine::ui::LayoutLoader::instance().load(layout);
    if (!loaded) {
        engine::logError("cards: the layout " + layout + " is missing; the window goes without it");
        return nullptr;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    const engine::Size size = loaded.root->getContentSize();
    // With the anchor at the lower left corner, the position is half the space left over: a layout
    // 960 wide on a 1280 screen sits at x 160. One larger than the screen gets a negative position
    // and overhangs equally on both sides.
    loaded.root->setAnchorPoint({0, 0});
    loaded.root->setPosition(screen.width / 2 - size.width / 2, screen.height / 2 - size.height / 2);
    wnd.addChild(loaded.root, z);
    return loaded.root;
}

engine::NodePtr loadTopBar(BaseWnd& wnd, bool align) {
    auto loaded = engine::ui::LayoutLoader::instance().load(kTopBar);
    if (!loaded) {
        engine::logError(std::string("cards: the layout ") + kTopBar + " is missing; the window has no top bar");
        return nullptr;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    loaded.root->setAnchorPoint({0, 0});
    // The height comes off because the anchor is at the bottom: on a screen 1000 high, a bar of
    // 120 sits at 810 with its top at 930.
    loaded.root->setPosition(0, kTopBarEdge * screen.height - loaded.root->getContentSize().height);
    wnd.addChild(loaded.root, 2);
    if (align && global().uiManager) global().uiManager->alignCardUI(loaded.root.get());
    return loaded.root;
}

void openWnd(std::string_view name, std::vector<std::any> args) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}
void hideWnd(std::string_view name) {
    callMgr(global().popwndMgr, "popwndMgr:hide", [&](PopWindowManager& w) { w.hide(name); });
}

void wireAlbumMenu(const engine::NodePtr& bar, HelpMenu& help, std::string_view self) {
    for (const char* name : {"Button_Prize", "Button_learnMore", "Button_down"})
        onRelease(control(bar, name), [] { openWnd(WND_NAME::UNOPENED_WND); });
    const std::pair<const char*, std::string_view> helpers[] = {{"Button_Prize1", WND_NAME::CARDPRIZES_WND},
                                                                {"Button_rules", WND_NAME::CARDRULE_WND},
                                                                {"Button_histoyr", WND_NAME::CARDHISTORY_WND}};
    // An own copy, since the handlers run later, when the text behind the `self` view may be gone.
    const std::string me(self);
    for (const auto& [button, wnd] : helpers)
        onRelease(control(bar, button), [wnd, me] {
            openWnd(wnd);
            hideWnd(me);
        });
    // Keeps a reference, so `help` has to live as long as the bar's buttons can be pressed.
    onRelease(control(bar, "Button_up"), [&help] { help.moveUp(); });
    help.attach(bar);
    show(help.second, false);
}

// Takes the second panel's present position as its upper resting place, so it must run while no
// slide has moved it. With y 500 and a scaled height of 200, posFi lies at y 350 and posSe at y
// 300.
void HelpMenu::attach(const engine::NodePtr& bar) {
    first = control(bar, "Image_help");
    second = control(bar, "Image_help1");
    if (!second) return;
    posOr = second->getPosition();
    const float height = second->getContentSize().height * second->getScaleY();
    posFi = {posOr.x, posOr.y - height * 3 / 4};
    posSe = {posOr.x, posOr.y - height};
}

void HelpMenu::moveDown() { slide(posSe, false); }
void HelpMenu::moveUp() { slide(posOr, true); }

// Both directions pass through posFi, where the first panel is switched, so a full slide is two
// moves. With the numbers given at attach, moveDown runs 500, 350, 300 and moveUp runs 300, 350,
// 500.
void HelpMenu::slide(engine::Vec2 to, bool showFirst) {
    if (!second) return;
    engine::NodePtr panel = second, other = first;
    // Stopping a running slide also drops its last step, which turns touch back on; the new
    // sequence carries its own. The moves have absolute targets, so a start from midway still ends
    // in the right place.
    panel->stopAllActions();
    panel->setTouchEnabled(false);
    panel->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kMoveSeconds, posFi), engine::CallFunc::create([other, showFirst] {
             if (!other) return;
             other->setVisible(showFirst);
             other->setTouchEnabled(showFirst);
         }),
         engine::MoveTo::create(kMoveSeconds, to),
         engine::CallFunc::create([weak = std::weak_ptr<engine::Node>(panel)] {
             // Held weakly because the action runs on this very panel, and a strong pointer inside
             // it would keep the panel alive.
             if (auto p = weak.lock()) p->setTouchEnabled(true);
         })}));
}

}  // namespace card_ui
