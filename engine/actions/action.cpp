#include "engine/actions/action.h"

#include <algorithm>

#include "engine/base/error_boundary.h"

namespace engine {

// ---------------------------------------------------------------- ActionInterval

ActionInterval::ActionInterval(float duration) { duration_ = std::max(0.0f, duration); }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    float t = duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.0f, 1.0f) : 1.0f;
    update(t);
}

// ---------------------------------------------------------------- ActionManager

void ActionManager::addAction(const ActionPtr& action, Node* target, bool paused) {
    if (!action || !target) return;
    if (paused) pauseTarget(target);
    action->startWithTarget(target);
    Entry e{action, target};
    if (updating_)
        added_.push_back(std::move(e));
    else
        entries_.push_back(std::move(e));
}

void ActionManager::removeAction(Action* action) {
    auto kill = [&](std::vector<Entry>& list) {
        for (auto& e : list)
            if (e.alive && e.action.get() == action) {
                e.alive = false;
                e.action->stop();
            }
    };
    kill(entries_);
    kill(added_);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    auto kill = [&](std::vector<Entry>& list) {
        for (auto& e : list)
            if (e.alive && e.target == target) {
                e.alive = false;
                e.action->stop();
            }
    };
    kill(entries_);
    kill(added_);
    paused_.erase(target);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.alive && e.target == target && e.action->getTag() == tag) {
                e.alive = false;
                e.action->stop();
                return;
            }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.alive && e.target == target && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    size_t n = 0;
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.alive && e.target == target) ++n;
    return n;
}

size_t ActionManager::totalActions() const {
    size_t n = 0;
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.alive) ++n;
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    if (target) paused_.insert(target);
}

void ActionManager::resumeTarget(const Node* target) { paused_.erase(target); }

bool ActionManager::isPaused(const Node* target) const { return !paused_.empty() && paused_.count(target) != 0; }

void ActionManager::removeAll() {
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e.alive) {
                e.alive = false;
                e.action->stop();
            }
    entries_.clear();
    added_.clear();
    paused_.clear();
}

void ActionManager::update(float dt) {
    updating_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].alive || isPaused(entries_[i].target)) continue;
        ActionPtr action = entries_[i].action;  // survives a removal from inside its own step
        guardCall("action", [&] { action->step(dt); });
        if (entries_[i].alive && action->isDone()) {
            entries_[i].alive = false;
            action->stop();
        }
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
    for (auto& e : added_)
        if (e.alive) entries_.push_back(std::move(e));
    added_.clear();
}

}  // namespace engine
