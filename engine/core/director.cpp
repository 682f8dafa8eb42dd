/*
 * Drives the game frame by frame and switches between scenes. A scene asked for while another runs
 * waits in next_ until applyPendingScene() takes the old one down and enters the new one;
 * mainLoop() does this before the update hook and again before drawing. The hook, timers and
 * actions get time multiplied by timeScale_, while the sweep of unused data counts the unscaled
 * frame time.
 */
#include "engine/core/director.h"

#include "engine/base/clock.h"
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/unused_data.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// A plain flag outside the object, so alive() can still be asked after the static director is
// destroyed.
bool directorAlive = false;
}

Size ScreenMetrics::visibleSize() const {
    if (frameSize.height <= 0) return designSize;
    // A frame of 1920 by 1080 with a design height of 1536 shows 1920 * 1536 / 1080 = 2730.67
    // design units across.
    return {frameSize.width * designSize.height / frameSize.height, designSize.height};
}

Vec2 ScreenMetrics::frameToDesign(Vec2 pixel) const {
    float s = scale();
    if (s <= 0) return pixel;
    return {pixel.x / s, designSize.height - pixel.y / s};
}

Director::Director() { directorAlive = true; }

Director::~Director() {
    // Scenes go first while the services they unregister from still exist.
    running_.reset();
    next_.reset();
    overlay_.reset();
    directorAlive = false;
}

Director& Director::instance() {
    static Director director;
    return director;
}

bool Director::alive() { return directorAlive; }

void Director::runWithScene(const std::shared_ptr<Scene>& scene) {
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    if (running_) running_->onEnter();
}

void Director::replaceScene(const std::shared_ptr<Scene>& scene) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    next_ = scene;
}

std::shared_ptr<Scene> Director::currentScene() const { return next_ ? next_ : running_; }

void Director::applyPendingScene() {
    if (!next_) return;
    std::shared_ptr<Scene> old = std::move(running_);
    std::shared_ptr<Scene> incoming = std::move(next_);
    next_.reset();
    bool skipExit = skipNextExit_;
    skipNextExit_ = false;
    if (old) {
        if (skipExit) {
            // The old run is gone: its exit hooks must not reach the new run.
            old->setOnExitCallback(nullptr);
        }
        if (old->isRunning()) {
            // The qualified call bypasses an onExit() override in the scene's own class, while the
            // children still get their normal exit.
            if (skipExit)
                old->Node::onExit();
            else
                old->onExit();
        }
        old->cleanup();
        old.reset();  // destroyed with every node in its layers
    }
    running_ = incoming;
    running_->onEnter();
}

void Director::callAtFrameEnd(std::function<void()> f) { frameEnd_.push_back(std::move(f)); }

void Director::dropFrameEndCalls() {
    frameEnd_.clear();
    ++frameEndDrops_;
}

void Director::mainLoop(float dt) {
    ++frames_;
    float scaled = dt * timeScale_;
    applyPendingScene();
    if (updateHook_) {
        auto hook = updateHook_;  // the hook may replace itself
        guardCall("update hook", [&] { hook(scaled); });
    }
    scheduler_.update(scaled);
    actions_.update(scaled);
    // Calls queued by a frame-end call run in the same frame, in a further round; one that queues
    // itself each time would keep this loop from ending.
    while (!frameEnd_.empty()) {
        auto calls = std::move(frameEnd_);
        frameEnd_.clear();
        const uint64_t drops = frameEndDrops_;
        for (auto& f : calls) {
            // Clearing frameEnd_ cannot reach this batch, which was moved out of it, so the
            // changed count is what stops the rest.
            if (frameEndDrops_ != drops) break;
            guardCall("frame-end call", f);
        }
    }
    applyPendingScene();
    sweepUnusedData(dt);
    drawFrame();
}

void Director::sweepUnusedData(float dt) {
    if (sweepEvery_ <= 0) return;
    sinceSweep_ += dt;
    if (sinceSweep_ < sweepEvery_) return;
    sinceSweep_ = 0;
    guardCall("unused data sweep", [this] { releaseUnusedData(sweepsIdle_); });
}

void Director::stepFrames(int n, float dt) {
    for (int i = 0; i < n && !ended_; ++i) {
        // The clock takes whole milliseconds, so dt is rounded: 1/60 s gives 16.67 + 0.5, cut to
        // 17 ms.
        if (auto* test = dynamic_cast<TestClock*>(&clock()))
            test->advanceMillis(static_cast<int64_t>(dt * 1000.0f + 0.5f));
        mainLoop(dt);
    }
}

void Director::drawFrame() {
    if (!renderer_) return;
    renderer_->beginFrame();
    DrawState root;
    if (running_) running_->visit(*renderer_, root);
    if (overlay_) overlay_->visit(*renderer_, root);
    renderer_->endFrame();
}

void Director::purgeCachedData() {
    for (auto& hook : purgeHooks_) guardCall("cache purge", hook);
}

// Purge hooks, the renderer and the screen metrics are left as they were.
void Director::reset() {
    if (running_ && running_->isRunning()) running_->onExit();
    if (running_) running_->cleanup();
    running_.reset();
    next_.reset();
    overlay_.reset();
    skipNextExit_ = false;
    scheduler_.unscheduleAll();
    actions_.removeAll();
    dispatcher_.removeAllListeners();
    dispatcher_.setInputBlocked(false);
    updateHook_ = nullptr;
    frameEnd_.clear();
    timeScale_ = 1.0f;
    ended_ = false;
    frames_ = 0;
    setUnusedDataSweep(0);
}

}  // namespace engine
