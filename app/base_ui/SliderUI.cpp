/*
 * Maps a value range onto a stretch of track and back. The constructor measures the fill picture
 * before the first draw resizes it, and those stored measures stay the reference afterwards. A
 * touch becomes a place on the track, then a value, and ends in setSliderValue, so dragging and
 * setting by code share one range check, one redraw and one change callback.
 */
#include "app/base_ui/SliderUI.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/input/touch.h"

namespace base_ui {

SliderUI::SliderUI(SliderParams params) : params_(std::move(params)) {
    value_ = params_.min;
    if (!params_.node || !params_.barfg || !params_.button) {
        inert_ = true;
        engine::logError("SliderUI: the parameters need node, barfg and button; the slider does nothing");
        return;
    }
    startX_ = params_.barfg->getPositionX();
    startY_ = params_.barfg->getPositionY();
    fullSize_ = params_.barfg->getContentSize();
    length_ = fullSize_.width;
    endX_ = startX_ + length_;
    if (params_.candrag) {
        params_.node->setTouchEnabled(true);
        // A listener of its own: the node may be a widget with its own touch handler.
        listener_ = engine::TouchListener::create();
        listener_->swallowTouches = true;
        listener_->onTouchBegan = [this](const engine::Touch& t) { return touchBegan(t.location); };
        listener_->onTouchMoved = [this](const engine::Touch& t) { touchFollow(t.location); };
        listener_->onTouchEnded = [this](const engine::Touch& t) { touchFollow(t.location); };
        listener_->onTouchCancelled = [this](const engine::Touch& t) { touchFollow(t.location); };
        engine::Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener_, params_.node.get());
    }
    draw();
}

// The listener's lambdas hold this slider's address, so it has to leave the dispatcher before the
// slider is gone. The director may itself be gone by then, hence the check.
SliderUI::~SliderUI() {
    if (listener_ && engine::Director::alive())
        engine::Director::instance().eventDispatcher().removeListener(listener_.get());
}

// The comparisons are negated so that a NaN counts as degenerate too. This guards the divisions in
// draw and touchFollow.
bool SliderUI::degenerate() const { return !(params_.max > params_.min) || !(length_ > 0); }

void SliderUI::setSliderValue(float value) {
    // Written as a negated range test, which refuses NaN as well.
    if (!(value >= params_.min && value <= params_.max)) {
        engine::logError("SliderUI:setSliderValue() - invalid value");
        return;
    }
    if (value == value_) return;
    value_ = value;
    draw();
    // Runs a copy, so a callback may replace itself through onSliderValueChanged while it is
    // running.
    if (auto callback = callback_) callback(value);
}

void SliderUI::draw() {
    if (inert_) return;
    // With a range of 0 to 100, a start of 10 and a length of 200, the value 25 gives a share of
    // 0.25: the fill is 50 wide and the thumb stands at 60.
    const float p = degenerate() ? 0 : (value_ - params_.min) / (params_.max - params_.min);
    params_.barfg->setContentSize({fullSize_.width * p, fullSize_.height});
    params_.button->setPosition(startX_ + length_ * p, startY_);
}

bool SliderUI::touchBegan(engine::Vec2 point) {
    if (inert_ || !params_.button) return false;
    engine::Rect box = params_.node->getWorldBoundingBox();
    // The touch area is the node's box grown around its direct children, so a thumb that sticks
    // out of the node can still be grabbed.
    for (const auto& child : params_.node->getChildren()) {
        const engine::Rect c = child->getWorldBoundingBox();
        const float minX = std::min(box.minX(), c.minX()), minY = std::min(box.minY(), c.minY());
        box = engine::Rect(minX, minY, std::max(box.maxX(), c.maxX()) - minX, std::max(box.maxY(), c.maxY()) - minY);
    }
    if (!box.containsPoint(point)) return false;
    fingerToThumb_ = params_.node->convertToWorldSpace(params_.button->getPosition()) - point;
    return true;
}

void SliderUI::touchFollow(engine::Vec2 point) {
    if (degenerate()) return;
    const engine::Vec2 local = params_.node->convertToNodeSpace(point + fingerToThumb_);
    // A finger beyond either end counts as being at that end. On a track from 10 to 210, x = 110
    // is a share of 0.5, which is 50 in a range of 0 to 100.
    const double x = std::clamp(static_cast<double>(local.x), static_cast<double>(startX_), static_cast<double>(endX_));
    const double share = (x - startX_) / length_;
    setSliderValue(static_cast<float>(params_.min + (params_.max - params_.min) * share));
}

}  // namespace base_ui
