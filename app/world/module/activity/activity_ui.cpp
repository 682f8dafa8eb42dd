/*
 * Helpers that put a bonus window on screen, set its buttons, look up the player's tier and share
 * text, and add a prize to the player's coins. They keep no state of their own: lobby data and
 * role are reached through global() at each call. Failures come back as null, nothing, an empty
 * string or false, so a caller has to test the result.
 */
#include "app/world/module/activity/activity_ui.h"

#include "app/Global.h"
#include "app/define/userdata_define.h"
#include "app/utils/int64.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/base/BaseWnd.h"
#include "app/world/module/activity/bonus_rules.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/widgets.h"

namespace activity_ui {

engine::NodePtr loadCentred(BaseWnd& wnd, const char* layout, std::uint8_t alpha) {
    auto black = engine::ColorLayer::create({0, 0, 0, alpha});
    black->setAnchorPoint({0, 0});
    black->setPosition(0, 0);
    // Depth -1 keeps the black layer behind the layout. It is added before the layout is loaded,
    // so it stays on the window even when null is returned.
    wnd.addChild(black, -1);
    auto loaded = engine::ui::LayoutLoader::instance().load(layout);
    if (!loaded) {
        engine::logError(std::string("activity: the layout ") + layout + " is missing");
        return nullptr;
    }
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    loaded.root->setAnchorPoint({0.5f, 0.5f});
    loaded.root->setPosition(screen.width / 2, screen.height / 2);
    wnd.addChild(loaded.root);
    return loaded.root;
}

void setUsable(const std::shared_ptr<engine::ui::Button>& button, bool touchable, bool bright) {
    if (!button) return;
    button->setTouchEnabled(touchable);
    button->setBright(bright);
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

bool strictlyInside(const engine::Rect& box, engine::Vec2 at) {
    return at.x > box.minX() && at.x < box.maxX() && at.y > box.minY() && at.y < box.maxY();
}

std::optional<RewardsRecord> playerTier(std::string* problem) {
    MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    const int vip = global().role.vip;
    // Tiers count from 1 and rows from 0, so tier 3 reads row 2. Without the vip < 1 test, tier 0
    // would pass the size check and index row -1.
    if (!data || vip < 1 || static_cast<std::size_t>(vip) > data->getRewardsData().size()) {
        *problem = "data/rewards.json has no row for status tier " + std::to_string(vip);
        return std::nullopt;
    }
    return data->getRewardsData()[static_cast<std::size_t>(vip - 1)];
}

std::string shareText(int shareId, const std::string& amount) {
    MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    const ShareRecord* share = data ? data->getShareInfoById(shareId) : nullptr;
    const std::string name = userdata_util::get_str(setting_key::fbusername, "I");
    // The name fills the first placeholder and the amount the second; without lobby data or a
    // record of that id the text is empty.
    return share ? string_util::fillTemplate(share->desc, {name, amount}) : std::string();
}

bool credit(std::int64_t amount, const std::string& who) {
    if (amount < 0 || amount > bonus_rules::kMaxCredit) {
        engine::logError(who + ": a prize of " + std::to_string(amount) + " cannot be credited; nothing is added");
        return false;
    }
    Role& role = global().role;
    // The range check above makes this narrowing lossless; 2^32 would otherwise become 0. Each
    // call adds again, so a prize must be credited once.
    role.gold = int64::i64_add(role.gold, int64::i64(static_cast<std::uint32_t>(amount)));
    engine::logInfo(who + ": credited " + std::to_string(amount) + " coins");
    return true;
}

}  // namespace activity_ui
