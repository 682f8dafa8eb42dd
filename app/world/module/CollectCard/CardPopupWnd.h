#pragma once
// What the card-win and set-complete popups share: a black backdrop that takes touches, the layout
// centred on the screen, the touch guard that closes the popup once its fade-in is over, the stay
// timer driven by the card manager's one-second job, and the opener's result function with its owner.
#include <cstdint>
#include <optional>
#include <string>

#include "app/world/base/BaseWnd.h"
#include "engine/core/node.h"

class CardPopupWnd : public BaseWnd {
public:
    static constexpr double TIME_STAY = 3;  // seconds a popup stays without a tap
    static constexpr std::uint8_t kBackdropAlpha = 205;
    static constexpr float kFadeSeconds = 1.0f;

    // The stay timer: the first tick adds nothing; the tick that brings the count past TIME_STAY closes.
    void updateFrame(std::int64_t currenttime);
    // Closes the popup through the window manager, handing its result back.
    virtual void onCloseWnd() = 0;

    // The share box starts ticked when "IS_SHARE" is (default true).
    static bool shareTicked();

    double start_time = 0;
    std::optional<std::int64_t> lastTime;
    bool isActionFinished = false;
    std::string sharemsg;
    // The opener the result function belongs to, kept by the card manager; none given: the function
    // is always called.
    std::optional<engine::NodeHandle> owner;

protected:
    // Adds the backdrop and the layout (centred); false, with a log line, when the layout is missing.
    bool buildLayout(const std::string& path);
    // Makes `node` transparent and fades it in, then lets taps close the popup.
    void fadeIn(engine::Node& node);
    engine::NodePtr control(const std::string& name) const;
};
