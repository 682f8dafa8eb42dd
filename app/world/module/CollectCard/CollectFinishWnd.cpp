/*
 * Fills the set-complete layout with the cover, the coin digits and the share controls, then fades
 * it in. The share listener leads to eventCallback and on to onCloseWnd, which hides the popup
 * with the coins as its result. Leaving the screen ends in onExit, where the closed flag decides
 * whether onGone still has to run.
 */
#include "app/world/module/CollectCard/CollectFinishWnd.h"

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/string_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/main_ui/MainUIData.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/widgets.h"

CollectFinishWnd::CollectFinishWnd(std::int64_t coins, nlohmann::json setRow) : gold(coins), row(std::move(setRow)) {}

void CollectFinishWnd::init() {
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile(kNumberSheet);
    if (!buildLayout(kLayout)) return;
    // Transparent while the controls are being filled; fadeIn at the end brings it up.
    csb->setOpacity(0);
    if (auto box = std::dynamic_pointer_cast<engine::ui::CheckBox>(control("CheckBox_share")))
        box->setSelected(shareTicked());
    const std::string cover = json_table::textField(row, "pic");
    // Without a picture name the sprite keeps the layout's own picture.
    if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(control("Sprite_card")); sprite && !cover.empty())
        sprite->setSpriteFrame(cover);

    callMgr(global().uicenterMgr, "uicenterMgr:addShareListener", [this](UICenterManagerInterface& lobby) {
        // A missing record leaves the message empty, but the listener is registered all the same,
        // because its callback is what closes the popup.
        const ShareRecord* share = lobby.m_data() ? lobby.m_data()->getShareInfoById(kShareId) : nullptr;
        // The template is the table's (a patch may change it): filled, never formatted.
        sharemsg = share ? string_util::fillTemplate(share->desc, {json_table::textField(row, "name")}) : std::string();
        lobby.addShareListener(control("Panel_share"), control("Button_collect"), control("CheckBox_share"), kShareId,
                               sharemsg, [this] { eventCallback(); });
    });
    if (auto coins = control("Node_coins"))
        num_node_util::addNumToNode(static_cast<double>(gold), *coins, kDigitPrefix, 1.0f, true);
    fadeIn(*csb);
}

void CollectFinishWnd::onExit() {
    CardPopupWnd::onExit();
    if (closed) return;
    // Set before the call, with the function moved out of the member, so a second exit cannot hand
    // the coins over again.
    closed = true;
    if (auto gone = std::move(onGone)) gone();
}

void CollectFinishWnd::onCloseWnd() {
    isActionFinished = false;
    // The coins travel as std::int64_t inside the std::any, so the receiver has to cast to exactly
    // that type.
    callMgr(global().popwndMgr, "popwndMgr:hide",
            [this](PopWindowManager& w) { w.hide(WND_NAME::COLLECTFINISH_WND, {std::any(gold)}); });
}
