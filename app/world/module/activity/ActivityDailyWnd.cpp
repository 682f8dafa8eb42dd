/*
 * Runs one play of the wheel as a chain of callbacks. init checks the player's tier and the wheel
 * table before it builds the layout; onSpin sends the request and starts runStep, which calls
 * itself again after each rotation step. The server's answer comes in separately through onSuccess
 * or onRefused, and the step chain takes it into account between steps. Once the motion has ended,
 * cameToRest, showResult and pay follow one another through fade actions. phase_ and groupId_
 * guard the play against repeated presses and late answers.
 */
#include "app/world/module/activity/ActivityDailyWnd.h"

#include <algorithm>
#include <cctype>

#include "app/Global.h"
#include "app/data/json_table.h"
#include "app/define/sound_define.h"
#include "app/define/userdata_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/ActivityManager.h"
#include "app/world/module/activity/activity_ui.h"
#include "app/world/module/main_ui/UICenterManagerInterface.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/render/nine_slice_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using activity_ui::control;
using activity_ui::show;

// A tier name in capitals, every blank a line break.
std::string stackedName(const std::string& name) {
    // "Royal Gold" becomes "ROYAL" above "GOLD". The cast is needed because toupper is undefined
    // for a negative char, which a non-ASCII byte can be.
    std::string out = name;
    for (char& c : out) c = c == ' ' ? '\n' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void setText(const engine::NodePtr& root, const std::string& name, const std::string& value) {
    if (auto label = control<engine::ui::Text>(root, name)) label->setString(value);
}

}  // namespace

void ActivityDailyWnd::init() {
    BaseWnd::init();
    std::string problem;
    const std::optional<RewardsRecord> tier = activity_ui::playerTier(&problem);
    special_ = bonus_rules::specialBonus(global().role.lv);
    std::optional<std::vector<double>> values;
    // special_ has to be set first, since the wheel values are computed from it. Without a tier
    // the table is not read, so problem still holds the tier's message for the log.
    if (tier) values = bonus_rules::wheelValues(json_table::read(kTable, json_table::Shape::Array), special_, &problem);
    if (!tier || !values) {
        engine::logError("ActivityDailyWnd: " + problem + "; the wheel does not open");
        return;
    }
    tier_ = *tier;
    values_ = std::move(*values);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/common/common.plist");
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("ui/csdResources/number/number.plist");
    csb = activity_ui::loadCentred(*this, kLayout, 255);
    if (!csb) return;
    built_ = true;

    table_ = control(csb, "Image_table");
    // Labels count from 1 and values_ from 0: values_[0] goes to Text_bonus_1.
    for (std::size_t i = 0; i < values_.size(); ++i)
        setText(csb, "Text_bonus_" + std::to_string(i + 1), string_util::numToStr(values_[i]));
    initStatusPanel();

    spinBtn_ = control<engine::ui::Button>(csb, "Button_spin");
    stopBtn_ = control<engine::ui::Button>(csb, "Button_stop");
    backBtn_ = control<engine::ui::Button>(csb, "Button_back");
    collectBtn_ = control<engine::ui::Button>(csb, "Button_collect");
    stopGrey_ = control(csb, "Sprite_grey");
    bottom_ = control(csb, "Node_bottom");
    number_ = control(csb, "Node_number");
    vipPanel_ = control(csb, "Node_vip");

    // The result panel lies on a strip as wide as the screen.
    if (auto strip = engine::NineSliceSprite::createWithSpriteFrameName("turntable_bottom_bg.png"); strip && bottom_) {
        strip->setContentSize({engine::Director::instance().getVisibleSize().width, 240});
        strip->setAnchorPoint({0.5f, 0.5f});
        strip->setPosition(0, 40);
        bottom_->addChild(strip, -1);
    }
    show(bottom_, false);
    // Both panels start fully transparent, and cascading makes their children follow, so the fades
    // in cameToRest and showResult bring in each panel as a whole.
    for (const auto& faded : {number_, vipPanel_}) {
        if (!faded) continue;
        faded->setCascadeOpacityEnabled(true);
        faded->setOpacity(0);
    }
    show(vipPanel_, false);
    show(stopBtn_, false);
    show(backBtn_, true);
    if (auto box = control<engine::ui::CheckBox>(csb, "CheckBox_share"))
        box->setSelected(userdata_util::get_bool(setting_key::IS_SHARE, true));

    activity_ui::onRelease(spinBtn_, [this] { onSpin(); });
    activity_ui::onRelease(stopBtn_, [this] { stopSpin(); });
    activity_ui::onRelease(backBtn_, [this] { onCloseWnd(); });
    addTouchEvent();
}

void ActivityDailyWnd::initStatusPanel() {
    const MainUIData* data = callMgr(
        global().uicenterMgr, "uicenterMgr:m_data", [](UICenterManagerInterface& m) { return m.m_data(); },
        static_cast<MainUIData*>(nullptr));
    if (data) {
        const auto& rows = data->getRewardsData();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            setText(csb, "Text_vip_" + n, stackedName(rows[i].name));
            setText(csb, "Text_vip_bonus_" + n, "+" + string_util::numToStr(rows[i].extra_loginbonus) + "%");
        }
    }
    auto cover = control(csb, "Node_cover");
    auto mine = control(csb, "Text_vip_" + std::to_string(global().role.vip));
    // Puts the cover level with the player's own tier row. The two nodes may have different
    // parents, so the position goes through world space; the cover keeps its x.
    if (cover && mine && mine->getParent() && cover->getParent()) {
        const engine::Vec2 world = mine->getParent()->convertToWorldSpace(mine->getPosition());
        cover->setPositionY(cover->getParent()->convertToNodeSpace(world).y);
    }
    setText(csb, "Text_vip", stackedName(tier_.name));
    setText(csb, "Text_vip_bonus", string_util::numToStr(tier_.extra_loginbonus) + "%");
    if (auto icon = control<engine::Sprite>(csb, "Sprite_icon"); icon && !tier_.pic.empty())
        icon->setSpriteFrame(tier_.pic);
}

float ActivityDailyWnd::tableRotation() const { return table_ ? table_->getRotation() : 0.0f; }

// ---- Spin, steps and stop ----

void ActivityDailyWnd::onSpin() {
    if (phase_ != Phase::Ready) return;
    const bool queued = callMgr(
        global().activityMgr, "activityMgr:send_play_lottery_c2s",
        [](ActivityManager& m) {
            return m.send_play_lottery_c2s({{"gameid", bonus_rules::kWheelGameId}, {"params", "{}"}});
        },
        false);
    PlayMusic(std::string(DAILY_SPIN_SOUND));
    // Spinning has to be set before the onRefused at the end, which ignores calls in other phases.
    phase_ = Phase::Spinning;
    waited_ = 0;
    motion.start();
    show(spinBtn_, false);
    if (spinBtn_) spinBtn_->setTouchEnabled(false);
    show(stopBtn_, true);
    activity_ui::setUsable(stopBtn_, false, true);
    show(stopGrey_, true);
    show(backBtn_, false);
    runStep();
    // A request that was not queued is handled like a server refusal. The first step has already
    // been started, so the wheel finishes it and the next runStep ends the play.
    if (!queued) onRefused();
}

// Runs one step and is called again when that step's action ends. Rest and refusal exclude each
// other: stopSpin needs groupId_, and onRefused does nothing once that is set.
void ActivityDailyWnd::runStep() {
    if (!table_) return;
    if (!motion.moving()) return cameToRest();
    if (refused_) {
        // The refused play ends here: the wheel stands where this step left it.
        phase_ = Phase::Refused;
        show(stopBtn_, false);
        show(backBtn_, true);
        return;
    }
    // The angle is fixed when the action is created, so a stop requested during a step can affect
    // only later steps. completeStep must precede runStep, which asks the motion for the next
    // angle.
    table_->runAction(
        engine::Sequence::create({engine::RotateBy::create(static_cast<float>(bonus_rules::WheelMotion::kStepSeconds),
                                                           static_cast<float>(motion.stepDegrees())),
                                  engine::CallFunc::create([this] {
                                      ++stepsRun_;
                                      motion.completeStep();
                                      runStep();
                                  })}));
}

// Accepts the first valid result of a running play. The prize is worked out here only to test it
// against the credit limit; pay computes it again from the same inputs.
void ActivityDailyWnd::onSuccess(const nlohmann::json& result) {
    if (groupId_ || refused_ || phase_ != Phase::Spinning) {
        engine::logWarning("ActivityDailyWnd: a further result " + result.dump() + " is ignored; the first one holds");
        return;
    }
    std::string problem;
    const std::optional<int> group = bonus_rules::resultGroupId(result, &problem);
    std::optional<std::int64_t> final;
    if (group) {
        const double win = values_[static_cast<std::size_t>(bonus_rules::paidSegment(*group) - 1)];
        final = bonus_rules::wheelFinal(win, bonus_rules::wheelBonus(win, tier_.extra_loginbonus));
        if (*final > bonus_rules::kMaxCredit) problem = "the prize " + std::to_string(*final) + " is past 2^32 - 1";
    }
    // final is set whenever group is, so it is dereferenced only with a value. groupId_ is still
    // empty here, which lets onRefused accept the call.
    if (!group || *final > bonus_rules::kMaxCredit) {
        engine::logWarning("ActivityDailyWnd: " + problem + "; the play ends without a prize");
        return onRefused();
    }
    groupId_ = group;
    resultKnown_ = true;
    waited_ = 0;
    activity_ui::setUsable(stopBtn_, true, true);
    show(stopGrey_, false);
}

// Leaves the running step alone: it only raises the flag that runStep reads when the step is done.
void ActivityDailyWnd::onRefused() {
    if (groupId_ || refused_ || phase_ != Phase::Spinning) return;
    refused_ = true;
    activity_ui::setUsable(stopBtn_, false, false);
    engine::logInfo("ActivityDailyWnd: the play was refused; nothing is credited");
}

void ActivityDailyWnd::updateFrame(std::int64_t now) {
    // The clock ticks before the early return, so the time spent waiting for the server is not
    // counted later as one long frame.
    const double frame = frameClock_.tick(now);
    if (!resultKnown_ || motion.stopRequested()) return;
    waited_ += frame;
    // The comparison is strict: with frames of 0.5 s the total reaches 2.0 on the fourth without
    // stopping, and the fifth, at 2.5, stops the wheel.
    if (waited_ > kAutoStopSeconds) {
        resultKnown_ = false;
        waited_ = 0;
        stopSpin();
    }
}

// Needs a result, because the motion is told which group to end on. If Stop is pressed first, the
// automatic stop does nothing. phase_ stays Spinning while the wheel slows down.
void ActivityDailyWnd::stopSpin() {
    if (!groupId_ || motion.stopRequested()) return;
    resultKnown_ = false;
    show(stopBtn_, true);
    activity_ui::setUsable(stopBtn_, false, false);
    show(stopGrey_, true);
    motion.requestStop(*groupId_);
}

// ---- rest, result and payout ----

void ActivityDailyWnd::cameToRest() {
    phase_ = Phase::AtRest;
    show(vipPanel_, true);
    if (!vipPanel_) return showResult();
    vipPanel_->runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeSeconds, 255), engine::CallFunc::create([this] { showResult(); })}));
}

// Shows the two parts of the prize and holds back the sum and Collect until pay.
void ActivityDailyWnd::showResult() {
    show(bottom_, true);
    for (const char* hidden : {"Text_final", "Sprite_gold", "Button_collect", "game_common_collect"})
        show(control(csb, hidden), false);
    const double win = values_[static_cast<std::size_t>(bonus_rules::paidSegment(*groupId_) - 1)];
    const double bonus = bonus_rules::wheelBonus(win, tier_.extra_loginbonus);
    setText(csb, "Text_win", string_util::numToStr(win));
    // The rounding serves the label alone; pay feeds the unrounded bonus into wheelFinal.
    setText(csb, "Text_rewards_win", string_util::numToStr(bonus_rules::round6(bonus)));
    setText(csb, "Text_rewards", upper(tier_.name) + " BONUS");
    if (!number_) return pay();
    number_->runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeSeconds, 255), engine::CallFunc::create([this] { pay(); })}));
}

void ActivityDailyWnd::pay() {
    if (paid_) return;
    for (const char* shown : {"Text_final", "Sprite_gold", "Button_collect", "game_common_collect"})
        show(control(csb, shown), true);
    const double win = values_[static_cast<std::size_t>(bonus_rules::paidSegment(*groupId_) - 1)];
    const std::int64_t final = bonus_rules::wheelFinal(win, bonus_rules::wheelBonus(win, tier_.extra_loginbonus));
    setText(csb, "Text_final", string_util::numToStr(static_cast<double>(final)));
    // paid_ stays empty when credit returns false, so paid() reports only an amount that was
    // credited.
    if (activity_ui::credit(final, "ActivityDailyWnd")) paid_ = final;
    userdata_util::save_bool(setting_key::daily, false);
    phase_ = Phase::Paid;
    const std::string text = activity_ui::shareText(1, std::to_string(final));
    callMgr(global().uicenterMgr, "uicenterMgr:addShareListener", [&](UICenterManagerInterface& lobby) {
        lobby.addShareListener(control(csb, "Panel_share"), collectBtn_, control(csb, "CheckBox_share"), 1, text,
                               [this] { eventCallback(); });
    });
}

void ActivityDailyWnd::eventCallback() {
    PlayMusic(std::string(COL_COINS_SOUND));
    onCloseWnd();
}

void ActivityDailyWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::ACTIVITY_DAILY_WND); });
}
