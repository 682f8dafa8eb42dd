/*
 * Gives a node its touch life cycle: one handler sends each phase to a virtual method, which
 * updates the press state, informs the nearest interceptor above and then calls the listeners. Two
 * flags drive it: tracking_ lasts from began to ended or cancelled, while touchActive_ drops early
 * when the touch is taken over. After that the interceptor still gets the touch but the listeners
 * hear nothing more.
 */
#include "engine/ui/widget.h"

#include "engine/base/error_boundary.h"

namespace engine::ui {

Widget::Widget() { setAnchorPoint({0.5f, 0.5f}); }

void Widget::init() {
    installHandler();
    setTouchEnabled(false);  // layouts and callers switch touch on per widget
}

// The swallow flag is handed over here by value, so a change to it needs a new handler.
void Widget::installHandler() {
    setOwnTouchHandler(
        [this](TouchPhase phase, const Touch& t) {
            switch (phase) {
                // Only this phase can refuse: false means the widget does not take the touch.
                case TouchPhase::Began: return onTouchBegan(t);
                case TouchPhase::Moved: onTouchMoved(t); break;
                case TouchPhase::Ended: onTouchEnded(t); break;
                case TouchPhase::Cancelled: onTouchCancelled(t); break;
            }
            return true;
        },
        swallow_);
}

void Widget::setEnabled(bool enabled) {
    enabled_ = enabled;
    // A press in progress loses its highlight, and the look is updated for the new state.
    highlighted_ = false;
    onPressStateChanged();
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    onBrightChanged();
}

void Widget::setSwallowTouches(bool swallow) {
    if (swallow_ == swallow) return;
    swallow_ = swallow;
    installHandler();
}

// A button scrolled out of its clipping panel still contains the point in its own box, but the
// panel does not, so the hit fails. Ancestors that are not widgets are passed over.
bool Widget::hitTestWidget(Vec2 worldPoint) const {
    if (!hitTest(worldPoint)) return false;
    for (const Node* p = getParent(); p; p = p->getParent()) {
        auto* w = dynamic_cast<const Widget*>(p);
        if (w && w->clipsChildren() && !w->hitTest(worldPoint)) return false;
    }
    return true;
}

// Stops at the nearest interceptor; one further up is not told from here.
TouchInterceptor* Widget::interceptorAbove() const {
    for (Node* p = getParent(); p; p = p->getParent())
        if (auto* i = dynamic_cast<TouchInterceptor*>(p)) return i;
    return nullptr;
}

void Widget::emit(TouchEventType type) {
    // A callback may replace itself or remove the widget (and the last owner of its window with it):
    // the widget lives until both callbacks have been looked at.
    NodePtr keep = self();
    if (touchCallback_) {
        auto cb = touchCallback_;
        guardCall("widget touch", [&] { cb(*this, type); });
    }
    // The click listener is read after the touch listener has run, so one set during that call is
    // already used for this release.
    if (type == TouchEventType::Ended && clickCallback_) {
        auto cb = clickCallback_;
        guardCall("widget click", [&] { cb(*this); });
    }
}

bool Widget::onTouchBegan(const Touch& touch) {
    if (!enabled_ || !isVisibleInTree() || !hitTestWidget(touch.location)) return false;
    beganAt_ = touch.location;
    tracking_ = true;
    touchActive_ = true;
    highlighted_ = true;
    onPressStateChanged();
    if (propagate_)
        if (auto* i = interceptorAbove()) i->interceptTouchEvent(TouchEventType::Began, *this, touch);
    emit(TouchEventType::Began);
    return true;
}

// A touch that began here keeps going to the scroll view above even after it took the touch over.
void Widget::onTouchMoved(const Touch& touch) {
    if (!tracking_) return;
    movedTo_ = touch.location;
    if (propagate_)
        if (auto* i = interceptorAbove()) i->interceptTouchEvent(TouchEventType::Moved, *this, touch);
    // Checked after the interceptor because it may have called cancelTouch(); listeners then get
    // no Moved after their Canceled.
    if (!touchActive_) return;
    bool inside = hitTestWidget(touch.location);
    // Sliding out and back in toggles the highlight, and the look changes only when the edge is
    // crossed.
    if (inside != highlighted_) {
        highlighted_ = inside;
        onPressStateChanged();
    }
    emit(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Touch& touch) {
    if (!tracking_) return;
    tracking_ = false;
    endedAt_ = touch.location;
    if (propagate_)
        if (auto* i = interceptorAbove()) i->interceptTouchEvent(TouchEventType::Ended, *this, touch);
    if (!touchActive_) return;
    touchActive_ = false;
    // Saved before the flag is cleared, since the look must update first and emit() still needs
    // the answer.
    bool inside = highlighted_;
    highlighted_ = false;
    onPressStateChanged();
    // A release outside the widget counts as cancelled, not as a click.
    emit(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(const Touch& touch) {
    if (!tracking_) return;
    tracking_ = false;
    if (propagate_)
        if (auto* i = interceptorAbove()) i->interceptTouchEvent(TouchEventType::Canceled, *this, touch);
    // Emits nothing if the touch was already taken over, so listeners get one Canceled per touch.
    cancelTouch(touch);
}

// Leaves tracking_ set, which lets later moves of a touch that was taken over still reach the
// interceptor.
void Widget::cancelTouch(const Touch& touch) {
    if (!touchActive_) return;
    touchActive_ = false;
    highlighted_ = false;
    onPressStateChanged();
    endedAt_ = touch.location;
    emit(TouchEventType::Canceled);
}

}  // namespace engine::ui
