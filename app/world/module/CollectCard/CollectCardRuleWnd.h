#pragma once
// The card rules (CARDRULE_WND): seven fixed pages turned by two arrows, on the lobby's lower window
// layer. An open record whose `expirty` is true opens on the last page (the album's expiry date).
#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "app/world/base/BaseWnd.h"
#include "app/world/module/CollectCard/card_ui.h"

class CollectCardRuleWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Card/CardRule.csb";
    static constexpr int CONSTMAXRULESCOUNT = 7;
    struct RulePage {
        int id;
        const char* nodeName;
    };
    static constexpr std::array<RulePage, CONSTMAXRULESCOUNT> m_CardRuleInfo{
        {{1, "Node_vantocard"}, {2, "Node_htr"}, {3, "Node_cardsRarity"}, {4, "Node_haveCollect"},
         {5, "Node_haveCollectTob"}, {6, "Node_makeGift"}, {7, "Node_exporyDate"}}};

    explicit CollectCardRuleWnd(bool expirty);
    void init() override;

    void turnRight();
    void turnLeft();
    // The page shown, 1 to 7.
    int page() const { return index + 1; }

    int index = 0;
    int old_index = 0;
    bool expirty = false;
    card_ui::HelpMenu help;
    engine::NodePtr topBar;

private:
    void _UpdateRuleInfo();
    void setArrow(const char* name, bool on);
};

// What the three card help windows share: the top bar placed without widening, the help menu shown
// and wired (expanding, collapsing, the prizes, rules and history buttons), return and close.
namespace card_ui {
// `self` is the window's own name: its button does nothing, the others open their window, then close it.
void wireHelpWindow(BaseWnd& wnd, const engine::NodePtr& bar, HelpMenu& help, std::string_view self);
// The open record's `expirty`: true only for a JSON true.
bool expirtyArg(const std::vector<std::any>& args);
}  // namespace card_ui
