/*
 * Fills a scroll list with one row for each entry of m_HistoryListInfo. init loads the layouts,
 * _initHistoryList sizes the scroll area and places the rows, and _initOneHistory builds them.
 * Just the number of entries counts: the row builder is given the date alone, and the other two
 * texts are fixed.
 */
#include "app/world/module/CollectCard/CollectCardHistoryWnd.h"

#include <cstdio>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/UIManager.h"
#include "app/world/module/CollectCard/CollectCardRuleWnd.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"

// The clock counts milliseconds and localFields is given seconds, hence the division. Month and
// day are padded with zeros, so March is written 03 and the text is eight characters long for a
// four-digit year.
std::string CollectCardHistoryWnd::today() {
    const engine::CalendarFields f = engine::clock().localFields(engine::clock().nowMillis() / 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", f.year, f.month, f.day);
    return text;
}

void CollectCardHistoryWnd::init() {
    topBar = card_ui::loadTopBar(*this, false);
    csb = card_ui::loadCentred(*this, kLayout, 1);
    if (csb && global().uiManager) global().uiManager->createBgForCard(*csb, *this, "cardTheCom_homebg.png", 0);
    card_ui::wireHelpWindow(*this, topBar, help, WND_NAME::CARDHISTORY_WND);
    card_ui::show(card_ui::control(topBar, "Button_close"), false);
    _initHistoryList();
    // Taps the rows and the bars do not take stop here, so they never reach the lobby's list beneath.
    addTouchEvent();
}

void CollectCardHistoryWnd::_initHistoryList() {
    list = card_ui::control<engine::ui::ScrollView>(csb, "ScrollView_HistoryList");
    if (!list) {
        engine::logError("cards: the history layout has no ScrollView_HistoryList; no rows are shown");
        return;
    }
    const engine::Size view = list->getContentSize();
    // The scroll area starts at the size of the view and grows only if the rows need more height.
    list->setInnerContainerSize(view);
    const std::size_t n = m_HistoryListInfo.size();
    // Nine rows need 9 * 200 + 8 * 10 = 1880. As n is unsigned, n - 1 would wrap to a huge number
    // for an empty list, so that case is split off.
    const float total = static_cast<float>(n) * kRowHeight + static_cast<float>(n > 0 ? n - 1 : 0) * kRowGap;
    if (total > view.height) list->setInnerContainerSize({view.width, total});
    // Read once before the loop, so the rows agree even if midnight passes while they are built.
    const std::string date = today();
    for (std::size_t i = 1; i <= n; ++i) {
        auto row = _initOneHistory(date);
        // Positions count up from the bottom. With nine rows the first sits at 1880 - 200 = 1680
        // and the last at 1880 - 1800 - 80 = 0.
        row->setPosition(0, total - (static_cast<float>(i) * kRowHeight + static_cast<float>(i - 1) * kRowGap));
        list->getInnerContainer().addChild(row);
        rows.push_back(row);
    }
    list->jumpToTop();
}

engine::NodePtr CollectCardHistoryWnd::_initOneHistory(const std::string& date) {
    const float width = list->getContentSize().width;
    auto row = engine::Node::create<engine::Node>();
    row->setContentSize({width, kRowHeight});
    auto bg = engine::NineSliceSprite::createWithSpriteFrameName("cardTheCom_ComBg.png");
    bg->setPreferredSize({kRowWidth, kRowHeight});
    bg->setAnchorPoint({0.5f, 0});
    bg->setPosition(width / 2, 0);
    row->addChild(bg);
    // Without the card layout the row still appears, with its background and texts.
    if (auto card = engine::ui::LayoutLoader::instance().load(kCard)) {
        card.root->setAnchorPoint({0, 0.5f});
        card.root->setScale(0.35f);
        card.root->setPosition(50, kRowHeight / 2);
        bg->addChild(card.root);
    }
    // The position is worked out after font, size and text are set, because it depends on the
    // label's width. The date label gets a fixed name, so it can be found whatever the day.
    auto label = [&](const std::string& text, auto centreFor) {
        auto t = engine::Node::create<engine::ui::Text>();
        t->setFontName(card_ui::kFont);
        t->setFontSize(40);
        t->setString(text);
        t->setName(text == date ? "Text_date" : "Text_" + text);
        t->setPosition(centreFor(t->getContentSize().width), kRowHeight / 2);
        bg->addChild(t);
    };
    label("Sun Hat", [](float w) { return 0.09f * kRowWidth + w; });
    label("Random Spin", [](float w) { return kRowWidth / 3 + w; });
    // Measured from the right edge: a date 200 wide is placed at 1600 - 200 = 1400.
    label(date, [](float w) { return kRowWidth - w; });
    return row;
}
