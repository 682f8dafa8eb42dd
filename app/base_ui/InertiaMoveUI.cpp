/*
 * Measures a touch as momentum and, after a quick enough flick, plays it out as a glide.
 * onTouchMoved() gathers the momentum, onTouchEnded() decides, and startGlide() hands over to
 * frame(), which works out the offset from the time passed until the time is up, the owner answers
 * true or a new touch stops it. The owner's callbacks may destroy the mover, so code that runs
 * after such a call looks at alive_ first.
 */
#include "app/base_ui/InertiaMoveUI.h"

#include <string>
#include "app/utils/easefunc_util.h"
#include "app/utils/time_util.h"

#include "engine/base/log.h"

namespace base_ui {

namespace {
// Each move feeds the momentum by this share of its displacement: 0.01 x momentumAmount x 0.67.
constexpr float kMomentumShare = 0.01f * InertiaMoveUI::momentumAmount * 0.67f;
}  // namespace

InertiaMoveUI::InertiaMoveUI(InertiaMoveParams params) : params_(std::move(params)) {}

InertiaMoveUI::~InertiaMoveUI() = default;

void InertiaMoveUI::onTouchBegan(float x, float y) {
    engine::logDebug("InertiaMoveUI:onTouchBegan " + std::to_string(x) + "," + std::to_string(y));
    stopGlide();
    lastTime = time_util::getTime();
    mMomentum = {0, 0};
    beganPos = {x, y};
}

void InertiaMoveUI::onTouchMoved(float x, float y) {
    mMomentum = mMomentum + (engine::Vec2{x, y} - beganPos) * kMomentumShare;
}

void InertiaMoveUI::onTouchEnded(float, float) {
    if (mMomentum.length() > minMomentum && time_util::getTime() - lastTime < inertiatime) startGlide();
}

void InertiaMoveUI::onTouchCancled() { stopGlide(); }

void InertiaMoveUI::onDestroy() { job_.stop(); }

void InertiaMoveUI::startGlide() {
    const float length = mMomentum.length();
    // Cutting the length keeps the direction: (30, 40) has length 50 and becomes (6, 8).
    if (length > maxMomentum) mMomentum = mMomentum * (maxMomentum / length);
    isinertiamove = true;
    dampenTime = 0;
    dampenDis = mMomentum.length() * momentumAmount;
    // The callback may destroy this mover (its owner going away): nothing is touched after that.
    std::weak_ptr<int> alive = alive_;
    if (params_.OnBeganInertiaMove) params_.OnBeganInertiaMove();
    if (alive.expired()) return;
    job_.start([this, alive](float dt, std::int64_t) {
        if (!alive.expired()) frame(dt);
    });
}

void InertiaMoveUI::frame(float dt) {
    if (!isinertiamove) return;
    dampenTime += dt;
    const float length = mMomentum.length();
    // At the largest momentum of 10 this is 10 / 15, or 2/3 s. minMomentum keeps the length above
    // 0 for the division below.
    const double T = length / dampenSpeed;
    const engine::Vec2 unit = mMomentum * (1 / length);
    if (dampenTime > T) {
        // Stopped before the callback, so the owner finds isinertiamove false there and may
        // destroy the mover.
        stopGlide();
        if (params_.OnEndedInertiaMove) params_.OnEndedInertiaMove(unit * dampenDis);
        return;
    }
    const float s = static_cast<float>(easefunc_util::QuadEaseOut(dampenTime, 0, dampenDis, T));
    if (params_.OnInertiaMoving) {
        std::weak_ptr<int> alive = alive_;
        const bool stop = params_.OnInertiaMoving(unit * s);
        if (stop && !alive.expired()) stopGlide();
    }
}

void InertiaMoveUI::stopGlide() {
    job_.stop();
    isinertiamove = false;
}

}  // namespace base_ui
