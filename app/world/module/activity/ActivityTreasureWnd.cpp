/*
 * Runs one play of the three-reel machine from push to payout. onPush sends the request and starts
 * the reels; onSuccess or onRefused then fills digits_, and whichever comes first holds. Meanwhile
 * updateFrame waits out the spin and calls stopStep at intervals, which stops a reel per call,
 * guided by j_, and then either returns to ready or calls payout. payout credits the prize, and
 * endStep opens the result popup.
 */
#include "app/world/module/activity/ActivityTreasureWnd.h"

#include <cmath>
#include <string>

#include "app/Global.h"
#include "app/define/sound_define.h"
#include "app/define/wnd_define.h"
#include "app/utils/num_node_util.h"
#include "app/utils/userdata_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/activity/ActivityManager.h"
#include "app/world/module/activity/TreasureWheel.h"
#include "app/world/module/activity/activity_ui.h"
#include "app/world/module/activity/bonus_rules.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace {

using activity_ui::control;
using activity_ui::show;

constexpr float kReelLift = 150;

void openWnd(std::string_view name, WndArgs args = {}) {
    callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) { w.open(name, std::move(args)); });
}

std::shared_ptr<engine::SkeletonAnimation> vanto() {
    return engine::SkeletonAnimation::create("spine/vanto.json", "spine/vanto.atlas");
}

}  // namespace

void ActivityTreasureWnd::init() {
    BaseWnd::init();
    std::string problem;
    const std::optional<RewardsRecord> tier = activity_ui::playerTier(&problem);
    if (!tier) {
        engine::logError("ActivityTreasureWnd: " + problem + "; the machine does not open");
        return;
    }
    tier_ = *tier;
    auto& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(kNumberSheet);
    frames.addSpriteFramesWithFile(kSheet);
    frames.addSpriteFramesWithFile("ui/csdResources/common/common.plist");
    csb = activity_ui::loadCentred(*this, kLayout, 205);
    if (!csb) return;
    // Set only once both the tier row and the layout are there; buildChecked in the manager
    // discards the window otherwise. Missing single controls are tolerated by the checks below.
    built_ = true;

    push_ = control<engine::ui::Button>(csb, "Button_push");
    labelPush_ = control(csb, "label_push");
    labelStop_ = control(csb, "label_stop");
    light_ = control(csb, "FX_light");
    show(labelStop_, false);

    // The machine swallows every touch; one ending outside it closes it while it is ready.
    addTouchEvent([this](const engine::Touch& touch) {
        if (!activity_ui::strictlyInside(area(), touch.getLocation()) && state_ == State::Ready) onCloseWnd();
    });

    buildReels();
    special_ = bonus_rules::specialBonus(global().role.lv);
    if (auto text = control<engine::ui::Text>(csb, "Text_special")) text->setString(std::to_string(special_));
    if (auto vip = control<engine::Sprite>(csb, "Sprite_vip"); vip && !tier_.pic.empty())
        vip->setSpriteFrame(tier_.pic);

    activity_ui::onRelease(push_, [this] { onPush(); });
    if (light_) {
        auto light = vanto();
        light->setAnimation(0, "light", true);
        light_->addChild(light);
    }
    activity_ui::onRelease(control(csb, "Button_ques"), [] { openWnd(WND_NAME::ACTIVITY_INTRO_WND); });
    scheduleOnce(
        [](float) {
            if (!userdata_util::get_bool(kFirstTime, false)) openWnd(WND_NAME::ACTIVITY_INTRO_WND);
            userdata_util::save_bool(kFirstTime, true);
        },
        0.01f, "first_time_help");
}

void ActivityTreasureWnd::buildReels() {
    if (auto lock = control(csb, "Node_num_1")) {
        auto picture = engine::Sprite::createWithSpriteFrameName("turntable_lock.png");
        if (picture) {
            picture->setAnchorPoint({0.5f, 0.0f});
            lock->addChild(picture);
        }
    }
    const std::vector<int> decimals = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Reel 0 is the unit digit, whose faces depend on the weekday; reels 1 and 2 are the decimals.
    const std::array<std::vector<int>, 3> faces = {bonus_rules::unitFaces(bonus_rules::localWeekday()), decimals,
                                                   decimals};
    for (std::size_t i = 0; i < reels_.size(); ++i) {
        // Node_num_1 carries the lock, so reel 0 sits in Node_num_2 and reel 2 in Node_num_4. A
        // missing slot leaves a null reel, which the callers skip.
        auto slot = control(csb, "Node_num_" + std::to_string(i + 2));
        if (!slot) continue;
        reels_[i] = engine::Node::create<TreasureWheel>(
            std::array<std::shared_ptr<engine::Sprite>, 2>{engine::Sprite::create(), engine::Sprite::create()},
            faces[i]);
        // The reel in view sits on the slot; the strip runs down from 150 px above it.
        reels_[i]->setPosition(0, kReelLift - TreasureWheel::kCellHeight);
        slot->addChild(reels_[i]);
    }
}

engine::Rect ActivityTreasureWnd::area() const {
    auto image = control(csb, "Image_2");
    // Without Image_2 the area is empty, so a touch anywhere counts as outside and closes the
    // ready machine.
    return image ? image->getWorldBoundingBox() : engine::Rect{};
}

void ActivityTreasureWnd::onPush() {
    if (played_ || !labelPush_ || !labelPush_->isVisible()) return;
    PlayMusic(std::string(PUSH_SOUND));
    const bool queued = callMgr(
        global().activityMgr, "activityMgr:send_play_lottery_c2s",
        [](ActivityManager& m) {
            return m.send_play_lottery_c2s({{"gameid", bonus_rules::kTreasureGameId}, {"params", R"({"bit":0})"}});
        },
        false);
    played_ = true;
    activity_ui::setUsable(push_, false, false);
    show(labelStop_, true);
    show(labelPush_, false);
    // j_ picks the next stop step: 1 to 3 stop a reel, 4 ends the play, and 5 means the payout has
    // begun.
    j_ = 1;
    sincePush_ = 0;
    state_ = State::Spinning;
    for (const auto& reel : reels_)
        if (reel) reel->startSpin();
    // Must come after state_ is set to Spinning, since onRefused ignores calls in any other state.
    // The reels then still spin their two seconds before stopping on zeros.
    if (!queued) onRefused();
}

void ActivityTreasureWnd::onSuccess(const nlohmann::json& result) {
    if (digits_ || state_ != State::Spinning) {
        engine::logWarning("ActivityTreasureWnd: a further result " + result.dump() +
                           " is ignored; the first one holds");
        return;
    }
    std::string problem;
    const std::optional<double> number = bonus_rules::resultNumber(result, &problem);
    std::optional<std::int64_t> prize;
    if (number) {
        const double real = bonus_rules::round6(bonus_rules::treasureReal(*number, special_));
        prize = bonus_rules::treasurePrize(bonus_rules::machineRound(real), tier_.bet_slotbonus);
        // The negated comparison also catches NaN. A prize of exactly kMaxCredit still passes, one
        // above it does not.
        if (!(real < static_cast<double>(bonus_rules::kMaxCredit)) || *prize > bonus_rules::kMaxCredit)
            problem = "the prize of lucky number " + std::to_string(*number) + " is past 2^32 - 1";
    }
    if (!number || !problem.empty()) {
        engine::logWarning("ActivityTreasureWnd: " + problem + "; the play ends without a prize");
        // None of the play's fields has been stored yet, and that matters: with digits_ already
        // set, onRefused would do nothing.
        return onRefused();
    }
    number_ = number;
    digits_ = bonus_rules::luckyDigits(*number);
    real_ = bonus_rules::round6(bonus_rules::treasureReal(*number, special_));
    total_ = bonus_rules::machineRound(*real_);
    prize_ = prize;
    if (!stopPhase_) activity_ui::setUsable(push_, true, true);  // bright again, but inert: the push label is hidden
}

void ActivityTreasureWnd::onRefused() {
    // A refusal after an accepted result, or outside a play, changes nothing.
    if (digits_ || state_ != State::Spinning) return;
    refused_ = true;
    digits_ = std::array<int, 3>{0, 0, 0};
    engine::logInfo("ActivityTreasureWnd: the play was refused; the reels stop on 0, 0, 0 and nothing is paid");
}

void ActivityTreasureWnd::updateFrame(std::int64_t now) {
    // Ticked before the early return, so idle frames do not add up to one long first frame after
    // the push.
    const double frame = frameClock_.tick(now);
    if (state_ != State::Spinning || j_ > 4) return;  // ready, or paid and showing the prize
    if (!stopPhase_) {
        sincePush_ += frame;
        if (sincePush_ > kAutoStopSeconds) {
            activity_ui::setUsable(push_, false, false);
            // The first reel waits a full interval too: with the result in time, the reels stop at
            // about 2.3, 2.6 and 2.9 s and the play ends at about 3.2 s.
            sinceStopStep_ = 0;
            stopPhase_ = true;
        }
        return;
    }
    sinceStopStep_ += frame;
    if (sinceStopStep_ > kStopStepSeconds) {
        stopStep();
        // Also reset when stopStep had to wait, so a late result is picked up within about 0.3 s.
        sinceStopStep_ = 0;
    }
}

void ActivityTreasureWnd::stopStep() {
    if (j_ <= 3) {
        if (!digits_) return;  // a late result holds the stop steps
        // Counts from the right: for digits 1, 2, 3 the calls with j_ 1, 2 and 3 stop reel 2 on 3,
        // reel 1 on 2 and reel 0 on 1.
        const std::size_t reel = static_cast<std::size_t>(3 - j_);
        if (reels_[reel]) reels_[reel]->stopSpin((*digits_)[reel]);
        ++j_;
        return;
    }
    if (refused_) {
        // played_ stays true, so the machine is ready to be closed but not to be pushed again.
        stopPhase_ = false;
        state_ = State::Ready;
        return;
    }
    payout();
}

void ActivityTreasureWnd::payout() {
    activity_ui::setUsable(push_, false, false);
    stopPhase_ = false;
    j_ = 5;
    // prize_, real_ and total_ hold values here, because onSuccess sets them along with digits_
    // and a refused play has returned in stopStep. paid_ keeps a prize from being credited twice.
    if (!paid_ && activity_ui::credit(*prize_, "ActivityTreasureWnd")) paid_ = prize_;
    auto first = control(csb, "Node_final");
    auto second = control(csb, "Node_final2");
    if (first) num_node_util::addNumToNode(*real_, *first, "number_machine_");
    // The rounding is shown only when it is visible: real_ 12.3 against total_ 12 differs by 0.3,
    // so the first number rises for 1 s, the rounded one appears, and the first fades for 1 s
    // before endStep.
    if (!first || !second || std::abs(static_cast<double>(*total_) - *real_) <= 0.01) return endStep();
    first->setCascadeOpacityEnabled(true);
    first->runAction(engine::Sequence::create(
        {engine::MoveBy::create(1, {0, 100}), engine::CallFunc::create([this, first, second] {
             num_node_util::addNumToNode(static_cast<double>(*total_), *second, "number_machine_");
             first->runAction(engine::Sequence::create(
                 {engine::FadeTo::create(1, 0), engine::CallFunc::create([this] { endStep(); })}));
         })}));
}

void ActivityTreasureWnd::endStep() {
    activity_ui::setUsable(push_, false, false);
    show(labelStop_, false);
    auto openPopup = [this] {
        if (light_) light_->removeAllChildren();
        // Ready comes before the popup, so touches outside can close the machine again. The prize
        // goes out as a 64-bit integer, one of the two types prizeArg accepts.
        state_ = State::Ready;
        openWnd(WND_NAME::ACTIVITY_SHARE_WND, {std::any(prize_.value_or(0))});
    };
    if (!light_) return openPopup();
    auto tier = vanto();
    tier->setAnimation(0, "vip_" + std::to_string(tier_.vip_lv), false);
    light_->addChild(tier);
    light_->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kTierSeconds), engine::CallFunc::create(std::move(openPopup))}));
}

void ActivityTreasureWnd::onCloseWnd() {
    callMgr(global().popwndMgr, "popwndMgr:hide", [](PopWindowManager& w) { w.hide(WND_NAME::ACTIVITY_TREASURE_WND); });
}
