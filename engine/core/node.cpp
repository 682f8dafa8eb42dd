/*
 * Forms the scene graph: a node owns its children through shared pointers and points back at its
 * parent, and entering, leaving and drawing run down the tree from there. Changes of order only
 * set a flag, and sorting and matrix work wait until a visit or query needs them. Actions, timers
 * and touch listeners are registered with the director's services under the node's address, so
 * both cleanup() and the destructor take them out; actions and timers pause on exit and resume on
 * enter.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/action.h"
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/counters.h"
#include "engine/core/director.h"
#include "engine/input/touch.h"

namespace engine {
namespace {
constexpr size_t kPrefetchAhead = 4;  // siblings: about a memory latency of leaf visits

// Stamps start at 1, which leaves 0 to mean "no stamp": visit() composes afresh whenever the
// parent's stamp is 0.
uint64_t nextTransformStamp() {
    static uint64_t counter = 0;
    return ++counter;
}

// Breaks ties between equal z orders in sortChildren(). A child that is removed and added again
// gets a new number, so it is drawn after its equals.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

uint64_t revision = 0;
void drawOrderChanged() { ++revision; }
}  // namespace

uint64_t sceneGraphRevision() { return revision; }

Node::Node() : arrival_(nextArrival()) { detail::countNodeMade(); }

Node::~Node() {
    detail::countNodeGone();
    if (!Director::alive()) return;
    // A node destroyed without cleanup (never added, or its parent dropped) takes its registrations along.
    auto& director = Director::instance();
    director.actionManager().removeAllActionsFromTarget(this);
    director.scheduler().unscheduleAllForTarget(this);
    director.eventDispatcher().removeListenersForTarget(this, false);
    // A child someone else still holds survives its parent, and its back pointer must not dangle.
    for (auto& child : children_) child->parent_ = nullptr;
}

// ---------------------------------------------------------------- tree

void Node::addChild(const NodePtr& child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(const NodePtr& child, int localZOrder) {
    if (!child) {
        logWarning("addChild: null child ignored");
        return;
    }
    if (child->parent_) {
        logWarning("addChild: node '" + child->name_ + "' already has a parent; ignored");
        return;
    }
    insertChild(child, localZOrder);
}

void Node::addChild(const NodePtr& child, int localZOrder, int tag) {
    if (child) child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(const NodePtr& child, int localZOrder, std::string name) {
    if (child) child->name_ = std::move(name);
    addChild(child, localZOrder);
}

// The child is fully linked before its onEnter() runs, so an enter callback can reach its parent
// and siblings. Under a parent that is not running the enter waits for the parent's own onEnter(),
// which goes through the children.
void Node::insertChild(const NodePtr& child, int z) {
    child->localZ_ = z;
    child->arrival_ = nextArrival();
    child->parent_ = this;
    children_.push_back(child);
    childrenDirty_ = true;
    drawOrderChanged();
    onChildrenChanged();
    if (running_) child->onEnter();
}

// Exit and cleanup run while the child is still linked, so their callbacks see its parent. With
// `cleanup` false its actions and timers stay registered but paused, and go on once it enters
// again. `index` must be below the size of children_.
void Node::detachChild(size_t index, bool cleanup) {
    NodePtr child = children_[index];  // keeps it alive through its exit
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    childrenDirty_ = true;  // the count of negative children may have changed
    drawOrderChanged();
    onChildrenChanged();
}

void Node::removeChild(const NodePtr& child, bool cleanup) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == child) {
            detachChild(i, cleanup);
            return;
        }
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (auto child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(std::string_view name, bool cleanup) {
    if (auto child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (!parent_) {
        if (cleanup) this->cleanup();
        return;
    }
    // The parent may hold the last reference; this one keeps the node alive until the call
    // returns.
    NodePtr keep = shared_from_this();
    parent_->removeChild(keep, cleanup);
}

NodePtr Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

NodePtr Node::getChildByName(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// Searches depth first: the whole subtree of one child comes before the next sibling, so a deep
// match under the first child wins over a direct match on the second.
NodePtr Node::findChildRecursive(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c;
        if (auto found = c->findChildRecursive(name)) return found;
    }
    return nullptr;
}

// Goes down one name per level: "panel/ok" looks for "panel" among the children, then for "ok"
// among its children. Empty parts are skipped, so "/panel//ok/" finds the same node; an empty path
// gives null.
NodePtr Node::getChildByPath(std::string_view path) const {
    const Node* current = this;
    NodePtr found;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        found = current->getChildByName(part);
        if (!found) return nullptr;
        current = found.get();
    }
    return found;
}

void Node::setLocalZOrder(int z) {
    if (localZ_ == z) return;
    localZ_ = z;
    if (parent_) parent_->childrenDirty_ = true;
    drawOrderChanged();
}

void Node::setVisible(bool v) {
    if (visible_ != v) drawOrderChanged();
    visible_ = v;
}

// Orders by z, then by arrival, and stores how many children go before the node itself: z orders
// 0, -2, 3, -1 become -2, -1, 0, 3 with negativeChildren_ at 2.
void Node::sortChildren() {
    std::stable_sort(children_.begin(), children_.end(), [](const NodePtr& a, const NodePtr& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    auto firstNonNegative = std::find_if(children_.begin(), children_.end(), [](auto& c) { return c->localZ_ >= 0; });
    negativeChildren_ = static_cast<uint32_t>(firstNonNegative - children_.begin());
    childrenDirty_ = false;
}

// ---------------------------------------------------------------- appearance

float Node::displayedOpacity() const {
    // Multiplies upward until the first ancestor that does not cascade, by the same rule visit()
    // applies on the way down: 128 under a cascading parent of 128 gives about 0.25.
    float o = opacity_ / 255.0f;
    for (const Node* p = parent_; p; p = p->parent_) {
        if (!p->cascadeOpacity_) break;
        o *= p->opacity_ / 255.0f;
    }
    return o;
}

Color3B Node::displayedColor() const {
    float r = color_.r, g = color_.g, b = color_.b;
    for (const Node* p = parent_; p && p->cascadeColor_; p = p->parent_) {
        r = r * p->color_.r / 255.0f;
        g = g * p->color_.g / 255.0f;
        b = b * p->color_.b / 255.0f;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// ---------------------------------------------------------------- transforms

const AffineTransform& Node::nodeToParentTransform() const {
    if (transformDirty_) computeLocalTransform();
    return local_;
}

// Scales, then rotates about the anchor, and solves the translation so that the anchor lands on
// `origin`. For a size of 100 by 50, anchor 0.5, 0.5, scale 2, no rotation and position 300, 200
// this gives tx = 300 - 2 * 50 = 200 and ty = 200 - 2 * 25 = 150.
void Node::computeLocalTransform() const {
    float cs = 1, sn = 0;
    if (rotation_ != 0) {
        float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;  // clockwise on screen
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    Vec2 anchorPx{anchor_.x * size_.width, anchor_.y * size_.height};
    Vec2 pos = position_;
    // The anchor point sits at the node's position unless the anchor is ignored for positioning.
    AffineTransform t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    // translate(origin) * rotate-scale * translate(-anchor)
    Vec2 pivot = anchorPx;
    // With the anchor ignored, the position names the node's corner (0, 0) as it lies before
    // scaling and rotating, which still happen about the anchor.
    Vec2 origin = ignoreAnchor_ ? pos + pivot : pos;
    t.tx = origin.x - (t.a * pivot.x + t.c * pivot.y);
    t.ty = origin.y - (t.b * pivot.x + t.d * pivot.y);
    local_ = t;
    transformDirty_ = false;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const { return nodeToParentTransform().applyToRect({0, 0, size_.width, size_.height}); }

Rect Node::getWorldBoundingBox() const { return nodeToWorldTransform().applyToRect({0, 0, size_.width, size_.height}); }

bool Node::hitTest(Vec2 worldPoint) const {
    // Testing in the node's own space keeps the hit area exact under rotation, where the world
    // bounding box would be too large.
    Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0, 0, size_.width, size_.height).containsPoint(local);
}

// ---------------------------------------------------------------- life cycle

void Node::onEnter() {
    // Set first: a child added by the enter callback then enters at once in insertChild(), and the
    // loop below passes over it because it is already running.
    running_ = true;
    drawOrderChanged();
    if (Director::alive()) {
        Director::instance().actionManager().resumeTarget(this);
        Director::instance().scheduler().resumeTarget(this);
    }
    if (onEnterCallback_) guardCallback("node enter", onEnterCallback_);
    // Copy: an enter callback may add or remove children.
    auto children = children_;
    for (auto& c : children)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

// Children leave first, then the callback runs while running_ is still true, and only then are
// actions and timers paused. An action started by the callback is thus added unpaused and paused
// right after.
void Node::onExit() {
    auto children = children_;
    for (auto& c : children)
        if (c->running_) c->onExit();
    if (onExitCallback_) guardCallback("node exit", onExitCallback_);
    running_ = false;
    drawOrderChanged();
    if (Director::alive()) {
        Director::instance().actionManager().pauseTarget(this);
        Director::instance().scheduler().pauseTarget(this);
    }
}

void Node::guardCallback(const char* where, const std::function<void()>& f) { guardCall(where, f); }

// Goes down the whole subtree, whether running or not. Children stay attached and the enter and
// exit callbacks stay set, so the node can be added again, but its actions and timers do not come
// back.
void Node::cleanup() {
    if (Director::alive()) {
        auto& director = Director::instance();
        director.actionManager().removeAllActionsFromTarget(this);
        director.scheduler().unscheduleAllForTarget(this);
        director.eventDispatcher().removeListenersForTarget(this, false);
    }
    waitingTouchHandler_.reset();  // as its registered handler, a cleaned-up node's waiting one is gone
    for (auto& c : children_) c->cleanup();
}

// ---------------------------------------------------------------- actions and timers

Action* Node::runAction(std::shared_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    // Added paused when the node is not running; onEnter() resumes it. The returned raw pointer
    // does not keep the action alive.
    Director::instance().actionManager().addAction(action, this, !running_);
    return raw;
}

void Node::stopAllActions() { Director::instance().actionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::instance().actionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { Director::instance().actionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return Director::instance().actionManager().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
    return Director::instance().actionManager().numberOfRunningActionsInTarget(this);
}

void Node::pause() {
    Director::instance().actionManager().pauseTarget(this);
    Director::instance().scheduler().pauseTarget(this);
}

void Node::resume() {
    Director::instance().actionManager().resumeTarget(this);
    Director::instance().scheduler().resumeTarget(this);
}

// Timers of a node that is not on screen wait until it enters.
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    auto& scheduler = Director::instance().scheduler();
    scheduler.scheduleOnce(std::move(callback), this, delay, key);
    if (!running_) scheduler.pauseTarget(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    auto& scheduler = Director::instance().scheduler();
    scheduler.schedule(std::move(callback), this, interval, Scheduler::kRepeatForever, 0, key);
    if (!running_) scheduler.pauseTarget(this);
}

void Node::unschedule(const std::string& key) { Director::instance().scheduler().unschedule(key, this); }
void Node::unscheduleAll() { Director::instance().scheduler().unscheduleAllForTarget(this); }

// ---------------------------------------------------------------- own touch handler

void Node::setTouchEnabled(bool enabled) {
    // Switching off leaves a registered listener in place, which then refuses new touches at
    // began. Switching on registers a handler that was still waiting.
    touchEnabled_ = enabled;
    if (enabled && waitingTouchHandler_) registerOwnTouchHandler();
}

// Replaces an earlier handler, waiting or registered. The new one is registered only once touch is
// enabled, so handler and switch can be set in either order; an empty handler just removes the old
// one.
void Node::setOwnTouchHandler(OwnTouchHandler handler, bool swallow) {
    waitingTouchHandler_.reset();
    if (ownTouchListener_) {
        Director::instance().eventDispatcher().removeListener(ownTouchListener_.get(), this);
        ownTouchListener_.reset();
    }
    if (!handler) return;
    waitingTouchHandler_ = std::make_shared<OwnTouchHandler>(std::move(handler));
    waitingSwallow_ = swallow;
    if (touchEnabled_) registerOwnTouchHandler();
}

void Node::registerOwnTouchHandler() {
    auto listener = TouchListener::create();
    listener->swallowTouches = waitingSwallow_;
    // The move empties waitingTouchHandler_, so enabling touch again does not register a second
    // listener. The four callbacks share ownership of the handler.
    auto shared = std::move(waitingTouchHandler_);
    // The switch is read at began: a touch the node claimed finishes even if the switch flips meanwhile.
    listener->onTouchBegan = [this, shared](const Touch& t) {
        return touchEnabled_ && (*shared)(TouchPhase::Began, t);
    };
    listener->onTouchMoved = [shared](const Touch& t) { (*shared)(TouchPhase::Moved, t); };
    listener->onTouchEnded = [shared](const Touch& t) { (*shared)(TouchPhase::Ended, t); };
    listener->onTouchCancelled = [shared](const Touch& t) { (*shared)(TouchPhase::Cancelled, t); };
    ownTouchListener_ = listener;
    Director::instance().eventDispatcher().addListenerWithSceneGraphPriority(listener, this);
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& renderer, const DrawState& parentState) {
    if (!visible_) return;
    DrawState state;
    // Composed again only when this node moved or the transform handed down is not the one of
    // the last visit.
    bool localChanged = transformDirty_;
    // This call clears transformDirty_, which is why the flag was read first.
    const AffineTransform& local = nodeToParentTransform();
    if (localChanged || parentState.transformStamp == 0 || parentState.transformStamp != visitedParentStamp_) {
        visitedParentStamp_ = parentState.transformStamp;
        visitedWorld_ = parentState.transform * local;
        // A new stamp tells the children that the transform handed down has changed, so they
        // compose again in turn; an unmoved branch keeps its stamps and skips the matrix products.
        worldStamp_ = nextTransformStamp();
    }
    state.transform = visitedWorld_;
    state.transformStamp = worldStamp_;
    float parentOpacity = parent_ && parent_->cascadeOpacity_ ? parentState.opacity : 1.0f;
    state.opacity = parentOpacity * (opacity_ / 255.0f);
    if (parent_ && parent_->cascadeColor_) {
        state.color = {static_cast<uint8_t>(color_.r * parentState.color.r / 255),
                       static_cast<uint8_t>(color_.g * parentState.color.g / 255),
                       static_cast<uint8_t>(color_.b * parentState.color.b / 255)};
    } else {
        state.color = color_;
    }
    // Leaves skip the sort and both child passes. A node with wrapsChildVisits_ set takes the long
    // way even without children, so its visitChildren() calls still happen.
    if (children_.empty() && !wrapsChildVisits_) {
        draw(renderer, state);
        return;
    }
    sortedChildren();
    visitChildren(renderer, state, true);
    draw(renderer, state);
    visitChildren(renderer, state, false);
}

void Node::visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) {
    sortedChildren();
    // Children are sorted; the negative orders come first and go before the node itself.
    size_t end = beforeSelf ? negativeChildren_ : children_.size();
    // The size is read again at each step, so the index stays in range if a visit removes
    // siblings. Three children with negativeChildren_ at 1 give index 0 in the first pass, 1 and 2
    // in the second.
    for (size_t i = beforeSelf ? 0 : negativeChildren_; i < end && i < children_.size(); ++i) {
        // Large trees outgrow the caches: fetch the next sibling while this one is visited.
        if (i + kPrefetchAhead < end) {
            const char* next = reinterpret_cast<const char*>(children_[i + kPrefetchAhead].get());
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
            __builtin_prefetch(next + 128);
        }
        children_[i]->visit(renderer, state);
    }
}

}  // namespace engine
