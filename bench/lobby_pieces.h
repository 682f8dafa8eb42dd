#pragma once
// An endless action the frame benchmarks share, so a benchmark measures the action manager and the
// tree walk, not a curve.
#include <cstddef>
#include <memory>

#include "engine/actions/action.h"
#include "engine/core/node.h"

namespace bench {

// A minimal endless interval action.
class Sway final : public engine::ActionInterval {
public:
    Sway() : ActionInterval(1.0f) {}
    void update(float t) override { getTarget()->setPositionX(t * 10.0f); }
    bool isDone() const override { return false; }
    void step(float dt) override {
        ActionInterval::step(dt);
        if (elapsed_ >= duration_) elapsed_ = 0;
    }
    std::shared_ptr<engine::Action> clone() const override { return std::make_shared<Sway>(); }
};

}  // namespace bench
