#pragma once
// Base classes of timed actions and the manager that steps them each frame.
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class Node;

class Action : public std::enable_shared_from_this<Action> {
public:
    static constexpr int kInvalidTag = -1;
    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    // dt in seconds.
    virtual void step(float dt) = 0;
    // t in [0, 1] of the action's own time.
    virtual void update(float t) {}
    virtual bool isDone() const { return true; }
    virtual std::shared_ptr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a fixed duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    virtual std::shared_ptr<FiniteTimeAction> reverse() const { return nullptr; }

protected:
    float duration_ = 0;
};

using ActionPtr = std::shared_ptr<Action>;
using FiniteActionPtr = std::shared_ptr<FiniteTimeAction>;

// Interval actions step through elapsed time; update(t) receives the fraction done.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    float getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration);
    float elapsed_ = 0;
    bool firstTick_ = true;
};

// Instant actions complete on their first step.
class ActionInstant : public FiniteTimeAction {
public:
    void step(float) override {
        update(1);
        done_ = true;
    }
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        done_ = false;
    }
    bool isDone() const override { return done_; }

private:
    bool done_ = false;
};

// Steps the running actions of every node. Actions added during a pass first step in the next.
class ActionManager {
public:
    void addAction(const ActionPtr& action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(const Node* target);
    void removeActionByTag(int tag, const Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;
    size_t totalActions() const;
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    void removeAll();

    void update(float dt);

private:
    struct Entry {
        ActionPtr action;
        Node* target;
        bool alive = true;
    };
    using EntryPtr = std::unique_ptr<Entry>;
    bool isPaused(const Node* target) const;
    // Marks the entry dead, stops its action and drops it from its target's list.
    void kill(Entry& e);
    void stop(Entry& e);

    std::vector<EntryPtr> entries_;  // in order of addition: the stepping order
    std::vector<EntryPtr> added_;
    // The live entries of each target, so that a node's removal costs as much as its own actions.
    std::unordered_map<const Node*, std::vector<Entry*>> byTarget_;
    std::unordered_set<const Node*> paused_;
    bool updating_ = false;
};

}  // namespace engine
