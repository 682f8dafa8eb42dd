#pragma once
// Helpers for the action tests: an action that records what it is told, and a node that shows frames.
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/actions/animation.h"
#include "engine/core/node.h"

namespace action_test {

// Records each start, update fraction and stop, so tests see exactly what a composite hands down.
class RecordingAction : public engine::ActionInterval {
public:
    struct Log {
        int starts = 0, stops = 0;
        std::vector<float> updates;
        bool reachedEnd() const { return !updates.empty() && updates.back() == 1.0f; }
    };
    RecordingAction(float duration, std::shared_ptr<Log> log) : ActionInterval(duration), log_(std::move(log)) {}
    static std::shared_ptr<RecordingAction> create(float duration, std::shared_ptr<Log> log) {
        return std::make_shared<RecordingAction>(duration, std::move(log));
    }
    void startWithTarget(engine::Node* target) override {
        ActionInterval::startWithTarget(target);
        ++log_->starts;
    }
    void stop() override {
        ++log_->stops;
        ActionInterval::stop();
    }
    void update(float t) override { log_->updates.push_back(t); }
    engine::ActionPtr clone() const override { return create(duration_, log_); }

private:
    std::shared_ptr<Log> log_;
};

// A node that shows named frames, the way a sprite does.
class FrameNode : public engine::Node, public engine::FrameDisplay {
public:
    void setSpriteFrameByName(const std::string& name) override {
        frame_ = name;
        shown.push_back(name);
    }
    std::string spriteFrameName() const override { return frame_; }
    std::vector<std::string> shown;  // every frame set, in order

private:
    std::string frame_ = "idle.png";
};

}  // namespace action_test
