#pragma once
// A scroll view: an inner container dragged inside the view's box, with inertia after release,
// bounce at the ends, scroll events carrying the inner offset, and scrolling to an end.
// Touches that begin on a child widget are handed over once they move far enough.
#include <functional>
#include <vector>

#include "engine/ui/widget.h"

namespace engine::ui {

enum class ScrollDirection { Vertical, Horizontal, Both };

enum class ScrollEventType {
    ScrollToTop,
    ScrollToBottom,
    ScrollToLeft,
    ScrollToRight,
    Scrolling,
    BounceTop,
    BounceBottom,
    BounceLeft,
    BounceRight,
    ScrollingBegan,
    ScrollingEnded,
    AutoscrollEnded
};

class ScrollView : public Widget, public TouchInterceptor {
public:
    using EventCallback = std::function<void(ScrollView&, ScrollEventType)>;
    // Distance a touch that began on a child must move before the scroll view takes it over.
    static constexpr float kTakeOverDistance = 10.0f;

    ScrollView();
    void init() override;
    Node& contentParent() override { return *inner_; }

    void setContentSize(Size size) override;
    Node& getInnerContainer() { return *inner_; }
    void setInnerContainerSize(Size size);
    Size getInnerContainerSize() const { return inner_->getContentSize(); }
    // The inner container's position is the scroll offset (x <= 0, y <= 0 when inside the range).
    Vec2 getInnerContainerPosition() const { return inner_->getPosition(); }
    void setInnerContainerPosition(Vec2 p);

    void setDirection(ScrollDirection d) { direction_ = d; }
    ScrollDirection getDirection() const { return direction_; }
    void setBounceEnabled(bool on) { bounce_ = on; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaScrollEnabled(bool on) { inertia_ = on; }
    bool isInertiaScrollEnabled() const { return inertia_; }
    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }
    // While clipping, skips the inner container's children whose box lies wholly outside the view, so
    // a long list costs what its visible rows cost. Off by default: only for lists whose rows draw inside
    // their own boxes (a plain holder node without a size would never be drawn).
    void setCullingEnabled(bool on) { culling_ = on; }
    bool isCullingEnabled() const { return culling_; }
    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }

    // Animated scrolls (time in seconds; attenuated eases out) and instant jumps.
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void stopAutoScroll();
    bool isAutoScrolling() const { return autoScrolling_; }
    bool isDragging() const { return dragging_; }

    // Range of the inner container's position.
    Vec2 minOffset() const;
    Vec2 maxOffset() const { return {0, 0}; }

    void interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) override;
    void visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf) override;

protected:
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;
    bool clipsChildren() const override { return clipping_; }

    virtual void handlePress(const Touch& touch);
    virtual void handleMove(const Touch& touch);
    virtual void handleRelease(const Touch& touch);
    void startAutoScroll(Vec2 target, float time, bool attenuated);
    void fireEvent(ScrollEventType type);
    Vec2 clampToRange(Vec2 p) const;
    Vec2 releaseVelocity() const;
    // Called when an automatic scroll ends (page views snap to pages here).
    virtual void onAutoScrollEnded() {}

    NodePtr inner_;

private:
    void moveInner(Vec2 delta, bool fromDrag);
    void autoScrollStep(float dt);
    void startInertia(Vec2 velocity);
    void reportEdges(Vec2 before, Vec2 after, bool bounce);

    ScrollDirection direction_ = ScrollDirection::Vertical;
    bool bounce_ = true;
    bool inertia_ = true;
    bool clipping_ = true;
    bool culling_ = false;
    EventCallback eventCallback_;

    bool pressed_ = false;
    bool dragging_ = false;
    Widget* pendingChild_ = nullptr;  // the child whose touch may be taken over
    Vec2 pressAt_, lastAt_;
    struct Sample {
        Vec2 delta;
        int64_t ms;
    };
    std::vector<Sample> samples_;

    bool autoScrolling_ = false;
    bool inertiaMode_ = false;
    Vec2 velocity_;
    Vec2 autoStart_, autoTarget_;
    float autoTime_ = 0, autoElapsed_ = 0;
    bool autoAttenuated_ = true;
};

enum class PageViewEventType { Turning };

// Pages side by side, one view wide; a release snaps to the nearest page or turns to the next.
class PageView : public ScrollView {
public:
    using PageCallback = std::function<void(PageView&, PageViewEventType)>;

    PageView();
    void init() override;
    void addPage(const NodePtr& page);
    void removePageAtIndex(size_t index);
    size_t getPageCount() const { return pages_.size(); }
    NodePtr getPage(size_t index) const { return index < pages_.size() ? pages_[index] : nullptr; }
    int getCurrentPageIndex() const { return current_; }
    void setCurrentPageIndex(int index);  // jumps
    void scrollToPage(int index, float time = 0.3f);
    void addPageEventListener(PageCallback cb) { pageCallback_ = std::move(cb); }
    // Share of the view width a drag must cover to turn the page.
    void setTurnThreshold(float share) { turnThreshold_ = share; }

protected:
    void handlePress(const Touch& touch) override;
    void handleRelease(const Touch& touch) override;
    void onAutoScrollEnded() override;

private:
    void layoutPages();
    std::vector<NodePtr> pages_;
    int current_ = 0;
    int target_ = 0;
    float pressOffsetX_ = 0;
    float turnThreshold_ = 0.25f;
    PageCallback pageCallback_;
};

}  // namespace engine::ui
