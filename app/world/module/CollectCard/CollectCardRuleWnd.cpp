/*
 * Wires the top bar shared by the card help windows and runs the paged rules window. The window
 * keeps two indexes from 0: index is the page to show and old_index the one being left. init and
 * the two turn functions set them, then _UpdateRuleInfo swaps the page nodes. Each arrow is
 * switched only on reaching or leaving an end, so the arrows must already be right before a turn.
 */
#include "app/world/module/CollectCard/CollectCardRuleWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"

namespace card_ui {

void wireHelpWindow(BaseWnd&, const engine::NodePtr& bar, HelpMenu& help, std::string_view self) {
    // Copied into a string because the handlers run after this call, when the view's characters
    // may be gone. help is captured by reference instead, so it must live as long as the buttons
    // can fire.
    const std::string me(self);
    onRelease(control(bar, "Button_return"), [me] {
        openWnd(WND_NAME::CARD_WND);
        hideWnd(me);
    });
    onRelease(control(bar, "Button_close"), [me] {
        hideWnd(WND_NAME::CARD_WND);
        hideWnd(me);
    });
    onRelease(control(bar, "Button_why"), [] {});
    const std::pair<const char*, std::string_view> targets[] = {{"Button_Prize", WND_NAME::CARDPRIZES_WND},
                                                                {"Button_Prize1", WND_NAME::CARDPRIZES_WND},
                                                                {"Button_rules", WND_NAME::CARDRULE_WND},
                                                                {"Button_histoyr", WND_NAME::CARDHISTORY_WND}};
    for (const auto& [button, target] : targets) {
        const std::string to(target);
        if (to == me) {
            onRelease(control(bar, button), [] {});
            continue;
        }
        // The empty record has no expirty, so expirtyArg gives false and the rules are asked for
        // at page 1.
        onRelease(control(bar, button), [me, to] {
            openWnd(to, {nlohmann::json::object()});
            hideWnd(me);
        });
    }
    for (const char* expand : {"Button_learnMore", "Button_down"})
        onRelease(control(bar, expand), [&help] { help.moveDown(); });
    onRelease(control(bar, "Button_up"), [&help] { help.moveUp(); });
    help.attach(bar);
    show(help.second, true);
}

// The pointer form of any_cast yields null for another type instead of throwing, and is_object
// guards value, which throws on anything else. A missing key, 1 or "true" all give false.
bool expirtyArg(const std::vector<std::any>& args) {
    if (args.empty()) return false;
    const auto* record = std::any_cast<nlohmann::json>(&args[0]);
    return record && record->is_object() && record->value("expirty", nlohmann::json()) == nlohmann::json(true);
}

}  // namespace card_ui

CollectCardRuleWnd::CollectCardRuleWnd(bool expirtyOption) : expirty(expirtyOption) {}

void CollectCardRuleWnd::init() {
    ctor();
    topBar = card_ui::loadTopBar(*this, false);
    csb = card_ui::loadCentred(*this, kLayout, 1);
    if (csb && global().uiManager) global().uiManager->createBgForCard(*csb, *this, "cardTheCom_homebg.png", 0);
    card_ui::wireHelpWindow(*this, topBar, help, WND_NAME::CARDRULE_WND);
    card_ui::onRelease(card_ui::control(csb, "Button_LeftArrow"), [this] { turnLeft(); });
    card_ui::onRelease(card_ui::control(csb, "Button_RightArrow"), [this] { turnRight(); });
    setArrow("Button_LeftArrow", false);
    setArrow("Button_RightArrow", true);
    index = old_index = 0;
    // Starts at 1 because _UpdateRuleInfo shows page 0 itself.
    for (std::size_t i = 1; i < m_CardRuleInfo.size(); ++i) card_ui::show(card_ui::control(csb, m_CardRuleInfo[i].nodeName), false);
    _UpdateRuleInfo();
    if (expirty) {
        // old_index is still 0, so the next update hides the first page and shows index 6.
        index = CONSTMAXRULESCOUNT - 1;
        setArrow("Button_RightArrow", false);
        setArrow("Button_LeftArrow", true);
        _UpdateRuleInfo();
    }
}

void CollectCardRuleWnd::setArrow(const char* name, bool on) {
    if (auto arrow = card_ui::control(csb, name)) {
        arrow->setVisible(on);
        arrow->setTouchEnabled(on);
    }
}

// Hides before it shows: when both indexes are equal, as on the first call or a turn past an end,
// the page stays visible.
void CollectCardRuleWnd::_UpdateRuleInfo() {
    card_ui::show(card_ui::control(csb, m_CardRuleInfo[static_cast<std::size_t>(old_index)].nodeName), false);
    card_ui::show(card_ui::control(csb, m_CardRuleInfo[static_cast<std::size_t>(index)].nodeName), true);
}

// Going from 0 to 1 turns the left arrow on, and from 5 to 6 the right one off. The else relies on
// more than two pages; with two, index 1 would also be the last and the left arrow would stay off.
void CollectCardRuleWnd::turnRight() {
    old_index = index;
    index = std::min(CONSTMAXRULESCOUNT - 1, index + 1);
    if (index == CONSTMAXRULESCOUNT - 1)
        setArrow("Button_RightArrow", false);
    else if (index == 1)
        setArrow("Button_LeftArrow", true);
    _UpdateRuleInfo();
}

// Mirrors turnRight: going from 6 to 5 brings the right arrow back, also after opening on the last
// page, and reaching 0 removes the left one.
void CollectCardRuleWnd::turnLeft() {
    old_index = index;
    index = std::max(0, index - 1);
    if (index == 0)
        setArrow("Button_LeftArrow", false);
    else if (index == CONSTMAXRULESCOUNT - 2)
        setArrow("Button_RightArrow", true);
    _UpdateRuleInfo();
}
