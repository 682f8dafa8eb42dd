#pragma once
// Turns bar and thumb pictures of a layout into a draggable value control. The fill picture's position
// is the track's start and its width the track's length; the fill shows the value's share of its
// width and the thumb stands at the value's place on the track. A touch keeps the distance between
// the finger and the thumb, so the thumb never jumps to the finger.
#include <functional>
#include <memory>

#include "engine/base/types.h"
#include "engine/core/node.h"

namespace engine {
class TouchListener;
}

namespace base_ui {

struct SliderParams {
    engine::NodePtr node;    // required: the touch area, holding the pictures below
    engine::NodePtr barfg;   // required: the fill picture, a child of `node`
    engine::NodePtr button;  // required: the thumb picture, a child of `node`
    engine::NodePtr bar;     // the background bar: kept, not used
    float min = 0, max = 100;
    bool candrag = true;  // whether touches move the thumb
};

class SliderUI {
public:
    // Reads the track from the fill picture and draws the start value (`min`). A record without its
    // three pictures gives an inert slider (one log line). With `min` equal to `max`, or a fill of no
    // width, the thumb stays at the track's start and touches set nothing.
    explicit SliderUI(SliderParams params);
    ~SliderUI();
    SliderUI(const SliderUI&) = delete;
    SliderUI& operator=(const SliderUI&) = delete;

    // A value outside min to max is refused with a log line; the value the slider has changes nothing;
    // otherwise it is stored, drawn and handed to the change callback.
    void setSliderValue(float value);
    // Sets the change callback, replacing any earlier one.
    void onSliderValueChanged(std::function<void(float value)> callback) { callback_ = std::move(callback); }
    float getSliderValue() const { return value_; }
    bool isInert() const { return inert_; }

private:
    bool degenerate() const;
    void draw();
    bool touchBegan(engine::Vec2 point);
    void touchFollow(engine::Vec2 point);

    SliderParams params_;
    bool inert_ = false;
    float value_ = 0;
    std::function<void(float)> callback_;
    float startX_ = 0, startY_ = 0, endX_ = 0, length_ = 0;
    engine::Size fullSize_;
    engine::Vec2 fingerToThumb_;
    std::shared_ptr<engine::TouchListener> listener_;
};

}  // namespace base_ui
