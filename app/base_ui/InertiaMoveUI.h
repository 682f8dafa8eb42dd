#pragma once
// Turns a quick flick into a glide for a widget that moves its content itself. The owner forwards its
// touches; when a touch ends within 200 ms of its start with enough momentum, a per-frame job reports
// a growing offset along the flick (quadratic ease-out, at most 300 pixels over 2/3 s) and tells the
// owner when the glide begins and ends. A plain object: it draws nothing.
#include <cstdint>
#include <functional>

#include "app/world/manager/RunJob.h"
#include "engine/base/types.h"

namespace base_ui {

struct InertiaMoveParams {
    std::function<void()> OnBeganInertiaMove;
    // The glide's displacement from its start on this frame; answering true stops the glide.
    std::function<bool(engine::Vec2 offset)> OnInertiaMoving;
    // The glide ran its full time: the full displacement.
    std::function<void(engine::Vec2 offset)> OnEndedInertiaMove;
};

class InertiaMoveUI {
public:
    explicit InertiaMoveUI(InertiaMoveParams params);
    ~InertiaMoveUI();
    InertiaMoveUI(const InertiaMoveUI&) = delete;
    InertiaMoveUI& operator=(const InertiaMoveUI&) = delete;

    // Stops a running glide without a callback and starts measuring a new touch.
    void onTouchBegan(float x, float y);
    // Every move adds its whole displacement from the touch's start to the momentum.
    void onTouchMoved(float x, float y);
    // Starts the glide when the touch was quick and moved enough.
    void onTouchEnded(float x, float y);
    // Stops a running glide without a callback; no glide starts.
    void onTouchCancled();
    // The owner goes away: the frame job ends.
    void onDestroy();

    // ---- state ----
    engine::Vec2 beganPos;
    bool isinertiamove = false;
    std::int64_t lastTime = 0;
    static constexpr std::int64_t inertiatime = 200;  // milliseconds
    static constexpr float minMomentum = 0.05f, momentumAmount = 30, maxMomentum = 10, dampenSpeed = 15;
    engine::Vec2 mMomentum;
    double dampenTime = 0;
    float dampenDis = 0;
    bool hasFrameJob() const { return job_.started(); }

private:
    void startGlide();
    void frame(float dt);
    void stopGlide();

    InertiaMoveParams params_;
    RunJob job_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace base_ui
