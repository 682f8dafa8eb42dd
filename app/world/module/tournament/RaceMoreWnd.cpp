/*
 * Builds the details popup from its layout on a dark backdrop, wires the buttons, and fills the
 * prize and machine lists once during init. Switching tabs afterwards only changes visibility,
 * brightness and label pictures, so the lists are not rebuilt. Both ways out, the back button and
 * the live button, end in onCloseWnd, which hides the window by name through the popup manager.
 */
#include "app/world/module/tournament/RaceMoreWnd.h"

#include <algorithm>

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/scenes/SceneParams.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/tournament/race_ui.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/widgets.h"

using race_ui::control;

namespace {

// Places `rows` rows of height h from the top of the list: the content grows when they do not fit.
float rowY(engine::ui::ScrollView& list, int rows, int i, float h) {
    // Rows count from 1 and y falls by one row height per row. With a view height of 600 and rows
    // of 100, ten rows grow the content to 1000 and sit at 900 down to 0; two rows fit and sit at
    // 500 and 400, against the top edge.
    const float V = list.getContentSize().height;
    if (static_cast<float>(rows) * h > V) {
        list.setInnerContainerSize({list.getContentSize().width, static_cast<float>(rows) * h});
        return static_cast<float>(rows - i) * h;
    }
    return V - static_cast<float>(i) * h;
}

}  // namespace

void RaceMoreWnd::init() {
    BaseWnd::init();
    // The sheets are loaded before the tabs and machine icons below look up their frames by name.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(race_ui::kSheet);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/game_theme/game_theme.plist");
    csb = race_ui::loadOnBackdrop(*this, kLayout, 205, {0, 0}, {0, bottom_ - 3});
    for (int i = 1; i <= 3; ++i)
        widget_util::onRelease(control(csb, "Button_tab_" + std::to_string(i)), [this, i] { onTabChanged(i); });
    widget_util::onRelease(control(csb, "Button_live"), [this] { onLive(); });
    widget_util::onRelease(control(csb, "Button_back"), [this] { onCloseWnd(); });
    // tab_ starts at 0, which is no tab, so this call puts contents, buttons and labels into one
    // consistent state before the popup is shown.
    onTabChanged(1);
    addTouchEvent();
    initPrizes();
    initMachines();
}

void RaceMoreWnd::onTabChanged(int tab) {
    // A number outside 1 to 3 keeps the current tab, so at least one content node stays chosen.
    if (tab < 1 || tab > 3) return;
    tab_ = tab;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        race_ui::show(control(csb, "Node_tab_" + n), i == tab);
        if (auto button = control<engine::ui::Button>(csb, "Button_tab_" + n)) button->setBright(i == tab);
        // With tab 2 chosen, label 2 gets race_game_tab2_select.png and label 1 gets
        // race_game_tab1.png.
        if (auto label = control<engine::Sprite>(csb, "Sprite_tab_" + n))
            label->setSpriteFrame("race_game_tab" + n + (i == tab ? "_select.png" : ".png"));
    }
}

void RaceMoreWnd::initPrizes() {
    auto list = control<engine::ui::ScrollView>(control(csb, "Node_tab_1"), "ScrollView_prize");
    if (!list) return;
    for (int i = 1; i <= kPrizeRows; ++i) {
        auto row = race_ui::loadLayout(kRankLayout);
        // The remaining rows would load the same layout, so one failure ends the loop.
        if (!row) return;
        row->setTag(i);
        race_ui::setText(row, "Text_rank", std::to_string(i));
        row->setPosition(0, rowY(*list, kPrizeRows, i, row->getContentSize().height));
        list->getInnerContainer().addChild(row);
    }
}

void RaceMoreWnd::initMachines() {
    auto list = control<engine::ui::ScrollView>(control(csb, "Node_tab_3"), "ScrollView_theme");
    if (!list) return;
    constexpr int kRows = kMachineCells / 2;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= 2; ++c) {
            auto cell = race_ui::loadLayout(kThemeLayout);
            if (!cell) return;
            // Numbers the cells row by row, so row 2, column 1 is icon 3. The number is both the
            // cell's tag and part of its frame name. The second column starts 20 past the first
            // cell's width.
            const int icon = (r - 1) * 2 + c;
            cell->setTag(icon);
            if (auto picture = control<engine::Sprite>(cell, "Sprite_theme"))
                picture->setSpriteFrame("gameList_theme_" + std::to_string(icon) + ".png");
            const engine::Size size = cell->getContentSize();
            cell->setPosition(static_cast<float>(c - 1) * (size.width + 20), rowY(*list, kRows, r, size.height));
            list->getInnerContainer().addChild(cell);
        }
    }
}

void RaceMoreWnd::onLive() {
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::GAME_WND);
    params.enterTournament = true;
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& scenes) { scenes.enterLoadingScene(std::move(params)); });
    onCloseWnd();
}

void RaceMoreWnd::onCloseWnd() {
    // The flag is set before the hide, so a second release or a call made during the hide does
    // nothing.
    if (closing_) return;
    closing_ = true;
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::RACEMOREWND); });
}
