/*
 * Shows a radial progress ring with a percentage label. create builds the ring for the caller to
 * place, setPercent moves it, and reaching 100 with a callback set schedules finish, which runs
 * the callback and removes the ring.
 */
#include "app/world/module/main_ui/circleLoadingBar.h"

#include <stdexcept>

#include "engine/base/log.h"
#include "engine/render/label.h"
#include "engine/render/progress_timer.h"
#include "engine/render/sprite.h"

namespace {
// Lets setPercent find the fill still running and stop it, so two fills never move the ring at
// once.
constexpr int kFillTag = 4701;
constexpr const char* kFinishKey = "circleLoadingBar.finish";
}  // namespace

engine::NodePtr circleLoadingBar::create(Params params) {
    pic = std::move(params.pic);
    callFun = std::move(params.fun);
    auto sprite = engine::Sprite::createWithSpriteFrameName(pic);
    if (!sprite) {
        engine::logWarning("circleLoadingBar: the ring picture " + pic + " is missing; no ring is shown");
        return nullptr;
    }
    auto bar = engine::ProgressTimer::create(sprite);
    bar->setType(engine::ProgressType::Radial);
    bar->setMidpoint({0.5f, 0.5f});
    bar->setReverseDirection(false);
    bar->setPercentage(0);
    bar->setAnchorPoint({0.5f, 0.5f});
    const engine::Size size = bar->getContentSize();
    auto text = engine::Label::createWithSystemFont("0%", kFont, kFontSize);
    text->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    text->setAnchorPoint({0.5f, 0.5f});
    text->setPosition(size.width / 2, size.height / 2);
    bar->addChild(text);
    loadingBar = bar;
    label = text;
    // Keeps the ring alive until it has a parent, since loadingBar is only a weak pointer.
    unparented_ = bar;
    return bar;
}

void circleLoadingBar::setPercent(int value) {
    // 0 and 100 are accepted; -1 or 101 throws before anything changes.
    if (value < 0 || value > 100) throw std::out_of_range(kInvalid);
    if (value == percent) return;
    percent = value;
    auto bar = loadingBar.lock();
    if (!bar) return;
    if (bar->getParent()) unparented_.reset();  // from now on the parent owns the display
    bar->stopActionByTag(kFillTag);
    auto fill = engine::ProgressTo::create(kFillSeconds, static_cast<float>(value));
    fill->setTag(kFillTag);
    bar->runAction(fill);
    if (auto text = label.lock()) text->setString(std::to_string(value) + "%");
    // finishing_ keeps this to one run: going 100, 90, 100 schedules a single finish.
    if (value == 100 && callFun && !finishing_) {
        finishing_ = true;
        std::weak_ptr<circleLoadingBar> self = weak_from_this();
        bar->scheduleOnce(
            [self](float) {
                if (auto ring = self.lock()) ring->finish();
            },
            kFinishSeconds, kFinishKey);
    }
}

void circleLoadingBar::finish() {
    // The copy keeps the function alive while it runs, even if it replaces callFun.
    if (auto fun = callFun) fun();
    remove();
}

// Also cancels a pending finish, so removing the ring early means the callback does not run.
void circleLoadingBar::remove() {
    unparented_.reset();
    if (auto bar = loadingBar.lock()) {
        bar->unschedule(kFinishKey);
        bar->removeFromParent();
    }
    loadingBar.reset();
}
