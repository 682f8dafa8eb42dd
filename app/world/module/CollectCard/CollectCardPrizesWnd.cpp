/*
 * Builds a two-tab prize window from a loaded layout and a constant table. init loads the top bar
 * and the layout first, because the tabs, buttons and list are looked up in them by name, then
 * binds the buttons and fills the scroll list once. selectTab only switches visibility, brightness
 * and touch, so changing tabs doesn't rebuild the rows. _initOnePrizes makes each row, and
 * _initPrizesList stacks it in the list and keeps it in rows.
 */
#include "app/world/module/CollectCard/CollectCardPrizesWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CollectCardRuleWnd.h"
#include "engine/base/log.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

void CollectCardPrizesWnd::init() {
    ctor();
    topBar = card_ui::loadTopBar(*this, false);
    csb = card_ui::loadCentred(*this, kLayout, 1);
    card_ui::wireHelpWindow(*this, topBar, help, WND_NAME::CARDPRIZES_WND);
    selectTab(true);
    if (csb && global().uiManager) {
        global().uiManager->createBgForCard(*csb, *this, "cardTheCom_homebg.png", 0);
        if (auto big = card_ui::control(csb, "Node_rewards")) global().uiManager->showNum(kAlbumPrize, *big, 0, 0, 0.7f);
        if (auto small = card_ui::control(csb, "Node_rewardsOrder"))
            global().uiManager->showNum(kAlbumPrize, *small, 0, 0, 0.3f);
    }
    using card_ui::hideWnd;
    using card_ui::openWnd;
    card_ui::onRelease(card_ui::control(csb, "Button_albumprize"), [this] { selectTab(true); });
    card_ui::onRelease(card_ui::control(csb, "Button_setprize"), [this] { selectTab(false); });
    // Passes the record that expirtyArg reads as true, so the rules are asked for at their last
    // page instead of the first.
    card_ui::onRelease(card_ui::control(csb, "Help"), [] {
        openWnd(WND_NAME::CARDRULE_WND, {nlohmann::json{{"expirty", true}}});
        hideWnd(WND_NAME::CARDPRIZES_WND);
    });
    // Bound after wireHelpWindow, which gives these two buttons handlers of its own: here return
    // asks popwndMgr for the last window instead of opening CARD_WND, and close leaves CARD_WND
    // alone.
    card_ui::onRelease(card_ui::control(topBar, "Button_return"), [] {
        hideWnd(WND_NAME::CARDPRIZES_WND);
        callMgr(global().popwndMgr, "popwndMgr:openLastWnd", [](PopWindowManager& w) { w.openLastWnd(); });
    });
    card_ui::onRelease(card_ui::control(topBar, "Button_close"), [] { hideWnd(WND_NAME::CARDPRIZES_WND); });
    selectTab(true);  // binding made the album tab's button touchable again
    _initPrizesList();
}

// The shown tab's own button is dimmed and untouchable, while the other stays live. With true,
// Button_setprize, Image_apBgSelect, Image_spbg and Node_album are on, and their counterparts are
// off.
void CollectCardPrizesWnd::selectTab(bool albumPrize) {
    for (const auto& [name, selectable] : {std::pair{"Button_albumprize", !albumPrize}, {"Button_setprize", albumPrize}})
        if (auto button = card_ui::control<engine::ui::Widget>(csb, name)) {
            button->setTouchEnabled(selectable);
            button->setBright(selectable);
        }
    card_ui::show(card_ui::control(csb, "Image_apBg"), !albumPrize);
    card_ui::show(card_ui::control(csb, "Image_apBgSelect"), albumPrize);
    card_ui::show(card_ui::control(csb, "Image_spbg"), albumPrize);
    card_ui::show(card_ui::control(csb, "Image_spbgSelect"), !albumPrize);
    card_ui::show(card_ui::control(csb, "Node_album"), albumPrize);
    card_ui::show(card_ui::control(csb, "Node_setPrizes"), !albumPrize);
}

void CollectCardPrizesWnd::_initPrizesList() {
    list = card_ui::control<engine::ui::ScrollView>(csb, "setPrizesList");
    if (!list) {
        engine::logError("cards: the prizes layout has no setPrizesList; no set prizes are shown");
        return;
    }
    const engine::Size view = list->getContentSize();
    // Starts at the view's size, and grows below only if the rows need more height.
    list->setInnerContainerSize(view);
    float total = 0;
    const std::size_t n = m_PListInfo.size();
    for (std::size_t i = 1; i <= n; ++i) {
        auto row = _initOnePrizes(m_PListInfo[i - 1], view.width);
        const float h = row->getContentSize().height;
        if (i == 1) {
            // The first row's height stands for all rows, so the icons must be equally tall. With
            // six rows of height 100, total is 600 + 50 = 650.
            total = static_cast<float>(n) * h + static_cast<float>(n - 1) * kRowGap;
            if (total > view.height) list->setInnerContainerSize({view.width, total});
        }
        // y counts upward from the container's bottom, so the first row gets the highest place:
        // with that total of 650, row 1 sits at 550 and row 6 at 0.
        row->setPosition(0, total - (static_cast<float>(i) * h + static_cast<float>(i - 1) * kRowGap));
        list->getInnerContainer().addChild(row);
        rows.push_back(row);
    }
    list->jumpToTop();
}

engine::NodePtr CollectCardPrizesWnd::_initOnePrizes(const PrizeRow& prize, float width) {
    auto icon = engine::Sprite::createWithSpriteFrameName(prize.icon);
    auto row = engine::Node::create<engine::Node>();
    // Half the icon's height, matching the 0.5 scale set on the icon below; change both together
    // or the rows overlap or drift apart.
    row->setContentSize({width, icon->getContentSize().height / 2});
    auto amount = [&](const char* frame, long long value, float x, const char* name) {
        auto bg = engine::NineSliceSprite::createWithSpriteFrameName(frame);
        bg->setPreferredSize({kPrizeWidth, kPrizeHeight});
        bg->setAnchorPoint({0, 0});
        bg->setPosition(x, 0);
        auto label = engine::Node::create<engine::ui::Text>();
        label->setFontName(card_ui::kFont);
        label->setFontSize(40);
        label->setString(std::to_string(value));
        label->setName(name);
        label->setPosition(kPrizeWidth / 2, kPrizeHeight / 2);
        bg->addChild(label);
        row->addChild(bg);
    };
    amount("cardTheCom_prizeprobgbluel.png", prize.norRewards, 0, "Text_nor");
    // Flush with the row's right edge: a width of 1700 puts it at x = 920. Below 1560, twice
    // kPrizeWidth, the two amounts would overlap.
    amount("cardTheCom_prizeProcessBgRedd.png", prize.maxRewards, width - kPrizeWidth, "Text_max");
    icon->setAnchorPoint({0, 0});
    icon->setScale(0.5f);
    icon->setPosition(10, 0);
    icon->setName("icon");
    row->addChild(icon, 1);
    return row;
}
