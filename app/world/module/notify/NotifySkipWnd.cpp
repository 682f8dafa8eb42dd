/*
 * Shows the jump popup for one machine and carries out the jump. The record given at construction
 * decides everything: its tag selects the locked or the go-on controls, and its theme_id the
 * picture and the destination. Each way out closes the window by name through the popup manager;
 * the go-on button then passes a copy of the record to is_skip(), which enters from the lobby,
 * switches machines through the loading scene or does nothing.
 */
#include "app/world/module/notify/NotifySkipWnd.h"

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/scenes/SceneParams.h"
#include "app/utils/common_util.h"
#include "app/utils/widget_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/manager/SceneManager.h"
#include "app/world/module/game/GameData.h"
#include "app/world/module/game/GameManagerInterface.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

int themeOf(const nlohmann::json& record) { return record.value("theme_id", 0); }
// A missing tag reads as 0, the locked state, so an incomplete record cannot start a jump.
int tagOf(const nlohmann::json& record) { return record.value("tag", 0); }

const ThemeRecord* themeRecord(int themeId) {
    MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    return data ? data->getThemeDataByID(themeId) : nullptr;
}

void show(const engine::NodePtr& node, bool visible) {
    if (node) node->setVisible(visible);
}

}  // namespace

NotifySkipWnd::NotifySkipWnd(nlohmann::json jumpRecord) : record(std::move(jumpRecord)) {}

engine::NodePtr NotifySkipWnd::control(const std::string& name) const {
    // Null until the layout is loaded or when the name is absent, so callers have to test the
    // result.
    return csb ? csb->findChildRecursive(name) : nullptr;
}

void NotifySkipWnd::init() {
    BaseWnd::init();
    const engine::Size screen = engine::Director::instance().getVisibleSize();
    addChild(engine::ColorLayer::create({0, 0, 0, kCoverAlpha}, screen.width, screen.height));
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kGameListSheet);
    auto layout = engine::ui::LayoutLoader::instance().load(kLayout);
    if (!layout) {
        engine::logError(std::string("NotifySkipWnd: the layout ") + kLayout + " is missing");
        // Without a layout there is no panel to hit, so any touch closes the window instead of
        // leaving the cover stuck on the screen.
        addTouchEvent();
        return;
    }
    csb = layout.root;
    csb->setAnchorPoint({0.5f, 0.5f});
    csb->setPosition(screen.width / 2, screen.height / 2);
    addChild(csb);

    const int themeId = themeOf(record);
    const ThemeRecord* theme = themeRecord(themeId);
    if (auto holder = control("Node_sprite")) {
        std::string art;
        // These four have fixed pictures in the game list sheet: 1003 gives
        // "gameList_theme_3.png". Other machines use the picture named in the lobby table, and a
        // machine that is not there gets none.
        if (themeId >= 1001 && themeId <= 1004)
            art = "gameList_theme_" + std::to_string(themeId - 1000) + ".png";
        else if (theme)
            art = theme->themetoppic;
        if (!art.empty() && !engine::SpriteFrameCache::instance().getSpriteFrameByName(art))
            engine::logWarning("NotifySkipWnd: no picture " + art + " for machine " + std::to_string(themeId));
        else if (!art.empty())
            if (auto sprite = engine::Sprite::createWithSpriteFrameName(art)) holder->addChild(sprite);
    }
    if (auto status = std::dynamic_pointer_cast<engine::Sprite>(control("game_status"))) {
        const std::string img = record.value("status_img", std::string());
        // A ready machine's record carries no status_img, so the picture is hidden rather than
        // left at the layout's default.
        status->setVisible(!img.empty());
        if (!img.empty()) status->setSpriteFrame(img);
    }
    const bool locked = tagOf(record) == 0;
    if (auto level = std::dynamic_pointer_cast<engine::ui::Text>(control("txt_lev")))
        level->setString(theme ? std::to_string(theme->unlock_lv) : std::string("?"));
    // The two groups are exact opposites, so the back button and the go-on button are never shown
    // together.
    for (const char* name : {"ntf_btn_back", "common_ntf_back", "notify_label2", "txt_lev"})
        show(control(name), locked);
    for (const char* name : {"Button_goon", "notify_goon", "notify_label"}) show(control(name), !locked);

    // The handlers hold the window weakly: it owns the controls that keep them, and a strong
    // pointer would form a cycle that keeps the window alive.
    std::weak_ptr<NotifySkipWnd> weak = std::static_pointer_cast<NotifySkipWnd>(shared_from_this());
    widget_util::onRelease(control("Button_goon"), [weak] {
        auto self = weak.lock();
        if (!self) return;
        common_util::appPlaySound(CLICK_SOUND, false, true);
        // Copied before the close, so the jump needs nothing from the window once it is hidden.
        const nlohmann::json jump = self->record;
        self->onCloseWnd();
        is_skip(jump);
    });
    widget_util::onRelease(control("ntf_btn_back"), [weak] {
        auto self = weak.lock();
        if (!self) return;
        common_util::appPlaySound(CLICK_SOUND, false, true);
        self->onCloseWnd();
    });
    addTouchEvent();
}

// The caller's callback is ignored; this window always uses its own rule of closing on a touch
// outside the panel.
void NotifySkipWnd::addTouchEvent(TouchEndCallback) {
    std::weak_ptr<NotifySkipWnd> weak = std::static_pointer_cast<NotifySkipWnd>(shared_from_this());
    BaseWnd::addTouchEvent([weak](const engine::Touch& touch) {
        auto self = weak.lock();
        if (!self) return;
        auto panel = self->control("Image_1");
        if (!panel) return self->onCloseWnd();
        // The layout is centred on the screen: its rectangle moves right by half the extra width.
        const float shift = (engine::Director::instance().getVisibleSize().width - 2048) / 2;
        // On a 2448-wide screen the shift is 200, so a panel whose left edge is at 100 in the
        // layout is tested from 300. Touches inside the box are left without effect.
        engine::Rect box = panel->getBoundingBox();
        box.origin.x += shift;
        if (!box.containsPoint(touch.getLocation())) self->onCloseWnd();
    });
}

void NotifySkipWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::NOTIFY_SKIP_WND); });
}

void NotifySkipWnd::is_skip(const nlohmann::json& record) {
    const int tag = tagOf(record);
    const int themeId = themeOf(record);
    if (tag == 0) return;
    const bool inMachine = callMgr(
        global().gameMgr, "gameMgr:hasGameWnd", [](GameManagerInterface& g) { return g.hasGameWnd(); }, false);
    // From the lobby a ready machine is entered by a request to the server. One that needs a
    // download or update falls through to the loading scene instead.
    if (!inMachine && tag == 1) {
        callMgr(global().uicenterMgr, "uicenterMgr:send_user_enter_theme_c2s",
                [&](UICenterManagerInterface& m) { m.send_user_enter_theme_c2s(themeId); });
        return;
    }
    if (inMachine) {
        const std::optional<int> current = callMgr(
            global().gameMgr, "gameMgr:machineId", [](GameManagerInterface& g) { return g.machineId(); },
            std::optional<int>());
        // An unknown current machine is an empty optional, which equals no id, so the switch goes
        // ahead. The machine already being played is left undisturbed.
        if (current == themeId) return;
        // The running machine's window is closed before the loading scene for the next one is
        // requested. From inside a machine, tags 1 and 2 both take this route.
        callMgr(global().gameMgr, "gameMgr:_closeWnd", [](GameManagerInterface& g) { g._closeWnd(); });
    }
    SceneParams params;
    params.wnd_name = std::string(WND_NAME::GAME_WND);
    params.themeid = themeId;
    callMgr(global().sceneMgr, "sceneMgr:enterLoadingScene",
            [&](SceneManager& s) { s.enterLoadingScene(std::move(params)); });
}
