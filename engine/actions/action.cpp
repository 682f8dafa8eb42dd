#include "engine/actions/action.h"

#include <algorithm>

#include "engine/base/error_boundary.h"

namespace engine {
namespace {
constexpr size_t kPrefetchAhead = 4;
}  // namespace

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
    auto e = std::make_unique<Entry>(Entry{action, target});
    byTarget_[target].push_back(e.get());
    if (updating_)
        added_.push_back(std::move(e));
    else
        entries_.push_back(std::move(e));
}

void ActionManager::stop(Entry& e) {
    e.alive = false;
    e.action->stop();
}

void ActionManager::kill(Entry& e) {
    if (!e.alive) return;
    auto it = byTarget_.find(e.target);
    if (it != byTarget_.end()) {
        std::erase(it->second, &e);
        if (it->second.empty()) byTarget_.erase(it);
    }
    stop(e);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    if (auto it = byTarget_.find(action->getTarget()); it != byTarget_.end()) {
        auto own = it->second;  // kill edits the list
        for (Entry* e : own)
            if (e->action.get() == action) kill(*e);
        return;
    }
    // A stopped action has no target: look through every entry.
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e->alive && e->action.get() == action) kill(*e);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    paused_.erase(target);
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    auto own = std::move(it->second);
    byTarget_.erase(it);
    for (Entry* e : own)
        if (e->alive) stop(*e);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    for (Entry* e : it->second)
        if (e->action->getTag() == tag) {
            kill(*e);
            return;
        }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return nullptr;
    for (Entry* e : it->second)
        if (e->action->getTag() == tag) return e->action.get();
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : it->second.size();
}

size_t ActionManager::totalActions() const {
    size_t n = 0;
    for (auto& [target, own] : byTarget_) n += own.size();
    return n;
}

void ActionManager::pauseTarget(const Node* target) {
    if (target) paused_.insert(target);
}

void ActionManager::resumeTarget(const Node* target) { paused_.erase(target); }

bool ActionManager::isPaused(const Node* target) const { return !paused_.empty() && paused_.count(target) != 0; }

void ActionManager::removeAll() {
    byTarget_.clear();
    for (auto* list : {&entries_, &added_})
        for (auto& e : *list)
            if (e->alive) stop(*e);
    paused_.clear();
    if (updating_) return;  // the pass in progress sweeps the dead entries
    entries_.clear();
    added_.clear();
}

void ActionManager::update(float dt) {
    updating_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Many actions outgrow the caches: fetch the entries, actions and targets coming up.
        if (i + 2 * kPrefetchAhead < entries_.size()) __builtin_prefetch(entries_[i + 2 * kPrefetchAhead].get());
        if (i + kPrefetchAhead < entries_.size()) {
            const Entry& ahead = *entries_[i + kPrefetchAhead];
            __builtin_prefetch(ahead.action.get());
            __builtin_prefetch(ahead.target);
        }
        Entry& entry = *entries_[i];  // entries_ does not change during the pass: additions wait in added_
        if (!entry.alive || isPaused(entry.target)) continue;
        ActionPtr action = entry.action;  // survives a removal from inside its own step
        guardCall("action", [&] { action->step(dt); });
        if (entry.alive && action->isDone()) kill(entry);
    }
    updating_ = false;
    std::erase_if(entries_, [](const EntryPtr& e) { return !e->alive; });
    for (auto& e : added_)
        if (e->alive) entries_.push_back(std::move(e));
    added_.clear();
}

}  // namespace engine
