#pragma once
// The download ring: a radial progress display filling clockwise from the top with a percent label
// inside. 0.6 s after it reaches 100 it runs its callback once and takes itself off the screen.
// A plain object owning one display node, which the caller positions and adds to its parent.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {
class Label;
class ProgressTimer;
}  // namespace engine

class circleLoadingBar : public std::enable_shared_from_this<circleLoadingBar> {
public:
    static constexpr float kFillSeconds = 0.1f;
    static constexpr float kFinishSeconds = 0.6f;
    static constexpr const char* kFont = "Marker Felt";
    static constexpr float kFontSize = 40;
    static constexpr const char* kInvalid = "circleLoadingBar:setPercent() - invalid value";

    struct Params {
        std::string pic;            // sprite frame of the ring picture
        std::function<void()> fun;  // run when the ring has finished; may be empty
    };

    static std::shared_ptr<circleLoadingBar> create() { return std::make_shared<circleLoadingBar>(); }

    // Builds the display, empty and reading "0%"; gives its node (none when the frame is missing).
    engine::NodePtr create(Params params);
    // 0 to 100; a value outside throws std::out_of_range with kInvalid and changes nothing. The same
    // value again changes nothing.
    void setPercent(int value);
    // Takes the display off its parent at once; the callback does not run.
    void remove();

    int getPercent() const { return percent; }
    // The display while it is on screen (or waiting to be added); none once removed.
    std::shared_ptr<engine::ProgressTimer> display() const { return loadingBar.lock(); }
    std::shared_ptr<engine::Label> text() const { return label.lock(); }

    std::string pic;
    std::function<void()> callFun;

private:
    void finish();

    // The parent owns the display once it is added; until then the ring keeps it.
    std::shared_ptr<engine::ProgressTimer> unparented_;
    std::weak_ptr<engine::ProgressTimer> loadingBar;
    std::weak_ptr<engine::Label> label;
    int percent = 0;
    bool finishing_ = false;
};
