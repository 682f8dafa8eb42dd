/*
 * Keeps touch and key listeners in two flat lists and hands each input to them in turn. A touch
 * first walks a cached front-to-back order; the listeners that claim it are remembered under its
 * id, and its later moves and its end go to them alone. Removal only marks an entry dead, since
 * callbacks may add or remove listeners while a list is being walked; the lists are compacted once
 * no dispatch runs. An index from node to list positions makes removal by node cheap, and it must
 * be renumbered whenever a sweep moves entries.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <iterator>

#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/core/node.h"

namespace engine {
namespace {

// A node's place in the drawing order as a path from its root: the root's rank (scene, overlay),
// then (2 * stacking order, arrival) for each node below it, then (-1, 0) for the node itself, so
// that children of negative order sort before their parent and the rest after it. Later is above.
// Empty when the node is hidden, not on screen or under neither root.
using DrawPath = std::vector<std::pair<int64_t, uint64_t>>;

// Walks from the node up to its root, so the path is built backwards and reversed at the end.
// Stacking orders are doubled to leave the value -1 free for the node itself: a child of order -1
// gives -2 and sorts before its parent's own -1, a child of order 0 gives 0 and sorts after it.
// Undoubled, order -1 would clash with the parent.
DrawPath drawPath(const Node* node, const Node* scene, const Node* overlay) {
    DrawPath path;
    if (!node->isRunning()) return path;
    path.push_back({-1, 0});
    const Node* n = node;
    for (; n->getParent(); n = n->getParent()) {
        if (!n->isVisible()) return {};
        path.push_back({2 * static_cast<int64_t>(n->getLocalZOrder()), n->getArrivalOrder()});
    }
    if (!n->isVisible() || (n != scene && n != overlay)) return {};
    path.push_back({n == scene ? 0 : 1, 0});
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

void EventDispatcher::addListenerWithSceneGraphPriority(const TouchListenerPtr& listener, Node* node) {
    if (!listener || !node) return;
    byNode_[node].touch.push_back(touch_.size());
    touch_.push_back({listener, node, 0, true});
    orderChanged();
}

void EventDispatcher::addListenerWithFixedPriority(const TouchListenerPtr& listener, int priority) {
    if (!listener) return;
    if (priority == 0) {
        logWarning("touch listener: fixed priority 0 is the scene graph's; using 1");
        priority = 1;
    }
    touch_.push_back({listener, nullptr, priority, true});
    orderChanged();
}

void EventDispatcher::addKeyListener(const KeyListenerPtr& listener, Node* node) {
    if (!listener) return;
    // A key listener without a node is accepted: it stays out of the index and hears keys whatever
    // scene runs.
    if (node) byNode_[node].keys.push_back(keys_.size());
    keys_.push_back({listener, node, true});
}

template <class Entry>
void EventDispatcher::kill(Entry& e) {
    // Killing twice does nothing, so dead_ counts each dead entry once, which compact() relies on.
    if (!e.alive) return;
    e.alive = false;
    ++dead_;
    // A dispatch in progress holds its own references to the listeners it calls.
    if (dispatching_ == 0)
        e.listener.reset();
    else
        releasePending_ = true;
}

void EventDispatcher::removeListener(const TouchListener* listener) {
    for (auto& e : touch_)
        if (e.alive && e.listener.get() == listener) kill(e);
    orderChanged();
    compact();
}

void EventDispatcher::removeListener(const TouchListener* listener, const Node* node) {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return;
    // Positions of dead entries stay in the index until a sweep, and a dead entry may hold no
    // listener any more, hence the test of alive first.
    for (size_t i : it->second.touch)
        if (touch_[i].alive && touch_[i].node == node && touch_[i].listener.get() == listener) kill(touch_[i]);
    orderChanged();
    compact();
}

void EventDispatcher::removeKeyListener(const KeyListener* listener) {
    for (auto& e : keys_)
        if (e.alive && e.listener.get() == listener) kill(e);
    compact();
}

void EventDispatcher::removeListenersForTarget(const Node* node, bool recursive) {
    if (!node) return;
    if (auto it = byNode_.find(node); it != byNode_.end()) {
        for (size_t i : it->second.touch)
            if (touch_[i].node == node) kill(touch_[i]);
        for (size_t i : it->second.keys)
            if (keys_[i].node == node) kill(keys_[i]);
        // The index entry goes before the children are visited: their calls may compact the lists
        // and change byNode_, which could leave this iterator stale.
        byNode_.erase(it);
        orderChanged();
    }
    if (recursive)
        for (auto& c : node->getChildren()) removeListenersForTarget(c.get(), true);
    compact();
}

void EventDispatcher::removeAllListeners() {
    for (auto& e : touch_) kill(e);
    for (auto& e : keys_) kill(e);
    byNode_.clear();
    active_.clear();
    textInput_ = nullptr;
    orderChanged();
    compact();
}

void EventDispatcher::removeFixedPriorityListeners() {
    for (auto& e : touch_)
        if (!e.node) kill(e);
    orderChanged();
    compact();
}

size_t EventDispatcher::touchListenerCount() const {
    return static_cast<size_t>(std::count_if(touch_.begin(), touch_.end(), [](auto& e) { return e.alive; }));
}

size_t EventDispatcher::keyListenerCount() const {
    return static_cast<size_t>(std::count_if(keys_.begin(), keys_.end(), [](auto& e) { return e.alive; }));
}

bool EventDispatcher::hasListenerFor(const Node* node) const {
    auto it = byNode_.find(node);
    if (it == byNode_.end()) return false;
    auto liveTouch = [&](size_t i) { return touch_[i].alive && touch_[i].node == node; };
    auto liveKey = [&](size_t i) { return keys_[i].alive && keys_[i].node == node; };
    return std::any_of(it->second.touch.begin(), it->second.touch.end(), liveTouch) ||
           std::any_of(it->second.keys.begin(), it->second.keys.end(), liveKey);
}

void EventDispatcher::setInputBlocked(bool blocked) {
    blocked_ = blocked;
    // With the active touches forgotten, their later moves and ends find no entry, even after
    // input is let through again.
    if (blocked) active_.clear();
}

void EventDispatcher::compact() {
    if (dispatching_ > 0) return;  // entries die in place while a dispatch walks them
    if (releasePending_) {         // listeners that died during a dispatch are released now
        releasePending_ = false;
        for (auto& e : touch_)
            if (!e.alive) e.listener.reset();
        for (auto& e : keys_)
            if (!e.alive) e.listener.reset();
    }
    // Swept once the dead outnumber the live, so a teardown costs in proportion to its removals.
    if (dead_ * 2 < touch_.size() + keys_.size()) return;
    // With ten entries in the two lists, four dead ones wait (8 < 10) and the fifth brings the
    // sweep. Both lists are swept together because dead_ counts them jointly.
    const std::vector<size_t> touchAt = sweep(touch_), keyAt = sweep(keys_);
    dead_ = 0;
    renumberIndex(touchAt, keyAt);
}

template <class Entry>
std::vector<size_t> EventDispatcher::sweep(std::vector<Entry>& entries) {
    // Live entries slide down over the dead in their old order, which key dispatch and ties
    // between touch listeners depend on. For live, dead, live the result is 0, kGone, 1.
    std::vector<size_t> at(entries.size(), kGone);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].alive) continue;
        at[i] = kept;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
    return at;
}

// The index is renumbered in place rather than made again: a sweep after a long list's teardown
// allocates nothing for the nodes that keep their listeners.
void EventDispatcher::renumberIndex(const std::vector<size_t>& touchAt, const std::vector<size_t>& keyAt) {
    auto renumber = [](std::vector<size_t>& positions, const std::vector<size_t>& at) {
        std::erase_if(positions, [&](size_t i) { return i >= at.size() || at[i] == kGone; });
        for (size_t& i : positions) i = at[i];
    };
    for (auto it = byNode_.begin(); it != byNode_.end();) {
        renumber(it->second.touch, touchAt);
        renumber(it->second.keys, keyAt);
        it = it->second.touch.empty() && it->second.keys.empty() ? byNode_.erase(it) : std::next(it);
    }
}

// Clearing the cached list as well as the flag matters: it holds shared references, which would
// keep a removed listener alive until the next touch.
void EventDispatcher::orderChanged() {
    orderValid_ = false;
    order_.clear();
}

void EventDispatcher::rebuildOrder() {
    auto& director = Director::instance();
    auto scene = director.getRunningScene();
    auto overlay = director.overlay();
    struct Ranked {
        TouchListenerPtr listener;
        int band;  // 0: fixed below 0, 1: scene graph, 2: fixed above 0
        int priority;
        DrawPath path;
        size_t index;
    };
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < touch_.size(); ++i) {
        const auto& e = touch_[i];
        if (!e.alive) continue;
        if (e.node) {
            DrawPath path = drawPath(e.node, scene.get(), overlay.get());
            if (path.empty()) continue;  // off screen or hidden
            ranked.push_back({e.listener, 1, 0, std::move(path), i});
        } else {
            ranked.push_back({e.listener, e.fixedPriority < 0 ? 0 : 2, e.fixedPriority, {}, i});
        }
    }
    // A greater path is drawn later and so lies above, which is why paths compare with >. A
    // child's path {(0,0), (0,5), (-1,0)} comes ahead of its scene's {(0,0), (-1,0)}, since 0 > -1
    // in the second pair. Fixed listeners have empty paths and go by number; equal ones keep the
    // order they were added in.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.path != b.path) return a.path > b.path;  // front-most drawn first
        return a.index < b.index;
    });
    order_.clear();
    order_.reserve(ranked.size());
    for (auto& r : ranked) order_.push_back(std::move(r.listener));
    orderValid_ = true;
    orderRevision_ = sceneGraphRevision();
    orderScene_ = scene.get();
    orderOverlay_ = overlay.get();
}

// The enabled flag is read on each call and kept out of the cache, since setting it gives the
// dispatcher no notice. The result is a copy: callbacks may add or remove listeners, which clears
// order_ while the caller is still walking.
std::vector<TouchListenerPtr> EventDispatcher::orderedListeners() {
    auto& director = Director::instance();
    if (!orderValid_ || orderRevision_ != sceneGraphRevision() || orderScene_ != director.getRunningScene().get() ||
        orderOverlay_ != director.overlay().get())
        rebuildOrder();
    std::vector<TouchListenerPtr> out;
    out.reserve(order_.size());
    for (auto& l : order_)
        if (l->enabled) out.push_back(l);
    return out;
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    if (blocked_) return;
    std::erase_if(active_, [&](auto& a) { return a.id == id; });
    ActiveTouch active{id, Touch{id, location, location, location}, {}};
    // A count and not a flag, because a callback may start another dispatch: compaction waits for
    // the outermost one to end.
    ++dispatching_;
    for (auto& listener : orderedListeners()) {
        if (blocked_) break;
        bool claimed = false;
        if (listener->onTouchBegan) guardCall("touch began", [&] { claimed = listener->onTouchBegan(active.touch); });
        if (claimed) {
            active.claimed.push_back(listener);
            if (listener->swallowTouches) break;
        }
    }
    --dispatching_;
    compact();
    // A touch nobody claimed is not stored, so its later events are dropped at the lookup. Input
    // blocked by a callback drops it too.
    if (!active.claimed.empty() && !blocked_) active_.push_back(std::move(active));
}

void EventDispatcher::dispatchClaimed(int id, Vec2 location, TouchPhase phase) {
    if (blocked_) return;
    auto it = std::find_if(active_.begin(), active_.end(), [&](auto& a) { return a.id == id; });
    if (it == active_.end()) return;
    it->touch.previousLocation = it->touch.location;
    it->touch.location = location;
    // Copies are taken because callbacks may start touches or block input, either of which can
    // move or clear active_. An ended touch is erased before its listeners run, so a new one they
    // begin under the same id is kept.
    Touch touch = it->touch;
    auto claimed = it->claimed;
    if (phase != TouchPhase::Moved) active_.erase(it);

    // A claim holds only a weak reference, and a listener may have been removed while others still
    // own it, so it is looked up among the live entries before each call.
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
                if (listener->onTouchCancelled)
                    guardCall("touch cancelled", [&] { listener->onTouchCancelled(touch); });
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
        // The entry is copied because a callback that adds a key listener may reallocate keys_;
        // the copy also keeps the listener alive through its own removal. The bound n is fixed at
        // the start, so listeners added meanwhile miss this key.
        KeyEntry e = keys_[i];
        if (blocked_) break;
        if (!e.alive || !e.listener->enabled || !e.listener->onKeyPressed) continue;
        if (e.node && !e.node->isRunning()) continue;
        guardCall("key pressed", [&] { e.listener->onKeyPressed(code); });
    }
    --dispatching_;
    compact();
}

// Releases are not tied to presses: whoever is listening now gets the release, even if it was
// added after the key went down.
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
