#pragma once
// The base of every layout widget: touch handling with began, moved, ended and cancelled,
// click, enabled and bright switches, swallowing, and hand-over of moving touches to a
// parent scroll view.
//
// A widget's touch handler is the node's own touch handler, so Node::setTouchEnabled switches it.
#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "engine/input/touch.h"

namespace engine::ui {

enum class TouchEventType { Began, Moved, Ended, Canceled };

class Widget;
// A widget that takes over touches its children began (scroll views do).
class TouchInterceptor {
public:
    virtual ~TouchInterceptor() = default;
    virtual void interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) = 0;
};

class Widget : public Node {
public:
    using TouchCallback = std::function<void(Widget&, TouchEventType)>;
    using ClickCallback = std::function<void(Widget&)>;

    Widget();
    void init() override;

    void addTouchEventListener(TouchCallback cb) { touchCallback_ = std::move(cb); }
    void addClickEventListener(ClickCallback cb) { clickCallback_ = std::move(cb); }

    // A disabled widget takes no touches.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Bright is only a look (a dimmed widget still works).
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }
    // Whether moving touches are shown to the nearest scroll view above (default on).
    void setPropagateTouchEvents(bool on) { propagate_ = on; }
    bool isHighlighted() const { return highlighted_; }

    // Whether a world point falls in the widget and in every clipping ancestor.
    virtual bool hitTestWidget(Vec2 worldPoint) const;
    // Cancels the touch in progress (a scroll view takes it over).
    void cancelTouch(const Touch& touch);

    Vec2 getTouchBeganPosition() const { return beganAt_; }
    Vec2 getTouchMovePosition() const { return movedTo_; }
    Vec2 getTouchEndPosition() const { return endedAt_; }

protected:
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);
    // Looks of the pressed, normal and disabled states; the base has none.
    virtual void onPressStateChanged() {}
    virtual void onBrightChanged() {}
    // Whether this widget clips its children to its box (scroll views, clipping panels).
    virtual bool clipsChildren() const { return false; }
    void emit(TouchEventType type);
    TouchInterceptor* interceptorAbove() const;

private:
    void installHandler();

    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    bool enabled_ = true;
    bool bright_ = true;
    bool swallow_ = true;
    bool propagate_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;     // a touch began here and has not ended
    bool touchActive_ = false;  // ...and is still this widget's (not taken over)
    Vec2 beganAt_, movedTo_, endedAt_;

    friend class ScrollView;
};

}  // namespace engine::ui
