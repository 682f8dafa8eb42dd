#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/node.h"

namespace engine {
namespace {

// Draw order of every visible node on screen: later means drawn above.
void collectDrawOrder(Node* node, std::unordered_map<const Node*, int>& order, int& counter) {
    if (!node->isVisible()) return;
    const auto& children = node->sortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectDrawOrder(children[i].get(), order, counter);
    order[node] = counter++;
    for (; i < children.size(); ++i) collectDrawOrder(children[i].get(), order, counter);
}

}  // namespace

void EventDispatcher::addListenerWithSceneGraphPriority(const TouchListenerPtr& listener, Node* node) {
    if (!listener || !node) return;
    touch_.push_back({listener, node, 0, true});
}

void EventDispatcher::addListenerWithFixedPriority(const TouchListenerPtr& listener, int priority) {
    if (!listener) return;
    if (priority == 0) {
        logWarning("touch listener: fixed priority 0 is the scene graph's; using 1");
        priority = 1;
    }
    touch_.push_back({listener, nullptr, priority, true});
}

void EventDispatcher::addKeyListener(const KeyListenerPtr& listener, Node* node) {
    if (listener) keys_.push_back({listener, node, true});
}

void EventDispatcher::removeListener(const TouchListener* listener) {
    for (auto& e : touch_)
        if (e.listener.get() == listener) e.alive = false;
    compact();
}

void EventDispatcher::removeKeyListener(const KeyListener* listener) {
    for (auto& e : keys_)
        if (e.listener.get() == listener) e.alive = false;
    compact();
}

void EventDispatcher::removeListenersForTarget(const Node* node, bool recursive) {
    if (!node) return;
    for (auto& e : touch_)
        if (e.node == node) e.alive = false;
    for (auto& e : keys_)
        if (e.node == node) e.alive = false;
    if (recursive)
        for (auto& c : node->getChildren()) removeListenersForTarget(c.get(), true);
    compact();
}

void EventDispatcher::removeAllListeners() {
    for (auto& e : touch_) e.alive = false;
    for (auto& e : keys_) e.alive = false;
    active_.clear();
    textInput_ = nullptr;
    compact();
}

void EventDispatcher::removeFixedPriorityListeners() {
    for (auto& e : touch_)
        if (!e.node) e.alive = false;
    compact();
}

size_t EventDispatcher::touchListenerCount() const {
    return static_cast<size_t>(std::count_if(touch_.begin(), touch_.end(), [](auto& e) { return e.alive; }));
}

size_t EventDispatcher::keyListenerCount() const {
    return static_cast<size_t>(std::count_if(keys_.begin(), keys_.end(), [](auto& e) { return e.alive; }));
}

bool EventDispatcher::hasListenerFor(const Node* node) const {
    return std::any_of(touch_.begin(), touch_.end(), [&](auto& e) { return e.alive && e.node == node; }) ||
           std::any_of(keys_.begin(), keys_.end(), [&](auto& e) { return e.alive && e.node == node; });
}

void EventDispatcher::setInputBlocked(bool blocked) {
    blocked_ = blocked;
    if (blocked) active_.clear();
}

void EventDispatcher::compact() {
    if (dispatching_ > 0) return;  // entries die in place while a dispatch walks them
    std::erase_if(touch_, [](auto& e) { return !e.alive; });
    std::erase_if(keys_, [](auto& e) { return !e.alive; });
}

std::vector<TouchListenerPtr> EventDispatcher::orderedListeners() {
    std::unordered_map<const Node*, int> drawOrder;
    int counter = 0;
    auto& director = Director::instance();
    if (auto scene = director.getRunningScene()) collectDrawOrder(scene.get(), drawOrder, counter);
    if (auto overlay = director.overlay()) collectDrawOrder(overlay.get(), drawOrder, counter);

    struct Ranked {
        TouchListenerPtr listener;
        int band;   // 0: fixed below 0, 1: scene graph, 2: fixed above 0
        int key;    // ascending within the band
        size_t index;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < touch_.size(); ++i) {
        const auto& e = touch_[i];
        if (!e.alive || !e.listener->enabled) continue;
        if (e.node) {
            auto it = drawOrder.find(e.node);
            if (it == drawOrder.end() || !e.node->isRunning()) continue;  // off screen or hidden
            ranked.push_back({e.listener, 1, -it->second, i});
        } else {
            ranked.push_back({e.listener, e.fixedPriority < 0 ? 0 : 2, e.fixedPriority, i});
        }
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.key != b.key) return a.key < b.key;
        return a.index < b.index;
    });
    std::vector<TouchListenerPtr> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(r.listener);
    return out;
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    if (blocked_) return;
    std::erase_if(active_, [&](auto& a) { return a.id == id; });
    ActiveTouch active{id, Touch{id, location, location, location}, {}};
    ++dispatching_;
    for (auto& listener : orderedListeners()) {
        if (blocked_) break;
        bool claimed = false;
        if (listener->onTouchBegan)
            guardCall("touch began", [&] { claimed = listener->onTouchBegan(active.touch); });
        if (claimed) {
            active.claimed.push_back(listener);
            if (listener->swallowTouches) break;
        }
    }
    --dispatching_;
    compact();
    if (!active.claimed.empty() && !blocked_) active_.push_back(std::move(active));
}

void EventDispatcher::dispatchClaimed(int id, Vec2 location, TouchPhase phase) {
    if (blocked_) return;
    auto it = std::find_if(active_.begin(), active_.end(), [&](auto& a) { return a.id == id; });
    if (it == active_.end()) return;
    it->touch.previousLocation = it->touch.location;
    it->touch.location = location;
    Touch touch = it->touch;
    auto claimed = it->claimed;
    if (phase != TouchPhase::Moved) active_.erase(it);

    auto registered = [&](const TouchListener* l) {
        return std::any_of(touch_.begin(), touch_.end(), [&](auto& e) { return e.alive && e.listener.get() == l; });
    };
    ++dispatching_;
    for (auto& weak : claimed) {
        auto listener = weak.lock();
        if (!listener || !registered(listener.get()) || blocked_) continue;
        switch (phase) {
            case TouchPhase::Moved:
                if (listener->onTouchMoved) guardCall("touch moved", [&] { listener->onTouchMoved(touch); });
                break;
            case TouchPhase::Ended:
                if (listener->onTouchEnded) guardCall("touch ended", [&] { listener->onTouchEnded(touch); });
                break;
            case TouchPhase::Cancelled:
                if (listener->onTouchCancelled) guardCall("touch cancelled", [&] { listener->onTouchCancelled(touch); });
                break;
            case TouchPhase::Began: break;
        }
    }
    --dispatching_;
    compact();
}

void EventDispatcher::touchMoved(int id, Vec2 location) { dispatchClaimed(id, location, TouchPhase::Moved); }
void EventDispatcher::touchEnded(int id, Vec2 location) { dispatchClaimed(id, location, TouchPhase::Ended); }
void EventDispatcher::touchCancelled(int id, Vec2 location) { dispatchClaimed(id, location, TouchPhase::Cancelled); }

void EventDispatcher::tap(Vec2 location, int id) {
    touchBegan(id, location);
    touchEnded(id, location);
}

void EventDispatcher::textInput(const std::string& utf8) {
    if (blocked_ || !textInput_) return;
    auto handler = textInput_;  // the handler may hand the focus on
    guardCall("text input", [&] { handler(utf8); });
}

void EventDispatcher::keyPressed(KeyCode code) {
    if (blocked_) return;
    ++dispatching_;
    // Index walk over the live list: a listener removed by an earlier one is seen dead at once.
    for (size_t i = 0, n = keys_.size(); i < n; ++i) {
        KeyEntry e = keys_[i];
        if (blocked_) break;
        if (!e.alive || !e.listener->enabled || !e.listener->onKeyPressed) continue;
        if (e.node && !e.node->isRunning()) continue;
        guardCall("key pressed", [&] { e.listener->onKeyPressed(code); });
    }
    --dispatching_;
    compact();
}

void EventDispatcher::keyReleased(KeyCode code) {
    if (blocked_) return;
    ++dispatching_;
    // Index walk over the live list: a listener removed by an earlier one is seen dead at once.
    for (size_t i = 0, n = keys_.size(); i < n; ++i) {
        KeyEntry e = keys_[i];
        if (blocked_) break;
        if (!e.alive || !e.listener->enabled || !e.listener->onKeyReleased) continue;
        if (e.node && !e.node->isRunning()) continue;
        guardCall("key released", [&] { e.listener->onKeyReleased(code); });
    }
    --dispatching_;
    compact();
}

}  // namespace engine
