#pragma once
// Owns the running scene, the frame loop and the per-frame services (timers, actions, input).
#include <algorithm>
#include <functional>
#include <memory>

#include "engine/actions/action.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/input/event_dispatcher.h"

namespace engine {

class Renderer;

// Screen fitting: the design height is kept; the visible width follows the frame's aspect.
struct ScreenMetrics {
    Size designSize{2048, 1536};
    Size frameSize{2048, 1536};  // pixels of the window or offscreen target
    Size visibleSize() const;    // in design units
    Vec2 visibleOrigin() const { return {0, 0}; }
    float scale() const { return frameSize.height / designSize.height; }
    // Window pixel (origin top-left) to design point (origin bottom-left).
    Vec2 frameToDesign(Vec2 pixel) const;
};

class Director {
public:
    static Director& instance();
    // True while the director exists; nodes destroyed after it ask this before unregistering.
    static bool alive();

    // ---- scenes ----
    void runWithScene(const std::shared_ptr<Scene>& scene);
    // The new scene is current at once; the old one gets its exit and is destroyed,
    // then the new one gets its enter, when the switch is applied (the frame boundary).
    void replaceScene(const std::shared_ptr<Scene>& scene);
    // The scene most recently asked for: the pending one, else the running one.
    std::shared_ptr<Scene> currentScene() const;
    std::shared_ptr<Scene> getRunningScene() const { return running_; }
    // Skip the exit notification of the scene that the next switch replaces.
    void skipExitOfReplacedScene() { skipNextExit_ = true; }
    // Applies a pending scene switch now.
    void applyPendingScene();
    // Forgets a switch that has not been applied yet; the running scene stays.
    void cancelPendingScene() { next_.reset(); }

    // ---- frame loop ----
    static constexpr float kFrameInterval = 1.0f / 60.0f;
    float getAnimationInterval() const { return interval_; }
    void setAnimationInterval(float seconds) { interval_ = seconds; }
    // One frame: pending switch, update hook, timers, actions, frame-end calls, drawing.
    void mainLoop(float dt);
    // Tests and headless runs: advances the injected test clock (if any) and runs n frames.
    void stepFrames(int n, float dt = kFrameInterval);
    void setUpdateHook(std::function<void(float)> hook) { updateHook_ = std::move(hook); }
    bool hasUpdateHook() const { return static_cast<bool>(updateHook_); }
    // Runs once at the end of the current frame (after timers and actions).
    void callAtFrameEnd(std::function<void()> f);
    // Forgets every frame-end call not run yet, the rest of the batch now running included; calls
    // queued afterwards run as usual.
    void dropFrameEndCalls();
    void end() { ended_ = true; }
    bool isEnded() const { return ended_; }
    void resetEnded() { ended_ = false; }
    uint64_t frameCount() const { return frames_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s; }

    // ---- services ----
    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    EventDispatcher& eventDispatcher() { return dispatcher_; }

    // ---- screen ----
    ScreenMetrics& screen() { return screen_; }
    Size getVisibleSize() const { return screen_.visibleSize(); }
    Vec2 getVisibleOrigin() const { return screen_.visibleOrigin(); }
    Size getWinSize() const { return screen_.visibleSize(); }

    // ---- drawing ----
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* renderer() const { return renderer_; }
    // Extra roots drawn above the running scene (engine-drawn alerts, statistics).
    void setOverlay(const NodePtr& overlay) { overlay_ = overlay; }
    NodePtr overlay() const { return overlay_; }
    void drawFrame();

    // Cache purges registered by the subsystems that own caches (textures, frames, timelines...).
    void addPurgeHook(std::function<void()> hook) { purgeHooks_.push_back(std::move(hook)); }
    void purgeCachedData();
    // Every `seconds` of frame time, drops the loaded pictures nothing has shown at `idleSweeps` such
    // sweeps in a row (releaseUnusedData); 0 seconds (the first state) never does. Two at least: what
    // is loaded just before a sweep (a preload, a window about to show it) lives one interval.
    void setUnusedDataSweep(float seconds, int idleSweeps = 2) {
        sweepEvery_ = seconds;
        sweepsIdle_ = std::max(idleSweeps, 2);
        sinceSweep_ = 0;
    }
    // The longest frame time a picture nothing shows stays loaded (0 with the sweep off).
    float unusedDataKeptFor() const { return sweepEvery_ * static_cast<float>(sweepsIdle_); }

    // Returns the director to its first state (tests): no scene, no timers, no listeners.
    void reset();

private:
    Director();
    ~Director();
    void sweepUnusedData(float dt);

    std::shared_ptr<Scene> running_, next_;
    bool skipNextExit_ = false;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
    ScreenMetrics screen_;
    Renderer* renderer_ = nullptr;
    NodePtr overlay_;
    std::function<void(float)> updateHook_;
    std::vector<std::function<void()>> frameEnd_;
    uint64_t frameEndDrops_ = 0;  // counts dropFrameEndCalls, so a running batch sees one
    std::vector<std::function<void()>> purgeHooks_;
    float interval_ = kFrameInterval;
    float sweepEvery_ = 0, sinceSweep_ = 0;
    int sweepsIdle_ = 2;
    float timeScale_ = 1.0f;
    bool ended_ = false;
    bool displayStats_ = false;
    uint64_t frames_ = 0;
};

}  // namespace engine
