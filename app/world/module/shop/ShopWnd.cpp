/*
 * Fills the shop window from copies of the catalogue's coin and booster items and keeps one coin
 * row selected. Row numbers start at 1 and are the link between the parts: they key BuyItemTab,
 * are captured by the row listeners, and minus one index ShopCoinsData. A touch on a row goes
 * through selectRow, which stores the number, updates the status text and has onItemClick refresh
 * the ticks; the buy button later reads the stored number. The data has to be loaded and the
 * opening row chosen before the rows are built, because building them ends by ticking the
 * selection.
 */
#include "app/world/module/shop/ShopWnd.h"

#include <algorithm>
#include <array>

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "app/world/module/shop/ShopManager.h"
#include "app/world/module/shop/shop_ui.h"
#include "engine/base/log.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

namespace {

using shop_ui::control;

constexpr const char* kMostPopular = "Most Popular";
constexpr const char* kBestValue = "Best Value";

struct BoosterLook {
    const char* icon;
    const char* title;
    const char* description;
};
// Entry i - 1 dresses booster cell i, whose prices come from items 2i - 2 and 2i - 1 of
// ShopPropData. The order here must therefore follow the order of the item pairs in the catalogue.
constexpr std::array<BoosterLook, ShopWnd::kBoosterCells> kBoosters = {{
    {"game_shop_level.png", "Level Boom",
     "get × 20 your level up bonus when you reach levels ending with ‘0’ and × 2 on all other level up bonuses "
     "for your purchased duration."},
    {"game_shop_exp.png", "Double Exp",
     "the speed of level up will be twice as fast as before for your purchased duration."},
    {"game_shop_trea.png", "Bonus Boom", "Collect Vanto Bonus every 2hrs instead of 4hrs for your purchased duration."},
    {"game_shop_cup.png", "Mega Bonus",
     "Unlock Top Place when you Spin your Lucky Number in the special slot machine for your purchased duration."},
}};

// The window does not own this pointer and fetches it afresh for each use. It can be null, so
// callers test it before reading the tier.
MainUIData* lobbyData() {
    return callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& lobby) { return lobby.m_data(); },
        static_cast<MainUIData*>(nullptr));
}

// The fallback of 1 leaves a package's gold unscaled, as it is a factor in packageCoins.
double betByLevel() {
    return callMgr(
        global().shopMgr, "shopMgr:getBetByLevel", [](ShopManager& shop) { return shop.getBetByLevel(); }, 1.0);
}

std::string statusText(const ShopItem& item) {
    return "Get " + std::to_string(shop_ui::statusPoints(item.cent)) + " Status Points";
}

// Picture nodes come in two unrelated types, each with its own way to change the image. A null
// node or one of another type fails both casts and is left alone, so callers can pass the result
// of a lookup unchecked.
void setFrame(const engine::NodePtr& node, const std::string& frame) {
    if (auto image = std::dynamic_pointer_cast<engine::ui::ImageView>(node))
        image->loadTexture(frame);
    else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node))
        sprite->setSpriteFrame(frame);
}

}  // namespace

// With 1,000 gold, a level bet of 2 and a tier multiplier of 1.5 the result is 3,000; without
// lobby data the tier counts as 1. The sale window draws its amount from this too, so a change
// here shows in both windows.
double ShopWnd::packageCoins(const ShopItem& item) {
    const MainUIData* data = lobbyData();
    return item.gold * betByLevel() * (data ? data->getRewardsStore() : 1.0);
}

int ShopWnd::openingRow(const std::vector<ShopItem>& coins) {
    auto popular = std::find_if(coins.begin(), coins.end(),
                                [](const ShopItem& item) { return item.special_illustration == kMostPopular; });
    // The iterator distance counts from 0 and rows from 1: a match at index 2 gives row 3.
    if (popular != coins.end()) return static_cast<int>(popular - coins.begin()) + 1;
    // The size is also the number of the last row, which _initShopList places at the top of the
    // list. An empty catalogue gives 0, which selectRow and buySelected reject.
    return static_cast<int>(coins.size());
}

void ShopWnd::init() {
    PlayMusic(std::string(CHANGE_UI_SOUND));
    ctor();  // the base set-up: a listener that swallows every touch
    // The sheets enter the frame cache before the layout is loaded and before setFrame asks a
    // sprite to show a frame by its name.
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kTierSheet);
    shop_ui::addDimBackdrop(*this, false);
    shop_ui::loadCentred(*this, kLayout);
    shop_ui::show(control(csb, "Text_status"), true);
    shop_ui::show(control(csb, "Text_hide"), false);

    // Both lists are copies, so row numbers keep their meaning for as long as the window is open.
    callMgr(global().shopMgr, "shopMgr:getShopCoinsData", [this](ShopManager& shop) {
        ShopCoinsData = shop.getShopCoinsData();
        ShopPropData = shop.getShopPropData();
    });
    BuyItemTab.clear();

    const MainUIData* data = lobbyData();
    if (auto vip = control(csb, "Sprite_vip"); vip && data && !data->getCurRewardsPic().empty())
        setFrame(vip, data->getCurRewardsPic());
    shop_ui::setText(csb, "Text_level",
                     "Level " + std::to_string(global().role.lv) + " " + (data ? data->getCurRewardsName() : ""));

    shop_ui::onRelease(control(csb, "Button_buyCoins"), [this] { buySelected(); });
    shop_ui::onRelease(control(csb, "Button_coins"), [this] { _onTabClick(1); });
    shop_ui::onRelease(control(csb, "Button_boosters"), [this] { _onTabClick(2); });
    shop_ui::onRelease(control(csb, "Button_close"), [this] { onCloseWnd(); });

    // The selection is set before the rows exist so that the build ticks the right box. selectRow
    // afterwards adds the status text, which the build does not write.
    curSelectBuyItem = openingRow(ShopCoinsData);
    _initShopList();
    if (curSelectBuyItem > 0) selectRow(curSelectBuyItem);
    _onTabClick(1);
    initBoosters();
    // The tab call above dims this button but leaves it visible, so it has to be hidden
    // separately.
    shop_ui::show(control(csb, "Button_boosters"), false);
    shop_ui::show(control(csb, "Node_boosters"), false);
}

// ---- coin rows ----

void ShopWnd::_initShopList() {
    auto list = control<engine::ui::ScrollView>(csb, "ScrollView_coinList");
    if (!list) {
        engine::logWarning("this scrollview is null ");
        return;
    }
    // The list holds its own reference to each row, so clearing the map alone would leave the old
    // rows on screen under the new ones.
    for (auto& [row, node] : BuyItemTab) node->removeFromParent();
    BuyItemTab.clear();
    const engine::Size size = list->getContentSize();
    // Undoes the enlargement of an earlier build; the size grows again below only if the new rows
    // need it.
    list->setInnerContainerSize(size);
    float rowHeight = 0;
    const int rows = static_cast<int>(ShopCoinsData.size());
    for (int i = 1; i <= rows; ++i) {
        engine::NodePtr row = makeCoinRow(i);
        // The place of a row follows from its number, so one that fails to load leaves a gap and
        // the others keep their positions.
        if (!row) continue;
        rowHeight = row->getContentSize().height;
        row->setPosition(0, static_cast<float>(i - 1) * rowHeight);
        list->addChild(row);
    }
    // Six rows of height 100 in a view of 400 need an inner height of 600, and the last row starts
    // at 500. Jumping to the top then brings the highest-numbered rows into view first. If no row
    // loaded, rowHeight is 0 and nothing is resized.
    if (rows * rowHeight > size.height) {
        list->setInnerContainerSize({size.width, rows * rowHeight});
        list->jumpToTop();
    }
    onItemClick();
}

engine::NodePtr ShopWnd::makeCoinRow(int i) {
    engine::NodePtr row = shop_ui::loadLayout(kItemLayout, "no coin row");
    if (!row) return nullptr;
    row->setTag(i);
    BuyItemTab[i] = row;
    const ShopItem& item = ShopCoinsData[static_cast<std::size_t>(i - 1)];

    const double coins = packageCoins(item);
    // An empty result means that there is no bonus record, which is logged, unlike a record whose
    // percent really is 0.
    std::optional<double> percent = callMgr(
        global().shopMgr, "shopMgr:getPerByItemID",
        [&](ShopManager& shop) { return shop.getPerByItemID(item.goodsid); }, std::optional<double>());
    if (!percent) {
        engine::logWarning("ShopWnd: goods " + std::to_string(item.goodsid) + " has no extra-bonus record; 0% shown");
        percent = 0;
    }
    shop_ui::setText(row, "Text_coins", string_util::numToPlainStr(coins));
    shop_ui::setText(row, "Text_percent", string_util::numToPlainStr(*percent) + "%");
    // The percent is added on top of the base amount: 2,000 coins with 15 percent give 2,000 + 300
    // = 2,300.
    shop_ui::setText(row, "Text_total_coins", string_util::numToPlainStr(coins + *percent / 100 * coins));
    shop_ui::setText(row, "Text_money", "$" + string_util::numToPlainStr(item.cent / 100.0) + "USD");

    const bool popular = item.special_illustration == kMostPopular;
    // Both badge texts share the highlighted background and differ only in the icon set below; any
    // other text gives the plain look.
    const bool badged = popular || item.special_illustration == kBestValue;
    setFrame(control(row, "Image_bg_left"), badged ? "game_shop_list_left.png" : "game_shop_list_left2.png");
    shop_ui::show(control(row, "Image_bg_right"), badged);
    shop_ui::show(control(row, "Image_bg_right2"), !badged);
    auto badge = control(row, "Button_bestValue");
    shop_ui::show(badge, badged);
    if (badged)
        setFrame(control(badge, "Sprite_icon"), popular ? "game_shop_mostpopular.png" : "game_shop_bestvalue.png");

    // The event type is ignored on purpose of the single selection: onItemClick sets each box
    // anew, so tapping the ticked box cannot leave the list without a tick.
    if (auto box = control<engine::ui::CheckBox>(row, "CheckBox_ok"))
        box->addEventListener([this, i](engine::ui::CheckBox&, engine::ui::CheckBoxEventType) { selectRow(i); });
    shop_ui::onRelease(control(row, "Image_bg_left"), [this, i] { selectRow(i); });
    return row;
}

void ShopWnd::selectRow(int row) {
    // Checked against the data and not against BuyItemTab, so a package can be selected even when
    // its row failed to load.
    if (row < 1 || row > static_cast<int>(ShopCoinsData.size())) return;
    curSelectBuyItem = row;
    shop_ui::setText(csb, "Text_status", statusText(ShopCoinsData[static_cast<std::size_t>(row - 1)]));
    onItemClick();
}

void ShopWnd::onItemClick() {
    for (auto& [row, node] : BuyItemTab)
        if (auto box = control<engine::ui::CheckBox>(node, "CheckBox_ok")) box->setSelected(row == curSelectBuyItem);
}

void ShopWnd::buySelected() {
    // Reached with 0 when the catalogue has no coin items; the check also keeps the index below
    // within the vector.
    if (curSelectBuyItem < 1 || curSelectBuyItem > static_cast<int>(ShopCoinsData.size())) {
        engine::logWarning("ShopWnd: no coin package is selected; nothing is bought");
        return;
    }
    shop_ui::buyForStatusPoints(ShopCoinsData[static_cast<std::size_t>(curSelectBuyItem - 1)]);
}

// ---- boosters ----

void ShopWnd::initBoosters() {
    auto list = control<engine::ui::ScrollView>(csb, "ScrollView_con");
    if (!list) {
        engine::logWarning("this ScrollView_con is null ");
        return;
    }
    list->setInnerContainerSize(list->getContentSize());
    bool widened = false;
    for (int i = 1; i <= kBoosterCells; ++i) {
        const std::size_t first = static_cast<std::size_t>(2 * i - 2);
        // Cell 4 uses indexes 6 and 7, so eight items fill all four cells, while seven fill three
        // and the last item is not shown.
        if (first + 1 >= ShopPropData.size()) continue;  // a cell needs both its items
        engine::NodePtr cell = makeBoosterCell(i, ShopPropData[first], ShopPropData[first + 1]);
        if (!cell) continue;
        const float width = cell->getContentSize().width;
        cell->setPosition(static_cast<float>(i - 1) * (width + kBoosterGap), 0);
        list->addChild(cell);
        // Four cells of width 200 need 4 × 200 + 3 × 20 = 860. The width is worked out from the
        // first cell that loads, and the flag keeps later cells from setting it again.
        const float needed = kBoosterCells * width + (kBoosterCells - 1) * kBoosterGap;
        if (!widened && list->getContentSize().width < needed)
            list->setInnerContainerSize({needed, list->getContentSize().height});
        widened = true;
    }
}

engine::NodePtr ShopWnd::makeBoosterCell(int i, const ShopItem& first, const ShopItem& second) {
    engine::NodePtr cell = shop_ui::loadLayout(kBoosterLayout, "no booster cell");
    if (!cell) return nullptr;
    cell->setTag(i);
    boosterCells[i] = cell;
    const BoosterLook& look = kBoosters[static_cast<std::size_t>(i - 1)];
    shop_ui::setText(cell, "Text_con", look.description);
    setFrame(control(cell, "Image_icon"), look.icon);
    shop_ui::setText(cell, "Text_title", look.title);

    const std::pair<const char*, const ShopItem*> buttons[] = {{"Button_item1", &first}, {"Button_item2", &second}};
    for (const auto& [name, item] : buttons) {
        auto button = control(cell, name);
        shop_ui::setText(button, "Text_item", string_util::numToPlainStr(item->time) + "Days");
        shop_ui::setText(button, "Text_price", "$" + string_util::numToPlainStr(item->cent / 100.0));
        if (button) button->setTag(item->goodsid);
        // The item is captured by value because the listener runs long after the reference
        // parameters of this method are gone.
        shop_ui::onRelease(button, [bought = *item] { shop_ui::buyForStatusPoints(bought); });
    }
    // The cell owns the controls these functions live on: they hold it weakly.
    std::weak_ptr<engine::Node> buyPanel = control(cell, "Node_buy"), description = control(cell, "Node_con");
    // Exactly one of the two panels is visible after each flip: the description after Image_why,
    // the buy buttons after Button_back.
    auto flip = [buyPanel, description](bool describe) {
        shop_ui::show(buyPanel.lock(), !describe);
        shop_ui::show(description.lock(), describe);
    };
    shop_ui::onRelease(control(cell, "Image_why"), [flip] { flip(true); });
    shop_ui::onRelease(control(cell, "Button_back"), [flip] { flip(false); });
    return cell;
}

// ---- tabs and closing ----

void ShopWnd::_onTabClick(int pos) {
    // One flag drives both tabs, so each pair of controls is always switched in opposite
    // directions and the two pages cannot show together.
    const bool coins = pos == 1;
    shop_ui::show(control(csb, "Text_status"), coins);
    shop_ui::show(control(csb, "Text_hide"), !coins);
    if (auto tab = control<engine::ui::Widget>(csb, "Button_coins")) tab->setBright(coins);
    if (auto tab = control<engine::ui::Widget>(csb, "Button_boosters")) tab->setBright(!coins);
    shop_ui::show(control(csb, "Node_coins"), coins);
    shop_ui::show(control(csb, "Node_boosters"), !coins);
}

void ShopWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::SHOP_WND); });
}
