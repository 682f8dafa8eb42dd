#pragma once
// Actions that take no time: they act once, on their first step (or when a Sequence reaches them).
#include <functional>
#include <memory>

#include "engine/actions/action.h"
#include "engine/base/types.h"

namespace engine {

class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create() { return std::make_shared<Show>(); }
    void update(float t) override;
    ActionPtr clone() const override { return create(); }
    FiniteActionPtr reverse() const override;
};

class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create() { return std::make_shared<Hide>(); }
    void update(float t) override;
    ActionPtr clone() const override { return create(); }
    FiniteActionPtr reverse() const override { return Show::create(); }
};

// Takes the node out of its parent; with cleanup (the default) its actions, timers and listeners go too,
// this action's own Sequence included.
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create(bool cleanup = true) { return std::make_shared<RemoveSelf>(cleanup); }
    explicit RemoveSelf(bool cleanup = true) : cleanup_(cleanup) {}
    void update(float t) override;
    ActionPtr clone() const override { return create(cleanup_); }
    FiniteActionPtr reverse() const override { return create(cleanup_); }

private:
    bool cleanup_;
};

// Puts the node at a position.
class Place : public ActionInstant {
public:
    static std::shared_ptr<Place> create(Vec2 position) { return std::make_shared<Place>(position); }
    explicit Place(Vec2 position) : position_(position) {}
    void update(float t) override;
    ActionPtr clone() const override { return create(position_); }

private:
    Vec2 position_;
};

// Calls a function. The call is guarded: an exception goes to the error handler and the frame goes on
// (the rest of a Sequence included).
class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> function) {
        return std::make_shared<CallFunc>(std::move(function));
    }
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}
    void update(float t) override;
    ActionPtr clone() const override { return create(function_); }
    FiniteActionPtr reverse() const override { return create(function_); }

private:
    std::function<void()> function_;
};

}  // namespace engine
