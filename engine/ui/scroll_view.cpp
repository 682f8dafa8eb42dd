/*
 * Moves an inner container inside a clipped view and turns touches into scrolling, bouncing and
 * page turning. The container's position is the scroll offset: with a 400 high view and 1000 high
 * content, y runs from -600 (top shown) to 0 (bottom shown). Touches arrive directly or through
 * interceptTouchEvent, and both routes feed handlePress, handleMove and handleRelease. A release
 * may start an automatic scroll, which autoScrollStep advances until it ends or a new press stops
 * it. PageView builds on the same path, with one view width per page, and commits its page index
 * when the automatic scroll ends.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/base/clock.h"
#include "engine/base/error_boundary.h"
#include "engine/render/renderer.h"

namespace engine::ui {
namespace {

constexpr const char* kAutoScrollKey = "scrollview.auto";
// A release must be faster than this to start inertia, while running inertia goes on until
// kStopSpeed, so a scroll that starts doesn't stop at once.
constexpr float kMinInertiaSpeed = 60.0f;  // design units per second
constexpr float kStopSpeed = 15.0f;
constexpr float kInertiaKeepPerSecond = 0.05f;  // share of the speed left after one second
constexpr float kBounceBackTime = 0.3f;
// Only moves this recent count towards the release speed, so a finger that rests before lifting
// leaves the content still.
constexpr int64_t kVelocityWindowMs = 100;

// Fast at first, slow at the end: at t = 0.5 the result is already 0.875.
float easeOutCubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

namespace {

// The inner container: with a view rectangle set (in its own space), it visits only the children
// whose box meets it.
class InnerContainer : public Node {
public:
    // Set again by ScrollView::visitChildren on each pass; empty means every child is visited.
    std::optional<Rect> view;

    void visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) override {
        if (!view) {
            Node::visitChildren(renderer, state, beforeSelf);
            return;
        }
        for (const NodePtr& child : sortedChildren()) {
            // Children with a negative z order belong to the pass before the node itself and the
            // others to the pass after it, so each child is visited in just one of them.
            if ((child->getLocalZOrder() < 0) != beforeSelf) continue;
            // A box that only touches the view's edge has nothing inside it.
            const Rect box = child->getBoundingBox();
            if (box.maxX() > view->minX() && box.minX() < view->maxX() && box.maxY() > view->minY() &&
                box.minY() < view->maxY())
                child->visit(renderer, state);
        }
    }
};

}  // namespace

ScrollView::ScrollView() {
    wrapChildVisits();
    setAnchorPoint({0, 0});
    // visitChildren casts inner_ back to InnerContainer without a check, so a subclass must not
    // put another kind of node there.
    inner_ = Node::create<InnerContainer>();
    inner_->setAnchorPoint({0, 0});
}

void ScrollView::init() {
    Widget::init();
    addChild(inner_);
    setTouchEnabled(true);
}

// The inner container grows with the view but never shrinks here: content 1000 high stays 1000
// when the view goes from 400 to 300. Resizing also returns the content to its top edge, through
// setInnerContainerSize.
void ScrollView::setContentSize(Size size) {
    Widget::setContentSize(size);
    if (!inner_) return;
    Size innerSize = inner_->getContentSize();
    setInnerContainerSize({std::max(innerSize.width, size.width), std::max(innerSize.height, size.height)});
}

void ScrollView::setInnerContainerSize(Size size) {
    Size view = getContentSize();
    // The content is at least as large as the view, so minOffset can't be positive and the range
    // stays valid for clamping.
    size = {std::max(size.width, view.width), std::max(size.height, view.height)};
    inner_->setContentSize(size);
    // Keep the top edge in view, as a list shows its first rows.
    inner_->setPosition(clampToRange({inner_->getPositionX(), view.height - size.height}));
}

// Takes the position as given, without clamping it to the range, and tells the listener only when
// it really changed.
void ScrollView::setInnerContainerPosition(Vec2 p) {
    Vec2 before = inner_->getPosition();
    inner_->setPosition(p);
    if (!(before == p)) {
        fireEvent(ScrollEventType::Scrolling);
        reportEdges(before, p, false);
    }
}

Vec2 ScrollView::minOffset() const {
    Size view = getContentSize(), inner = inner_->getContentSize();
    return {std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height)};
}

Vec2 ScrollView::clampToRange(Vec2 p) const {
    Vec2 lo = minOffset();
    return {std::clamp(p.x, lo.x, 0.0f), std::clamp(p.y, lo.y, 0.0f)};
}

void ScrollView::fireEvent(ScrollEventType type) {
    if (!eventCallback_) return;
    // The callback is copied because the listener may replace it while it runs, and the extra
    // reference holds the view until the call returns.
    auto cb = eventCallback_;
    NodePtr keep = self();
    guardCall("scroll view event", [&] { cb(*this, type); });
}

// Reports reaching an edge (and, for a bounce, coming back to it from beyond).
void ScrollView::reportEdges(Vec2 before, Vec2 after, bool bounce) {
    Vec2 lo = minOffset();
    // The comparison is exact, so callers must pass a position that was clamped or set to the edge
    // itself. Staying on an edge reports nothing. When the content just fills the view both ends
    // lie at 0, and arriving there reports both.
    auto reached = [](float from, float to, float edge) { return from != edge && to == edge; };
    bool vertical = direction_ != ScrollDirection::Horizontal;
    bool horizontal = direction_ != ScrollDirection::Vertical;
    if (vertical && reached(before.y, after.y, lo.y))
        fireEvent(bounce ? ScrollEventType::BounceTop : ScrollEventType::ScrollToTop);
    if (vertical && reached(before.y, after.y, 0.0f))
        fireEvent(bounce ? ScrollEventType::BounceBottom : ScrollEventType::ScrollToBottom);
    if (horizontal && reached(before.x, after.x, 0.0f))
        fireEvent(bounce ? ScrollEventType::BounceLeft : ScrollEventType::ScrollToLeft);
    if (horizontal && reached(before.x, after.x, lo.x))
        fireEvent(bounce ? ScrollEventType::BounceRight : ScrollEventType::ScrollToRight);
}

void ScrollView::moveInner(Vec2 delta, bool fromDrag) {
    if (direction_ == ScrollDirection::Vertical) delta.x = 0;
    if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
    Vec2 before = inner_->getPosition();
    Vec2 target = before + delta;
    if (!bounce_) {
        target = clampToRange(target);
    } else if (fromDrag) {
        // Beyond the ends a drag moves the content at half speed, up to half the view.
        Vec2 clamped = clampToRange(target);
        Size view = getContentSize();
        Vec2 over = target - clamped;
        Vec2 prevOver = before - clampToRange(before);
        // Only the part of this move that lies beyond the end is halved; earlier overshoot is kept
        // as it is. From 20 beyond, a move of 30 more gives (50 - 20) * 0.5 + 20 = 35. A move that
        // lands inside the range has no overshoot and is applied in full.
        auto resist = [](float o, float prev, float limit) {
            if (o == 0) return 0.0f;
            float extra = (o - prev) * 0.5f + prev;
            return std::clamp(extra, -limit, limit);
        };
        target =
            clamped + Vec2{resist(over.x, prevOver.x, view.width / 2), resist(over.y, prevOver.y, view.height / 2)};
    }
    if (target == before) return;
    inner_->setPosition(target);
    fireEvent(ScrollEventType::Scrolling);
    reportEdges(before, target, false);
}

// ---------------------------------------------------------------- touches

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!Widget::onTouchBegan(touch)) return false;
    handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    Widget::onTouchMoved(touch);
    if (pressed_) handleMove(touch);
}

void ScrollView::onTouchEnded(const Touch& touch) {
    Widget::onTouchEnded(touch);
    if (pressed_) handleRelease(touch);
}

// A cancelled touch settles like a normal release, so content dragged beyond an end still comes
// back.
void ScrollView::onTouchCancelled(const Touch& touch) {
    Widget::onTouchCancelled(touch);
    if (pressed_) handleRelease(touch);
}

// Handles touches that began on a child. Until the touch has moved more than kTakeOverDistance the
// child keeps it and nothing scrolls; after that pendingChild_ is null and each move scrolls.
// lastAt_ still holds the press point at the takeover, so the first scroll step includes the
// distance covered while waiting.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) {
    switch (type) {
        case TouchEventType::Began:
            pendingChild_ = &sender;
            handlePress(touch);
            break;
        case TouchEventType::Moved:
            if (!pressed_) break;
            if (pendingChild_ && touch.location.distance(pressAt_) > kTakeOverDistance) {
                pendingChild_->cancelTouch(touch);  // the drag is ours now; the child gets no click
                pendingChild_ = nullptr;
            }
            if (!pendingChild_) handleMove(touch);
            break;
        case TouchEventType::Ended:
        case TouchEventType::Canceled:
            pendingChild_ = nullptr;
            if (pressed_) handleRelease(touch);
            break;
    }
}

// Stopping the automatic scroll first lets a finger catch moving content. dragging_ stays false
// until the first move, which is how a release tells a tap from a drag.
void ScrollView::handlePress(const Touch& touch) {
    stopAutoScroll();
    pressed_ = true;
    dragging_ = false;
    pressAt_ = lastAt_ = touch.location;
    samples_.clear();
}

void ScrollView::handleMove(const Touch& touch) {
    // Both points are converted to the view's own space, so the content follows the finger when
    // the view is scaled or rotated.
    Vec2 a = convertToNodeSpace(lastAt_), b = convertToNodeSpace(touch.location);
    Vec2 delta = b - a;
    lastAt_ = touch.location;
    if (!dragging_) {
        dragging_ = true;
        fireEvent(ScrollEventType::ScrollingBegan);
    }
    samples_.push_back({delta, engine::clock().nowMillis()});
    moveInner(delta, true);
}

// Average speed over the recent moves, in units per second. Four moves of 10 at 0, 16, 33 and 50
// ms, released at 50 ms, give 40 / (0.05 + 1/60) = 600. With no move inside the window the result
// is zero.
Vec2 ScrollView::releaseVelocity() const {
    if (samples_.empty()) return {};
    int64_t now = engine::clock().nowMillis();
    Vec2 sum;
    int64_t first = now;
    int used = 0;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
        if (now - it->ms > kVelocityWindowMs) break;
        sum = sum + it->delta;
        first = it->ms;
        ++used;
    }
    if (used == 0) return {};
    // Moves that arrived within one frame still count as one frame's worth of time.
    float seconds = std::max(static_cast<float>(now - first) / 1000.0f + 1.0f / 60.0f, 1.0f / 60.0f);
    return sum * (1.0f / seconds);
}

void ScrollView::handleRelease(const Touch& touch) {
    pressed_ = false;
    bool wasDragging = dragging_;
    dragging_ = false;
    if (wasDragging) fireEvent(ScrollEventType::ScrollingEnded);
    Vec2 pos = inner_->getPosition();
    Vec2 inRange = clampToRange(pos);
    // Content left beyond an end goes back first, even after a press without a drag, and gets no
    // inertia.
    if (!(inRange == pos)) {
        startAutoScroll(inRange, kBounceBackTime, true);
        return;
    }
    Vec2 v = releaseVelocity();
    // Samples hold the raw finger movement on both axes, so the locked axis is cleared before the
    // speed is measured.
    if (direction_ == ScrollDirection::Vertical) v.x = 0;
    if (direction_ == ScrollDirection::Horizontal) v.y = 0;
    if (inertia_ && wasDragging && v.length() > kMinInertiaSpeed) startInertia(v);
}

// ---------------------------------------------------------------- automatic scrolling

void ScrollView::startInertia(Vec2 velocity) {
    autoScrolling_ = true;
    inertiaMode_ = true;
    velocity_ = velocity;
    schedule([this](float dt) { autoScrollStep(dt); }, 0, kAutoScrollKey);
}

void ScrollView::startAutoScroll(Vec2 target, float time, bool attenuated) {
    autoScrolling_ = true;
    inertiaMode_ = false;
    autoStart_ = inner_->getPosition();
    autoTarget_ = target;
    autoTime_ = std::max(0.0f, time);
    autoElapsed_ = 0;
    autoAttenuated_ = attenuated;
    // With no duration the single step lands on the target at once, so the end events and
    // onAutoScrollEnded run before this call returns.
    if (autoTime_ == 0) {
        autoScrollStep(0);
        return;
    }
    schedule([this](float dt) { autoScrollStep(dt); }, 0, kAutoScrollKey);
}

// Ends the motion where it stands, without an AutoscrollEnded event or a call to
// onAutoScrollEnded.
void ScrollView::stopAutoScroll() {
    if (!autoScrolling_) return;
    autoScrolling_ = false;
    unschedule(kAutoScrollKey);
}

void ScrollView::autoScrollStep(float dt) {
    if (inertiaMode_) {
        Vec2 before = inner_->getPosition();
        Vec2 target = before + velocity_ * dt;
        // Raising the share to the power dt makes the slowdown independent of the frame rate: 600
        // units per second become 30 after one second, however many steps that took.
        velocity_ = velocity_ * std::pow(kInertiaKeepPerSecond, dt);
        Vec2 clamped = clampToRange(target);
        bool hitEdge = !(clamped == target);
        inner_->setPosition(bounce_ ? target : clamped);
        fireEvent(ScrollEventType::Scrolling);
        // Reports the clamped position, because with bounce on the content itself may already be
        // past the edge and would never equal it.
        reportEdges(before, clamped, false);
        if (hitEdge && bounce_) {
            startAutoScroll(clamped, kBounceBackTime, true);
            return;
        }
        if (hitEdge || velocity_.length() < kStopSpeed) {
            stopAutoScroll();
            fireEvent(ScrollEventType::AutoscrollEnded);
            onAutoScrollEnded();
        }
        return;
    }
    autoElapsed_ += dt;
    float t = autoTime_ > 0 ? std::clamp(autoElapsed_ / autoTime_, 0.0f, 1.0f) : 1.0f;
    float f = autoAttenuated_ ? easeOutCubic(t) : t;
    Vec2 before = inner_->getPosition();
    Vec2 p = autoStart_ + (autoTarget_ - autoStart_) * f;
    // Sets the exact target, since the interpolated value may be off by rounding and reportEdges
    // compares exactly.
    if (t >= 1) p = autoTarget_;
    inner_->setPosition(p);
    if (!(p == before)) fireEvent(ScrollEventType::Scrolling);
    // A scroll that started outside the range is a return from overshoot, so its arrival is
    // reported as a bounce, not as reaching the end.
    bool cameFromBeyond = !(clampToRange(autoStart_) == autoStart_);
    if (t >= 1) {
        reportEdges(before, p, cameFromBeyond);
        // Stopped before AutoscrollEnded goes out, so a new scroll that the listener starts from
        // that event isn't cancelled here.
        stopAutoScroll();
        fireEvent(ScrollEventType::AutoscrollEnded);
        onAutoScrollEnded();
    }
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), minOffset().y}, time, attenuated);
}
void ScrollView::scrollToBottom(float time, bool attenuated) {
    startAutoScroll({inner_->getPositionX(), 0}, time, attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScroll({0, inner_->getPositionY()}, time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScroll({minOffset().x, inner_->getPositionY()}, time, attenuated);
}
// Percent 0 is the top (or left) end, 100 the bottom (or right) end.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    // The top is at the minimum offset, so the percentage is inverted: with a minimum of -600, 25
    // percent gives -450.
    float y = minOffset().y * (1 - std::clamp(percent, 0.0f, 100.0f) / 100.0f);
    startAutoScroll({inner_->getPositionX(), y}, time, attenuated);
}
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    // The left end is at 0, so no inversion is needed: with a minimum of -600, 25 percent gives
    // -150.
    float x = minOffset().x * std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    startAutoScroll({x, inner_->getPositionY()}, time, attenuated);
}
void ScrollView::jumpToTop() { setInnerContainerPosition({inner_->getPositionX(), minOffset().y}); }
void ScrollView::jumpToBottom() { setInnerContainerPosition({inner_->getPositionX(), 0}); }
void ScrollView::jumpToLeft() { setInnerContainerPosition({0, inner_->getPositionY()}); }
void ScrollView::jumpToRight() { setInnerContainerPosition({minOffset().x, inner_->getPositionY()}); }
void ScrollView::jumpToPercentVertical(float percent) {
    setInnerContainerPosition(
        {inner_->getPositionX(), minOffset().y * (1 - std::clamp(percent, 0.0f, 100.0f) / 100.0f)});
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    setInnerContainerPosition({minOffset().x * std::clamp(percent, 0.0f, 100.0f) / 100.0f, inner_->getPositionY()});
}

void ScrollView::visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) {
    Size view = getContentSize();
    auto& inner = static_cast<InnerContainer&>(*inner_);
    const Vec2 at = inner.getPosition();
    // The visible rectangle is just the view shifted by the negated position, which holds only for
    // an unscaled, unrotated container. Without clipping, children outside the box can be seen and
    // must not be skipped.
    if (clipping_ && culling_ && inner.getScaleX() == 1 && inner.getScaleY() == 1 && inner.getRotation() == 0)
        inner.view = Rect(-at.x, -at.y, view.width, view.height);
    else
        inner.view.reset();
    if (!clipping_) {
        Node::visitChildren(renderer, state, beforeSelf);
        return;
    }
    renderer.pushClip({0, 0, view.width, view.height}, state.transform, false);
    Node::visitChildren(renderer, state, beforeSelf);
    renderer.popClip();
}

// ---------------------------------------------------------------- PageView

PageView::PageView() {}

void PageView::init() {
    ScrollView::init();
    setDirection(ScrollDirection::Horizontal);
    // With inertia off, an automatic scroll running after the base class's release can only be a
    // bounce; handleRelease relies on this.
    setInertiaScrollEnabled(false);
}

// Gives each page the view's size and places page i at i view widths: with a width of 300, page 2
// sits at 600. Adding and removing pages run this but resizing the view does not, so set the size
// before adding pages.
void PageView::layoutPages() {
    Size view = getContentSize();
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setAnchorPoint({0, 0});
        pages_[i]->setPosition(static_cast<float>(i) * view.width, 0);
        pages_[i]->setContentSize(view);
    }
    // The width comes before the position because clampToRange reads it. With no pages the
    // container is still one view wide.
    inner_->setContentSize({std::max(1.0f, static_cast<float>(pages_.size())) * view.width, view.height});
    inner_->setPosition(clampToRange({-current_ * view.width, 0}));
}

void PageView::addPage(const NodePtr& page) {
    if (!page) return;
    pages_.push_back(page);
    inner_->addChild(page);
    layoutPages();
}

void PageView::removePageAtIndex(size_t index) {
    if (index >= pages_.size()) return;
    pages_[index]->removeFromParent();
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the index valid: removing the last of three pages while on index 2 gives 1, and
    // removing the only page gives 0.
    current_ = std::clamp(current_, 0, std::max(0, static_cast<int>(pages_.size()) - 1));
    layoutPages();
}

// Changes the page at once, without scroll events or the page callback.
void PageView::setCurrentPageIndex(int index) {
    if (pages_.empty()) return;
    current_ = target_ = std::clamp(index, 0, static_cast<int>(pages_.size()) - 1);
    stopAutoScroll();
    inner_->setPosition({-current_ * getContentSize().width, 0});
}

void PageView::scrollToPage(int index, float time) {
    if (pages_.empty()) return;
    // Set before the scroll starts, because with a time of 0 onAutoScrollEnded reads it inside
    // startAutoScroll. current_ keeps the old page until the scroll ends.
    target_ = std::clamp(index, 0, static_cast<int>(pages_.size()) - 1);
    startAutoScroll({-target_ * getContentSize().width, 0}, time, true);
}

void PageView::handlePress(const Touch& touch) {
    ScrollView::handlePress(touch);
    pressOffsetX_ = inner_->getPositionX();
}

void PageView::handleRelease(const Touch& touch) {
    // Read first, because the base class clears the flag.
    bool wasDragging = isDragging();
    ScrollView::handleRelease(touch);  // settles a bounce beyond the ends
    if (isAutoScrolling() || pages_.empty() || !wasDragging) {
        // The end of a bounce copies target_ into current_, so making them equal keeps it from
        // counting as a page turn.
        if (isAutoScrolling()) target_ = current_;
        return;
    }
    float width = getContentSize().width;
    float moved = inner_->getPositionX() - pressOffsetX_;
    int index = current_;
    // Dragging left makes the offset smaller and leads to the next page. With a width of 400 and a
    // threshold of 0.25, -120 turns forward, 120 turns back, and 80 either way returns to the
    // current page. scrollToPage clamps the index at both ends.
    if (moved < -width * turnThreshold_) ++index;
    if (moved > width * turnThreshold_) --index;
    scrollToPage(index, 0.3f);
}

void PageView::onAutoScrollEnded() {
    int before = current_;
    // Updated before the callback, so the listener reads the new page index; returning to the same
    // page calls nothing.
    current_ = target_;
    if (current_ != before && pageCallback_) {
        auto cb = pageCallback_;
        guardCall("page view event", [&] { cb(*this, PageViewEventType::Turning); });
    }
}

}  // namespace engine::ui
