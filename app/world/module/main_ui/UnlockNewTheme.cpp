/*
 * Shows a newly unlocked machine for a short stay, with a button that leads to it. init builds the
 * popup and picks a machine by the player's level, showTheme may replace that choice by id, and
 * showChosen puts the picture on the sprite. Time comes in through updateFrame. Both the timeout
 * and the button end in onCloseWnd, which asks the window manager to hide the popup.
 */
#include "app/world/module/main_ui/UnlockNewTheme.h"

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/timeline.h"
#include "engine/ui/widgets.h"

namespace {

// Null without a lobby controller or its data, so callers must test it. The rows belong to the
// controller's table, and lock_theme points into it, so that pointer holds only while the table
// lives and is not rebuilt.
const std::vector<ThemeRecord>* themeTable() {
    MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    return data ? &data->m_ConfigDataInfo : nullptr;
}

// The first opened machine unlocking at the player's level; the table's first row when none does.
const ThemeRecord* unlockedAtLevel(const std::vector<ThemeRecord>& themes, int level) {
    // The level must match exactly: at level 20 a row for 19 is passed over, and so is a row for
    // 20 whose opening is not 1.
    for (const ThemeRecord& record : themes)
        if (record.unlock_lv == level && record.opening == 1) return &record;
    return themes.empty() ? nullptr : &themes.front();
}

}  // namespace

void UnlockNewTheme::init() {
    UnlockPopup::init();
    PlayMusic(std::string(UNLOCK_SOUND));
    // Loaded before showChosen, which looks the machine's picture up by name in this cache.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    bg_layer = engine::ColorLayer::create({0, 0, 0, kDim}, screen.width, screen.height);
    bg_layer->setTouchBlocking(true);
    addChild(bg_layer);
    if (auto layout = engine::ui::LayoutLoader::instance().load(kLayout)) {
        csb = layout.root;
        csb->setAnchorPoint({0.5f, 0.5f});
        csb->setPosition(screen.width / 2, screen.height / 2);
        addChild(csb);
        if (auto light = engine::ui::LayoutLoader::instance().load(kLightLayout)) {
            if (auto holder = csb->findChildRecursive("Node_bg")) holder->addChild(light.root);
            if (light.timeline) light.timeline->play("turn", true);
        }
        Button_playnow = std::dynamic_pointer_cast<engine::ui::Button>(csb->findChildRecursive("Button_playnow"));
    } else {
        // csb and Button_playnow stay null, which the steps below allow for; the dim layer still
        // shows and updateFrame still ends the popup.
        engine::logError("UnlockNewTheme: the layout " + std::string(kLayout) + " is missing");
    }
    addTouchEvent();
    start_time = 0;
    if (const auto* themes = themeTable()) lock_theme = unlockedAtLevel(*themes, global().role.getlv());
    showChosen();
    if (Button_playnow) {
        Button_playnow->setTouchEnabled(true);
        Button_playnow->setPressedActionEnabled(true);
        // The popup holds the button, so a strong pointer in the button's listener would form a
        // cycle and neither would be freed.
        std::weak_ptr<UnlockNewTheme> self = std::static_pointer_cast<UnlockNewTheme>(shared_from_this());
        Button_playnow->addTouchEventListener([self](engine::ui::Widget&, engine::ui::TouchEventType type) {
            if (auto popup = self.lock(); popup && type == engine::ui::TouchEventType::Ended) popup->onPlayNow();
        });
    }
}

void UnlockNewTheme::showTheme(int themeID) {
    const auto* themes = themeTable();
    if (!themes) return;
    for (const ThemeRecord& record : *themes)
        if (record.themeID == themeID) {
            lock_theme = &record;
            showChosen();
            return;
        }
    engine::logWarning("UnlockNewTheme: machine " + std::to_string(themeID) +
                       " is not in the theme table; the level rule chooses");
}

void UnlockNewTheme::showChosen() {
    auto sprite = csb ? std::dynamic_pointer_cast<engine::Sprite>(csb->findChildRecursive("Sprite_theme")) : nullptr;
    if (!sprite || !lock_theme) return;
    // Without such a frame the sprite keeps the picture it already has.
    if (engine::SpriteFrameCache::instance().getSpriteFrameByName(lock_theme->themetoppic))
        sprite->setSpriteFrame(lock_theme->themetoppic);
    else
        engine::logWarning("UnlockNewTheme: machine " + std::to_string(lock_theme->themeID) + " has no picture " +
                           lock_theme->themetoppic);
}

void UnlockNewTheme::updateFrame(std::int64_t now) {
    // The first call has no earlier time and adds 0. Calls at 0, 1000, 2000 and 3000 ms bring
    // start_time to 0, 1, 2 and 3; 3 is not above TIME_STAY, so the call at 4000 closes the popup.
    const double step = lastTime ? static_cast<double>(now - *lastTime) / 1000.0 : 0.0;
    lastTime = now;
    start_time += step;
    if (start_time > TIME_STAY) {
        start_time = 0;
        onCloseWnd();
    }
}

void UnlockNewTheme::onPlayNow() {
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::GAME_WND);
    if (lock_theme) params.themeid = lock_theme->themeID;
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& s) { s.enterLoadingScene(std::move(params)); });
    // Hiding leads to the controller's closeUnlock, so unlockCallback runs after the scene change
    // has been requested.
    onCloseWnd();
}

void UnlockNewTheme::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::UNLOCKNEWTHEME); });
}
